#pragma once

// Outside readers of COLLADA documents: xmllint against the packaged schemas (through the XML
// catalog of the test data, so no network is asked), the packaged DAEValidator, pycollada through
// the system's Python (codecs/tests/data/read_collada.py) and assimp's raw import.

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace codecstest {

inline const char* const DAE_VALIDATOR = "/usr/lib/opencollada/DAEValidator";

inline bool colladaCheckersInstalled() {
    return testsupport::haveProgram("xmllint") && testsupport::haveProgram("assimp") &&
           std::filesystem::exists(DAE_VALIDATOR) &&
           testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " -c 'import collada' 2>&1").exitCode == 0;
}

// Skips the test when a checker is missing; on CI their absence fails it.
#define MOX_REQUIRE_COLLADA_CHECKERS()                                                                                 \
    do {                                                                                                               \
        if (!codecstest::colladaCheckersInstalled())                                                                   \
            MOX_SKIP_WITHOUT_CHECKER("xmllint, assimp, DAEValidator or pycollada missing: scripts/install-deps.sh");   \
    } while (false)

inline testsupport::CommandResult validateColladaSchema(const std::filesystem::path& file, const std::string& schema) {
    const std::string catalog = std::string(MOX_CODECS_TEST_DATA) + "/collada/catalog.xml";
    return testsupport::runCommand("XML_CATALOG_FILES=" + testsupport::shellQuote(catalog) +
                                   " xmllint --noout --nonet --schema /usr/lib/opencollada/" + schema + " " +
                                   testsupport::shellQuote(file.string()) + " 2>&1");
}

// What pycollada read, as read_collada.py prints it.
inline nlohmann::json pyColladaView(const std::filesystem::path& file) {
    const auto result = testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                                testsupport::shellQuote(MOX_CODECS_TEST_DATA "/read_collada.py") + " " +
                                                testsupport::shellQuote(file.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const nlohmann::json view = nlohmann::json::parse(result.output, nullptr, false);
    EXPECT_FALSE(view.is_discarded()) << result.output;
    return view.is_discarded() ? nlohmann::json::object() : view;
}

// What assimp's raw import reports: the faces of each placed node (the meshes it lists, as it
// splits a mesh by primitive type), the named materials and the box of all points.
struct AssimpView {
    std::vector<std::size_t> facesPerInstance;
    std::vector<std::wstring> materials;
    std::vector<double> min, max;
};

inline AssimpView assimpView(const std::filesystem::path& file) {
    const auto result = testsupport::runCommand("assimp info " + testsupport::shellQuote(file.string()) + " -r");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    AssimpView view;
    std::map<std::size_t, std::size_t> meshFaces;
    const std::regex meshLine(R"(^    (\d+) \(.*\): \[\d+ / \d+ / (\d+) \|)");
    const std::regex nodeLine(R"(\(mesh ([\d, ]+)\)\s*$)");
    const std::regex pointLine(R"(^(Minimum|Maximum) point\s+\(([-\d.]+) ([-\d.]+) ([-\d.]+)\))");
    std::istringstream in(result.output);
    std::string line;
    bool named = false;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, meshLine)) {
            meshFaces[std::stoul(m[1])] = std::stoul(m[2]);
        } else if (std::regex_search(line, m, pointLine)) {
            const std::vector<double> point = {std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
            if (m[1].str() == "Minimum")
                view.min = point;
            else
                view.max = point;
        } else if (line.rfind("Named Materials:", 0) == 0) {
            named = true;
        } else if (named && line.rfind("    '", 0) == 0) {
            view.materials.push_back(util::StringUtils::fromUTF8(line.substr(5, line.find('\'', 5) - 5)));
        } else if (line.rfind("Texture Refs:", 0) == 0 || line.rfind("Node hierarchy:", 0) == 0) {
            named = false;
        } else if (std::regex_search(line, m, nodeLine)) {
            std::size_t faces = 0;
            std::istringstream ids(m[1].str());
            std::string id;
            while (std::getline(ids, id, ','))
                faces += meshFaces[std::stoul(id)];
            view.facesPerInstance.push_back(faces);
        }
    }
    return view;
}

// The schema of the document's version, the validator's link and id checks, pycollada's load
// and assimp's import all accept the document; answers pycollada's view.
inline nlohmann::json expectReadableCollada(const std::filesystem::path& file) {
    SCOPED_TRACE(file.string());
    const nlohmann::json view = pyColladaView(file);
    const bool v15 = view.value("version", "") == "1.5.0";
    const auto schema = validateColladaSchema(file, v15 ? "collada_schema_1_5.xsd" : "collada_schema_1_4_1.xsd");
    EXPECT_EQ(schema.exitCode, 0) << schema.output;
    const auto validator =
        testsupport::runCommand(std::string(DAE_VALIDATOR) + " --check-links --check-unique-ids --check-unique-sids " +
                                testsupport::shellQuote(file.string()) + " 2>&1");
    EXPECT_EQ(validator.exitCode, 0) << validator.output;
    // assimp's importer refuses <ph> (polygons with holes, its issue 50), valid as they are.
    bool holes = false;
    for (const auto& geometry : view.value("geometries", nlohmann::json::array()))
        holes = holes || !geometry.value("holes", nlohmann::json::array()).empty();
    if (!holes) {
        const auto assimp =
            testsupport::runCommand("assimp info " + testsupport::shellQuote(file.string()) + " -r 2>&1");
        EXPECT_EQ(assimp.exitCode, 0) << assimp.output;
    }
    return view;
}

} // namespace codecstest
