/*
 * Checks how the decoder turns the scene graph of a COLLADA document into placed meshes. Each test
 * assembles a document around the same one-triangle mesh, decodes it and looks at the vertices,
 * the number of meshes, the warnings or the error. The cases cover unit and up axis, instanced
 * library nodes with cycles, limits on depth and on the number of visits, and scenes that place
 * nothing. Unresolved references are expected to give a warning and a partial result, whereas
 * exceeded limits and an empty result fail the decode.
 */
#include "ColladaSupport.h"

#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

// The indices 0 1 2 refer to the source v, so a mesh built with this triangle needs at least three
// vertices.
const std::string ONE_TRIANGLE = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                                 "<p>0 1 2</p></triangles>";

std::wstring nodeWarning() {
    return L"COLLADA Reader: could not resolve one or more node references, asset may be incomplete\n";
}

// Counts matches so that a test can tell one warning from several; the tests need this because a
// repeated warning would pass a plain search.
std::size_t occurrences(const std::wstring& text, const std::wstring& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(ColladaScene, UnitAndUpAxisActAfterTheNodeTransforms) {
    Library library;
    struct Case {
        const char* name;
        std::string up, unit, node;
        std::wstring vertices;
    };
    // A Z_UP point x, y, z ends with z as its second coordinate, so 100 0 50 with unit 0.01
    // becomes 1 0.5 0. In the translate case the node acts first: 0 0 2 is added, giving 100 0 52,
    // and turning the axes then gives 100 52 0. The origin goes the same way to 0 2 0.
    const std::vector<Case> cases = {
        {"z up, centimetres", "Z_UP", "0.01", "", L"v=1 0.5 0 0 0 0 0 0 0"},
        {"y up, metres", "Y_UP", "1", "", L"v=100 0 50 0 0 0 0 0 0"},
        {"z up over a translate", "Z_UP", "1", "<translate>0 0 2</translate>", L"v=100 52 0 0 2 0 0 2 0"},
        // A unit that is no positive number would collapse every vertex.
        {"unit 0", "Y_UP", "0", "", L"v=100 0 50 0 0 0 0 0 0"},
        {"unit -2", "Y_UP", "-2", "", L"v=100 0 50 0 0 0 0 0 0"},
    };
    for (const Case& c : cases) {
        testsupport::CapturingLogHandler log;
        const std::string body =
            meshLibrary("100 0 50 0 0 0 0 0 0", 3, ONE_TRIANGLE) +
            "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">" + c.node +
            "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
            "<scene><instance_visual_scene url=\"#s\"/></scene>";
        const Decoded d = decodeDAE(colladaDocument(body, c.up, c.unit));
        ASSERT_EQ(d.error, "") << c.name;
        const std::wstring text = describe(*d.geometry);
        // The closing bar is part of the search text, so a longer vertex list that merely starts
        // with the expected values does not match.
        EXPECT_NE(text.find(L"[G] " + c.vertices + L" |"), std::wstring::npos) << c.name << ": " << narrow(text);
        // An invalid unit must give the same vertices as unit 1 and also be logged; for valid
        // units the message must be absent.
        const bool invalidUnit = c.unit == "0" || c.unit == "-2";
        EXPECT_EQ(loggedStart(log, L"COLLADA decoder: ignored invalid unit "), invalidUnit) << c.name;
    }
}

TEST(ColladaScene, InstanceNodesExpandLibraryNodesAndEndOnCycles) {
    Library library;
    struct Case {
        const char* name;
        std::string nodes;
        std::string sceneNodes;
        std::size_t meshes;
        bool warned;
    };
    // The node is left open on purpose, so that a case can append further children before it
    // closes the element.
    const std::string geometryNode = "<node id=\"lib\"><translate>0 5 0</translate><instance_geometry url=\"#g\"/>";
    // In the second case the one mesh comes from the node other itself, since instance_node finds
    // only nodes of library_nodes. In the two-node cycle, n enters at lib and places the meshes of
    // lib and b before the way back to lib is cut; entering at b gives two more, four in all.
    const std::vector<Case> cases = {
        {"into library_nodes", "<library_nodes>" + geometryNode + "</node></library_nodes>",
         "<node id=\"n\"><translate>1 0 0</translate><instance_node url=\"#lib\"/></node>", 1, false},
        {"into the visual scene", "",
         "<node id=\"other\"><instance_geometry url=\"#g\"/></node><node id=\"n\"><instance_node url=\"#other\"/>"
         "<instance_node url=\"#other\"/></node>",
         1, true},
        {"self cycle", "<library_nodes>" + geometryNode + "<instance_node url=\"#lib\"/></node></library_nodes>",
         "<node id=\"n\"><instance_node url=\"#lib\"/></node>", 1, true},
        {"two-node cycle",
         "<library_nodes>" + geometryNode +
             "<instance_node url=\"#b\"/></node><node id=\"b\"><instance_geometry url=\"#g\"/>"
             "<instance_node url=\"#lib\"/></node></library_nodes>",
         "<node id=\"n\"><instance_node url=\"#lib\"/><instance_node url=\"#b\"/></node>", 4, true},
    };
    for (const Case& c : cases) {
        const std::string body = meshLibrary("0 0 0 1 0 0 0 1 0", 3, ONE_TRIANGLE) + c.nodes +
                                 "<library_visual_scenes><visual_scene id=\"s\">" + c.sceneNodes +
                                 "</visual_scene></library_visual_scenes><scene><instance_visual_scene "
                                 "url=\"#s\"/></scene>";
        const Decoded d = decodeDAE(colladaDocument(body));
        ASSERT_EQ(d.error, "") << c.name;
        EXPECT_EQ(d.geometry->getMeshes().size(), c.meshes) << c.name;
        // The warning appears once per document however many references fail: the second case has
        // two unresolved references and still expects one.
        EXPECT_EQ(occurrences(d.warnings, nodeWarning()), c.warned ? 1u : 0u) << c.name << narrow(d.warnings);
        if (std::string(c.name) == "into library_nodes") {
            // Both translations add up: 1 0 0 from the instancing node and 0 5 0 from the library
            // node move the vertex 0 0 0 to 1 5 0.
            EXPECT_EQ(d.geometry->getMeshes()[0]->getVertexCoords(), (std::vector<double>{1, 5, 0, 2, 5, 0, 1, 6, 0}));
        }
    }
}

// Library nodes instancing one another nest the scene walk: a long chain fails the decode before
// the native stack runs out, and instances that double at every level fail before their count
// explodes. A chain within the limit still places its geometry.
TEST(ColladaScene, DeepOrMultiplyingNodeInstancesFailTheDecode) {
    Library library;
    struct Case {
        const char* name;
        int levels;
        int instancesPerLevel;
        const char* error; // empty: decodes
    };
    // The chain of 1000 stays just under the limit of 1024 levels. The doubling case is only 40
    // deep, so the depth limit can't catch it, but it would reach 2 to the power of 40, about a
    // million million, nodes at the last level; the count of visits has to end it.
    const std::vector<Case> cases = {
        {"chain within the limit", 1000, 1, ""},
        {"chain beyond the limit", 20000, 1, "COLLADA decoder: nodes nested deeper than 1024 levels"},
        {"doubling at every level", 40, 2, "COLLADA decoder: too many node visits"},
    };
    for (const Case& c : cases) {
        std::string nodes = "<library_nodes>";
        // Node i instances node i + 1, so the loop leaves a reference to the node numbered levels,
        // which is added after it.
        for (int i = 0; i < c.levels; ++i) {
            nodes += "<node id=\"n" + std::to_string(i) + "\">";
            for (int k = 0; k < c.instancesPerLevel; ++k)
                nodes += "<instance_node url=\"#n" + std::to_string(i + 1) + "\"/>";
            nodes += "</node>";
        }
        // Doubling instances end in an empty node: only the walk itself can stop them.
        nodes += "<node id=\"n" + std::to_string(c.levels) + "\">" +
                 (c.instancesPerLevel == 1 ? "<instance_geometry url=\"#g\"/>" : "") + "</node>";
        nodes += "</library_nodes>";
        const std::string body = meshLibrary("0 0 0 1 0 0 0 1 0", 3, ONE_TRIANGLE) + nodes +
                                 "<library_visual_scenes><visual_scene id=\"s\"><node id=\"top\"><instance_node "
                                 "url=\"#n0\"/></node></visual_scene></library_visual_scenes><scene>"
                                 "<instance_visual_scene url=\"#s\"/></scene>";
        const Decoded d = decodeDAE(colladaDocument(body));
        if (*c.error == '\0') {
            ASSERT_EQ(d.error, "") << c.name;
            EXPECT_EQ(d.geometry->getMeshes().size(), 1u) << c.name;
        } else {
            // Only the beginning of the error is fixed, so that the decoder may add details behind
            // it.
            EXPECT_EQ(d.error.rfind(c.error, 0), 0u) << c.name << ": " << d.error;
        }
    }
}

// The core's geometries hold at least one mesh, so a document that places nothing fails to make
// its geometry; the error quotes the warnings.
TEST(ColladaScene, ADocumentThatPlacesNothingFailsToMakeItsGeometry) {
    Library library;
    const std::string mesh = meshLibrary("0 0 0 1 0 0 0 1 0", 3, ONE_TRIANGLE);
    // The document has a mesh but no scene element. That gives no warning, so the error ends right
    // after the word warnings and its blank.
    const Decoded noScene = decodeDAE(colladaDocument(mesh));
    EXPECT_EQ(noScene.error, "COLLADA decoder: could not create geometry, warnings: ");
    // The log starts after the first decode, so that it captures messages of the second one alone.
    testsupport::CapturingLogHandler log;
    const Decoded unresolved =
        decodeDAE(colladaDocument(mesh + "<scene><instance_visual_scene url=\"#nowhere\"/></scene>"));
    const std::wstring warning =
        L"COLLADA Decoder: could not resolve visual scene reference, asset may be incomplete";
    // The warning must reach the user twice: quoted in the error, with a line break behind it, and
    // as a message in the log.
    EXPECT_EQ(unresolved.error, "COLLADA decoder: could not create geometry, warnings:  " + narrow(warning) + "\n");
    EXPECT_TRUE(logged(log, warning));
}

} // namespace
