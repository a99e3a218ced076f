/*
 * Supplies what decoders and their factories share. The typed decoders each answer one fixed
 * content type. A factory builds and checks its description once, in its constructor, and owns it
 * until its destructor. From then on it matches URIs against the extension text in that
 * description and hands out copies of it.
 */
#include "moxx/Decoder.h"

#include "core/moxx/extensions/DecoderInfoImpl.h"
#include "moxx/FileExtensions.h"
#include "moxx/URI.h"

#include <memory>
#include <stdexcept>

namespace moxx {

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

Extension::ExtensionType Decoder::getExtensionType() const {
    return ET_DECODER;
}

// Defines the constructor, destructor and content type of one typed decoder; a further typed
// decoder needs its own line in the list below.
#define MOX_TYPED_DECODER(Class, Type)                                                                                 \
    Class::Class() = default;                                                                                          \
    Class::~Class() = default;                                                                                         \
    mox::ContentType Class::getContentType() const {                                                                   \
        return Type;                                                                                                   \
    }

MOX_TYPED_DECODER(GeometryDecoder, mox::CT_GEOMETRY)
MOX_TYPED_DECODER(MaterialDecoder, mox::CT_MATERIAL)
MOX_TYPED_DECODER(TextureDecoder, mox::CT_TEXTURE)
MOX_TYPED_DECODER(LBCDecoder, mox::CT_LBC)
MOX_TYPED_DECODER(StringDecoder, mox::CT_STRING)
MOX_TYPED_DECODER(TableDecoder, mox::CT_TABLE)

#undef MOX_TYPED_DECODER

namespace {

// Returns an owning raw pointer, which ~DecoderFactory deletes. A throw here leaves the
// constructor's initialiser, so no factory comes into being.
DecoderInfoImpl* makeDecoderInfo(mox::ContentType contentType, const std::wstring& id, const std::wstring& name,
                                 const std::wstring& description, const FileExtensions& extensions, const char* icon,
                                 DecoderFactory::EmbeddedResources embedded) {
    const auto& items = extensions.items();
    // An empty list is refused with the same message as a bad entry. For ".obj" and "dae" the flag
    // stays true after the first and turns false at the second.
    bool valid = !items.empty();
    // The test for empty comes before front(), which is undefined on an empty string.
    for (const std::wstring& extension : items)
        valid = valid && !extension.empty() && extension.front() == L'.';
    if (!valid)
        throw std::invalid_argument("known extensions must start with the extension separator '.'");
    auto info = std::make_unique<DecoderInfoImpl>();
    info->type = contentType;
    info->id = id;
    info->name = name;
    info->description = description;
    info->extensions = extensions.toString();
    info->merit = 1000.0;
    if (icon != nullptr)
        info->icons.assign(icon);
    info->embeddedResources = embedded == DecoderFactory::HAS_EMBEDDED_RESOURCES;
    // Up to this release the unique_ptr frees the description if one of the assignments throws.
    return info.release();
}

} // namespace

DecoderFactory::DecoderFactory(mox::ContentType contentType, const std::wstring& id, const std::wstring& name,
                               const std::wstring& description, const FileExtensions& extensions, const char* icon,
                               EmbeddedResources embedded)
    : info(makeDecoderInfo(contentType, id, name, description, extensions, icon, embedded)) {}

DecoderFactory::~DecoderFactory() {
    delete info;
}

Extension::ExtensionType DecoderFactory::getExtensionType() const {
    return Extension::ET_DECODER;
}

bool DecoderFactory::canHandleURI(std::shared_ptr<URI> uri) const {
    // Only A to Z are lowered, one unit at a time, as the C library does in its default locale.
    std::wstring pattern = uri->getExtension();
    for (wchar_t& c : pattern)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    // The semicolon closes the match: ".jp;" is not found in ".jpg;.png;", while ".jpg;" is. Only
    // the URI's side was lowered; the stored text is searched as it stands.
    pattern += L';';
    return info->extensions.find(pattern) != std::wstring::npos;
}

// The caller gets an object of its own, so nothing done to it reaches the factory's description.
mox::DecoderInfo* DecoderFactory::createDecoderInfo() const {
    return new DecoderInfoImpl(*info);
}

} // namespace moxx
