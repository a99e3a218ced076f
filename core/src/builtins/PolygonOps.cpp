// The polygon-operation builtins' row bodies: each maps its arguments onto its engine.
#include "vm/Processor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

// A valueType other than 0 and 1 counts as a height in roofShed and roofRidge, which test for
// BY_ANGLE, but as an angle in roofGable, roofHip and roofPyramid, which test for BY_HEIGHT.
constexpr std::int32_t BY_ANGLE = 0;
constexpr std::int32_t BY_HEIGHT = 1;

// RoofType and the plane roof kinds.
constexpr std::int32_t ROOF_TYPE_GABLE = 0;
constexpr std::int32_t ROOF_TYPE_HIP = 1;
constexpr int PLANE_PYRAMID = 0;
constexpr int PLANE_HIP = 1;
constexpr int PLANE_GABLE = 2;
// The low bit stays free for the even flag that roofHip and roofGable add: 0 and 1 are the hip
// modes, 2 and 3 the gable modes.
constexpr unsigned SKELETON_HIP = 0;
constexpr unsigned SKELETON_GABLE = 2;

// Nearest integer, halves to even, truncated to 32 bits.
std::int32_t roundedEdge(double edge) {
    return static_cast<std::int32_t>(std::nearbyint(edge));
}

// Truncated towards zero, clamped to the 32-bit range (NaN gives 0).
int truncatedIndex(double index) {
    // NaN is the one value that differs from itself. It must leave here, because casting it to int
    // is undefined.
    if (!(index == index))
        return 0;
    // The clamp comes before the cast, since casting an out-of-range double is undefined: -2.7
    // gives -2 and 1e12 gives 2147483647.
    return static_cast<int>(std::clamp(std::trunc(index), -2147483648.0, 2147483647.0));
}

} // namespace

void Processor::roofShed(double angle) {
    roofShed(angle, 0.0);
}

// An angle A of 90 switches plane A off in buildShedRoof, so one plane rises from the low-y side
// of the edge's frame. A negative angle keeps its size and turns that frame by 180 degrees: -30
// builds a 30 degree slope rising from the opposite side.
void Processor::roofShed(double angle, double edge) {
    const std::int32_t e = roundedEdge(edge);
    buildShedRoof(90.0, std::fabs(angle), angle < 0.0 ? 180.0 : 0.0, &e, nullptr);
}

void Processor::roofShed(std::int32_t valueType, double value, double edge) {
    const std::int32_t e = roundedEdge(edge);
    // With a height, the 45 passes the angle checks and keeps plane B on but does not set the
    // slope, which is height over face depth: 3 over 6 gives 0.5.
    if (valueType == BY_ANGLE)
        buildShedRoof(90.0, std::fabs(value), value < 0.0 ? 180.0 : 0.0, &e, nullptr);
    else
        buildShedRoof(90.0, 45.0, 0.0, &e, &value);
}

void Processor::roofShed(std::int32_t valueType, double value) {
    roofShed(valueType, value, 0.0);
}

void Processor::roofRidge(std::int32_t valueType, double value) {
    // Both planes are on, and without an edge the frame comes from the face normal. A height puts
    // the ridge midway: 3 over a depth of 6 gives a slope of 3 / 3 = 1 on both sides.
    if (valueType == BY_ANGLE)
        buildShedRoof(value, value, 0.0, nullptr, nullptr);
    else
        buildShedRoof(45.0, 45.0, 0.0, nullptr, &value);
}

void Processor::scatter(std::int32_t domain, double count, std::int32_t distribution, std::int32_t ruleIndex) {
    constexpr std::int32_t UNIFORM = 1;
    constexpr std::int32_t CENTER = 2;
    constexpr std::int32_t REL = 1;
    scatter(domain, count, distribution == UNIFORM, CENTER, REL, 0.16, ruleIndex);
}

void Processor::scatter(std::int32_t domain, double count, std::int32_t /*distribution*/, std::int32_t mean,
                        std::int32_t scale, double stddev, std::int32_t ruleIndex) {
    // The bool literal picks the overload that takes a uniform flag; passing the int32
    // distribution on would make this method call itself without end.
    scatter(domain, count, false, mean, scale, stddev, ruleIndex);
}

void Processor::convexify() {
    convexify(static_cast<double>(FLT_MAX));
}

void Processor::convexify(double maxCutLength) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: convexify without a current shape");
    convexifyShape(*shapeStack.back(), maxCutLength);
}

// The type of the first argument tells the overloads apart: an int32 is a valueType, a double is
// an angle.
void Processor::roofGable(double angle) {
    roofGable(BY_ANGLE, angle, 0.0, 0.0, false);
}

void Processor::roofGable(double angle, double overhang) {
    roofGable(BY_ANGLE, angle, overhang, overhang, false);
}

void Processor::roofGable(double angle, double overhang, double gableOverhang) {
    roofGable(BY_ANGLE, angle, overhang, gableOverhang, false);
}

void Processor::roofGable(double angle, double overhang, double gableOverhang, bool even) {
    roofGable(BY_ANGLE, angle, overhang, gableOverhang, even);
}

// The bool reaches neither the plane roof nor its skeleton fallback.
void Processor::roofGable(double angle, double overhang, double gableOverhang, bool, double index) {
    // An index of 1.9 selects 1. A failed build adds a warning and returns normally, so the rule
    // goes on.
    if (!buildRoof(PLANE_GABLE, angle, false, overhang, gableOverhang, truncatedIndex(index), true))
        addWarning(L"roofGable failed.");
}

void Processor::roofGable(std::int32_t valueType, double value) {
    roofGable(valueType, value, 0.0, 0.0, false);
}

void Processor::roofGable(std::int32_t valueType, double value, double overhang) {
    roofGable(valueType, value, overhang, overhang, false);
}

void Processor::roofGable(std::int32_t valueType, double value, double overhang, double gableOverhang) {
    roofGable(valueType, value, overhang, gableOverhang, false);
}

void Processor::roofGable(std::int32_t valueType, double value, double overhang, double gableOverhang, bool even) {
    if (!roof2(SKELETON_GABLE + (even ? 1u : 0u), value, valueType == BY_HEIGHT, overhang, gableOverhang))
        addWarning(L"roofGable failed.");
}

void Processor::roofHip(double angle) {
    roofHip(BY_ANGLE, angle, 0.0, false);
}

void Processor::roofHip(double angle, double overhang) {
    roofHip(BY_ANGLE, angle, overhang, false);
}

void Processor::roofHip(double angle, double overhang, bool even) {
    roofHip(BY_ANGLE, angle, overhang, even);
}

void Processor::roofHip(std::int32_t valueType, double value) {
    roofHip(valueType, value, 0.0, false);
}

void Processor::roofHip(std::int32_t valueType, double value, double overhang) {
    roofHip(valueType, value, overhang, false);
}

void Processor::roofHip(std::int32_t valueType, double value, double overhang, bool even) {
    if (!roof2(SKELETON_HIP + (even ? 1u : 0u), value, valueType == BY_HEIGHT, overhang, 0.0))
        addWarning(L"roofHip failed.");
}

void Processor::roof(std::int32_t type, double angle) {
    // A type that is neither gable nor hip becomes a pyramid.
    const int kind = type == ROOF_TYPE_GABLE ? PLANE_GABLE : type == ROOF_TYPE_HIP ? PLANE_HIP : PLANE_PYRAMID;
    if (!buildRoof(kind, angle, false, 0.0, 0.0, 0, false))
        addWarning(L"roof failed.");
}

void Processor::roof(std::int32_t, double angle, double index) {
    // With an index the type is not read and the plane roof is a gable.
    if (!buildRoof(PLANE_GABLE, angle, false, 0.0, 0.0, truncatedIndex(index), false))
        addWarning(L"roof failed.");
}

void Processor::roofPyramid(std::int32_t valueType, double value) {
    if (!buildRoof(PLANE_PYRAMID, value, valueType == BY_HEIGHT, 0.0, 0.0, 0, false))
        addWarning(L"roofPyramid failed.");
}

void Processor::roofPyramid(double angle) {
    roofPyramid(BY_ANGLE, angle);
}
