// setback and setbackToArea: argument checks, the parameter record of each row and the failure
// report around the engine.
#include "builtins/setback/SetbackFace.h"

#include "builtins/split/SplitNode.h"
#include "shape/Shape.h"
#include "util/common/StringUtils.h"
#include "util/mesh/CoreGeometry.h"
#include "values/Array.h"
#include "vm/Processor.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <span>

namespace {

using setback::SetbackParams;

constexpr double MIN_TARGET_AREA = 0.008;
constexpr std::uint64_t UV_SET_COUNT = 10;
constexpr double TWO_TO_64 = 18446744073709551616.0;

// The span only views the node's own child list, so the pattern must outlive its use. A node that
// is no parent yields an empty span.
std::span<const std::shared_ptr<RX::SplitNode>> childrenOf(const RX::SplitNode& pattern) {
    const RX::SplitNodeParent* parent = RX::asParent(&pattern);
    if (parent == nullptr)
        return {};
    return {parent->children.data(), parent->children.size()};
}

// A null array becomes an empty list, which makes the edges fall back to the default distance.
std::vector<double> valuesOf(const vm::FloatArrayRef& a) {
    return a ? std::vector<double>(a->getData().begin(), a->getData().end()) : std::vector<double>();
}

// The arguments go through C varargs, so their types must match the format exactly; the text is
// limited to 256 wide characters including the terminator.
template <typename... Args> std::wstring formatted(const wchar_t* format, Args... args) {
    wchar_t text[256];
    std::swprintf(text, sizeof text / sizeof text[0], format, args...);
    return text;
}

// Leaves the per-edge list empty, so every selected edge takes this one distance.
SetbackParams toDistance(double distance) {
    SetbackParams p;
    p.distance = distance;
    return p;
}

// A null pointer means the rule gave no such list. Without distances the edges start at 0, and
// without maximum distances their growth has no bound.
SetbackParams toArea(double area, const vm::FloatArrayRef* distances, const vm::FloatArrayRef* maxDistances) {
    SetbackParams p;
    p.area = area;
    p.toArea = true;
    if (distances != nullptr)
        p.distances = valuesOf(*distances);
    if (maxDistances != nullptr)
        p.maxDistances = valuesOf(*maxDistances);
    return p;
}

} // namespace

bool Processor::checkSetbackArea(double area) {
    // NaN fails this comparison too and is reported as too small.
    if (area >= MIN_TARGET_AREA)
        return true;
    addError(formatted(L"Provided area %g too small (<%g). Keeping original geometry.", area, MIN_TARGET_AREA));
    return false;
}

// Only warns and changes no value. The corners are summed over all meshes because the arrays are
// indexed by edge numbers that run on from mesh to mesh. A list of 4 values for two quads is too
// short: edges 4 to 7 then use the default, or have no maximum when which is not 0.
void Processor::checkSetbackArray(const std::vector<double>& values, int which) {
    std::uint64_t edges = 0;
    for (const std::unique_ptr<util::Mesh>& m : shapeStack.back()->geometry->meshes)
        edges += m->getCornerCount();
    const std::uint64_t m = values.size();
    if (m < edges && which == 0)
        addWarning(formatted(L"Provided array size smaller than face edge count, using default value (%g).", 0.0));
    else if (m < edges)
        addWarning(L"Provided array (maximum distances) size smaller than face edge count, ignoring some values.");
    else if (m > edges)
        addWarning(L"Provided array size larger than face edge count, ignoring some values.");
}

void Processor::setbackWithSetIndex(const SetbackParams& params, double setValue, const RX::SplitNode& pattern) {
    // Halves go to the even neighbour in the default rounding mode, so 2.5 selects set 2 and 3.5
    // selects set 4. NaN and infinity survive the rounding and are rejected next.
    const double r = std::nearbyint(setValue);
    if (!std::isfinite(r)) {
        addError(formatted(L"Illegal uvset %g! Keeping original geometry.", r));
        return;
    }
    // r modulo 2^64, exactly: a negative remainder m wraps to 2^64 - |m| in unsigned arithmetic.
    const double m = std::fmod(r, TWO_TO_64);
    // For -1 this gives 2^64 - 1, which the range check rejects; -0.4 has been rounded to negative
    // zero, passes as m >= 0 and selects set 0.
    const std::uint64_t k = m >= 0.0 ? static_cast<std::uint64_t>(m) : 0 - static_cast<std::uint64_t>(-m);
    if (k >= UV_SET_COUNT) {
        addError(formatted(L"Illegal uvset %llu! Keeping original geometry.", static_cast<unsigned long long>(k)));
        return;
    }
    runSetback(params, k, pattern);
}

void Processor::runSetback(const SetbackParams& params, std::size_t uvSet, const RX::SplitNode& pattern) {
    // A refusal for density is an expected outcome: it becomes a warning and the rule goes on with
    // its old geometry. Its handler must stand before the general one, which reports an error and
    // passes the exception on to the caller.
    try {
        applySetback(params, uvSet, childrenOf(pattern));
    } catch (const setback::SetbackTooDense& e) {
        addWarning(L"Setback refused: " + util::StringUtils::fromUTF8(e.what()) + L". Keeping original geometry.");
    } catch (...) {
        addError(L"Setback failed.");
        throw;
    }
}

// The scalar distance stays 0 in the array forms, so edges beyond the end of the array get no
// band.
void Processor::setback(const vm::FloatArrayRef& distances, const vm::SplitNodeRef& pattern) {
    SetbackParams p;
    p.distances = valuesOf(distances);
    checkSetbackArray(p.distances, 0);
    runSetback(p, 0, *pattern);
}

void Processor::setback(const vm::FloatArrayRef& distances, double uvSet, const vm::SplitNodeRef& pattern) {
    SetbackParams p;
    p.distances = valuesOf(distances);
    checkSetbackArray(p.distances, 0);
    setbackWithSetIndex(p, uvSet, *pattern);
}

void Processor::setback(double distance, const vm::SplitNodeRef& pattern) {
    runSetback(toDistance(distance), 0, *pattern);
}

void Processor::setback(double distance, double uvSet, const vm::SplitNodeRef& pattern) {
    setbackWithSetIndex(toDistance(distance), uvSet, *pattern);
}

// The area is checked first; when it is too small the engine does not run at all. With no
// distances given, the selected edges all start at 0 and grow by the same amount.
void Processor::setbackToArea(double area, const vm::SplitNodeRef& pattern) {
    if (checkSetbackArea(area))
        runSetback(toArea(area, nullptr, nullptr), 0, *pattern);
}

void Processor::setbackToArea(double area, double uvSet, const vm::SplitNodeRef& pattern) {
    if (checkSetbackArea(area))
        setbackWithSetIndex(toArea(area, nullptr, nullptr), uvSet, *pattern);
}

// The distances are where the search starts, and the maximum distances limit how far each edge may
// grow from there.
void Processor::setbackToArea(double area, const vm::FloatArrayRef& distances, const vm::FloatArrayRef& maxDistances,
                              const vm::SplitNodeRef& pattern) {
    if (!checkSetbackArea(area))
        return;
    const SetbackParams p = toArea(area, &distances, &maxDistances);
    checkSetbackArray(p.distances, 0);
    checkSetbackArray(p.maxDistances, 1);
    runSetback(p, 0, *pattern);
}

void Processor::setbackToArea(double area, const vm::FloatArrayRef& distances, const vm::FloatArrayRef& maxDistances,
                              double uvSet, const vm::SplitNodeRef& pattern) {
    if (!checkSetbackArea(area))
        return;
    const SetbackParams p = toArea(area, &distances, &maxDistances);
    // The array warnings come before the check of the set index, so they appear even if that index
    // is then rejected.
    checkSetbackArray(p.distances, 0);
    checkSetbackArray(p.maxDistances, 1);
    setbackWithSetIndex(p, uvSet, *pattern);
}

// With no maximum distances, an edge listed with distance 0 also grows during the search.
void Processor::setbackToArea(double area, const vm::FloatArrayRef& distances, const vm::SplitNodeRef& pattern) {
    if (!checkSetbackArea(area))
        return;
    const SetbackParams p = toArea(area, &distances, nullptr);
    checkSetbackArray(p.distances, 0);
    runSetback(p, 0, *pattern);
}

void Processor::setbackToArea(double area, const vm::FloatArrayRef& distances, double uvSet,
                              const vm::SplitNodeRef& pattern) {
    if (!checkSetbackArea(area))
        return;
    const SetbackParams p = toArea(area, &distances, nullptr);
    checkSetbackArray(p.distances, 0);
    setbackWithSetIndex(p, uvSet, *pattern);
}
