#pragma once

#include "common/EncoderFactorySingleton.h"
#include "moxx/Decoder.h"
#include "moxx/Singleton.h"
#include "obj/MTLEncoder.h"
#include "obj/OBJEncoder.h"
#include "obj/OBJEncoderOptions.h"

#include <string>

// The factories of the OBJ/MTL codec. Each exists once per process and belongs to the extension
// manager once registered.
class OBJDecoderFactory final : public moxx::DecoderFactory, public moxx::Singleton<OBJDecoderFactory> {
public:
    OBJDecoderFactory();
    ~OBJDecoderFactory() override;
    moxx::Extension* create() override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    mox::ContentType getContentType() const override;
};

class MTLDecoderFactory final : public moxx::DecoderFactory, public moxx::Singleton<MTLDecoderFactory> {
public:
    MTLDecoderFactory();
    ~MTLDecoderFactory() override;
    moxx::Extension* create() override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    mox::ContentType getContentType() const override;
};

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
