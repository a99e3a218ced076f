#pragma once

#include "common/DecoderFactorySingleton.h"
#include "common/EncoderFactorySingleton.h"
#include "gltf/GLTFDecoder.h"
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

class GLTFResolveMapProviderFactory final : public moxx::ResolveMapProviderFactory,
                                            public moxx::Singleton<GLTFResolveMapProviderFactory> {
public:
    moxx::Extension* create() override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    // The extension is exactly ".glb" or ".gltf".
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;
};

class GLTFAdaptorFactory final : public moxx::StreamAdaptorFactory, public moxx::Singleton<GLTFAdaptorFactory> {
public:
    moxx::Extension* create() override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    // A "gltf" URI with a valid nested URI.
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;
};
