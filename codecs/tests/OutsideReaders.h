#pragma once

#include "testsupport/OutsideChecker.h"

// Outside readers of OBJ/MTL files: tinyobjloader through the system's Python and assimp's raw
// import. Both report what they found in one file, for comparison with what the writer wrote.
// glTF files: the Khronos glTF validator through node, and assimp's counts.

#include "CodecsTestCommon.h"

#include "testsupport/Command.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace codecstest {

// What a reader found in one OBJ file.
struct Counts {
    std::size_t positions = 0;
    std::size_t normals = 0;
    std::size_t uvs = 0;
    std::size_t faces = 0;
    std::size_t corners = 0;
    std::vector<std::wstring> materials;
    bool operator==(const Counts&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Counts& c) {
    out << c.positions << " " << c.normals << " " << c.uvs << " " << c.faces << " " << c.corners << " [";
    for (const auto& m : c.materials)
        out << narrow(m) << ";";
    return out << "]";
}

// tinyobjloader through the system's Python (codecs/tests/data/read_obj.py).
inline Counts tinyobjCounts(const std::filesystem::path& file) {
    const auto result = testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                                testsupport::shellQuote(MOX_CODECS_TEST_DATA "/read_obj.py") + " " +
                                                testsupport::shellQuote(file.string()));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::istringstream in(result.output);
    Counts c;
    std::size_t materialCount = 0;
    in >> c.positions >> c.normals >> c.uvs >> c.faces >> c.corners >> materialCount;
    std::string name;
    std::getline(in, name);
    while (std::getline(in, name))
        c.materials.push_back(util::StringUtils::fromUTF8(name));
    EXPECT_EQ(c.materials.size(), materialCount);
    return c;
}

// assimp's raw import: faces, corners (its vertices) and the named materials besides its own
// default material.
inline Counts assimpCounts(const std::filesystem::path& file) {
    const auto result = testsupport::runCommand("assimp info " + testsupport::shellQuote(file.string()) + " -r");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    Counts c;
    std::istringstream in(result.output);
    std::string line;
    bool named = false;
    while (std::getline(in, line)) {
        if (line.rfind("Vertices:", 0) == 0)
            c.corners = std::stoul(line.substr(9));
        else if (line.rfind("Faces:", 0) == 0)
            c.faces = std::stoul(line.substr(6));
        else if (line.rfind("Named Materials:", 0) == 0)
            named = true;
        else if (named && line.rfind("    '", 0) == 0) {
            const std::string name = line.substr(5, line.find('\'', 5) - 5);
            if (name != "DefaultMaterial")
                c.materials.push_back(util::StringUtils::fromUTF8(name));
        }
    }
    return c;
}

// The validator's verdict on one .gltf or .glb file (codecs/tests/data/validate_gltf.cjs).
struct ValidatorReport {
    int errors = -1;
    int warnings = -1;
    std::string messages;
};

inline bool gltfValidatorInstalled() {
    return std::string(MOX_NODE).size() > 0 &&
           std::filesystem::exists(std::filesystem::path(MOX_NODE_PATH) / "gltf-validator" / "package.json");
}

// Skips the test when node or the validator is missing; on CI their absence fails it.
#define MOX_REQUIRE_GLTF_VALIDATOR()                                                                                   \
    do {                                                                                                               \
        if (!codecstest::gltfValidatorInstalled())                                                                     \
            MOX_SKIP_WITHOUT_CHECKER("gltf-validator not installed: scripts/install-deps.sh installs it");             \
    } while (false)

inline ValidatorReport validateGLTF(const std::filesystem::path& file) {
    const auto result = testsupport::runCommand("NODE_PATH=" + testsupport::shellQuote(MOX_NODE_PATH) + " " +
                                                testsupport::shellQuote(MOX_NODE) + " " +
                                                testsupport::shellQuote(MOX_CODECS_TEST_DATA "/validate_gltf.cjs") +
                                                " " + testsupport::shellQuote(file.string()));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    ValidatorReport report;
    const std::size_t start = result.output.find('{');
    if (start == std::string::npos)
        return report;
    const nlohmann::json verdict = nlohmann::json::parse(result.output.substr(start), nullptr, false);
    if (verdict.is_discarded())
        return report;
    report.errors = verdict.value("errors", -1);
    report.warnings = verdict.value("warnings", -1);
    for (const auto& m : verdict.value("messages", nlohmann::json::array()))
        report.messages += m.get<std::string>() + "\n";
    return report;
}

// assimp's counts of one glTF file: its vertices and faces over all meshes.
struct MeshCounts {
    std::size_t vertices = 0;
    std::size_t faces = 0;
    bool operator==(const MeshCounts&) const = default;
};

inline MeshCounts assimpMeshCounts(const std::filesystem::path& file) {
    const Counts c = assimpCounts(file);
    return {c.corners, c.faces};
}

} // namespace codecstest
