#pragma once

#include "collada/ColladaDecoder.h"
#include "collada/encoder/ColladaEncoder.h"
#include "collada/encoder/ColladaEncoderOptions.h"
#include "common/DecoderFactorySingleton.h"
#include "common/EncoderFactorySingleton.h"

// The factories of the COLLADA decoder and encoder; one each per process, owned by the extension manager once
// registered.
class ColladaDecoderFactory final : public common::DecoderFactorySingleton<ColladaDecoderFactory, ColladaDecoder> {
public:
    ColladaDecoderFactory();
};

class ColladaEncoderFactory final
    : public common::EncoderFactorySingleton<ColladaEncoderFactory, ColladaEncoder, ColladaEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static ColladaEncoderFactory* buildEncoderInfo();
};
