/*
 * Reads a stream whole into memory and parses it into a record tree, which one later import moves
 * into a scene.
 */
#include "fbx/file/Reader.h"

#include "fbx/file/Scene.h"

#include <vector>

namespace fbx {

bool Reader::initialize(Stream& stream) {
    initialized = false;
    document = Document();
    if (!stream.open(nullptr)) {
        reason = "FBX: the stream cannot be opened";
        return false;
    }
    std::vector<std::uint8_t> data;
    constexpr std::size_t CHUNK = 1 << 16;
    for (;;) {
        const std::size_t at = data.size();
        data.resize(at + CHUNK);
        const std::size_t got = stream.read(data.data() + at, CHUNK);
        // A short read is trimmed to what came and the loop goes on; only 0 bytes end it.
        data.resize(at + std::min(got, CHUNK));
        if (got == 0)
            break;
    }
    stream.close();
    if (!readDocument(data.data(), data.size(), document, reason))
        return false;
    initialized = true;
    return true;
}

bool Reader::import(Scene& scene) {
    if (!initialized) {
        reason = "FBX: no file was initialized";
        return false;
    }
    // The document is moved out below, so even a failed import needs a new initialize.
    initialized = false;
    return importScene(std::move(document), extractionFolder, scene, reason);
}

} // namespace fbx
