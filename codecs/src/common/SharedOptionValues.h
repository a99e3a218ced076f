#pragma once

#include "mox/AttributeMap.h"

#include <cstdint>

// The clamps of shared vocabulary options that the geometry encoders give the same values; their
// declarations are in SharedOptionTables.h.
namespace common::options {

// A vertex, normal or texture-coordinate precision within PRECISION_MIN to PRECISION_MAX.
constexpr double PRECISION_MIN = 0.00001;
constexpr double PRECISION_MAX = 1.0;
double clampPrecision(double value);

// "maxAtlasDim" within 4 to 16; 11 when absent or mistyped.
constexpr std::int32_t ATLAS_DIM_MIN = 4;
constexpr std::int32_t ATLAS_DIM_MAX = 16;
std::int32_t readMaxAtlasDim(const mox::AttributeMap* options);

// The three precisions and "maxAtlasDim" written back as their clamped reads.
void writeClampedMeshValues(const mox::AttributeMap* options, mox::AttributeMapBuilder& builder);

} // namespace common::options
