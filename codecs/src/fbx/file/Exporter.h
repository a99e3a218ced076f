#pragma once

#include "fbx/file/PieceRunner.h"
#include "fbx/file/Stream.h"
#include "fbx/file/WritableScene.h"

#include <map>
#include <string>

namespace fbx::out {

// Export settings by their full keys ("Export|AdvOptGrp|Fbx|Material", ...): "Material" false
// writes no materials, "Texture" false no textures, "EMBEDDED" puts texture files into binary
// files, "AsciiFbx" marks text output. "Shape", "Gobo", "Animation" and "Global_Settings" are
// kept but change nothing: settings are always written and nothing is animated.
class IOSettings {
public:
    void setBoolProp(const std::string& key, bool value) { values[key] = value; }
    bool getBoolProp(const std::string& key, bool fallback) const;

private:
    std::map<std::string, bool> values;
};

constexpr int BINARY_WRITER = 0;
constexpr int ASCII_WRITER = 1;
// BINARY_WRITER for "FBX binary (*.fbx)", ASCII_WRITER for "FBX ascii (*.fbx)", else -1.
int writerIdForDescription(const std::string& description);

// Writes one scene into one stream.
class Exporter {
public:
    Exporter() = default;
    Exporter(const Exporter&) = delete;
    Exporter& operator=(const Exporter&) = delete;
    // Closes a stream left open.
    ~Exporter();

    // Opens the stream with streamData. False with a status text for an unknown writer or a
    // stream that does not open.
    bool initialize(Stream& stream, void* streamData, int writerId, const IOSettings& settings);
    // Writes the scene and closes the stream, after a failure too. False with a status text.
    bool exportScene(const Scene& scene);
    // The same, taking the meshes' arrays out of the scene rather than copying them: for a scene
    // that is dropped after its export.
    bool exportSceneTaking(Scene& scene);
    // Where the binary writer compresses its long arrays; none: on the calling thread.
    void setPieceRunner(PieceRunner runner) { pieces = std::move(runner); }
    const std::string& status() const { return statusText; }

private:
    bool exportDocument(const Scene& scene, Scene* taken);
    bool fail(const std::string& text);
    bool closeStream();

    Stream* stream = nullptr;
    int writer = -1;
    IOSettings settings;
    PieceRunner pieces;
    bool open = false;
    std::string statusText;
};

} // namespace fbx::out
