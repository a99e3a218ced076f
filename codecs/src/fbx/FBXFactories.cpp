/*
 * Describes the FBX codec to its host as a decoder factory and an encoder factory. The decoder
 * factory hands its identity to the singleton base in its constructor, while the encoder factory
 * is put together by a static function. Both declare geometry content and the .fbx extension, and
 * they share one icon.
 */
#include "fbx/FBXFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderInfoAssembly.h"
#include "moxx/FileExtensions.h"

FBXDecoderFactory::FBXDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.FBXDecoder", L"FBX Decoder",
                              L"Decodes geometry in the FBX format.", moxx::FileExtensions(L".fbx"),
                              common::icons::FBX_ICON, NO_EMBEDDED_RESOURCES) {}

// Makes a new object on each call. The designated initialisers have to follow the declaration
// order of their fields. The validator is an object created here, whereas defaults and annotation
// are passed as functions of FBXEncoder.
FBXEncoderFactory* FBXEncoderFactory::buildEncoderInfo() {
    return new FBXEncoderFactory(
        common::assembleEncoderInfo({.type = mox::CT_GEOMETRY,
                                     .id = L"com.vorn.mox.codecs.FBXEncoder",
                                     .name = L"FBX",
                                     .description = L"Encodes geometry into the FBX format.",
                                     .extensions = {L".fbx"},
                                     .icon = common::icons::FBX_ICON,
                                     .hasMerit = true,
                                     .shared = {.errorFallback = true,
                                                .applicationNameVersion = true,
                                                .applicationString = true,
                                                .applicationVendor = true,
                                                .annotateErrorFallback = true}},
                                    {.buildDefaults = FBXEncoder::buildDefaultOptions,
                                     .validator = std::make_shared<FBXEncoderOptionsValidator>(),
                                     .annotate = FBXEncoder::annotateOptions}));
}
