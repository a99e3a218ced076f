/*
 * Fills each buffer that has a uri with its bytes, either by decoding base64 text held in the uri
 * or by fetching an external resource. External names are checked, anchored to the asset's key and
 * tried first as written, then percent-encoded. The first buffer that can't be filled ends loading
 * with an exception, and the buffers before it keep their new data.
 */
#include "gltf/GLTFBufferLoading.h"

#include "gltf/GLTFContainer.h"
#include "moxx/DataBackend.h"
#include "moxx/ResolveMap.h"
#include "moxx/URIUtils.h"
#include "util/common/StringUtils.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace gltfdecode {

namespace {

const std::string BASE64_BUFFER = "data:application/octet-stream;base64";

// Gives -1 for "=" as well, which leaves the padding rules to decodeBase64.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

[[noreturn]] void malformed() {
    throw fx::gltf::invalid_gltf_document("Invalid buffer.uri value", "malformed base64");
}

// Appends to out and may leave part of the data there when it returns false. Each character adds 6
// bits and a byte leaves once 8 are waiting: "TQ==" gives 19 and 16, joined to 1232, and 1232 >> 4
// is the single byte 77. The 4 bits left over are dropped.
bool decodeBase64(const std::string& payload, std::vector<std::uint8_t>& out) {
    const std::size_t n = payload.size();
    if (n % 4 != 0)
        return false;
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int value = base64Value(payload[i]);
        if (value < 0) {
            // "=" ends the data only as the last character or the last two.
            return payload[i] == '=' && (i + 1 == n || (i + 2 == n && payload[n - 1] == '='));
        }
        // Bits shifted out at the top were already written; fewer than 8 are still pending here.
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
        }
    }
    return true;
}

std::shared_ptr<std::vector<std::uint8_t>> resolveAnchored(mox::Cache* cache, const std::wstring& key,
                                                           const std::string& uri,
                                                           const moxx::ResolveMap* resolveMap) {
    const std::wstring anchored = moxx::ResolveMap::anchorRelativeKey(key, util::StringUtils::fromUTF8(uri));
    return moxx::DataBackend::resolveBinaryData(cache, anchored, resolveMap, nullptr);
}

} // namespace

bool isBase64Buffer(const fx::gltf::Buffer& buffer) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    return buffer.uri.rfind(BASE64_BUFFER, 0) == 0;
}

bool isBase64Image(const fx::gltf::Image& image) {
    return image.uri.rfind("data:image/png;base64", 0) == 0 || image.uri.rfind("data:image/jpeg;base64", 0) == 0;
}

void decodeEmbeddedBuffer(fx::gltf::Buffer& buffer) {
    // The character after the prefix (a comma when well formed) is not looked at.
    const std::size_t start = BASE64_BUFFER.size() + 1;
    const std::string payload = buffer.uri.size() > start ? buffer.uri.substr(start) : std::string();
    // Refuses an oversized payload before decoding it. Padding can make the estimate up to 2 too
    // high: one byte takes 4 characters, estimated as 3, hence the + 2. This is an upper bound
    // only, not a test for the exact length.
    if ((payload.size() / 4) * 3 > static_cast<std::uint64_t>(buffer.byteLength) + 2)
        malformed();
    buffer.data.clear();
    if (!decodeBase64(payload, buffer.data)) {
        buffer.data.clear();
        malformed();
    }
}

void loadBuffers(fx::gltf::Document& document, mox::Cache* cache, const std::wstring& key,
                 const moxx::ResolveMap* resolveMap) {
    for (fx::gltf::Buffer& buffer : document.buffers) {
        if (buffer.uri.empty())
            continue;
        // Must come before the relative-path check, which would refuse a data URI for its colon
        // ahead of any slash.
        if (isBase64Buffer(buffer)) {
            decodeEmbeddedBuffer(buffer);
            continue;
        }
        if (!fx::gltf::isSafeRelativeUri(buffer.uri))
            throw fx::gltf::invalid_gltf_document("Invalid buffer.uri value", buffer.uri);
        std::shared_ptr<std::vector<std::uint8_t>> bytes;
        // A failure here only leads to the second attempt; an exception from that one reaches the
        // caller.
        try {
            bytes = resolveAnchored(cache, key, buffer.uri, resolveMap);
        } catch (...) {
            // A name with blanks or other reserved characters may be stored percent-encoded.
        }
        // An empty result counts as not found. For "my mesh.bin" the second name is
        // "my%20mesh.bin".
        if (!bytes || bytes->empty())
            bytes = resolveAnchored(cache, key, moxx::URIUtils::percentEncode(buffer.uri), resolveMap);
        if (!bytes || bytes->empty())
            throw std::runtime_error("glTF decoder: could not resolve " + buffer.uri);
        // Copies, since the resolved vector is held through a shared pointer and may have other
        // owners.
        buffer.data = *bytes;
    }
}

} // namespace gltfdecode
