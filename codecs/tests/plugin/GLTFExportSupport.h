#pragma once

// glTF exports through mox::generate with the real plug-in (over the OBJ export harness), and
// what a written document holds: its JSON and buffer 0's bytes, read from GLB or from JSON text
// with its .bin file.

#include "OBJExportSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace gltfexport {

using namespace objexport;
using nlohmann::json;

inline const wchar_t* const GLTF_ENCODER = L"com.vorn.mox.codecs.GLTFEncoder";

struct Written {
    json document;
    std::vector<std::uint8_t> buffer;

    // The floats of an accessor's view.
    std::vector<float> floats(std::size_t accessor) const {
        const json& a = document["accessors"].at(accessor);
        const json& view = document["bufferViews"].at(a["bufferView"].get<std::size_t>());
        const std::size_t offset = view.value("byteOffset", 0u);
        const std::size_t length = view["byteLength"].get<std::size_t>();
        EXPECT_LE(offset + length, buffer.size());
        std::vector<float> values(length / 4);
        if (offset + length <= buffer.size())
            std::memcpy(values.data(), buffer.data() + offset, length);
        return values;
    }
    std::size_t attribute(std::size_t mesh, const char* name) const {
        return document["meshes"].at(mesh)["primitives"].at(0)["attributes"].at(name).get<std::size_t>();
    }
    bool hasAttribute(std::size_t mesh, const char* name) const {
        return document["meshes"].at(mesh)["primitives"].at(0)["attributes"].contains(name);
    }
};

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

inline Written readWritten(const fs::path& file) {
    Written w;
    const std::vector<std::uint8_t> bytes = testsupport::readFileBytes(file);
    if (file.extension() == ".glb") {
        const std::uint32_t jsonLength = le32(bytes, 12);
        w.document = json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
        const std::size_t bin = 20 + jsonLength;
        if (bin + 8 <= bytes.size())
            w.buffer.assign(bytes.begin() + static_cast<std::ptrdiff_t>(bin + 8),
                            bytes.begin() + static_cast<std::ptrdiff_t>(bin + 8 + le32(bytes, bin)));
    } else {
        w.document = json::parse(bytes.begin(), bytes.end());
        const std::string uri = w.document["buffers"].at(0).value("uri", "");
        w.buffer = testsupport::readFileBytes(file.parent_path() / uri);
    }
    return w;
}

// The validator finds no error in the file (its warnings show in the failure message).
inline void expectValid(const fs::path& file) {
    if (!codecstest::gltfValidatorInstalled())
        MOX_SKIP_WITHOUT_CHECKER("gltf-validator not installed: scripts/install-deps.sh installs it");
    const codecstest::ValidatorReport report = codecstest::validateGLTF(file);
    EXPECT_EQ(report.errors, 0) << file.filename() << "\n" << report.messages;
}

// A textured unit quad (the builtin test image as its colour map).
inline Lot texturedLot(const std::wstring& name) {
    Lot lot = quadLot(name);
    lot.texture = L"builtin:uvtest.png";
    lot.uvs = {0, 0, 0, 1, 1, 1, 1, 0};
    return lot;
}

} // namespace gltfexport
