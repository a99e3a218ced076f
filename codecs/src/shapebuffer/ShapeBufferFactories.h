#pragma once

#include "common/DecoderFactorySingleton.h"
#include "common/EncoderFactorySingleton.h"
#include "common/ExtensionFactorySingleton.h"
#include "moxx/ResolveMapProvider.h"
#include "moxx/Singleton.h"
#include "moxx/StreamAdaptor.h"
#include "shapebuffer/ShapeBufferDecoder.h"
#include "shapebuffer/ShapeBufferEmbeddedTextures.h"
#include "shapebuffer/ShapeBufferEncoder.h"
#include "shapebuffer/ShapeBufferEncoderOptions.h"

#include <string>

// The factories of the ShapeBuffer codec. Each exists once per process and belongs to the
// extension manager once registered.
class ShapeBufferDecoderFactory final
    : public common::DecoderFactorySingleton<ShapeBufferDecoderFactory, ShapeBufferDecoder> {
public:
    ShapeBufferDecoderFactory();
    // ".shapebuffer" and ".multipatch", shared by the decoder and the resolve-map provider.
    static const moxx::FileExtensions& extensions();
};

class ShapeBufferEncoderFactory final
    : public common::EncoderFactorySingleton<ShapeBufferEncoderFactory, ShapeBufferEncoder,
                                             ShapeBufferOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static ShapeBufferEncoderFactory* buildEncoderInfo();
};

class ShapeBufferResolveMapProviderFactory final
    : public common::ExtensionFactorySingleton<ShapeBufferResolveMapProviderFactory, moxx::ResolveMapProviderFactory,
                                               ShapeBufferResolveMapProvider> {
public:
    ShapeBufferResolveMapProviderFactory();
    // The extension is exactly one of the decoder's, letter case included.
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;
};

class ShapeBufferAdaptorFactory final
    : public common::ExtensionFactorySingleton<ShapeBufferAdaptorFactory, moxx::StreamAdaptorFactory,
                                               ShapeBufferAdaptor> {
public:
    ShapeBufferAdaptorFactory();
    // A "shp" URI with a valid nested URI.
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;
};
