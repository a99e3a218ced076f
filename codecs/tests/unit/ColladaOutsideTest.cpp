/*
 * Measures the test documents and the decoder against outside tools. Fixtures go through xmllint
 * with the COLLADA schemas, and the invalid one must be refused by the schema and by the decoder
 * alike. For the agreement test, fixtures and files freshly exported by assimp are loaded twice,
 * once by assimp and once by decodeDAE. Both results are reduced to the same AssimpView of face
 * counts, material names and extent, and then compared.
 */
#include "ColladaCheckers.h"
#include "ColladaSupport.h"

#include "testsupport/Command.h"
#include "testsupport/TempDir.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <regex>

namespace {

using namespace codecstest;

// Runs xmllint through the shell, so both paths are quoted. --nonet forbids network access, which
// means that schemas imported by the COLLADA schema have to be found locally, with the fixture
// catalog mapping their names. The exit code is 0 only if the document validates.
testsupport::CommandResult validate(const std::filesystem::path& file, const std::string& schema) {
    return testsupport::runCommand(
        "XML_CATALOG_FILES=" + testsupport::shellQuote(colladaFixture("catalog.xml").string()) +
        " xmllint --noout --nonet --schema /usr/lib/opencollada/" + schema + " " +
        testsupport::shellQuote(file.string()));
}

TEST(ColladaOutside, TheSchemasAcceptTheValidFixturesAndRefuseTheInvalidOne) {
    const std::vector<std::pair<const char*, const char*>> valid = {
        {"placed-instances.dae", "collada_schema_1_4_1.xsd"},
        {"placed-instances-1.5.dae", "collada_schema_1_5.xsd"},
        {"textured.dae", "collada_schema_1_4_1.xsd"},
        {"direct-image-reference.dae", "collada_schema_1_4_1.xsd"},
    };
    for (const auto& [file, schema] : valid) {
        const auto result = validate(colladaFixture(file), schema);
        EXPECT_EQ(result.exitCode, 0) << file << "\n" << result.output;
    }
    // The same file is used for both refusals. The decoder's message is compared by its beginning,
    // because rfind with position 0 answers 0 only for a prefix; the parser's own text after it
    // stays open.
    const auto invalid = validate(colladaFixture("invalid-up-axis.dae"), "collada_schema_1_4_1.xsd");
    EXPECT_NE(invalid.exitCode, 0) << invalid.output;
    Library library;
    EXPECT_EQ(decodeDAE(readFile(colladaFixture("invalid-up-axis.dae")))
                  .error.rfind("failed to load COLLADA file at URI 'assets/model.dae': COLLADA parsing error: ", 0),
              0u);
}

// Reduces a decoded geometry to the values that assimpView also gives. Each mesh adds one face
// count, in mesh order, while a material name shared by several meshes is listed once.
AssimpView ourView(const moxx::Geometry& geometry) {
    AssimpView view;
    // The box starts inside out, so that the first vertex replaces all six limits. Starting from 0
    // would wrongly pull the origin into the box of a model that lies away from it.
    view.min = {DBL_MAX, DBL_MAX, DBL_MAX};
    view.max = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const auto& mesh : geometry.getMeshes()) {
        view.facesPerInstance.push_back(mesh->getFaceCount());
        for (const auto& material : mesh->getMaterials())
            if (std::find(view.materials.begin(), view.materials.end(), material->name()) == view.materials.end())
                view.materials.push_back(material->name());
        const auto& v = mesh->getVertexCoords();
        // Coordinates are taken in threes, and the bound i + 2 keeps an incomplete last triple
        // from being read past the end.
        for (std::size_t i = 0; i + 2 < v.size(); i += 3)
            for (int a = 0; a < 3; ++a) {
                view.min[a] = std::min(view.min[a], v[i + a]);
                view.max[a] = std::max(view.max[a], v[i + a]);
            }
    }
    return view;
}

void expectNear(const std::vector<double>& a, const std::vector<double>& b, const std::string& what) {
    // The size check has to come first, as the loop indexes both vectors by the size of a. A
    // failing ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5) << what << " " << i;
}

TEST(ColladaOutside, AssimpAgreesOnInstancesMaterialsAndExtent) {
    Library library;
    testsupport::TempDir dir;
    // The flag tells whether the extent is compared as well; counts and materials are compared for
    // every file.
    std::vector<std::pair<std::filesystem::path, bool>> files = {
        // assimp's point search composes nested node transforms child first, so the box of the
        // nested fixture is pinned by the decoder's own tests instead.
        {colladaFixture("placed-instances.dae"), false},
        {colladaFixture("placed-instances-1.5.dae"), false},
        {colladaFixture("textured.dae"), true},
        {colladaFixture("direct-image-reference.dae"), true},
    };
    // These sources are turned into COLLADA by assimp, so the decoder also meets documents from
    // another writer. The files live in the temporary directory, which has to exist until the loop
    // below has read them.
    for (const char* source : {"tetrahedron.stl", "quad-and-triangles.ply"}) {
        const auto out = dir.path() / (std::string(source) + ".dae");
        const auto exported = testsupport::runCommand(
            "assimp export " +
            testsupport::shellQuote((std::filesystem::path(MOX_CODECS_TEST_DATA) / source).string()) + " " +
            testsupport::shellQuote(out.string()));
        ASSERT_EQ(exported.exitCode, 0) << exported.output;
        files.emplace_back(out, true);
    }
    for (const auto& [file, box] : files) {
        const Decoded d = decodeDAE(readFile(file));
        ASSERT_EQ(d.error, "") << file;
        const AssimpView theirs = assimpView(file);
        const AssimpView ours = ourView(*d.geometry);
        EXPECT_EQ(ours.facesPerInstance, theirs.facesPerInstance) << file;
        // Material order is not part of the agreement, so copies are sorted before the comparison.
        // The face counts above are compared unsorted, so both loaders must list the instances in
        // the same order.
        auto theirMaterials = theirs.materials, ourMaterials = ours.materials;
        std::sort(theirMaterials.begin(), theirMaterials.end());
        std::sort(ourMaterials.begin(), ourMaterials.end());
        EXPECT_EQ(ourMaterials, theirMaterials) << file;
        if (box) {
            expectNear(ours.min, theirs.min, file.string() + " min");
            expectNear(ours.max, theirs.max, file.string() + " max");
        }
    }
}

} // namespace
