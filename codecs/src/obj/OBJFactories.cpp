/*
 * Describes the four OBJ and MTL codecs: what they handle, under which id, name and file
 * extension, and with which options. The decoder factories pass fixed descriptions to their base
 * class, while each encoder factory is created by its buildEncoderInfo from an assembled
 * description that carries the encoder's default options, validator and annotations.
 */
#include "obj/OBJFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderInfoAssembly.h"
#include "moxx/FileExtensions.h"

#include <memory>

// The extension separates this decoder from the MTL one below: geometry comes from .obj, materials
// from .mtl.
OBJDecoderFactory::OBJDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.OBJDecoder", L"Wavefront OBJ Decoder",
                              L"Decodes geometry from the Wavefront OBJ format.", moxx::FileExtensions(L".obj"),
                              common::icons::OBJ_ICON, NO_EMBEDDED_RESOURCES) {}

MTLDecoderFactory::MTLDecoderFactory()
    : DecoderFactorySingleton(mox::CT_MATERIAL, L"com.vorn.mox.codecs.MTLDecoder", L"Wavefront MTL Decoder",
                              L"Reads materials in Wavefront MTL format.", moxx::FileExtensions(L".mtl"),
                              common::icons::OBJ_ICON, NO_EMBEDDED_RESOURCES) {}

// Returns a factory allocated with new as a raw pointer, so the caller has to pass it on to an
// owner. Designated initialisers must follow the order in which the members are declared, so a new
// entry cannot be put just anywhere. The shared flags cover options common to encoders;
// applicationString is also declared in the OBJ option table, through sharedText.
OBJEncoderFactory* OBJEncoderFactory::buildEncoderInfo() {
    return new OBJEncoderFactory(
        common::assembleEncoderInfo({.type = mox::CT_GEOMETRY,
                                     .id = L"com.vorn.mox.codecs.OBJEncoder",
                                     .name = L"Wavefront OBJ",
                                     .description = L"Encodes geometry into the Wavefront OBJ format.",
                                     .extensions = {L".obj"},
                                     .icon = common::icons::OBJ_ICON,
                                     .hasMerit = true,
                                     .shared = {.errorFallback = true,
                                                .applicationNameVersion = true,
                                                .applicationString = true,
                                                .annotateErrorFallback = true,
                                                .annotateApplicationNameVersion = true}},
                                    {.buildDefaults = OBJEncoder::buildDefaultOptions,
                                     .validator = std::make_shared<OBJOptionsValidator>(),
                                     .annotate = OBJEncoder::annotateOptions}));
}

// Leaves out hasMerit and shared, which then take their default values, unlike the OBJ encoder
// above. Ownership of the result is passed on in the same way.
MTLEncoderFactory* MTLEncoderFactory::buildEncoderInfo() {
    return new MTLEncoderFactory(
        common::assembleEncoderInfo({.type = mox::CT_MATERIAL,
                                     .id = L"com.vorn.mox.codecs.MTLEncoder",
                                     .name = L"Wavefront MTL Material Encoder",
                                     .description = L"Converts materials into Wavefront MTL format.",
                                     .extensions = {L".mtl"},
                                     .icon = common::icons::OBJ_ICON},
                                    {.buildDefaults = MTLEncoder::buildDefaultOptions,
                                     .validator = std::make_shared<MTLOptionsValidator>(),
                                     .annotate = MTLEncoder::annotateOptions}));
}
