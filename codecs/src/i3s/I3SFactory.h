/*
 * Declares the I3S encoder's factory, which inherits its constructors from the singleton base and
 * adds only buildEncoderInfo.
 */
#pragma once

#include "common/EncoderFactorySingleton.h"
#include "i3s/I3SEncoder.h"
#include "i3s/I3SEncoderOptions.h"

class I3SEncoderFactory final
    : public common::EncoderFactorySingleton<I3SEncoderFactory, I3SEncoder, I3SOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static I3SEncoderFactory* buildEncoderInfo();
};
