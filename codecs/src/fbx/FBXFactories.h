#pragma once

#include "common/DecoderFactorySingleton.h"
#include "fbx/FBXDecoder.h"

// The factory of the FBX decoder; exists once per process and belongs to the extension manager
// once registered.
class FBXDecoderFactory final : public common::DecoderFactorySingleton<FBXDecoderFactory, FBXDecoder> {
public:
    FBXDecoderFactory();
};
