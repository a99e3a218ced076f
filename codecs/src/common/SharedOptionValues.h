#pragma once

#include "mox/AttributeMap.h"

#include <cstdint>

// The defaults and clamps of shared vocabulary options that the geometry encoders give the same
// values; each encoder's own values stay in its own option table.
namespace common::options {

// vertexPrecision and normalPrecision 0.001, texcoordPrecision 0.0001.
void setPrecisionDefaults(mox::AttributeMapBuilder& builder);
// The precisions, then mergeVertices, mergeNormals, mergeTexcoords on and triangulateMeshes off.
void setMeshCleanupDefaults(mox::AttributeMapBuilder& builder);
// createTextureAtlases off, maxAtlasDim 11, atlasAddWrapBorder on.
void setTextureAtlasDefaults(mox::AttributeMapBuilder& builder);

// "maxAtlasDim" within 4 to 16; 11 when absent or mistyped.
constexpr std::int32_t ATLAS_DIM_MIN = 4;
constexpr std::int32_t ATLAS_DIM_MAX = 16;
std::int32_t readMaxAtlasDim(const mox::AttributeMap* options);

} // namespace common::options
