#pragma once

#include "moxx/Decoder.h"
#include "moxx/Singleton.h"

#include <string>

// The factory of the COLLADA decoder; one per process, owned by the extension manager once
// registered.
class ColladaDecoderFactory final : public moxx::DecoderFactory, public moxx::Singleton<ColladaDecoderFactory> {
public:
    ColladaDecoderFactory();
    ~ColladaDecoderFactory() override;
    moxx::Extension* create() override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    mox::ContentType getContentType() const override;
};
