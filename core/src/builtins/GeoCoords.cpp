// Bodies of the coordinate builtins: conversions between object, pivot, scope and world space,
// scope rotations and translations in those systems, and the host's geographic coordinates.
#include "builtins/BodySupport.h"
#include "builtins/values/Coordinates.h"
#include "mox/Callbacks.h"
#include "moxx/StatusException.h"
#include "shape/Shape.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <stdexcept>
#include <string>

namespace {

// Gathers the initial shape's origin and rotation into one value. The functions below build it
// anew on each call, so they work with what the context holds at that moment.
values::WorldPlacement worldOf(const DerivationContext& context) {
    values::WorldPlacement world;
    for (int i = 0; i < 3; ++i)
        world.origin[i] = context.initialShapeOrigin[i];
    world.rotation = context.initialShapeRotationMatrix;
    return world;
}

// "pos" converts a position, every other type value an orientation.
constexpr std::int32_t TYPE_POSITION = 1;

// Shared by both convert overloads. It works on the top of the shape stack, so a current shape
// must exist before either is called.
values::Triple convertTriple(Processor& processor, std::int32_t from, std::int32_t to, std::int32_t type,
                             const values::Triple& xyz) {
    const Shape& shape = *processor.shapeStack.back();
    const values::WorldPlacement world = worldOf(*processor.derivationContext);
    return type == TYPE_POSITION ? values::convertPosition(shape, world, from, to, xyz)
                                 : values::convertOrientation(shape, world, from, to, xyz);
}

} // namespace

// Converts the whole triple and then picks one component, because each output coordinate can
// depend on all three inputs. Component 1 yields the converted y, while -1 or 3 yields 0.0.
double Processor::convert(std::int32_t component, std::int32_t from, std::int32_t to, std::int32_t type, double x,
                          double y, double z) {
    const values::Triple result = convertTriple(*this, from, to, type, {x, y, z});
    // The sign is tested before the cast, since a negative number would become a huge index.
    return component >= 0 && component < 3 ? result[static_cast<std::size_t>(component)] : 0.0;
}

// Always returns three values, whatever the input length. After the warning, {5, 7} is converted
// as (5, 7, 0) and {1, 2, 3, 4} as (1, 2, 3).
vm::FloatArrayRef Processor::convert(std::int32_t from, std::int32_t to, std::int32_t type,
                                     const vm::FloatArrayRef& xyz) {
    const auto& data = xyz->getData();
    if (data.size() < 3)
        addWarning(L"Array has size " + std::to_wstring(data.size()) + L"<3. Using 0 for missing values.");
    else if (data.size() > 3)
        addWarning(L"Array has size " + std::to_wstring(data.size()) + L">3. Ignoring values.");
    values::Triple in{0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < 3 && i < data.size(); ++i)
        in[i] = data[i];
    const values::Triple out = convertTriple(*this, from, to, type, in);
    return std::make_shared<const RX::FloatArray>(
        std::make_shared<const std::vector<double>>(std::vector<double>{out[0], out[1], out[2]}), 1);
}

void Processor::rotate(std::int32_t mode, std::int32_t system, double x, double y, double z) {
    values::rotateInSystem(*shapeStack.back(), worldOf(*derivationContext), mode, system, {x, y, z});
}

void Processor::translate(std::int32_t mode, std::int32_t system, double x, double y, double z) {
    values::translateInSystem(*shapeStack.back(), worldOf(*derivationContext), mode, system, {x, y, z});
}

// Converts the scope's origin to world space and takes element 1, the world y coordinate, which is
// the height.
double Processor::scopeElevation() {
    return values::convertPosition(*shapeStack.back(), worldOf(*derivationContext), values::SCOPE, values::WORLD,
                                   {0.0, 0.0, 0.0})[1];
}

// Sends the world position of the scope's origin to the host, which works out the requested
// coordinate from it. The selector is cast to the host's enum unchanged, so the accepted range has
// to match the host's codes.
double Processor::getGeoCoord(std::int32_t selector) {
    const values::Triple p = values::convertPosition(*shapeStack.back(), worldOf(*derivationContext), values::SCOPE,
                                                     values::WORLD, {0.0, 0.0, 0.0});
    // X, Y, lat and lon are the host's codes 0 to 3.
    if (selector < 0 || selector > 3)
        throw std::runtime_error("illegal RX::GeoCoordSelector");
    if (!derivationContext->callbacks)
        throw std::runtime_error("getGeoCoord(): no callbacks to ask");
    // Starts at the value that counts as success below, so a callback that leaves the status alone
    // is taken to have succeeded.
    mox::Status status = static_cast<mox::Status>(0);
    const double value = derivationContext->callbacks->lumoGetCoord(
        static_cast<std::size_t>(derivationContext->initialShapeIndex),
        static_cast<mox::Callbacks::CoordSelector>(selector), p[0], p[1], p[2], &status);
    // Tested before the value is returned, so that a failed lookup raises an exception instead of
    // passing on a number without meaning.
    if (status != static_cast<mox::Status>(0))
        throw moxx::StatusException(status);
    return value;
}
