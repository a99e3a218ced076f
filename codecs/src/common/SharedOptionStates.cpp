/*
 * Turns option values into enabled or disabled states, so that an option is disabled while another
 * one makes it pointless. The three apply functions work out the conditions and pass them to
 * setDisabled, which is the one place that copes with absent states.
 */
#include "common/SharedOptionStates.h"

#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"

namespace common::options {

void setDisabled(const States& states, const std::wstring& key, bool disabled) {
    if (states)
        states->setState(key, disabled ? moxx::OptionStates::DISABLED : moxx::OptionStates::ENABLED);
}

void applyFileGranularityStates(std::int32_t fileGranularity, mox::AttributeMapBuilder& builder, const States& states) {
    setDisabled(states, memoryBudgetKey(), fileGranularity != MEMORY_BUDGET);
    setDisabled(states, localOffsetKey(), fileGranularity != START_SHAPE);
    // Runs even without states, since the value in the builder must be reset either way.
    if (fileGranularity != START_SHAPE)
        builder.setString(localOffsetKey().c_str(), L"NONE");
}

void applyMergeStates(const mox::AttributeMap* m, bool noNormals, bool noUVs, const States& states) {
    setDisabled(states, mergeNormalsKey(), noNormals);
    setDisabled(states, mergeTexcoordsKey(), noUVs);
    setDisabled(states, vertexPrecisionKey(), !readBool(m, mergeVerticesKey(), true));
    // Either cause is enough: the merge switched off, or no normals to merge.
    setDisabled(states, normalPrecisionKey(), !readBool(m, mergeNormalsKey(), true) || noNormals);
    setDisabled(states, texcoordPrecisionKey(), !readBool(m, mergeTexcoordsKey(), true) || noUVs);
}

void applyTextureStates(bool includeMaterials, bool collectTextures, bool atlases, const States& states) {
    // Needs the whole chain: with materials and atlases on but collectTextures off,
    // collectTextures stays enabled while atlas creation, size and border are disabled.
    const bool atlasOff = !(includeMaterials && collectTextures && atlases);
    setDisabled(states, collectTexturesKey(), !includeMaterials);
    setDisabled(states, createTextureAtlasesKey(), !(includeMaterials && collectTextures));
    setDisabled(states, maxAtlasDimKey(), atlasOff);
    setDisabled(states, atlasAddWrapBorderKey(), atlasOff);
}

} // namespace common::options
