#pragma once

#include "fbx/file/Records.h"
#include "fbx/file/Stream.h"

#include <string>

namespace fbx {

class Scene;

// Reads an FBX file from a stream into a scene. Animation, gobos, cameras, lights and deformers
// are never read.
class Reader {
public:
    // The id a stream gives to be read by this reader.
    static constexpr int FBX_READER_ID = 0;

    // Embedded media are reported inside this folder; nothing is written there.
    void setEmbeddingExtractionFolder(const std::string& folder) { extractionFolder = folder; }
    // Opens the stream, reads all of it through the stream, closes it and parses the records.
    bool initialize(Stream& stream);
    // Builds the scene of the initialized file; once per initialize.
    bool import(Scene& scene);
    // Why the last call returned false.
    const std::string& error() const { return reason; }

private:
    std::string extractionFolder;
    std::string reason;
    Document document;
    bool initialized = false;
};

} // namespace fbx
