/*
 * Ties each texture encoder to its options validator through the singleton template, which
 * receives the factory class itself as its first argument. The inherited constructors let the
 * static buildEncoderInfo of a class create the factory directly from the assembled encoder
 * information.
 */
#pragma once

#include "common/EncoderFactorySingleton.h"
#include "textures/JPGAEncoder.h"
#include "textures/TextureEncoderOptions.h"
#include "textures/dxt/DxtEncoder.h"
#include "textures/gdal/GDALEncoder.h"

// The factories of the texture encoders. Each exists once per process and belongs to the
// extension manager once registered.
class JPGEncoderFactory final
    : public common::EncoderFactorySingleton<JPGEncoderFactory, GDAL::JPGEncoder, JPGEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    // Every call allocates a new factory rather than returning an existing one, so the caller must
    // take ownership of the result.
    static JPGEncoderFactory* buildEncoderInfo();
};

class PNGEncoderFactory final
    : public common::EncoderFactorySingleton<PNGEncoderFactory, GDAL::PNGEncoder, PNGEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static PNGEncoderFactory* buildEncoderInfo();
};

class TIFFEncoderFactory final
    : public common::EncoderFactorySingleton<TIFFEncoderFactory, GDAL::TIFFEncoder, TIFFEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static TIFFEncoderFactory* buildEncoderInfo();
};

class RAWEncoderFactory final
    : public common::EncoderFactorySingleton<RAWEncoderFactory, GDAL::RAWEncoder, RAWEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static RAWEncoderFactory* buildEncoderInfo();
};

// The encoder behind this factory creates the JPEG encoder through the extension manager while
// encoding, so JPGEncoderFactory has to be registered as well for it to work.
class JPGAEncoderFactory final
    : public common::EncoderFactorySingleton<JPGAEncoderFactory, JPGAEncoder, JPGAEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static JPGAEncoderFactory* buildEncoderInfo();
};

class DxtEncoderFactory final
    : public common::EncoderFactorySingleton<DxtEncoderFactory, DxtEncoder, DxtEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static DxtEncoderFactory* buildEncoderInfo();
};
