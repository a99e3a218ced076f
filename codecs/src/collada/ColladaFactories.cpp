#include "collada/ColladaFactories.h"

#include "common/CodecIcons.h"
#include "moxx/FileExtensions.h"

ColladaDecoderFactory::ColladaDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.ColladaDecoder", L"COLLADA 1.4.1/1.5.x Decoder",
                              L"Decodes geometry in COLLADA DAE format.", moxx::FileExtensions(L".dae"),
                              common::icons::COLLADA_ICON, NO_EMBEDDED_RESOURCES) {}
