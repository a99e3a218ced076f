/*
 * Checks how the mesh part of a COLLADA document becomes faces, holes, material slots and vertex
 * coordinates. Each test puts primitives into a small geometry, decodes the document and compares
 * the mesh, for which faces() prints the indices, hole relations and slots as one line. Input that
 * cannot be used, such as line primitives, a face cut short or a geometry without primitives, must
 * be left out without turning into an error and without harming the faces around it.
 */
#include "ColladaSupport.h"

#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

// Seven points: 0 to 3 are the corners of a square with side 4, and 4 to 6 form a small triangle
// inside it that can serve as a hole. The count of 7 passed along with this string must follow any
// change to it.
const std::string SQUARE = "0 0 0 4 0 0 4 4 0 0 4 0 1 1 0 2 1 0 2 2 0";

std::string vertexInput() {
    return "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
}

// The count is fixed at one triangle, so the index text must hold exactly three indices.
std::string triangles(const std::string& material, const std::string& p) {
    return "<triangles material=\"" + material + "\" count=\"1\">" + vertexInput() + "<p>" + p + "</p></triangles>";
}

// The mesh's faces with their hole relations and material slots.
std::wstring faces(const moxx::Mesh& mesh) {
    // A face prints as its indices, then "h" and the surrounding face if it is a hole, then "m"
    // and its slot. "(4 5 6)h0m0" is a hole in face 0 with slot 0. The number of materials at the
    // end also reveals slots that no face uses.
    std::wstring out;
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
        out += L"(" + list(mesh.getFaceVertexIndices(f), mesh.getFaceVertexCount(f)) + L")";
        // A negative value marks a face that is not a hole.
        if (mesh.getFaceEncirclingFace(f) >= 0)
            out += L"h" + std::to_wstring(mesh.getFaceEncirclingFace(f));
        out += L"m" + std::to_wstring(mesh.getFaceMaterialIndex(f)) + L" ";
    }
    return out + L"materials " + std::to_wstring(mesh.getMaterials().size());
}

TEST(ColladaMesh, PrimitivesBecomeFacesInMaterialGroups) {
    Library library;
    struct Case {
        const char* name;
        std::string primitives;
        std::wstring faces;
    };
    // Only neighbours of equal material share a slot, so A, B, A gives three. Lines produce no
    // faces but still take slot 1, which moves B to slot 2. In a strip every second triangle swaps
    // its first two indices, as in (2 1 3), to keep the same winding; a fan keeps its first point,
    // as in (0 2 3).
    const std::vector<Case> cases = {
        {"polylist 4 4 then a triangle of the same material",
         "<polylist material=\"A\" count=\"2\">" + vertexInput() +
             "<vcount>4 4</vcount><p>0 1 2 3 4 5 6 0</p></polylist>" + triangles("A", "0 1 2"),
         L"(0 1 2 3)m0 (4 5 6 0)m0 (0 1 2)m0 materials 1"},
        {"materials A, B, A", triangles("A", "0 1 2") + triangles("B", "0 2 3") + triangles("A", "4 5 6"),
         L"(0 1 2)m0 (0 2 3)m1 (4 5 6)m2 materials 3"},
        {"lines between keep their own group",
         triangles("A", "0 1 2") + "<lines material=\"L\" count=\"1\">" + vertexInput() + "<p>0 1</p></lines>" +
             triangles("B", "0 2 3"),
         L"(0 1 2)m0 (0 2 3)m2 materials 3"},
        {"polygon with a hole",
         "<polygons material=\"A\" count=\"1\">" + vertexInput() + "<ph><p>0 1 2 3</p><h>4 5 6</h></ph></polygons>",
         L"(0 1 2 3)m0 (4 5 6)h0m0 materials 1"},
        {"strip of five", "<tristrips material=\"A\" count=\"1\">" + vertexInput() + "<p>0 1 2 3 4</p></tristrips>",
         L"(0 1 2)m0 (2 1 3)m0 (2 3 4)m0 materials 1"},
        {"fan of five", "<trifans material=\"A\" count=\"1\">" + vertexInput() + "<p>0 1 2 3 4</p></trifans>",
         L"(0 1 2)m0 (0 2 3)m0 (0 3 4)m0 materials 1"},
    };
    for (const Case& c : cases) {
        // Each case gets its own log, or the message from the lines case would count for the cases
        // after it.
        testsupport::CapturingLogHandler log;
        const Decoded d = decodeDAE(colladaDocument(meshLibrary(SQUARE, 7, c.primitives) + singleInstanceScene()));
        ASSERT_EQ(d.error, "") << c.name;
        ASSERT_EQ(d.geometry->getMeshes().size(), 1u) << c.name;
        EXPECT_EQ(faces(*d.geometry->getMeshes()[0]), c.faces) << c.name;
        // Checks both directions: the message must appear when the case holds lines and must be
        // absent when it does not.
        EXPECT_EQ(logged(log, L"    ignoring unsupported COLLADA primitive type 'lines'"),
                  c.primitives.find("<lines") != std::string::npos)
            << c.name;
    }
}

TEST(ColladaMesh, AFaceRunningPastAnIndexListEndsItsPrimitive) {
    Library library;
    // There is a single normal, so every normal index in the primitive is 0.
    const std::string normals = "<source id=\"nrm\"><float_array id=\"na\" count=\"3\">0 0 1</float_array>"
                                "<technique_common><accessor source=\"#na\" count=\"1\" stride=\"3\"><param "
                                "name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
                                "type=\"float\"/></accessor></technique_common></source>";
    // Positions at offset 0, normals at offset 1, but the second triangle lacks its last normal.
    const std::string primitive = "<triangles material=\"A\" count=\"2\">" + vertexInput() +
                                  "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
                                  "<p>0 0 1 0 2 0 0 0 2 0 3</p></triangles>";
    const Decoded d =
        decodeDAE(colladaDocument(meshLibrary(SQUARE, 7, primitive, normals) + singleInstanceScene()));
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.geometry->getMeshes().size(), 1u);
    // Two indices belong to each corner. The first triangle takes 0 0 1 0 2 0, and the remaining 0
    // 0 2 0 3 give the positions 0, 2 and 3 but just two normals. The incomplete face is dropped
    // as a whole, even though its positions are there, and the first one stays.
    EXPECT_EQ(faces(*d.geometry->getMeshes()[0]), L"(0 1 2)m0 materials 1");
}

TEST(ColladaMesh, SinglePrecisionPositionsAreWidened) {
    Library library;
    const Decoded d =
        decodeDAE(colladaDocument(meshLibrary("0.1 0 0 1 0.3 0 0 1 0.7", 3, triangles("A", "0 1 2")) +
                                  singleInstanceScene()));
    ASSERT_EQ(d.error, "");
    const std::vector<double> v = d.geometry->getMeshes()[0]->getVertexCoords();
    ASSERT_EQ(v.size(), 9u);
    // The comparison is exact, so the expected value has to pass through float as well: 0.1f
    // widened to double is about 0.1000000015, not 0.1.
    EXPECT_EQ(v[0], static_cast<double>(0.1f));
    EXPECT_EQ(v[4], static_cast<double>(0.3f));
    EXPECT_EQ(v[8], static_cast<double>(0.7f));
}

TEST(ColladaMesh, PositionsWithoutPrimitivesAreNotStored) {
    Library library;
    // Catches messages that go to the log and not into the warnings; the checks at the end look in
    // both places.
    testsupport::CapturingLogHandler log;
    // A second, empty geometry instanced beside a real one leaves no mesh and no warning.
    const std::string body =
        "<library_geometries><geometry id=\"empty\"><mesh><source id=\"ep\"><float_array id=\"epa\" count=\"3\">0 0 "
        "0</float_array><technique_common><accessor source=\"#epa\" count=\"1\" stride=\"3\"><param name=\"X\" "
        "type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
        "type=\"float\"/></accessor></technique_common></source><vertices id=\"ev\"><input semantic=\"POSITION\" "
        "source=\"#ep\"/></vertices></mesh></geometry></library_geometries>" +
        meshLibrary(SQUARE, 7, triangles("A", "0 1 2")) +
        "<library_visual_scenes><visual_scene id=\"s\"><node id=\"a\"><instance_geometry url=\"#empty\"/></node>"
        "<node id=\"b\"><instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url=\"#s\"/></scene>";
    const Decoded d = decodeDAE(colladaDocument(body));
    ASSERT_EQ(d.error, "");
    // Two geometries are instanced, but just the one with a triangle may leave a mesh behind.
    EXPECT_EQ(d.geometry->getMeshes().size(), 1u);
    EXPECT_EQ(d.warnings.find(L"zero vertices"), std::wstring::npos);
    EXPECT_FALSE(loggedStart(log, L"    detected zero vertices"));
}

} // namespace
