#include "fbx/FBXFactories.h"

#include "common/CodecIcons.h"

FBXDecoderFactory::FBXDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.FBXDecoder", L"FBX Decoder",
                              L"Decodes geometry in the FBX format.", moxx::FileExtensions(L".fbx"),
                              common::icons::FBX_ICON, NO_EMBEDDED_RESOURCES) {}
