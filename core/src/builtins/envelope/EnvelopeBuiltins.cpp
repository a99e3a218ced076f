// The envelope rows: their value checks and their side lists, handed to the zoning-volume builder.
#include "values/Array.h"
#include "vm/Processor.h"

#include <boost/format.hpp>

#include <cfloat>
#include <initializer_list>
#include <string>

namespace {

// Street selectors of the side order front, right, back, left.
constexpr std::int32_t STREET_SIDES[4] = {26, 29, 27, 28};
// These index the four-entry side lists and must keep the order of STREET_SIDES, because
// buildEnvelope pairs selector k with height k and angle k.
constexpr int FRONT = 0, RIGHT = 1, BACK = 2, LEFT = 3;
// Both right and left, for the rows that give one value to the sides.
constexpr int SIDES = -1;
// buildEnvelope compares the direction only with its world-up value 1, so 0 builds along each
// face's own normal.
constexpr std::int32_t NORMAL = 0;

// One pair of row arguments: a base height and an angle for one side (or both sides).
struct SideArguments {
    // The two names serve only the warning texts; the values are clamped on a copy of the struct.
    const wchar_t* heightName;
    const wchar_t* angleName;
    double height;
    double angle;
    // An index from FRONT to LEFT, or SIDES, which envelopeBySides must resolve before it indexes
    // the lists.
    int side;
};

constexpr SideArguments front(double h, double a) {
    return {L"frontBaseHeight", L"frontAngle", h, a, FRONT};
}
constexpr SideArguments back(double h, double a) {
    return {L"backBaseHeight", L"backAngle", h, a, BACK};
}
constexpr SideArguments right(double h, double a) {
    return {L"rightBaseHeight", L"rightAngle", h, a, RIGHT};
}
constexpr SideArguments left(double h, double a) {
    return {L"leftBaseHeight", L"leftAngle", h, a, LEFT};
}
constexpr SideArguments sides(double h, double a) {
    return {L"sideBaseHeight", L"sideAngle", h, a, SIDES};
}

// The format string must hold exactly two placeholders, since boost::wformat throws when the
// arguments fed to it do not match them.
std::wstring message(const wchar_t* format, const wchar_t* name, double value) {
    return (boost::wformat(format) % name % value).str();
}

std::wstring message(const wchar_t* format, std::int64_t index, double value) {
    return (boost::wformat(format) % index % value).str();
}

// Checks the values in the given order and runs the builder on the side lists; a side the row
// does not name stays vertical.
void envelopeBySides(Processor& p, std::int32_t direction, double maxHeight,
                     std::initializer_list<SideArguments> arguments) {
    // Index -1 selects the warning text with the argument's name; array elements pass their
    // position instead.
    p.checkEnvelopeHeight(L"maxHeight", maxHeight, -1);
    // An unnamed side gets 90 degrees from base height FLT_MAX, so its level lies at the very top
    // and it is vertical below it too. FLT_MAX survives the cast to float in buildEnvelopeLevels.
    std::vector<double> heights(4, static_cast<double>(FLT_MAX)), angles(4, 90.0);
    // Taken by value because list elements are const and the checks write the clamped number back
    // through a reference.
    for (SideArguments a : arguments) {
        p.checkEnvelopeHeight(a.heightName, a.height, -1);
        p.checkEnvelopeAngle(a.angleName, a.angle, -1);
        // A single side fills both targets with the same index and is just written twice. SIDES
        // with height 5 and angle 60 sets entries 1 and 3 to 5 and 60.
        const int targets[2] = {a.side == SIDES ? RIGHT : a.side, a.side == SIDES ? LEFT : a.side};
        for (int side : targets) {
            heights[side] = a.height;
            angles[side] = a.angle;
        }
    }
    // buildEnvelope returns false before it replaces the geometry, which is what the error text
    // relies on.
    if (!p.buildEnvelope(maxHeight, heights, angles, direction, STREET_SIDES))
        p.addError(L"Operation failed, keeping original geometry");
}

} // namespace

// Changes the caller's variable in place: -2.5 is reported and becomes 0, while 0 and above pass
// without a warning.
void Processor::checkEnvelopeHeight(const wchar_t* name, double& value, std::int64_t index) {
    if (!(value < 0.0))
        return;
    addWarning(index == -1 ? message(L"%s is %.2f, heights < 0 not supported! Using 0.", name, value)
                           : message(L"Height element %d is %.2f, heights < 0 not supported! Using 0.", index, value));
    // Must follow the warning, which prints the rejected number.
    value = 0.0;
}

// Limits the angle from above only: 120 is reported and becomes 90, while 90 and anything lower
// stays as given.
void Processor::checkEnvelopeAngle(const wchar_t* name, double& value, std::int64_t index) {
    if (!(value > 90.0))
        return;
    addWarning(index == -1 ? message(L"%s is %.2f deg, angles > 90 deg not supported! Using 90 deg.", name, value)
                           : message(L"Angle element %d is %.2f deg, angles > 90 deg not supported! Using 90 deg.",
                                     index, value));
    value = 90.0;
}

// The overloads without a direction forward to their twins with NORMAL in front. The extra
// argument alone selects the other overload, so the call does not recurse.
void Processor::envelope(double maxHeight, double frontBaseHeight, double frontAngle) {
    envelope(NORMAL, maxHeight, frontBaseHeight, frontAngle);
}

void Processor::envelope(double maxHeight, double frontBaseHeight, double frontAngle, double backBaseHeight,
                         double backAngle) {
    envelope(NORMAL, maxHeight, frontBaseHeight, frontAngle, backBaseHeight, backAngle);
}

void Processor::envelope(double maxHeight, double frontBaseHeight, double frontAngle, double backBaseHeight,
                         double backAngle, double sideBaseHeight, double sideAngle) {
    envelope(NORMAL, maxHeight, frontBaseHeight, frontAngle, backBaseHeight, backAngle, sideBaseHeight, sideAngle);
}

void Processor::envelope(double maxHeight, double frontBaseHeight, double frontAngle, double backBaseHeight,
                         double backAngle, double rightBaseHeight, double rightAngle, double leftBaseHeight,
                         double leftAngle) {
    envelope(NORMAL, maxHeight, frontBaseHeight, frontAngle, backBaseHeight, backAngle, rightBaseHeight, rightAngle,
             leftBaseHeight, leftAngle);
}

// Only the front is named, so right, back and left keep the vertical default.
void Processor::envelope(std::int32_t direction, double maxHeight, double frontBaseHeight, double frontAngle) {
    envelopeBySides(*this, direction, maxHeight, {front(frontBaseHeight, frontAngle)});
}

void Processor::envelope(std::int32_t direction, double maxHeight, double frontBaseHeight, double frontAngle,
                         double backBaseHeight, double backAngle) {
    envelopeBySides(*this, direction, maxHeight, {front(frontBaseHeight, frontAngle), back(backBaseHeight, backAngle)});
}

// The one side pair is stored for right and left alike, but checked once, so a bad value gives one
// warning instead of two.
void Processor::envelope(std::int32_t direction, double maxHeight, double frontBaseHeight, double frontAngle,
                         double backBaseHeight, double backAngle, double sideBaseHeight, double sideAngle) {
    envelopeBySides(
        *this, direction, maxHeight,
        {front(frontBaseHeight, frontAngle), back(backBaseHeight, backAngle), sides(sideBaseHeight, sideAngle)});
}

// The parameters run front, back, right, left, while the list runs front, right, back, left. The
// list order decides only the order of the warnings, as each entry writes its own slot.
void Processor::envelope(std::int32_t direction, double maxHeight, double frontBaseHeight, double frontAngle,
                         double backBaseHeight, double backAngle, double rightBaseHeight, double rightAngle,
                         double leftBaseHeight, double leftAngle) {
    envelopeBySides(*this, direction, maxHeight,
                    {front(frontBaseHeight, frontAngle), right(rightBaseHeight, rightAngle),
                     back(backBaseHeight, backAngle), left(leftBaseHeight, leftAngle)});
}

// Array form: entries belong to face edges in sequence instead of to street sides.
void Processor::envelope(std::int32_t direction, double maxHeight, const vm::FloatArrayRef& baseHeights,
                         const vm::FloatArrayRef& angles) {
    checkEnvelopeHeight(L"maxHeight", maxHeight, -1);
    // Local copies, so that padding and clamping leave the caller's arrays alone.
    std::vector<double> h = baseHeights->getData(), a = angles->getData();
    if (h.size() < a.size()) {
        addWarning((boost::wformat(L"less number of heights (%d) than angles (%d) provided, filling up with 0.") %
                    h.size() % a.size())
                       .str());
        // With 3 heights and 5 angles, the last two angles apply from the ground up.
        h.resize(a.size(), 0.0);
    } else if (a.size() < h.size()) {
        addWarning((boost::wformat(L"less number of angles (%d) than heights (%d) provided, filling up with 90 deg.") %
                    a.size() % h.size())
                       .str());
        // With 5 heights and 3 angles, the last two sides are vertical.
        a.resize(h.size(), 90.0);
    }
    // One loop can index both lists because the padding made them equally long. Warnings count
    // elements from 0, and padded entries never trigger one.
    for (std::size_t i = 0; i < h.size(); ++i) {
        checkEnvelopeHeight(L"", h[i], static_cast<std::int64_t>(i));
        checkEnvelopeAngle(L"", a[i], static_cast<std::int64_t>(i));
    }
    // A null selector pointer makes the builder consume entries edge by edge across faces: after a
    // face with 4 corners, the next one starts at entry 4. Edges beyond the lists become vertical.
    if (!buildEnvelope(maxHeight, h, a, direction, nullptr))
        addError(L"Operation failed, keeping original geometry");
}
