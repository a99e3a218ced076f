#pragma once

#include "collada/ColladaDecoder.h"
#include "common/DecoderFactorySingleton.h"

// The factory of the COLLADA decoder; one per process, owned by the extension manager once
// registered.
class ColladaDecoderFactory final : public common::DecoderFactorySingleton<ColladaDecoderFactory, ColladaDecoder> {
public:
    ColladaDecoderFactory();
};
