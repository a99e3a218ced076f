#pragma once

#include "moxx/Decoder.h"
#include "moxx/Singleton.h"

#include <string>

// The factories of the glTF codec. Each exists once per process and belongs to the extension
// manager once registered.
class GLTFDecoderFactory final : public moxx::DecoderFactory, public moxx::Singleton<GLTFDecoderFactory> {
public:
    GLTFDecoderFactory();
    ~GLTFDecoderFactory() override;
    moxx::Extension* create() override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    mox::ContentType getContentType() const override;
};
