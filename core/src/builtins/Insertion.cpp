// Asset insertion ("i") and the primitive builtins: both resolve a geometry and place it in the
// current shape's scope through insertAsset, which shares the resolved geometry with the asset
// cache instead of copying it.
#include "vm/Processor.h"

#include "builtins/values/AssetResolution.h"
#include "moxx/LogFormatter.h"
#include "resources/BuiltinAssets.h"
#include "shape/Shape.h"
#include "util/math/NumberConversions.h"
#include "util/mesh/CoreGeometry.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <stdexcept>
#include <string>

using util::Vector3;

namespace {

// These values double as component indices into Vector3, so x, y and z must stay 0, 1 and 2. The
// kept axis is the one left out of the centring moves in insertAsset and insertPrimitive.
constexpr int KEEP_X = 0, KEEP_Y = 1, KEEP_Z = 2;
constexpr std::int32_t Y_UP = 0, Z_UP = 1;
constexpr std::int32_t ALIGN_SIZE_AND_POSITION = 0, KEEP_SIZE_AND_POSITION = 1;

// The insertion code reaches the shape through this check, so an empty stack ends in an exception
// and not in a read of back() on an empty deque.
Shape& currentShape(std::deque<std::unique_ptr<Shape>>& stack) {
    if (stack.empty())
        throw std::runtime_error("SPU: insertion without a current shape");
    return *stack.back();
}

// Gives only the size of the box. An asset from (1,1,1) to (3,4,6) yields (2,3,5), and its offset
// from the origin is lost.
Vector3<float> extentOf(const CoreGeometry& geometry) {
    const util::AABB<float> box = geometry.getBoundingBox();
    return box.max - box.min;
}

// The plane a flat scope asks for: y unset "zx", else x unset "yz" (unless z is unset too),
// else z unset "xy"; a full scope "zx".
enum class Plane { ZX, YZ, XY };

// The order of the tests decides when several sizes are unset, with anything under 0.0001 counting
// as unset. A scope of (10,0,5) gives ZX, (0,3,5) gives YZ, (4,3,0) gives XY, and (0,3,0) falls
// back to ZX. Because y comes first, (0,0,5) gives ZX as well.
Plane planeOf(const Shape& shape) {
    const auto unset = [&](int a) { return std::fabs(shape.scopeSize[a]) < 1e-4f; };
    if (unset(1))
        return Plane::ZX;
    if (unset(0))
        return unset(2) ? Plane::ZX : Plane::YZ;
    if (unset(2))
        return Plane::XY;
    return Plane::ZX;
}

// The returned text becomes part of the asset key, as in "builtin:quad_zx" or
// "builtin:disk_xy_16", so its spelling and case must match the names of the builtin assets.
const wchar_t* planeName(Plane plane) {
    return plane == Plane::ZX ? L"zx" : plane == Plane::YZ ? L"yz" : L"xy";
}

// Narrows the double arguments of the rules to float in one place. Braces alone would reject the
// implicit narrowing.
Vector3<float> f3(double x, double y, double z) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

} // namespace

namespace {

// A cone or cylinder of the given sides, 2 radius wide and height high.
void insertRoundPrimitive(Processor& processor, const std::wstring& prefix, double sides, double radius,
                          double height) {
    // Left without a value on purpose: checkPrimitiveCount writes it before returning, and it is
    // used only after a true result.
    std::int32_t n;
    if (!processor.checkPrimitiveCount(sides, 3, L"sides", n))
        return;
    // A radius of 3 and a height of 5 give (6,5,6). insertPrimitive multiplies x and z by the
    // mesh's own extent, while the height is taken as it stands because y is the kept axis.
    const Vector3<float> d = f3(2.0 * radius, height, 2.0 * radius);
    processor.insertPrimitive(prefix + std::to_wstring(n), &d, KEEP_Y);
}

// The rounded sides and divisions of a sphere, or nothing after the rule error when either is out
// of its bounds or the sphere would have more cells than a builtin sphere may.
bool sphereCounts(Processor& processor, double sides, double divisions, std::int32_t& n, std::int32_t& m) {
    // The || stops at the first refused count, so a sphere with two bad counts reports only its
    // sides, and m is then never written. Callers must not read n or m after false.
    if (!processor.checkPrimitiveCount(sides, 3, L"sides", n) ||
        !processor.checkPrimitiveCount(divisions, 2, L"divisions", m))
        return false;
    // Both factors are widened before the multiplication. 65536 times 65536 is 4294967296, which a
    // 32-bit product could not hold, and the limit test would then see a wrong number.
    const auto cells = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(m);
    if (cells <= BuiltinAssets::MAX_SPHERE_CELLS)
        return true;
    processor.addError(L"Illegal sphere of " + std::to_wstring(n) + L" sides and " + std::to_wstring(m) +
                       L" divisions: " + std::to_wstring(cells) + L" cells, must be at most " +
                       std::to_wstring(BuiltinAssets::MAX_SPHERE_CELLS) + L"! Keeping original geometry.");
    return false;
}

// A rounded count as a rule author wrote it: whole numbers beyond the int range in full, NaN as
// the machine's conversion gives it.
std::wstring countText(double rounded, std::int32_t converted) {
    // The bounds are those of a 32-bit int: the lower one is included, the upper one is not.
    // Inside them, and for NaN, the converted value is printed.
    if (std::isnan(rounded) || (rounded >= -2147483648.0 && rounded < 2147483648.0))
        return std::to_wstring(converted);
    wchar_t text[32];
    // Below 1e18 the text has at most 18 digits and a sign, so it fits the buffer: 3e9 prints as
    // 3000000000. Larger values and infinity use the short form, such as 1e+20.
    std::swprintf(text, 32, std::fabs(rounded) < 1e18 ? L"%.0f" : L"%g", rounded);
    return text;
}

} // namespace

// Takes over the geometry, settles the scope's position and size, then hands the wanted size to
// insertGeometry and trims last. Without a target the geometry's own extent is handed over, and
// align and keptAxis are not read.
void Processor::insertAsset(const std::wstring& name, const CoreGeometryRef& geometry, const Vector3<float>* target,
                            bool align, int keptAxis) {
    Shape& shape = currentShape(shapeStack);
    // The assignment comes before the test for faces, so an empty asset still replaces the shape's
    // geometry. In that case the scope is neither moved nor resized and trim is not run.
    shape.geometry.assign(geometry);
    if (geometry->getFaceCount() == 0) {
        moxx::LogFormatter(mox::LOG_WARNING, std::wstring(L"Rule '%ls' : insert : asset '%ls' is empty.")) %
            getCurrentRuleName() % name;
        return;
    }
    if (target != nullptr) {
        if (align) {
            // Centres the target in the old scope on the two free axes. A scope of 10 and a target
            // of 4 move by 3, and a scope of 4 and a target of 10 move by -3. The loop needs the
            // old scopeSize, so the size may be overwritten only afterwards.
            Vector3<float> move(0.f, 0.f, 0.f);
            for (int a = 0; a < 3; ++a)
                if (a != keptAxis)
                    move[a] = 0.5f * (shape.scopeSize[a] - (*target)[a]);
            shape.translateLocal(move);
            shape.scopeSize = *target;
        } else {
            // Reached when the caller gives a target but no alignment, as insert does for
            // KEEP_SIZE_AND_POSITION. The scope is not moved and its size is zeroed before
            // insertGeometry receives the target.
            shape.scopeSize = {0.f, 0.f, 0.f};
        }
        shape.insertGeometry(*target);
    } else {
        shape.insertGeometry(extentOf(*geometry));
    }
    shape.trim();
}

// The dimensions are factors on the mesh's own extent, except along the kept axis, where they are
// the final size. With null dimensions the mesh goes to insertAsset without a target.
void Processor::insertPrimitive(const std::wstring& key, const Vector3<float>* dimensions, int keptAxis) {
    const CoreGeometryRef geometry = values::resolveGeometryAsset(*this, key);
    if (dimensions == nullptr) {
        insertAsset(key, geometry, nullptr, true, keptAxis);
        return;
    }
    // A round mesh with few sides need not fill its full diameter, nor have its box centred on its
    // axis. The extent corrects the size for the first, and the move below corrects the position
    // for the second.
    const util::AABB<float> box = geometry->getBoundingBox();
    Vector3<float> extent = box.max - box.min;
    // An extent of 1 makes the product below equal to the given dimension, so a height of 5 stays
    // 5 whatever the mesh's own height is.
    extent[keptAxis] = 1.f;
    Vector3<float> target, move(0.f, 0.f, 0.f);
    for (int a = 0; a < 3; ++a) {
        // With an extent of 0.9 and a dimension of 6 the target is 5.4. If the box starts at -0.5,
        // its centre is -0.05 and the move on a free axis is -0.3.
        target[a] = (*dimensions)[a] * extent[a];
        if (a != keptAxis)
            move[a] = (box.min[a] + extent[a] / 2.f) * (*dimensions)[a];
    }
    // This shift is added to the centring move that insertAsset makes from the scope size, so
    // neither replaces the other.
    currentShape(shapeStack).translateLocal(move);
    insertAsset(key, geometry, &target, true, keptAxis);
}

// Fills out even when it refuses the count, so callers must go by the result. A refusal leaves the
// shape as it was, because nothing has been inserted yet.
bool Processor::checkPrimitiveCount(double count, int minimum, const wchar_t* what, std::int32_t& out) {
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and is refused
    // where 3 is the minimum, while 3.5 becomes 4.
    const double rounded = std::rint(count);
    out = vm::d2i(rounded);
    // Returns false so that both tests can return its result directly. It captures out by
    // reference and prints it through countText, so the conversion must come first.
    const auto refuse = [&](const wchar_t* bound, long long limit) {
        addError(std::wstring(L"Illegal number of ") + what + L": " + countText(rounded, out) + L", must be " +
                 bound + L" " + std::to_wstring(limit) + L"! Keeping original geometry.");
        return false;
    };
    // Compared before the conversion: a count beyond the int range is too large, not too small.
    if (!(rounded >= minimum))
        return refuse(L"at least", minimum);
    // Above the cap no builtin mesh exists: the key would quietly give the unknown-asset cube.
    if (rounded > static_cast<double>(BuiltinAssets::MAX_SEGMENTS))
        return refuse(L"at most", static_cast<long long>(BuiltinAssets::MAX_SEGMENTS));
    return true;
}

// ---- "i"

void Processor::insert(const vm::StringRef& name) {
    insert(name, Y_UP, ALIGN_SIZE_AND_POSITION);
}

void Processor::insert(const vm::StringRef& name, std::int32_t upAxis) {
    insert(name, upAxis, ALIGN_SIZE_AND_POSITION);
}

void Processor::insert(const vm::StringRef& name, std::int32_t upAxis, std::int32_t mode) {
    // This is a local reference. Turning the asset below redirects it, and the shape receives
    // whatever it points to at the end.
    CoreGeometryRef geometry = values::resolveGeometryAsset(*this, *name);
    // The cached asset stays as it is: only this shape's copy turns.
    if (upAxis == Z_UP)
        CoreGeometry::convertZUpToYUp(geometry);
    // A null target makes insertAsset pass on the asset's extent and leave position and scope size
    // to insertGeometry.
    if (mode == ALIGN_SIZE_AND_POSITION) {
        insertAsset(*name, geometry, nullptr, false, KEEP_Y);
        return;
    }
    // Measured after the turn, so an asset of 2 by 3 by 5 with z up asks for 2 by 5 by 3.
    const Vector3<float> target = extentOf(*geometry);
    // Mode 1 turns alignment off. Any other value that gets here, such as 2, keeps the asset's
    // size and centres it in x and z.
    insertAsset(*name, geometry, &target, mode != KEEP_SIZE_AND_POSITION, KEEP_Y);
}

// ---- primitives

void Processor::primitiveCube() {
    insertPrimitive(L"builtin:cube", nullptr, KEEP_Y);
}

void Processor::primitiveCube(double width, double height, double depth) {
    // Goes straight to insertAsset, so width, height and depth are the final sizes and are not
    // scaled by the mesh's extent.
    const CoreGeometryRef geometry = values::resolveGeometryAsset(*this, L"builtin:cube");
    const Vector3<float> target = f3(width, height, depth);
    insertAsset(L"builtin:cube", geometry, &target, true, KEEP_Y);
}

void Processor::primitiveCone() {
    insertPrimitive(L"builtin:cone_16", nullptr, KEEP_Y);
}

void Processor::primitiveCone(double sides) {
    std::int32_t n;
    // A refused count ends the operation after the error, with geometry and scope untouched.
    if (checkPrimitiveCount(sides, 3, L"sides", n))
        insertPrimitive(L"builtin:cone_" + std::to_wstring(n), nullptr, KEEP_Y);
}

void Processor::primitiveCone(double sides, double radius, double height) {
    insertRoundPrimitive(*this, L"builtin:cone_", sides, radius, height);
}

void Processor::primitiveCylinder() {
    insertPrimitive(L"builtin:cylinder_16", nullptr, KEEP_Y);
}

void Processor::primitiveCylinder(double sides) {
    std::int32_t n;
    if (checkPrimitiveCount(sides, 3, L"sides", n))
        insertPrimitive(L"builtin:cylinder_" + std::to_wstring(n), nullptr, KEEP_Y);
}

void Processor::primitiveCylinder(double sides, double radius, double height) {
    insertRoundPrimitive(*this, L"builtin:cylinder_", sides, radius, height);
}

void Processor::primitiveDisk() {
    // The plane is read from the scope before the insertion changes it, and it selects which of
    // the three flat meshes is used.
    insertPrimitive(std::wstring(L"builtin:disk_") + planeName(planeOf(currentShape(shapeStack))) + L"_16", nullptr,
                    KEEP_Y);
}

void Processor::primitiveDisk(double vertices) {
    std::int32_t n;
    if (checkPrimitiveCount(vertices, 3, L"vertices", n))
        insertPrimitive(std::wstring(L"builtin:disk_") + planeName(planeOf(currentShape(shapeStack))) + L"_" +
                            std::to_wstring(n),
                        nullptr, KEEP_Y);
}

void Processor::primitiveDisk(double vertices, double radius) {
    std::int32_t n;
    if (!checkPrimitiveCount(vertices, 3, L"vertices", n))
        return;
    const Plane plane = planeOf(currentShape(shapeStack));
    const float d = static_cast<float>(2.0 * radius);
    // The axis across the plane gets size 0. A radius of 3 gives (6,0,6), (0,6,6) or (6,6,0).
    const Vector3<float> dims = plane == Plane::ZX   ? Vector3<float>(d, 0.f, d)
                                : plane == Plane::YZ ? Vector3<float>(0.f, d, d)
                                                     : Vector3<float>(d, d, 0.f);
    // The kept axis is the one across the plane, so the disk is centred within its plane and not
    // moved off it.
    const int kept = plane == Plane::ZX ? KEEP_Y : plane == Plane::YZ ? KEEP_X : KEEP_Z;
    insertPrimitive(std::wstring(L"builtin:disk_") + planeName(plane) + L"_" + std::to_wstring(n), &dims, kept);
}

void Processor::primitiveQuad() {
    insertPrimitive(std::wstring(L"builtin:quad_") + planeName(planeOf(currentShape(shapeStack))), nullptr, KEEP_Y);
}

void Processor::primitiveQuad(double width, double length) {
    const Plane plane = planeOf(currentShape(shapeStack));
    const float w = static_cast<float>(width), l = static_cast<float>(length);
    // Width goes to the first axis listed and length to the second: 4 by 7 gives (4,0,7) on zx,
    // (0,4,7) on yz and (4,7,0) on xy.
    const Vector3<float> target = plane == Plane::ZX   ? Vector3<float>(w, 0.f, l)
                                  : plane == Plane::YZ ? Vector3<float>(0.f, w, l)
                                                       : Vector3<float>(w, l, 0.f);
    const int kept = plane == Plane::ZX ? KEEP_Y : plane == Plane::YZ ? KEEP_X : KEEP_Z;
    const std::wstring key = std::wstring(L"builtin:quad_") + planeName(plane);
    // As with the sized cube, the target is the final size, so insertPrimitive and its scaling by
    // the extent are bypassed.
    insertAsset(key, values::resolveGeometryAsset(*this, key), &target, true, kept);
}

void Processor::primitiveSphere() {
    insertPrimitive(L"builtin:sphere_16_16", nullptr, KEEP_Y);
}

void Processor::primitiveSphere(double sides, double divisions) {
    std::int32_t n, m;
    if (sphereCounts(*this, sides, divisions, n, m))
        insertPrimitive(L"builtin:sphere_" + std::to_wstring(n) + L"_" + std::to_wstring(m), nullptr, KEEP_Y);
}

void Processor::primitiveSphere(double sides, double divisions, double radius) {
    std::int32_t n, m;
    if (!sphereCounts(*this, sides, divisions, n, m))
        return;
    const float d = static_cast<float>(2.0 * radius);
    // The same diameter goes to all three axes, but insertPrimitive scales only x and z by the
    // mesh's extent, as y is the kept axis.
    const Vector3<float> dims(d, d, d);
    insertPrimitive(L"builtin:sphere_" + std::to_wstring(n) + L"_" + std::to_wstring(m), &dims, KEEP_Y);
}
