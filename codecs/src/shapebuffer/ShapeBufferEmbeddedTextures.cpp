/*
 * Publishes the textures inside a multipatch record as addressable byte ranges and reads those
 * ranges back. The provider walks the record's texture properties and maps each key to a composite
 * URI whose path carries offset and size, with pixel layout or alpha details as query items. The
 * adaptor later parses such a path, checks the range against the nested resource and returns a
 * stream over a copy of the bytes. The path layout is the contract between the two, so both sides
 * must change together.
 */
#include "shapebuffer/ShapeBufferEmbeddedTextures.h"

#include "common/AdaptedStream.h"
#include "common/DestroyStream.h"
#include "common/ResourcePath.h"
#include "mox/ResolveMap.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "shapebuffer/EmbeddedTextureKeys.h"
#include "shapebuffer/MultiPatchRecord.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace mpr = common::mpr;

namespace {

// The builder is released through its own destroy method instead of delete, also when an exception
// leaves createResolveMap.
struct DestroyBuilder {
    void operator()(mox::ResolveMapBuilder* builder) const { builder->destroy(); }
};

bool isJPEG(const mpr::MaterialPropertyTexture& t) {
    return t.tcType == 3 || t.tcType == 4;
}

bool hasAlphaPlane(const mpr::MaterialPropertyTexture& t) {
    // An alpha offset at or past the image bytes leaves no room for an alpha plane.
    return isJPEG(t) && t.alphaOffset < t.size;
}

// Like std::stol: leading blanks and a sign, trailing characters ignored; no digits or a value
// beyond 32 bits throw.
std::int64_t parsePiece(const std::wstring& piece) {
    const wchar_t* begin = piece.c_str();
    wchar_t* end = nullptr;
    // The conversion sets errno on overflow but does not reset it on success, so an old value
    // would look like a range error.
    errno = 0;
    const long long value = std::wcstoll(begin, &end, 10);
    if (end == begin)
        throw std::invalid_argument("no digits");
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        throw std::out_of_range("beyond 32 bits");
    return value;
}

} // namespace

std::shared_ptr<moxx::URI>
ShapeBufferResolveMapProvider::createTextureURI(const std::shared_ptr<moxx::URI>& shapeBuffer,
                                                const mpr::MaterialPropertyTexture& texture,
                                                const std::wstring& number) {
    const std::wstring extension = isJPEG(texture) ? (hasAlphaPlane(texture) ? L".jpga" : L".jpg") : L".raw";
    const std::wstring base = shapeBuffer->isLocalFile() ? shapeBuffer->getBaseName() : L"img";
    // For a URI that is not a local file, offset 120, size 4000 and number 0 with plain JPEG data
    // give "/120/4000/img_0.jpg". Offset and size must stay the first two pieces, as
    // parseResourcePath reads them by position.
    const std::wstring path = L"/" + std::to_wstring(texture.dataOffset) + L"/" + std::to_wstring(texture.size) + L"/" +
                              base + L"_" + number + extension;
    std::map<std::wstring, std::wstring> items;
    // Raw pixels carry no header, so width, height and format have to travel in the query. Types
    // outside both branches get a URI without added items.
    if (texture.tcType == 1 || texture.tcType == 2) {
        if (texture.bpp < 1 || texture.bpp > 4)
            throw std::invalid_argument("Unsupported number of bytes per pixel: " + std::to_string(texture.bpp));
        items[moxx::URI::QUERY_TEXTURE_WIDTH] = std::to_wstring(texture.width);
        items[moxx::URI::QUERY_TEXTURE_HEIGHT] = std::to_wstring(texture.height);
        // The pixel format codes GREY8 1 ... RGBA8 4 equal the bytes per pixel.
        items[moxx::URI::QUERY_TEXTURE_FORMAT] = std::to_wstring(texture.bpp);
    } else if (isJPEG(texture)) {
        items[L"flipH"] = L"false";
        if (hasAlphaPlane(texture))
            items[L"alphaMaskOffset"] = std::to_wstring(texture.alphaOffset);
    }
    const auto composite =
        moxx::URIUtils::createCompositeURI(shapeBuffer, L"shp", moxx::URIUtils::percentEncode(path), L"", L"");
    return items.empty() ? composite : moxx::URIUtils::addQuery(composite, items);
}

// Errors in the record itself leave this method as exceptions; only those of a single texture are
// caught, in the loop over the textures.
const mox::ResolveMap* ShapeBufferResolveMapProvider::createResolveMap(std::shared_ptr<moxx::URI> uri) const {
    common::AdaptedStream stream(uri);
    if (!shapebuffer::startsWithMultiPatch(stream.get()))
        return nullptr;
    const mpr::MultiPatchRecord record(stream.get());
    if (record.numMaterials == 0)
        return nullptr;
    const std::unique_ptr<mox::ResolveMapBuilder, DestroyBuilder> builder(mox::ResolveMapBuilder::create());
    shapebuffer::forEachTextureProperty(
        record, [&](std::size_t, std::size_t number, const mpr::MaterialPropertyTexture& texture) {
            const std::wstring key = shapebuffer::embeddedTextureKey(number);
            // A texture that fails here loses just its own entry. The number comes from the walk,
            // so the keys of the others do not shift.
            try {
                const auto textureURI = createTextureURI(uri, texture, std::to_wstring(number));
                builder->addEntry(key.c_str(), textureURI->getWideString().c_str(), 1);
            } catch (const std::exception& e) {
                moxx::LogWarning("Unable to create resolve map entry %1% for shape buffer at %2%: %3%") % key %
                    uri->getWideString() % e.what();
            }
        });
    return builder->createResolveMap();
}

std::pair<std::int64_t, std::int64_t> ShapeBufferAdaptor::parseResourcePath(const std::wstring& path) {
    const std::vector<std::wstring> pieces = common::splitResourcePath(path);
    // Both start at -1 so that a failed parse ends in the check below: for "/120/x/name" the
    // offset becomes 120, the second piece throws and size stays -1.
    std::int64_t offset = -1;
    std::int64_t size = -1;
    try {
        offset = parsePiece(pieces[0]);
        size = parsePiece(pieces[1]);
    } catch (const std::exception&) {
    }
    // Negative values would seek before the file or size the copy from the URI.
    if (offset < 0 || size < 0) {
        moxx::LogError("Could not extract offset/size of embedded resource from %1%") % path;
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
    }
    return {offset, size};
}

std::istream* ShapeBufferAdaptor::createStream(std::shared_ptr<moxx::URI> uri) {
    // The outer URI's path names the range, while the nested URI names the resource that holds it.
    const auto [offset, size] = parseResourcePath(uri->getPath());
    common::AdaptedStream container(uri->getNestedURI());
    std::istream& in = container.get();
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(offset, std::ios::beg);
    // An offset equal to the length is allowed and can only give an empty stream. Ruling out
    // larger offsets here keeps length - offset from going negative in the size check: with length
    // 1000 and offset 900, a size of 100 passes and 101 is refused.
    if (in.fail() || length < 0 || offset > length) {
        moxx::LogError("Error while seeking to embedded resource data at URI %1%") % uri->getWideString();
        throw moxx::StatusException(mox::STATUS_FILE_SEEK_FAILED);
    }
    // The range is checked against the shape buffer before the copy is sized, so a URI made by
    // a rule cannot ask for more memory than the file holds.
    if (size > length - offset) {
        moxx::LogError("Error while reading from URI %1%") % uri->getWideString();
        throw moxx::StatusException(mox::STATUS_FILE_READ_FAILED);
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (in.fail() || in.gcount() != size) {
        moxx::LogError("Error while reading from URI %1%") % uri->getWideString();
        throw moxx::StatusException(mox::STATUS_FILE_READ_FAILED);
    }
    // The stream owns its copy of the bytes, so it outlives the local container. The caller owns
    // the stream and hands it back through destroyStream.
    return new std::istringstream(std::move(bytes), std::ios::in | std::ios::binary);
}

void ShapeBufferAdaptor::destroyStream(std::istream* stream) {
    common::destroyStream(stream);
}
