#pragma once

#include "common/DecoderFactorySingleton.h"
#include "common/EncoderFactorySingleton.h"
#include "fbx/FBXDecoder.h"
#include "fbx/FBXEncoder.h"
#include "fbx/FBXEncoderOptions.h"

// The factories of the FBX codec; each exists once per process and belongs to the extension
// manager once registered.
class FBXDecoderFactory final : public common::DecoderFactorySingleton<FBXDecoderFactory, FBXDecoder> {
public:
    FBXDecoderFactory();
};

class FBXEncoderFactory final
    : public common::EncoderFactorySingleton<FBXEncoderFactory, FBXEncoder, FBXEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static FBXEncoderFactory* buildEncoderInfo();
};
