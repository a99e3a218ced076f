/*
 * Binds the encoder and its options validator to the shared singleton base, which takes this class
 * as template argument.
 */
#pragma once

#include "common/EncoderFactorySingleton.h"
#include "vask/VaskEncoder.h"
#include "vask/VaskEncoderOptions.h"

class VaskEncoderFactory final
    : public common::EncoderFactorySingleton<VaskEncoderFactory, VaskEncoder, VaskEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static VaskEncoderFactory* buildEncoderInfo();
};
