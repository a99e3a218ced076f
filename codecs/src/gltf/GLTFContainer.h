#pragma once

// Loading and saving a glTF document as JSON text or as a GLB container, the buffer checks
// before a save, and two helpers for resources inside a document. Every load and save throws
// invalid_gltf_document "Invalid glTF document. See nested exception for details." with the real
// failure nested.

#include "gltf/GLTFDocument.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

namespace mox {
class SimpleOutputCallbacks;
}

namespace fx::gltf {

Document readTextDocument(std::istream& stream);
// Reads the header and the JSON chunk only; the stream is left right after the JSON chunk.
// binaryChunkOffset is where the BIN chunk's data starts in the file.
Document readBinaryDocument(std::istream& stream, std::uint32_t& binaryChunkOffset);
// Reads the BIN chunk after the JSON chunk into buffer 0's data.
void readBinaryChunk(Document& document, std::istream& stream);

// Buffer 0's bytes when they are held apart from its data (the encoder's vertex streams); they
// stand for its data in the checks and the save.
struct BufferBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

void checkBuffers(const Document& document, bool forGLB, const BufferBytes* firstBuffer = nullptr);
void writeDocumentText(const Document& document, mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle,
                       const BufferBytes* firstBuffer = nullptr);
void writeDocumentBinary(const Document& document, mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle,
                         const BufferBytes* firstBuffer = nullptr);
// The length field of a GLB holding a JSON text and buffer 0 of these sizes, both padded to 4;
// invalid_gltf_document "Invalid glTF document. Too large for a .glb file." when it exceeds 32 bits.
std::uint32_t glbLength(std::uint64_t textSize, std::uint64_t binarySize);

// False for a uri that could leave the asset's folder once anchored and normalised: "..", also
// percent-encoded, a leading slash or backslash, or a scheme or drive before the first '/'.
bool isSafeRelativeUri(const std::string& uri);

} // namespace fx::gltf

// "img" and the index: the key of an image stored in a buffer view.
std::wstring embeddedImageName(std::int32_t index);
