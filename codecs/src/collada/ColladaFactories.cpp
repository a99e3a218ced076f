/*
 * Describes the COLLADA decoder and encoder to the extension system, both as geometry codecs for
 * ".dae" under one icon. The decoder hands its description straight to its singleton base, while
 * the encoder first assembles an info object that ties in ColladaEncoder's defaults and annotation
 * and the options validator.
 */
#include "collada/ColladaFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderInfoAssembly.h"
#include "moxx/FileExtensions.h"

#include <memory>

ColladaDecoderFactory::ColladaDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.ColladaDecoder", L"COLLADA 1.4.1/1.5.x Decoder",
                              L"Decodes geometry in COLLADA DAE format.", moxx::FileExtensions(L".dae"),
                              common::icons::COLLADA_ICON, NO_EMBEDDED_RESOURCES) {}

// Returns a raw pointer made with new, and nothing here frees it: the caller takes it over until
// registration.
ColladaEncoderFactory* ColladaEncoderFactory::buildEncoderInfo() {
    return new ColladaEncoderFactory(common::assembleEncoderInfo(
        {.type = mox::CT_GEOMETRY,
         .id = L"com.vorn.mox.codecs.ColladaEncoder",
         .name = L"COLLADA",
         .description = L"Encodes geometry into the Khronos COLLADA format.",
         .extensions = {L".dae"},
         .icon = common::icons::COLLADA_ICON,
         .hasMerit = true,
         .shared = {.errorFallback = true, .applicationNameVersion = true, .annotateErrorFallback = true}},
        {.buildDefaults = ColladaEncoder::buildDefaultOptions,
         .validator = std::make_shared<ColladaEncoderOptionsValidator>(),
         .annotate = ColladaEncoder::annotateOptions}));
}
