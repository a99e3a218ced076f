#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"
#include "moxx/Extension.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class Cache;
class DecoderInfo;
} // namespace mox

class DecoderInfoImpl;

namespace moxx {

class Content;
class FileExtensions;
class ResolveMap;
class URI;

// Turns the bytes of a stream into content objects.
class MOX_CORE_API Decoder : public Extension {
public:
    ~Decoder() override;
    // ET_DECODER
    ExtensionType getExtensionType() const override;
    // Appends what it decodes from the stream to results and its warnings to warnings. key is the
    // key or URI text under which the data was asked for; resolveMap (may be null) resolves the
    // further assets the data refers to. Failures are exceptions.
    virtual void decode(std::vector<std::shared_ptr<Content>>& results, std::istream& stream, mox::Cache* cache,
                        const std::wstring& key, const ResolveMap* resolveMap, std::wstring& warnings) = 0;

protected:
    Decoder();
    Decoder(const Decoder&) = default;
    Decoder& operator=(const Decoder&) = default;
};

// Decoder bases that fix the content type.
class MOX_CORE_API GeometryDecoder : public Decoder {
public:
    ~GeometryDecoder() override;
    mox::ContentType getContentType() const override;

protected:
    GeometryDecoder();
};

class MOX_CORE_API MaterialDecoder : public Decoder {
public:
    ~MaterialDecoder() override;
    mox::ContentType getContentType() const override;

protected:
    MaterialDecoder();
};

class MOX_CORE_API TextureDecoder : public Decoder {
public:
    ~TextureDecoder() override;
    mox::ContentType getContentType() const override;

protected:
    TextureDecoder();
};

class MOX_CORE_API LBCDecoder : public Decoder {
public:
    ~LBCDecoder() override;
    mox::ContentType getContentType() const override;

protected:
    LBCDecoder();
};

class MOX_CORE_API StringDecoder : public Decoder {
public:
    ~StringDecoder() override;
    mox::ContentType getContentType() const override;

protected:
    StringDecoder();
};

class MOX_CORE_API TableDecoder : public Decoder {
public:
    ~TableDecoder() override;
    mox::ContentType getContentType() const override;

protected:
    TableDecoder();
};

// Base of decoder factories. It builds and keeps the decoder's description and accepts a URI by
// its file extension. getID, getName, getDescription and getContentType stay for the concrete
// factory, which answers them with the values it gave the constructor.
class MOX_CORE_API DecoderFactory : public ExtensionFactory {
public:
    // Whether the decoded format can carry embedded resources (textures inside a model file).
    enum EmbeddedResources : std::int32_t {
        NO_EMBEDDED_RESOURCES = 0,
        HAS_EMBEDDED_RESOURCES = 1,
    };

    // std::invalid_argument "known extensions must start with the extension separator '.'" for an
    // empty list or an extension without the leading ".". icon may be null.
    DecoderFactory(mox::ContentType contentType, const std::wstring& id, const std::wstring& name,
                   const std::wstring& description, const FileExtensions& extensions, const char* icon,
                   EmbeddedResources embedded);
    ~DecoderFactory() override;

    // ET_DECODER
    Extension::ExtensionType getExtensionType() const override;
    // Whether the URI's extension, A to Z lowered, followed by ";" occurs in the joined extension
    // text; a URI without extension matches every non-empty list.
    bool canHandleURI(std::shared_ptr<URI> uri) const override;

    // A new copy of the description, owned by the caller (released with destroy).
    mox::DecoderInfo* createDecoderInfo() const;

    DecoderFactory(const DecoderFactory&) = delete;
    DecoderFactory& operator=(const DecoderFactory&) = delete;

private:
    DecoderInfoImpl* info;
};

} // namespace moxx
