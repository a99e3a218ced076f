#pragma once

#include "common/DecoderFactorySingleton.h"
#include "common/EncoderFactorySingleton.h"
#include "common/ExtensionFactorySingleton.h"
#include "gltf/GLTFDecoder.h"
#include "gltf/GLTFEmbeddedImages.h"
#include "gltf/GLTFEncoder.h"
#include "gltf/GLTFEncoderOptions.h"
#include "moxx/Decoder.h"
#include "moxx/ResolveMapProvider.h"
#include "moxx/Singleton.h"
#include "moxx/StreamAdaptor.h"

#include <string>

// The factories of the glTF codec. Each exists once per process and belongs to the extension
// manager once registered.
class GLTFDecoderFactory final : public common::DecoderFactorySingleton<GLTFDecoderFactory, GLTFDecoder> {
public:
    GLTFDecoderFactory();
};

class GLTFEncoderFactory final
    : public common::EncoderFactorySingleton<GLTFEncoderFactory, GLTFEncoder, GLTFEncoderOptionsValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    static GLTFEncoderFactory* buildEncoderInfo();
};

class GLTFResolveMapProviderFactory final
    : public common::ExtensionFactorySingleton<GLTFResolveMapProviderFactory, moxx::ResolveMapProviderFactory,
                                               GLTFResolveMapProvider> {
public:
    GLTFResolveMapProviderFactory();
    // The extension is exactly ".glb" or ".gltf".
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;
};

class GLTFAdaptorFactory final
    : public common::ExtensionFactorySingleton<GLTFAdaptorFactory, moxx::StreamAdaptorFactory, GLTFAdaptor> {
public:
    GLTFAdaptorFactory();
    // A "gltf" URI with a valid nested URI.
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;
};
