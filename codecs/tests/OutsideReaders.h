#pragma once

// Outside readers of OBJ/MTL files: tinyobjloader through the system's Python and assimp's raw
// import. Both report what they found in one file, for comparison with what the writer wrote.

#include "CodecsTestSupport.h"

#include "testsupport/Command.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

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

} // namespace codecstest
