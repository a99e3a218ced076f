#pragma once

// The bytes of a document's buffers: embedded base64 data URIs decoded, external files resolved
// through the data backend relative to the asset's key.

#include "gltf/GLTFDocument.h"

#include <string>

namespace mox {
class Cache;
}
namespace moxx {
class ResolveMap;
}

namespace gltfdecode {

bool isBase64Buffer(const fx::gltf::Buffer& buffer);
bool isBase64Image(const fx::gltf::Image& image);

// Strict base64 (RFC 4648 alphabet, "=" only as the last one or two characters) of an embedded
// buffer's payload; invalid_gltf_document "Invalid buffer.uri value : malformed base64".
void decodeEmbeddedBuffer(fx::gltf::Buffer& buffer);

// Buffers without uri stay as they are (a GLB's buffer 0 holds its BIN chunk already).
void loadBuffers(fx::gltf::Document& document, mox::Cache* cache, const std::wstring& key,
                 const moxx::ResolveMap* resolveMap);

} // namespace gltfdecode
