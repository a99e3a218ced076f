#pragma once

#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "common/SharedOptionValues.h"

#include <cstdint>

// Declarations of shared vocabulary options that several geometry encoders carry alike, with
// the same defaults, annotation rows and ranges; the members they fill are the encoder's.
namespace common::options {

template <class Values> struct TextureFields {
    bool Values::*includeMaterials;
    bool Values::*collectTextures;
    bool Values::*createTextureAtlases;
    std::int32_t Values::*maxAtlasDim;
    bool Values::*atlasAddWrapBorder;
};

// includeMaterials and collectTextures on, createTextureAtlases off, maxAtlasDim 11 within
// ATLAS_DIM_MIN to ATLAS_DIM_MAX, atlasAddWrapBorder on.
template <class Values> void declareTextureOptions(OptionTable<Values>& t, const TextureFields<Values>& f) {
    t.flag(MOX_CODECS_TERM(includeMaterials), true, f.includeMaterials).at(4010, GROUP_MATERIAL);
    t.flag(MOX_CODECS_TERM(collectTextures), true, f.collectTextures).at(4020, GROUP_TEXTURE);
    t.flag(MOX_CODECS_TERM(createTextureAtlases), false, f.createTextureAtlases).at(4030, GROUP_TEXTURE);
    t.integer(MOX_CODECS_TERM(maxAtlasDim), 11, f.maxAtlasDim)
        .at(4040, GROUP_TEXTURE)
        .range(ATLAS_DIM_MIN, ATLAS_DIM_MAX);
    t.flag(MOX_CODECS_TERM(atlasAddWrapBorder), true, f.atlasAddWrapBorder).at(4060, GROUP_TEXTURE);
}

// vertexPrecision and normalPrecision 0.001, texcoordPrecision 0.0001, each within PRECISION_MIN
// to PRECISION_MAX. Null members: the encoder reads the precisions itself.
template <class Values>
void declarePrecisionOptions(OptionTable<Values>& t, double Values::*vertex = nullptr, double Values::*normal = nullptr,
                             double Values::*texcoord = nullptr) {
    t.number(MOX_CODECS_TERM(vertexPrecision), 0.001, vertex)
        .at(9010, GROUP_GEOMETRY)
        .range(PRECISION_MIN, PRECISION_MAX);
    t.number(MOX_CODECS_TERM(normalPrecision), 0.001, normal)
        .at(9020, GROUP_GEOMETRY)
        .range(PRECISION_MIN, PRECISION_MAX);
    t.number(MOX_CODECS_TERM(texcoordPrecision), 0.0001, texcoord)
        .at(9030, GROUP_GEOMETRY)
        .range(PRECISION_MIN, PRECISION_MAX);
}

template <class Values> struct MeshCleanupFields {
    double Values::*vertexPrecision;
    double Values::*normalPrecision;
    double Values::*texcoordPrecision;
    bool Values::*mergeVertices;
    bool Values::*mergeNormals;
    bool Values::*mergeTexcoords;
    bool Values::*triangulateMeshes;
};

// The precisions, then mergeVertices, mergeNormals, mergeTexcoords on and triangulateMeshes off.
template <class Values> void declareMeshCleanupOptions(OptionTable<Values>& t, const MeshCleanupFields<Values>& f) {
    declarePrecisionOptions(t, f.vertexPrecision, f.normalPrecision, f.texcoordPrecision);
    t.flag(MOX_CODECS_TERM(mergeVertices), true, f.mergeVertices).at(9040, GROUP_GEOMETRY);
    t.flag(MOX_CODECS_TERM(mergeNormals), true, f.mergeNormals).at(9050, GROUP_GEOMETRY);
    t.flag(MOX_CODECS_TERM(mergeTexcoords), true, f.mergeTexcoords).at(9060, GROUP_GEOMETRY);
    t.flag(MOX_CODECS_TERM(triangulateMeshes), false, f.triangulateMeshes).at(9070, GROUP_GEOMETRY);
}

} // namespace common::options
