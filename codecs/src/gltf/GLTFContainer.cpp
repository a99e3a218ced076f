/*
 * Reads and writes glTF documents as JSON text or as GLB, a binary container with a JSON chunk
 * followed by a BIN chunk. Reading a GLB takes two calls on the same stream: readBinaryDocument
 * parses the JSON and stops at the BIN chunk's header, and readBinaryChunk carries on from there.
 * Both writers validate the buffers before any output and can take the first buffer's bytes from
 * the caller instead of the document. Failures in the readers and writers surface as
 * invalid_gltf_document with the cause nested inside.
 */
#include "gltf/GLTFContainer.h"

#include "common/BoundedJson.h"
#include "common/DecodeLimits.h"
#include "gltf/GLTFStreamReading.h"
#include "mox/Callbacks.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace fx::gltf {

namespace {

constexpr std::uint32_t GLB_MAGIC = 0x46546C67;
constexpr std::uint32_t JSON_CHUNK = 0x4E4F534A;
constexpr std::uint32_t BIN_CHUNK = 0x004E4942;
constexpr std::uint64_t LENGTH_FIELD_MAX = std::numeric_limits<std::uint32_t>::max();

// Callers can catch one type whatever went wrong, and unwrap the nested exception for the reason.
// Functions called outside it, such as glbLength on its own, throw their errors directly.
template <typename Body> auto nestFailures(Body&& body) {
    try {
        return body();
    } catch (...) {
        std::throw_with_nested(invalid_gltf_document("Invalid glTF document. See nested exception for details."));
    }
}

// Builds the value byte by byte, so the result doesn't depend on the host's byte order.
std::uint32_t readLE32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Keeps only the low 32 bits; writeDocumentBinary calls glbLength first, which refuses sizes that
// would be cut.
void writeLE32(std::uint8_t* bytes, std::uint64_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::uint64_t padded(std::uint64_t size) {
    return (size + 3) & ~std::uint64_t(3);
}

} // namespace

Document readTextDocument(std::istream& stream) {
    return nestFailures([&] {
        const nlohmann::json json = common::parseBoundedJson(stream, common::MAX_JSON_DEPTH);
        Document document;
        from_json(json, document);
        return document;
    });
}

Document readBinaryDocument(std::istream& stream, std::uint32_t& binaryChunkOffset) {
    return nestFailures([&] {
        std::uint8_t header[20];
        stream.read(reinterpret_cast<char*>(header), sizeof header);
        if (stream.gcount() != static_cast<std::streamsize>(sizeof header))
            throw invalid_gltf_document("Invalid GLB file");
        // Held in 64 bits so that adding 20 or 28 below cannot wrap. A JSON chunk of 100 bytes
        // needs a total length of at least 120.
        const std::uint64_t length = readLE32(header + 8);
        const std::uint64_t jsonLength = readLE32(header + 12);
        // The BIN chunk's offset must fit its 32 bits too.
        if (readLE32(header) != GLB_MAGIC || readLE32(header + 16) != JSON_CHUNK || jsonLength + 20 > length ||
            jsonLength + 28 > LENGTH_FIELD_MAX)
            throw invalid_gltf_document("Invalid GLB header");
        std::vector<std::uint8_t> text;
        if (!readExactly(stream, jsonLength, text))
            throw invalid_gltf_document("Invalid GLB file");
        // A stream that can tell its size must hold the length the header gives.
        const std::uint64_t fileBytes = sizeof header + jsonLength;
        // Runs after the JSON chunk has been read, so the bytes left are those behind it. A stream
        // that can't tell its size skips this test.
        if (const std::optional<std::uint64_t> left = bytesLeft(stream); left && length > fileBytes + *left)
            throw invalid_gltf_document("Invalid GLB header", "length " + std::to_string(length) +
                                                                  " exceeds the file's " +
                                                                  std::to_string(fileBytes + *left) + " bytes");
        // The library's lexer takes a NUL byte for the end of its input, so zero padding after the
        // value would pass its strict parse; the chunk must hold JSON text and whitespace only.
        const auto nul = std::find(text.begin(), text.end(), std::uint8_t(0));
        // The reported position counts from 1: a NUL at index 10 is byte 11.
        if (nul != text.end())
            throw nlohmann::json::parse_error::create(101, static_cast<std::size_t>(nul - text.begin()) + 1,
                                                      "syntax error - NUL byte in the JSON chunk", nullptr);
        const nlohmann::json json =
            common::parseBoundedJson(text.data(), text.data() + text.size(), common::MAX_JSON_DEPTH);
        Document document;
        from_json(json, document);
        // 20 header bytes, the JSON and the 8-byte BIN chunk header precede the BIN data, so this
        // is the file offset of its first byte.
        binaryChunkOffset = static_cast<std::uint32_t>(jsonLength + 28);
        return document;
    });
}

// Expects the stream where readBinaryDocument left it, and the document that call returned, since
// the first buffer's byteLength says how much to read.
void readBinaryChunk(Document& document, std::istream& stream) {
    nestFailures([&] {
        if (document.buffers.empty())
            throw invalid_gltf_document("Invalid GLB buffer data");
        // Zeroed so that a short read leaves defined bytes to compare.
        std::uint8_t header[8] = {};
        stream.read(reinterpret_cast<char*>(header), sizeof header);
        const std::uint32_t byteLength = document.buffers[0].byteLength;
        // The chunk length includes padding and byteLength does not: 5 bytes of data need a chunk
        // of 8. Only the 5 are read.
        if (readLE32(header + 4) != BIN_CHUNK || readLE32(header) != padded(byteLength))
            throw invalid_gltf_document("Invalid GLB buffer data");
        std::vector<std::uint8_t> data;
        if (!readExactly(stream, byteLength, data))
            throw invalid_gltf_document("Invalid GLB buffer data");
        document.buffers[0].data = std::move(data);
    });
}

// When firstBuffer is given, its size stands in for that of buffer 0's own data, which may then be
// empty. Later buffers are always measured by their data.
void checkBuffers(const Document& document, bool forGLB, const BufferBytes* firstBuffer) {
    if (document.buffers.empty())
        throw invalid_gltf_document("Invalid glTF document. A document must have at least 1 buffer.");
    bool withoutUri = false;
    for (std::size_t i = 0; i < document.buffers.size(); ++i) {
        const Buffer& buffer = document.buffers[i];
        if (buffer.byteLength == 0)
            throw invalid_gltf_document("Invalid buffer.byteLength value : 0");
        const std::size_t size = i == 0 && firstBuffer != nullptr ? firstBuffer->size : buffer.data.size();
        if (buffer.byteLength != size)
            throw invalid_gltf_document("Invalid buffer.byteLength value : does not match buffer.data size");
        if (buffer.uri.empty()) {
            if (i != 0)
                throw invalid_gltf_document("Invalid glTF document. Only 1 buffer, the very first, is allowed to "
                                            "have an empty buffer.uri field.");
            withoutUri = true;
        }
    }
    // Only buffer 0 can have set the flag, so a GLB needs a first buffer without uri to become its
    // BIN chunk.
    if (forGLB && !withoutUri)
        throw invalid_gltf_document(
            "Invalid glTF document. No buffer found which can meet the criteria for saving to a .glb file.");
}

void writeDocumentText(const Document& document, mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle,
                       const BufferBytes* firstBuffer) {
    nestFailures([&] {
        checkBuffers(document, false, firstBuffer);
        nlohmann::json json;
        to_json(json, document);
        // Indents by two spaces and leaves non-ASCII text as UTF-8. The library throws on invalid
        // UTF-8, which happens before anything is written.
        const std::string text = json.dump(2, ' ', false);
        callbacks.write(handle, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    });
}

void writeDocumentBinary(const Document& document, mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle,
                         const BufferBytes* firstBuffer) {
    nestFailures([&] {
        checkBuffers(document, true, firstBuffer);
        nlohmann::json json;
        to_json(json, document);
        const std::string text = json.dump(-1, ' ', false);
        const std::vector<std::uint8_t>& own = document.buffers[0].data;
        // Refers to the bytes without copying them, so the caller's buffer must stay valid until
        // the last write.
        const BufferBytes data = firstBuffer != nullptr ? *firstBuffer : BufferBytes{own.data(), own.size()};
        const std::uint64_t jsonLength = padded(text.size());
        const std::uint64_t binLength = padded(data.size);
        // Throws when the file would be too large, before the first write, so no partial file
        // results from that.
        const std::uint32_t length = glbLength(text.size(), data.size);
        // JSON is padded with spaces because readBinaryDocument refuses NUL bytes in that chunk;
        // BIN data is padded with zeros. At most 3 bytes are needed, and a length already
        // divisible by 4 leads to a write of size 0.
        static const std::uint8_t spaces[3] = {0x20, 0x20, 0x20};
        static const std::uint8_t zeros[3] = {0, 0, 0};
        std::uint8_t header[20];
        writeLE32(header, GLB_MAGIC);
        writeLE32(header + 4, 2);
        writeLE32(header + 8, length);
        writeLE32(header + 12, jsonLength);
        writeLE32(header + 16, JSON_CHUNK);
        std::uint8_t binHeader[8];
        writeLE32(binHeader, binLength);
        writeLE32(binHeader + 4, BIN_CHUNK);
        callbacks.write(handle, header, sizeof header);
        callbacks.write(handle, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        callbacks.write(handle, spaces, static_cast<std::size_t>(jsonLength - text.size()));
        callbacks.write(handle, binHeader, sizeof binHeader);
        callbacks.write(handle, data.data, data.size);
        callbacks.write(handle, zeros, static_cast<std::size_t>(binLength - data.size));
    });
}

// The 28 bytes are the 12-byte file header and two 8-byte chunk headers. 5 bytes of text and 10 of
// data give 28 + 8 + 12 = 48.
std::uint32_t glbLength(std::uint64_t textSize, std::uint64_t binarySize) {
    // Each size alone below 2^32, so the sum cannot wrap 64 bits.
    if (textSize > LENGTH_FIELD_MAX || binarySize > LENGTH_FIELD_MAX ||
        28 + padded(textSize) + padded(binarySize) > LENGTH_FIELD_MAX)
        throw invalid_gltf_document("Invalid glTF document. Too large for a .glb file.");
    return static_cast<std::uint32_t>(28 + padded(textSize) + padded(binarySize));
}

// Refuses parent segments, rooted paths and absolute URIs. The match on ".." is plain text search,
// so a name like "a..b" is refused as well.
bool isSafeRelativeUri(const std::string& uri) {
    if (uri.size() >= 2) {
        // A percent-encoded dot becomes a dot segment once the anchored URI is normalised.
        std::string dots;
        for (std::size_t i = 0; i < uri.size(); ++i) {
            // "a/%2E%2e/b" is compared as "a/../b" and refused. Only the copy is decoded; the uri
            // itself stays as given.
            if (uri[i] == '%' && i + 2 < uri.size() && uri[i + 1] == '2' && (uri[i + 2] == 'e' || uri[i + 2] == 'E')) {
                dots += '.';
                i += 2;
            } else {
                dots += uri[i];
            }
        }
        if (dots.find("..") != std::string::npos)
            return false;
    }
    if (!uri.empty() && (uri[0] == '/' || uri[0] == '\\'))
        return false;
    // A scheme ("file:") or a drive ("C:") makes the text absolute.
    const std::size_t colon = uri.find(':');
    // A colon counts only ahead of the first slash: "a/b:c" passes, while "C:x" fails because a
    // missing slash compares as the largest position.
    return colon == std::string::npos || colon > uri.find('/');
}

} // namespace fx::gltf

// Index 3 gives "img3".
std::wstring embeddedImageName(std::int32_t index) {
    return L"img" + std::to_wstring(index);
}
