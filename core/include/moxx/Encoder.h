#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"
#include "moxx/Extension.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
class Callbacks;
class EncoderInfo;
} // namespace mox

class EncoderInfoImpl;

namespace moxx {

class Content;
class GenerateContext;
class URI;

// Base of every encoder. The generate driver calls init once, then validate and encode per
// initial shape, then finish; the generic bodies only warn. The options and callbacks are not
// owned: the caller keeps them alive while the encoder lives.
class MOX_CORE_API Encoder : public Extension {
public:
    Encoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~Encoder() override;

    // ET_ENCODER
    ExtensionType getExtensionType() const override;
    virtual void init(GenerateContext& context);
    // Whether the encoder accepts the initial shape; true here.
    virtual bool validate(GenerateContext& context, std::size_t initialShapeIndex) const;
    virtual void encode(const std::vector<std::shared_ptr<Content>>& content);
    virtual void encode(GenerateContext& context, std::size_t initialShapeIndex);
    virtual void finish(GenerateContext& context);

    const std::wstring& getID() const { return id; }

protected:
    const mox::AttributeMap* getOptions() const { return options; }
    mox::Callbacks* getCallbacks() const { return callbacks; }

private:
    std::wstring id;
    const mox::AttributeMap* options;
    mox::Callbacks* callbacks;
};

// Encoder bases that fix the content type.
class MOX_CORE_API GeometryEncoder : public Encoder {
public:
    GeometryEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~GeometryEncoder() override;
    mox::ContentType getContentType() const override;
};

class MOX_CORE_API MaterialEncoder : public Encoder {
public:
    MaterialEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~MaterialEncoder() override;
    mox::ContentType getContentType() const override;
};

class MOX_CORE_API TextureEncoder : public Encoder {
public:
    TextureEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~TextureEncoder() override;
    mox::ContentType getContentType() const override;
};

// Base of encoder factories. It owns the encoder's description (made by an EncoderInfoBuilder)
// and answers identifier, name, description and content type from it. Encoders are made only
// through the two-argument create.
class MOX_CORE_API EncoderFactory : public ExtensionFactory {
public:
    ~EncoderFactory() override;

    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    mox::ContentType getContentType() const override;
    // ET_ENCODER
    Extension::ExtensionType getExtensionType() const override;
    // Always true.
    bool canHandleURI(std::shared_ptr<URI> uri) const override;
    // A new encoder with the given options and callbacks, owned by the caller.
    virtual Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const = 0;

    // A new copy of the description, owned by the caller (released with destroy).
    mox::EncoderInfo* createEncoderInfo() const;
    // Whether options has exactly the key set of the default options (null fails; a mismatch
    // logs both key lists at debug level).
    bool checkOptionKeys(const mox::AttributeMap* options) const;

    EncoderFactory(const EncoderFactory&) = delete;
    EncoderFactory& operator=(const EncoderFactory&) = delete;

protected:
    // Takes ownership of info, which must come from an EncoderInfoBuilder (std::invalid_argument
    // otherwise).
    explicit EncoderFactory(const mox::EncoderInfo* info);

private:
    // std::runtime_error: encoders need their options and callbacks.
    Extension* create() override;

    const EncoderInfoImpl* info;
};

} // namespace moxx
