#pragma once

#include "common/EncoderFactorySingleton.h"
#include "vistel/VistelEncoder.h"
#include "vistel/VistelObjectEncoder.h"
#include "vistel/VistelOptions.h"

// The factories of the two web scene encoders; each exists once per process and belongs to the
// extension manager once registered.
class VistelObjectEncoderFactory final
    : public common::EncoderFactorySingleton<VistelObjectEncoderFactory, VistelObjectEncoder,
                                             VistelObjectEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static VistelObjectEncoderFactory* buildEncoderInfo();
};

class VistelEncoderFactory final
    : public common::EncoderFactorySingleton<VistelEncoderFactory, VistelEncoder, VistelEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static VistelEncoderFactory* buildEncoderInfo();
};
