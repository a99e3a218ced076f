/*
 * Declares the factories through which the OBJ and MTL decoders and encoders are created, each
 * binding a codec class to a singleton base, and for encoders a validator as well.
 */
#pragma once

#include "common/DecoderFactorySingleton.h"
#include "common/EncoderFactorySingleton.h"
#include "obj/MTLDecoder.h"
#include "obj/OBJDecoder.h"
#include "obj/MTLEncoder.h"
#include "obj/OBJEncoder.h"
#include "obj/OBJEncoderOptions.h"

// The factories of the OBJ/MTL codec. Each exists once per process and belongs to the extension
// manager once registered.
class OBJDecoderFactory final : public common::DecoderFactorySingleton<OBJDecoderFactory, OBJDecoder> {
public:
    OBJDecoderFactory();
};

class MTLDecoderFactory final : public common::DecoderFactorySingleton<MTLDecoderFactory, MTLDecoder> {
public:
    MTLDecoderFactory();
};

// Inherits the base constructors, so that buildEncoderInfo can construct the factory from an
// assembled description; the decoder factories have a default constructor of their own instead.
class OBJEncoderFactory final
    : public common::EncoderFactorySingleton<OBJEncoderFactory, OBJEncoder, OBJOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static OBJEncoderFactory* buildEncoderInfo();
};

class MTLEncoderFactory final
    : public common::EncoderFactorySingleton<MTLEncoderFactory, MTLEncoder, MTLOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static MTLEncoderFactory* buildEncoderInfo();
};
