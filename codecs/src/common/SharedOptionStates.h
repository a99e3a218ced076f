#pragma once

#include "moxx/OptionStates.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox

// The option states that the geometry encoders' validators derive alike from the shared
// vocabulary options. A validator without states changes none.
namespace common::options {

using States = std::shared_ptr<moxx::OptionStates>;

// DISABLED or ENABLED.
void setDisabled(const States& states, const std::wstring& key, bool disabled);

// "memoryBudget" only with MEMORY_BUDGET, "localOffset" only with START_SHAPE (else set to NONE).
void applyFileGranularityStates(std::int32_t fileGranularity, mox::AttributeMapBuilder& builder, const States& states);
// Without normals or UVs their merges are off; a precision is off while its merge is.
void applyMergeStates(const mox::AttributeMap* options, bool noNormals, bool noUVs, const States& states);
// Collecting textures needs materials, atlases need collected textures, the atlas size and
// border need atlases.
void applyTextureStates(bool includeMaterials, bool collectTextures, bool atlases, const States& states);

} // namespace common::options
