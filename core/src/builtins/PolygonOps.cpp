// The polygon-operation builtins' row bodies: each maps its arguments onto its engine.
#include "vm/Processor.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr std::int32_t BY_ANGLE = 0;

// Nearest integer, halves to even, truncated to 32 bits.
std::int32_t roundedEdge(double edge) {
    return static_cast<std::int32_t>(std::nearbyint(edge));
}

} // namespace

void Processor::roofShed(double angle) {
    roofShed(angle, 0.0);
}

void Processor::roofShed(double angle, double edge) {
    const std::int32_t e = roundedEdge(edge);
    buildShedRoof(90.0, std::fabs(angle), angle < 0.0 ? 180.0 : 0.0, &e, nullptr);
}

void Processor::roofShed(std::int32_t valueType, double value, double edge) {
    const std::int32_t e = roundedEdge(edge);
    if (valueType == BY_ANGLE)
        buildShedRoof(90.0, std::fabs(value), value < 0.0 ? 180.0 : 0.0, &e, nullptr);
    else
        buildShedRoof(90.0, 45.0, 0.0, &e, &value);
}

void Processor::roofShed(std::int32_t valueType, double value) {
    roofShed(valueType, value, 0.0);
}

void Processor::roofRidge(std::int32_t valueType, double value) {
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
