/*
 * Turns images stored in glTF buffers into addressable resources and reads them back. On the
 * listing side a .glb or .gltf document is parsed, each image is checked, and those that live in a
 * buffer view get a composite URI whose path carries a byte offset and a size. On the reading side
 * such a URI is taken apart again: the path gives the range, the nested URI gives the container to
 * seek in. The two sides share no state, only the path layout, so embeddedResourcePath and
 * parseEmbeddedResourcePath must change together.
 */
#include "gltf/GLTFEmbeddedImages.h"

#include "common/AdaptedStream.h"
#include "common/DestroyStream.h"
#include "common/ResourcePath.h"
#include "common/TextureFileExtension.h"
#include "gltf/GLTFBufferLoading.h"
#include "gltf/GLTFContainer.h"
#include "gltf/GLTFStreamReading.h"
#include "mox/ResolveMap.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "util/common/StringUtils.h"

#include <cwctype>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Lets a unique_ptr release the builder through its own destroy() instead of delete, on the normal
// path and when an exception leaves createResolveMap.
struct DestroyBuilder {
    void operator()(mox::ResolveMapBuilder* builder) const { builder->destroy(); }
};

// An embedded base64 buffer passes here and gets its own warning later.
bool isUsableBufferURI(const fx::gltf::Buffer& buffer) {
    // An empty URI passes as well: whether the buffer is the GLB's binary chunk or has no source
    // at all is decided by the caller, which also knows the buffer's index.
    if (buffer.uri.empty() || gltfdecode::isBase64Buffer(buffer) || fx::gltf::isSafeRelativeUri(buffer.uri))
        return true;
    moxx::LogWarning("gltf ResolveMapProvider: Invalid image.uri or buffer.uri value %s") % buffer.uri;
    return false;
}

// Builds "/offset/size/name". With a baseOffset of 1000, a view at byteOffset 24 and a byteLength
// of 512, the path starts with "/1024/512/". The reader uses only the two numbers; the name that
// follows carries the stem and an extension derived from the MIME type.
std::wstring embeddedResourcePath(const fx::gltf::BufferView& view, std::uint64_t baseOffset,
                                  const fx::gltf::Image& image, const std::wstring& stem) {
    // 64 bits: the BIN chunk's offset plus a view's offset passes 32 bits in large files.
    return L"/" + std::to_wstring(baseOffset + view.byteOffset) + L"/" + std::to_wstring(view.byteLength) + L"/" +
           stem + util::StringUtils::fromUTF8(common::textureFileExtension(util::StringUtils::fromUTF8(image.mimeType)));
}

// The composite URI of image i, or null after a warning when it cannot be listed.
std::shared_ptr<moxx::URI> embeddedImageURI(const fx::gltf::Document& document, std::size_t i,
                                            const std::shared_ptr<moxx::URI>& container, bool isGLB,
                                            std::uint32_t binaryChunkOffset) {
    const fx::gltf::Image& image = document.images[i];
    if (!image.uri.empty()) {
        // An image with a uri of its own is found through that uri. A data URI, which the safety
        // test refuses for its scheme, keeps its own warning.
        if (gltfdecode::isBase64Image(image))
            moxx::LogWarning("glTF ResolveMapProvider: Base64-encoded images are not handled");
        else if (!fx::gltf::isSafeRelativeUri(image.uri))
            moxx::LogWarning("gltf ResolveMapProvider: Invalid image.uri or buffer.uri value %s") % image.uri;
        return nullptr;
    }
    // Both indices come from the document, so the view index is range-checked here and the buffer
    // index just below, before either is used as a subscript.
    const bool viewKnown = image.bufferView >= 0 && static_cast<std::size_t>(image.bufferView) < document.bufferViews.size();
    const fx::gltf::BufferView* view = viewKnown ? &document.bufferViews[static_cast<std::size_t>(image.bufferView)] : nullptr;
    if (view == nullptr || image.mimeType.empty() || view->buffer < 0 ||
        static_cast<std::size_t>(view->buffer) >= document.buffers.size()) {
        moxx::LogWarning("glTF ResolveMapProvider: Image could not be interpreted");
        return nullptr;
    }
    if (image.mimeType != "image/png" && image.mimeType != "image/jpeg") {
        moxx::LogWarning("glTF ResolveMapProvider: BufferView image MIME type is not recognized");
        return nullptr;
    }
    const fx::gltf::Buffer& buffer = document.buffers[static_cast<std::size_t>(view->buffer)];
    if (!isUsableBufferURI(buffer))
        return nullptr;
    const std::wstring stem = container->getBaseName() + L"_" + std::to_wstring(i);
    std::shared_ptr<moxx::URI> nested;
    std::wstring path;
    // A URI wins over the binary chunk, even for buffer 0 of a GLB. The view's offset then counts
    // from the start of the external file, hence the base offset of 0.
    if (!buffer.uri.empty()) {
        if (gltfdecode::isBase64Buffer(buffer)) {
            moxx::LogWarning("glTF ResolveMapProvider: BufferView image with base64-encoded buffer is not handled");
            return nullptr;
        }
        nested = moxx::URIUtils::replaceFilename(container, util::StringUtils::fromUTF8(buffer.uri));
        path = embeddedResourcePath(*view, 0, image, stem);
    } else if (isGLB && view->buffer == 0) {
        // Only buffer 0 is a GLB's BIN chunk.
        nested = container;
        path = embeddedResourcePath(*view, binaryChunkOffset, image, stem);
    } else {
        moxx::LogWarning("glTF ResolveMapProvider: Buffer could not be is not interpreted");
        return nullptr;
    }
    // The path is percent-encoded because the stem comes from the container's file name and may
    // hold characters that are not allowed in a URI.
    return moxx::URIUtils::createCompositeURI(nested, L"gltf", moxx::URIUtils::percentEncode(path), L"", L"");
}

// A decimal piece of the path: leading blanks, then digits; a sign is refused, so no offset
// or size can be negative.
std::int64_t parsePiece(const std::wstring& piece) {
    std::size_t at = 0;
    // std::stoll skips leading blanks itself and would then accept a sign. Skipping them here
    // first exposes that sign: " 12" gives 12, while " -5" throws.
    while (at < piece.size() && std::iswspace(piece[at]))
        ++at;
    if (at < piece.size() && (piece[at] == L'-' || piece[at] == L'+'))
        throw std::invalid_argument("signed value");
    return std::stoll(piece);
}

} // namespace

// The caller receives the map; the builder is destroyed on return.
const mox::ResolveMap* GLTFResolveMapProvider::createResolveMap(std::shared_ptr<moxx::URI> uri) const {
    common::AdaptedStream stream(uri);
    const std::wstring& extension = uri->getExtension();
    const bool isGLB = extension == L".glb";
    std::uint32_t binaryChunkOffset = 0;
    fx::gltf::Document document;
    if (isGLB)
        document = fx::gltf::readBinaryDocument(stream.get(), binaryChunkOffset);
    else if (extension == L".gltf")
        document = fx::gltf::readTextDocument(stream.get());
    else
        throw moxx::StatusException(mox::STATUS_UNSPECIFIED_ERROR);
    // Created after parsing, so a document that cannot be read never allocates a builder.
    const std::unique_ptr<mox::ResolveMapBuilder, DestroyBuilder> builder(mox::ResolveMapBuilder::create());
    // Entries are named by the image's index in the document, not by a running count: if image 0
    // is skipped, image 1 still gets the name for index 1.
    for (std::size_t i = 0; i < document.images.size(); ++i)
        if (const std::shared_ptr<moxx::URI> image = embeddedImageURI(document, i, uri, isGLB, binaryChunkOffset))
            builder->addEntry(embeddedImageName(static_cast<std::int32_t>(i)).c_str(), image->getWideString().c_str(),
                              1);
    return builder->createResolveMap();
}

std::pair<std::int64_t, std::int64_t> parseEmbeddedResourcePath(const std::wstring& path) {
    const std::vector<std::wstring> pieces = common::splitResourcePath(path);
    // An empty piece or a number beyond 64 bits makes std::stoll throw, and a signed one makes
    // parsePiece throw. All of these end as the same illegal-value status.
    try {
        return {parsePiece(pieces[0]), parsePiece(pieces[1])};
    } catch (const std::exception& e) {
        moxx::LogError("Could not extract offset/size of embedded resource from %1%: %2%") % path % e.what();
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
    }
}

// The container stream is local to this call, so the range is copied into a string stream that
// owns its bytes. The caller gets that stream and hands it back through destroyStream.
std::istream* GLTFAdaptor::createStream(std::shared_ptr<moxx::URI> uri) {
    const auto [offset, size] = parseEmbeddedResourcePath(uri->getPath());
    common::AdaptedStream container(uri->getNestedURI());
    std::istream& in = container.get();
    in.seekg(offset, std::ios::beg);
    if (in.fail() || in.bad()) {
        moxx::LogError("Error while seeking to embedded resource data at URI %s") % uri->getUTF8String();
        throw moxx::StatusException(mox::STATUS_FILE_SEEK_FAILED);
    }
    std::vector<std::uint8_t> bytes;
    // The cast cannot wrap, since parsePiece refuses negative sizes.
    if (!fx::gltf::readExactly(in, static_cast<std::uint64_t>(size), bytes)) {
        moxx::LogError("Error while reading embedded resource buffer at URI %s") % uri->getUTF8String();
        throw moxx::StatusException(mox::STATUS_UNSPECIFIED_ERROR);
    }
    return new std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::binary);
}

void GLTFAdaptor::destroyStream(std::istream* stream) {
    common::destroyStream(stream);
}
