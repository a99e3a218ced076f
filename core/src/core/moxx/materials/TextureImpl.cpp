/*
 * Presents a util texture through the moxx texture interface. TexturePayload answers metadata
 * queries by key from the texture's header block: size and format are read once at construction,
 * while texts and number lists are converted on first request and cached under cacheMutex.
 * TextureImpl owns a payload and adds comparison, validity and access to the pixels, which it
 * fetches on first use. createTextureImpl and wrapMaterialTexture are the two ways in, for new
 * header and pixel buffers and for an existing texture.
 */
#include "core/moxx/materials/TextureImpl.h"

#include "attributes/UnknownKeyMessage.h"
#include "moxx/StatusException.h"
#include "util/common/StaticInitGuard.h"
#include "util/materials/Material.h"
#include "util/materials/SimpleTexture.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <typeinfo>

namespace detail {

namespace {

// The list is filled on the first call and not changed afterwards, which is why callers may go on
// using the reference after the lock is released. A new key has to be added here, in getType and
// in the getter of its type.
const std::vector<std::wstring>& metadataKeys() {
    static std::mutex mutex;
    static std::vector<std::wstring> keys;
    std::lock_guard<std::mutex> lock(mutex);
    if (keys.empty())
        keys = {moxx::Texture::METADATA_KEY_WIDTH,         moxx::Texture::METADATA_KEY_HEIGHT,
                moxx::Texture::METADATA_KEY_BYTESPERPIXEL, moxx::Texture::METADATA_KEY_DEPTH,
                moxx::Texture::METADATA_KEY_FORMAT,        moxx::Texture::METADATA_KEY_OFFSET,
                moxx::Texture::METADATA_KEY_SCALE,         moxx::Texture::METADATA_KEY_NODATAVALUE,
                moxx::Texture::METADATA_KEY_GEOTRANSFORM,  moxx::Texture::METADATA_KEY_UNIT,
                moxx::Texture::METADATA_KEY_PROJECTIONREF};
    return keys;
}

// Failed reads end here with a domain_error that names the expected type and the key, whereas
// refused writes go through notSupported and raise a StatusException.
[[noreturn]] void unknownKey(const wchar_t* typeWord, const std::wstring& key) {
    throw std::domain_error(makeUnknownKeyMessage(typeWord, key));
}

[[noreturn]] void notSupported() {
    throw moxx::StatusException(mox::STATUS_KEY_NOT_SUPPORTED);
}

// Each byte before the first NUL, within the field even when it holds no NUL, as one unit.
std::wstring widenField(const char* field, std::size_t size) {
    const std::size_t length = strnlen(field, size);
    std::wstring text;
    text.reserve(length);
    // Going through unsigned char keeps bytes above 127 positive where char is signed: 0xE9
    // becomes 233 instead of a negative value.
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(field[i])));
    return text;
}

// Starts from the defaults and overlays as many bytes as the block has. A missing texture or
// header thus yields a default header, and a short block leaves the remaining fields at their
// defaults.
util::TextureHeader readHeader(const std::shared_ptr<const util::Texture>& texture) {
    util::TextureHeader fields;
    if (texture && texture->getHeader() && texture->getHeader()->getData()) {
        const auto& block = *texture->getHeader();
        std::memcpy(&fields, block.getData(), std::min<std::uint64_t>(block.getSize(), sizeof fields));
    }
    return fields;
}

// A missing texture and one without a name both get a default URI, so the payload has a URI object
// in either case.
std::shared_ptr<moxx::URI> uriOf(const std::shared_ptr<const util::Texture>& texture) {
    if (!texture || texture->getName().empty())
        return moxx::URI::create();
    return moxx::URI::create(texture->getName());
}

} // namespace

TexturePayload::Head TexturePayload::readHead(const std::shared_ptr<const util::Texture>& texture) {
    const util::TextureHeader fields = readHeader(texture);
    return {fields.width, fields.height, fields.format};
}

// A null uri is replaced, since TextureImpl::isValid calls through it without a check. The header
// is read through this->texture because the parameter of the same name has been moved from by
// then; the member texture must therefore be initialised before head.
TexturePayload::TexturePayload(std::shared_ptr<moxx::URI> uri, std::shared_ptr<const util::Texture> texture)
    : uri(uri ? std::move(uri) : moxx::URI::create()), texture(std::move(texture)), head(readHead(this->texture)) {}

TexturePayload::TexturePayload(const std::shared_ptr<const util::Texture>& texture)
    : TexturePayload(uriOf(texture), texture) {}

TexturePayload::~TexturePayload() = default;

const std::vector<std::wstring>& TexturePayload::getKeys() const {
    return metadataKeys();
}

bool TexturePayload::hasKey(const std::wstring& key) const {
    for (const std::wstring& k : metadataKeys())
        if (k == key)
            return true;
    return false;
}

// The answer tells callers which getter to use, so it has to agree with the getters below. The
// format is held as a number in the header but is offered as a string, and an unknown key throws
// instead of returning a neutral type.
std::uint8_t TexturePayload::getType(const std::wstring& key) const {
    using T = moxx::Texture;
    if (key == T::METADATA_KEY_WIDTH || key == T::METADATA_KEY_HEIGHT || key == T::METADATA_KEY_BYTESPERPIXEL ||
        key == T::METADATA_KEY_DEPTH)
        return PT_INT;
    if (key == T::METADATA_KEY_FORMAT)
        return PT_STRING;
    if (key == T::METADATA_KEY_OFFSET || key == T::METADATA_KEY_SCALE || key == T::METADATA_KEY_NODATAVALUE ||
        key == T::METADATA_KEY_GEOTRANSFORM)
        return PT_FLOAT_ARRAY;
    if (key == T::METADATA_KEY_UNIT || key == T::METADATA_KEY_PROJECTIONREF)
        return PT_STRING;
    unknownKey(L"", key);
}

std::uint8_t TexturePayload::getBool(const std::wstring& key) const {
    unknownKey(L"bool", key);
}

std::int32_t TexturePayload::getInt(const std::wstring& key) const {
    using T = moxx::Texture;
    if (key == T::METADATA_KEY_WIDTH)
        return static_cast<std::int32_t>(head.width);
    if (key == T::METADATA_KEY_HEIGHT)
        return static_cast<std::int32_t>(head.height);
    // Both keys give the same number, derived from the format rather than stored in the header.
    if (key == T::METADATA_KEY_BYTESPERPIXEL || key == T::METADATA_KEY_DEPTH)
        return static_cast<std::int32_t>(util::pixelFormatBytesPerPixel(head.format));
    unknownKey(L"int", key);
}

double TexturePayload::getFloat(const std::wstring& key) const {
    unknownKey(L"float", key);
}

// Returns references to cached members, so a reference stays usable after the lock is gone but not
// beyond the life of the payload. The lock is needed because this const method fills the caches.
// An empty cache counts as not yet filled, so a text that is itself empty is read from the header
// again on each request.
const std::wstring& TexturePayload::getString(const std::wstring& key) const {
    using T = moxx::Texture;
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (key == T::METADATA_KEY_FORMAT) {
        if (formatCache.empty())
            formatCache = T::getFormatAsString(static_cast<T::PixelFormat>(head.format));
        return formatCache;
    }
    if (key == T::METADATA_KEY_UNIT) {
        if (unitCache.empty())
            unitCache = widenField(readHeader(texture).unit, sizeof util::TextureHeader::unit);
        return unitCache;
    }
    if (key == T::METADATA_KEY_PROJECTIONREF) {
        if (projectionRefCache.empty())
            projectionRefCache =
                widenField(readHeader(texture).projectionRef, sizeof util::TextureHeader::projectionRef);
        return projectionRefCache;
    }
    unknownKey(L"string", key);
}

const std::vector<std::uint8_t>& TexturePayload::getBoolArray(const std::wstring& key) const {
    unknownKey(L"bool array", key);
}

const std::vector<std::int32_t>& TexturePayload::getIntArray(const std::wstring& key) const {
    unknownKey(L"int array", key);
}

const std::vector<double>& TexturePayload::getFloatArray(const std::wstring& key) const {
    using T = moxx::Texture;
    // The header is read only for a list not filled before.
    auto fill = [this](std::vector<double>& cache, std::size_t offset, std::size_t count) -> const std::vector<double>& {
        if (cache.empty()) {
            const util::TextureHeader fields = readHeader(texture);
            const auto* values = reinterpret_cast<const unsigned char*>(&fields) + offset;
            cache.resize(count);
            std::memcpy(cache.data(), values, count * sizeof(double));
        }
        return cache;
    };
    using H = util::TextureHeader;
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (key == T::METADATA_KEY_OFFSET)
        return fill(offsetCache, offsetof(H, offset), 3);
    if (key == T::METADATA_KEY_SCALE)
        return fill(scaleCache, offsetof(H, scale), 3);
    if (key == T::METADATA_KEY_NODATAVALUE)
        return fill(noDataValueCache, offsetof(H, noDataValue), 3);
    if (key == T::METADATA_KEY_GEOTRANSFORM)
        return fill(geoTransformCache, offsetof(H, geoTransform), 6);
    unknownKey(L"float array", key);
}

const std::vector<std::wstring>& TexturePayload::getStringArray(const std::wstring& key) const {
    unknownKey(L"string array", key);
}

// Hands out a pointer into the texture's own header block, not a copy, so it is valid only while
// that block lives and must not be written through, although the return type drops the const. This
// key is absent from metadataKeys: hasKey denies it and getType throws for it. Without a header
// block it is treated as unknown.
void* TexturePayload::getBlindData(const std::wstring& key) const {
    if (key == L"/core/MD5Hash" && texture && texture->getHeader() && texture->getHeader()->getData())
        return const_cast<std::uint8_t*>(texture->getHeader()->getData() + util::TEXTURE_HEADER_HASH_OFFSET);
    unknownKey(L"blind data", key);
}

void TexturePayload::refuseWrite() const {
    notSupported();
}

} // namespace detail

TextureImpl::TextureImpl(std::unique_ptr<detail::TexturePayload> payload) : payload(std::move(payload)) {}

TextureImpl::TextureImpl(const std::shared_ptr<const util::Texture>& texture)
    : payload(std::make_unique<detail::TexturePayload>(texture)) {}

TextureImpl::~TextureImpl() = default;

// Equality means the same util texture object, not the same content: two wrappers around one
// texture are equal, two textures with identical pixels are not. An object of another class is
// simply unequal.
bool TextureImpl::equals(const moxx::ComparableContent& other) const {
    const auto* texture = dynamic_cast<const TextureImpl*>(&other);
    return texture != nullptr && texture->getUtilTexture().get() == getUtilTexture().get();
}

bool TextureImpl::operator==(const moxx::ComparableContent& other) const {
    return equals(other);
}
bool TextureImpl::isEqual(const moxx::ComparableContent& other) const {
    return equals(other);
}
bool TextureImpl::operator!=(const moxx::ComparableContent& other) const {
    return !equals(other);
}

// Unlike equals, this throws std::bad_cast when the other object is of another class, because the
// cast is to a reference.
bool TextureImpl::operator<(const moxx::ComparableContent& other) const {
    const auto& texture = dynamic_cast<const TextureImpl&>(other);
    return util::compareTextures(getUtilTexture().get(), texture.getUtilTexture().get()) < 0;
}

std::shared_ptr<moxx::URI> TextureImpl::getURI() const {
    return payload->getURI();
}

bool TextureImpl::isValid() const {
    return payload->getURI()->isValid() && getUtilTexture() && getUtilTexture()->isValid();
}

// The block is kept in pixels so that the returned pointer stays valid after the call, for as long
// as this object lives. A null result is not remembered, and the next call asks the texture again.
const std::uint8_t* TextureImpl::getBuffer() const {
    std::lock_guard<std::mutex> lock(pixelMutex);
    if (!pixels && getUtilTexture())
        pixels = getUtilTexture()->getPixelData();
    return pixels ? pixels->getData() : nullptr;
}

// Computed from size and format in the header without fetching the pixels, so it can be above 0
// even when getBuffer returns null.
std::size_t TextureImpl::getBufferSize() const {
    return static_cast<std::size_t>(
        util::texturePixelByteCount(payload->width(), payload->height(), payload->format()));
}

std::uint32_t TextureImpl::getWidth() const {
    return payload->width();
}
std::uint32_t TextureImpl::getHeight() const {
    return payload->height();
}
moxx::Texture::PixelFormat TextureImpl::getFormat() const {
    return static_cast<PixelFormat>(payload->format());
}
const std::wstring& TextureImpl::getPayloadString() const {
    return payload->getPayloadString();
}

// The empty texture gets one shared wrapper that is created on first use and then returned each
// time; any other texture gets a new wrapper per call. The guard is taken before the static
// wrapper is reached, so it covers its creation.
std::shared_ptr<TextureImpl> wrapMaterialTexture(const std::shared_ptr<const util::Texture>& texture) {
    if (texture != util::emptyTexture())
        return std::make_shared<TextureImpl>(texture);
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::shared_ptr<TextureImpl> empty = std::make_shared<TextureImpl>(util::emptyTexture());
    return empty;
}

// Takes over header and pixels once the SimpleTexture exists, and reports that through adopted,
// which may be null. If creating the SimpleTexture throws, adopted is left untouched and the
// caller still has to free the header.
std::shared_ptr<moxx::Texture> createTextureImpl(const std::shared_ptr<moxx::URI>& uri, std::uint8_t* header,
                                                 std::uint8_t* pixels, bool* adopted) {
    const std::shared_ptr<moxx::URI> textureURI = uri ? uri : moxx::URI::create();
    std::shared_ptr<const util::Texture> texture =
        std::make_shared<util::SimpleTexture>(textureURI->getWideString(), header, pixels);
    // Must come before the payload and the wrapper are built: if one of those throws, the texture
    // is destroyed along with its header, and the caller has to know that already.
    if (adopted)
        *adopted = true;
    return std::make_shared<TextureImpl>(std::make_unique<detail::TexturePayload>(textureURI, texture));
}
