// The FBX scene model: node tree, transforms against assimp's node chains, units and axes,
// meshes with layer elements, materials with class defaults, and textures.
#include "fbx/file/Scene.h"

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Folder of the test data, supplied by the build as a macro; the transform test takes its Python
// script from there.
const std::string DATA = MOX_CODECS_TEST_DATA;

// An ASCII file of the given global settings, objects and connections (record text).
std::string asciiFile(const std::string& settings, const std::string& objects, const std::string& connections) {
    // The three texts are pasted in unchanged, so each fragment must end with its own line break.
    // No Definitions section is written; the material test inserts one in front of "Objects:".
    return "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
           "GlobalSettings:  {\n\tProperties70:  {\n" +
           settings + "\t}\n}\nObjects:  {\n" + objects + "}\nConnections:  {\n" + connections + "}\n";
}

// values is the comma-separated text as it stands in the file, such as "2,2,2". The type is always
// a vector; enum, number and string properties are spelled out where they are needed.
std::string property(const std::string& name, const std::string& values) {
    return "\t\tP: \"" + name + "\", \"Vector3D\", \"Vector\", \"\"," + values + "\n";
}

// The id is what oo and op refer to, so it must be unique within a file and must not be 0, which
// stands for the root.
std::string model(std::uint64_t id, const std::string& name, const std::string& subclass,
                  const std::string& properties = "") {
    return "\tModel: " + std::to_string(id) + ", \"Model::" + name + "\", \"" + subclass + "\" {\n" +
           "\t\tProperties70:  {\n" + properties + "\t\t}\n\t}\n";
}

// One triangle with the points (0, 0, 0), (1, 0, 0) and (0, 1, 0). FBX closes a polygon by storing
// its last index i as -i - 1, so -3 is corner 2.
std::string triangle(std::uint64_t id, const std::string& extra = "") {
    return "\tGeometry: " + std::to_string(id) +
           ", \"Geometry::tri\", \"Mesh\" {\n\t\tVertices: *9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}\n"
           "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n" +
           extra + "\t}\n";
}

// Connects object to object, child first. Parent 0 is the scene root, and the order of these lines
// is the order in which children and materials come out.
std::string oo(std::uint64_t child, std::uint64_t parent) {
    return "\tC: \"OO\"," + std::to_string(child) + "," + std::to_string(parent) + "\n";
}

// Connects an object to a named property of its parent, as a texture to a material's DiffuseColor.
std::string op(std::uint64_t child, std::uint64_t parent, const std::string& name) {
    return "\tC: \"OP\"," + std::to_string(child) + "," + std::to_string(parent) + ", \"" + name + "\"\n";
}

// Two stages that share one reason text: parse the bytes, then build the scene from the document,
// which is moved in and not needed afterwards. folder is the path that the names of embedded media
// are placed under, so its default does for tests without any.
bool import(const std::string& text, fbx::Scene& scene, std::string& reason, const std::string& folder = "x") {
    fbx::Document document;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!fbx::readDocument(bytes, text.size(), document, reason))
        return false;
    return fbx::importScene(std::move(document), folder, scene, reason);
}

// The fatal check ends this helper and not the test that called it.
void importOk(const std::string& text, fbx::Scene& scene) {
    std::string reason;
    ASSERT_TRUE(import(text, scene, reason)) << reason;
}

// Walks the tree with its own stack instead of recursion, so the chain of over a thousand nodes in
// the tree test needs no deep call stack. The root is included, and of several nodes with one name
// the last visited stays. The pointers belong to the scene.
std::map<std::string, const fbx::Node*> nodesByName(const fbx::Node& root) {
    std::map<std::string, const fbx::Node*> out;
    std::vector<const fbx::Node*> open{&root};
    while (!open.empty()) {
        const fbx::Node* n = open.back();
        open.pop_back();
        out[n->name()] = n;
        open.insert(open.end(), n->children().begin(), n->children().end());
    }
    return out;
}

// Compares a transformed point and not matrix entries, so a case can state its expectation as
// plain coordinates.
void expectPoint(const fbx::Matrix& m, const fbx::Vec3& in, const fbx::Vec3& expected, const std::string& what) {
    const fbx::Vec3 out = m.transformPoint(in);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-12) << what << " component " << i;
}

// Nodes that exercise each part of the local transform, nested under a rotated, uniformly
// scaled parent whose geometric transform must not reach its children.
TEST(FBXSceneTransforms, EachMeshNodeMatchesAssimpsNodeChain) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not installed: scripts/install-deps.sh installs it");
    // The name becomes the node name in the file and is later the key that matches assimp's result
    // to ours.
    struct Case {
        std::string name;
        std::string properties;
    };
    std::vector<Case> cases = {
        {"pivots", property("RotationPivot", "1,2,3") + property("ScalingPivot", "-1,0.5,2") +
                       property("Lcl Rotation", "30,45,60") + property("Lcl Scaling", "1,2,3")},
        {"offsets", property("RotationOffset", "0.3,0,1") + property("ScalingOffset", "0,0.7,1") +
                        property("Lcl Rotation", "10,0,5") + property("Lcl Scaling", "2,1,1")},
        {"prepost", property("PreRotation", "10,20,30") + property("PostRotation", "-15,5,40") +
                        property("Lcl Rotation", "5,-25,70") + property("Lcl Translation", "1,2,3")},
        {"geometric", property("GeometricTranslation", "0.5,0,0") + property("GeometricRotation", "0,90,30") +
                          property("GeometricScaling", "2,3,2") + property("Lcl Translation", "0,4,0")},
    };
    // All six rotation orders get the same angles and pre-rotation, so only the order can make
    // their matrices differ.
    for (int order = 0; order < 6; ++order)
        cases.push_back({"order" + std::to_string(order),
                         "\t\tP: \"RotationOrder\", \"enum\", \"\", \"\"," + std::to_string(order) + "\n" +
                             property("Lcl Rotation", "30,45,60") + property("PreRotation", "0,10,0")});

    // The parent's geometric translation of 9 along z is the trap: if it were inherited, the scale
    // of 2 would move every child by 18 in z. Its scale is uniform and it turns about z only.
    std::string objects = model(1, "parent", "Mesh",
                                property("Lcl Rotation", "0,0,30") + property("Lcl Scaling", "2,2,2") +
                                    property("Lcl Translation", "5,0,0") + property("GeometricTranslation", "0,0,9"));
    objects += triangle(1001);
    std::string connections = oo(1, 0) + oo(1001, 1);
    // Node ids start at 10 and geometry ids at 2000, clear of the parent's 1 and 1001. Each case
    // hangs below the parent and has its own triangle.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::uint64_t id = 10 + i;
        objects += model(id, cases[i].name, "Mesh", cases[i].properties) + triangle(2000 + i);
        connections += oo(id, 1) + oo(2000 + i, id);
    }
    const std::string text = asciiFile("", objects, connections);
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "t.fbx").string();
    const std::string json = (dir.path() / "t.json").string();
    // The same text goes to assimp as a file and to our importer from memory, so both sides see
    // identical input.
    testsupport::writeFileBytes(file, text.data(), text.size());
    ASSERT_EQ(testsupport::runCommand("assimp export " + testsupport::shellQuote(file) + " " +
                                      testsupport::shellQuote(json) + " -fassjson >/dev/null")
                  .exitCode,
              0);
    // The script's output is read below as a node name followed by 16 numbers in row order, once
    // per node.
    const testsupport::CommandResult chains = testsupport::runCommand(
        std::string(MOX_SYSTEM_PYTHON) + " " + testsupport::shellQuote(DATA + "/assimp_node_matrices.py") + " " +
        testsupport::shellQuote(json));
    ASSERT_EQ(chains.exitCode, 0);

    fbx::Scene scene;
    importOk(text, scene);
    const std::map<std::string, const fbx::Node*> nodes = nodesByName(*scene.root());
    std::istringstream lines(chains.output);
    std::string name;
    std::size_t compared = 0;
    // Stops when no further name can be read, so empty output would skip the loop altogether; the
    // count after it catches that.
    while (lines >> name) {
        double rowMajor[16];
        for (double& v : rowMajor)
            lines >> v;
        ASSERT_EQ(nodes.count(name), 1u) << name;
        const fbx::Node& node = *nodes.at(name);
        // The geometric transform applies to the node's own mesh only. It is therefore multiplied
        // on here and is not part of globalTransform, which the children build on.
        const fbx::Matrix ours = node.globalTransform() * node.geometricTransform();
        // Entry (1, 3) is number 7 of the 16. The tolerance is 1e-5 for values up to 1 and grows
        // with larger ones, so an entry of 200 may differ by 0.002.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(ours(r, c), rowMajor[4 * r + c], 1e-5 * std::max(1.0, std::abs(rowMajor[4 * r + c])))
                    << name << " (" << r << ", " << c << ")";
        ++compared;
    }
    // The parent is compared as well, hence one more than the cases.
    EXPECT_EQ(compared, cases.size() + 1);
}

TEST(FBXSceneTransforms, UnitsAndAxesGoInFrontOfEveryNode) {
    // An empty unit or an empty axis list leaves those properties out of the file, which tests the
    // defaults. The axis values are paired with the names by position, and they are long long so
    // that one too large for an int can be written.
    const auto settings = [](const std::string& unit, const std::vector<long long>& axes) {
        std::string s = unit.empty() ? "" : "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\"," + unit + "\n";
        const char* names[] = {"UpAxis", "UpAxisSign", "FrontAxis", "FrontAxisSign", "CoordAxis", "CoordAxisSign"};
        for (std::size_t i = 0; i < axes.size(); ++i)
            s += "\t\tP: \"" + std::string(names[i]) + "\", \"int\", \"Integer\", \"\"," + std::to_string(axes[i]) +
                 "\n";
        return s;
    };
    // unitScaleFactor is what the scene must report after reading. in and out are a point before
    // and after both conversions, and of determinant only the sign counts.
    struct Case {
        const char* what;
        std::string settings;
        double unitScaleFactor;
        fbx::Vec3 in, out;
        double determinant;
    };
    // Lengths are multiplied by factor / 100: with 2.54, 100 becomes 2.54. With axes 2, 1, 1, -1,
    // 0, 1 the file's z is up and its front is -y, so (1, 2, 3) becomes (1, 3, -2). One bad entry
    // discards the whole axis setting: the case with sign 3 also names axis 2 as up, yet its point
    // stays unchanged.
    const std::vector<Case> cases = {
        {"centimetres", settings("", {}), 1.0, {100, 100, 100}, {1, 1, 1}, 1},
        {"metres untouched", settings("100", {}), 100.0, {3, 4, 5}, {3, 4, 5}, 1},
        {"inches", settings("2.54", {}), 2.54, {100, 0, 0}, {2.54, 0, 0}, 1},
        {"non-positive counts as 1", settings("-3", {}), 1.0, {100, 0, 0}, {1, 0, 0}, 1},
        {"Z up becomes Y up", settings("100", {2, 1, 1, -1, 0, 1}), 100.0, {1, 2, 3}, {1, 3, -2}, 1},
        {"left-handed is mirrored", settings("100", {1, 1, 2, -1, 0, 1}), 100.0, {1, 2, 3}, {1, 2, -3}, -1},
        {"repeated axis counts as default", settings("100", {1, 1, 1, 1, 0, 1}), 100.0, {1, 2, 3}, {1, 2, 3}, 1},
        {"invalid sign counts as default", settings("100", {2, 1, 1, 3, 0, 1}), 100.0, {1, 2, 3}, {1, 2, 3}, 1},
        // The fuzzer's axis: converting it to an int was undefined (clang's UBSan stops there).
        {"axis beyond int counts as default",
         settings("100", {46186200000, 1, 1, 1, 0, 1}),
         100.0,
         {1, 2, 3},
         {1, 2, 3},
         1},
    };
    for (const Case& c : cases) {
        fbx::Scene scene;
        importOk(asciiFile(c.settings, model(1, "n", "Mesh", property("Lcl Translation", "0,0,0")) + triangle(2),
                           oo(1, 0) + oo(2, 1)),
                 scene);
        EXPECT_DOUBLE_EQ(scene.unitScaleFactor(), c.unitScaleFactor) << c.what;
        // The node has no transform of its own, so whatever moves the point later comes from the
        // conversions alone.
        const fbx::Node& node = *scene.root()->children().at(0);
        expectPoint(node.globalTransform(), c.in, c.in, c.what); // nothing before the conversions
        // Both conversions act on the imported scene, and the node reference taken earlier shows
        // their effect without being fetched again.
        scene.convertUnitsToMetres();
        scene.convertAxesToOpenGL();
        expectPoint(node.globalTransform(), c.in, c.out, c.what);
        // The 3 by 3 determinant, expanded along the first row. Its size depends on the unit
        // scale, so only the sign is compared: the product is positive when both signs agree and
        // neither is zero. A negative one means the scene was mirrored.
        const fbx::Matrix& m = scene.conversion();
        const double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
        EXPECT_GT(det * c.determinant, 0) << c.what;
    }
}

TEST(FBXSceneTree, ParentsAttributesMaterialsCyclesAndDepth) {
    // Red (300) is declared before blue (301) and group (1) before late (7). The connections below
    // reverse both, so the results show which order counts.
    std::string objects = model(1, "group", "Null") + model(2, "lod", "LodGroup") + model(3, "a", "Mesh") +
                          model(4, "b", "Mesh") + model(5, "c1", "Null") + model(6, "c2", "Null") +
                          model(7, "late", "Null") + triangle(100) +
                          "\tNodeAttribute: 200, \"NodeAttribute::lod\", \"LodGroup\" {\n\t}\n"
                          "\tNodeAttribute: 201, \"NodeAttribute::cam\", \"Camera\" {\n\t}\n"
                          "\tMaterial: 300, \"Material::red\", \"\" {\n\t\tShadingModel: \"lambert\"\n\t}\n"
                          "\tMaterial: 301, \"Material::blue\", \"\" {\n\t\tShadingModel: \"phong\"\n\t}\n";
    objects += model(8, "cam", "Camera");
    std::string connections = oo(7, 0) + oo(1, 0) + oo(2, 1) + oo(3, 1) + oo(4, 1) + oo(200, 2) + oo(100, 3) +
                              oo(100, 4) + oo(301, 4) + oo(300, 4) + oo(201, 8) + oo(8, 1) +
                              // a later parent is ignored; 5 and 6 only know each other
                              oo(3, 7) + oo(5, 6) + oo(6, 5);
    // A chain deeper than the walk goes.
    for (int i = 0; i < 1100; ++i) {
        // deep0 hangs on the root and every further node on the one before it, 1100 levels in all.
        objects += model(10000 + i, "deep" + std::to_string(i), "Null");
        connections += oo(10000 + i, i == 0 ? 0 : 10000 + i - 1);
    }
    fbx::Scene scene;
    importOk(asciiFile("", objects, connections), scene);
    const fbx::Node& root = *scene.root();
    // The root is no object of the file; its id 0 is the parent number the connections use.
    EXPECT_EQ(root.uniqueId(), 0u);
    EXPECT_EQ(root.attribute(), nullptr);
    // late, group and deep0, in the order of their connections. c1 and c2 have no path to the
    // root.
    ASSERT_EQ(root.children().size(), 3u);
    EXPECT_EQ(root.children()[0]->name(), "late");
    const fbx::Node& group = *root.children()[1];
    // No NodeAttribute object is connected to this node, yet it has an attribute of the Null type.
    ASSERT_NE(group.attribute(), nullptr);
    EXPECT_EQ(group.attribute()->type, fbx::NodeAttribute::NULL_NODE);
    EXPECT_EQ(group.attribute()->typeName, "Null");
    // lod, a, b and cam. The camera was declared last and is connected last as well.
    ASSERT_EQ(group.children().size(), 4u);
    const fbx::Node& lod = *group.children()[0];
    const fbx::Node& a = *group.children()[1];
    const fbx::Node& b = *group.children()[2];
    EXPECT_EQ(lod.attribute()->type, fbx::NodeAttribute::LOD_GROUP);
    // A kind without a value of its own in the enum becomes OTHER, while typeName keeps the text
    // from the file.
    EXPECT_EQ(group.children()[3]->attribute()->type, fbx::NodeAttribute::OTHER);
    EXPECT_EQ(group.children()[3]->attribute()->typeName, "Camera");
    // Node a was connected to late only after it had group as its parent, so it must not appear
    // here.
    EXPECT_TRUE(root.children()[0]->children().empty());

    // One mesh, attached to two nodes; its first node is the first Model it connects to.
    ASSERT_EQ(scene.meshes().size(), 1u);
    const fbx::Mesh* mesh = scene.meshes()[0].get();
    EXPECT_EQ(a.attribute()->type, fbx::NodeAttribute::MESH);
    EXPECT_EQ(a.attribute()->mesh, mesh);
    EXPECT_EQ(b.attribute()->mesh, mesh);
    EXPECT_EQ(mesh->firstNode(), &a);
    // Blue was connected first and so comes first, although red precedes it in the file.
    ASSERT_EQ(b.materials().size(), 2u);
    EXPECT_EQ(b.materials()[0]->name(), "blue");
    EXPECT_EQ(b.materials()[0]->kind(), fbx::SurfaceMaterial::PHONG);
    EXPECT_EQ(b.materials()[1]->kind(), fbx::SurfaceMaterial::LAMBERT);

    const std::map<std::string, const fbx::Node*> all = nodesByName(root);
    EXPECT_EQ(all.count("c1") + all.count("c2"), 0u); // a parent cycle is never reached
    // The root is at depth 0 and deep0 at depth 1, so deep1023 sits exactly at the limit of 1024
    // and deep1024 is the first to be cut.
    EXPECT_EQ(all.count("deep1023"), 1u);
    EXPECT_EQ(all.count("deep1024"), 0u);
    // Comparing the whole list also shows that the parent cycle and the ignored second parent give
    // no warning.
    EXPECT_EQ(scene.warnings(), std::vector<std::string>{"FBX decoder: node hierarchy cut at depth 1024"});
}

TEST(FBXSceneTree, InheritTypeUnderNonUniformScaleWarnsOnce) {
    const std::string inherit = "\t\tP: \"InheritType\", \"enum\", \"\", \"\",2\n";
    struct Case {
        std::string parentScale;
        bool warns;
    };
    // Both children carry the inherit type, so the scaling 1,2,1 would give two warnings if they
    // were not reduced to one. The uniform 3,3,3 gives none with the same children.
    for (const Case& c : {Case{"1,2,1", true}, Case{"3,3,3", false}}) {
        fbx::Scene scene;
        importOk(asciiFile("",
                           model(1, "p", "Null", property("Lcl Scaling", c.parentScale)) +
                               model(2, "c1", "Null", inherit) + model(3, "c2", "Null", inherit),
                           oo(1, 0) + oo(2, 1) + oo(3, 1)),
                 scene);
        EXPECT_EQ(scene.warnings(), c.warns ? std::vector<std::string>{"FBX decoder: inherit type 2 converted as RSrs"}
                                            : std::vector<std::string>{})
            << c.parentScale;
    }
}

TEST(FBXSceneMeshes, PolygonsAndLayerElements) {
    // The UV indices of element 0 hold one case each for the first four corners: 1 is a valid
    // pair, -1 is unmapped, 0 is valid and 7 lies beyond the two pairs. The Layer record names
    // only a smoothing element, so the others must be found without being listed there.
    const std::string elements =
        // written out of index order: element 1 first
        "\t\tLayerElementUV: 1 {\n\t\t\tName: \"second\"\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
        "\t\t\tReferenceInformationType: \"Direct\"\n\t\t\tUV: *4 {\n\t\t\t\ta: 0.5,0.5,0.25,0.75\n\t\t\t}\n\t\t}\n"
        "\t\tLayerElementUV: 0 {\n\t\t\tName: \"first\"\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
        "\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tUV: *4 {\n\t\t\t\ta: 0.1,0.2,0.3,0.4\n\t\t\t}\n"
        "\t\t\tUVIndex: *8 {\n\t\t\t\ta: 1,-1,0,7,0,0,0,0\n\t\t\t}\n\t\t}\n"
        "\t\tLayerElementNormal: 0 {\n\t\t\tMappingInformationType: \"ByVertice\"\n"
        "\t\t\tReferenceInformationType: \"Direct\"\n\t\t\tNormals: *6 {\n\t\t\t\ta: 0,0,1,0,1,0\n\t\t\t}\n\t\t}\n"
        "\t\tLayerElementMaterial: 0 {\n\t\t\tMappingInformationType: \"AllSame\"\n"
        "\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tMaterials: *1 {\n\t\t\t\ta: 1\n\t\t\t}\n\t\t}\n"
        "\t\tLayerElementHole: 0 {\n\t\t\tMappingInformationType: \"ByPolygon\"\n"
        "\t\t\tReferenceInformationType: \"Direct\"\n\t\t\tHole: *3 {\n\t\t\t\ta: 0,1,0\n\t\t\t}\n\t\t}\n"
        "\t\tLayer: 0 {\n\t\t\tLayerElement:  {\n\t\t\t\tType: \"LayerElementSmoothing\"\n\t\t\t}\n\t\t}\n";
    // Four points and a stray value; a quad, a triangle and an unterminated tail; the most
    // negative 64-bit index closes with corner 2^63 - 1.
    const std::string geometry =
        "\tGeometry: 9, \"Geometry::m\", \"Mesh\" {\n\t\tVertices: *13 {\n\t\t\ta: 0,0,0,1,0,0,1,1,0,0,1,0,7\n\t\t}\n"
        "\t\tPolygonVertexIndex: *9 {\n\t\t\ta: 0,1,2,-4,0,2,-9223372036854775808,1,3\n\t\t}\n" +
        elements + "\t}\n";
    fbx::Scene scene;
    importOk(asciiFile("", geometry, ""), scene);
    ASSERT_EQ(scene.meshes().size(), 1u);
    const fbx::Mesh& mesh = *scene.meshes()[0];
    EXPECT_EQ(mesh.uniqueId(), 9u);
    EXPECT_EQ(mesh.name(), "m");
    // The file has no connections at all; the mesh is still part of the scene, only without a
    // node.
    EXPECT_EQ(mesh.firstNode(), nullptr);
    // 13 numbers make four points, and the left-over 7 is dropped.
    EXPECT_EQ(mesh.controlPointCount(), 4u);
    // -4 closes the quad with corner 3, and the most negative value closes the triangle. The tail
    // 1, 3 has no closing index and is kept as a polygon of two corners.
    ASSERT_EQ(mesh.polygonCount(), 3u);
    EXPECT_EQ(mesh.polygonSize(0), 4u);
    EXPECT_EQ(mesh.polygonVertex(0, 3), 3);
    // The corner is -v - 1. For the smallest 64-bit value that is 2^63 - 1, which fits, whereas
    // negating the value first would overflow.
    EXPECT_EQ(mesh.polygonVertex(1, 2), INT64_MAX);
    EXPECT_EQ(mesh.polygonSize(2), 2u);
    EXPECT_EQ(mesh.polygonVertex(2, 1), 3);

    // Sorted by element number, although element 1 comes first in the file.
    EXPECT_EQ(mesh.uvSetNames(), (std::vector<std::string>{"first", "second"}));
    double uv[2];
    bool unmapped = false;
    // Corner 0 has index 1 and so takes the second pair, (0.3, 0.4).
    ASSERT_TRUE(mesh.polygonVertexUV(0, 0, "first", uv, unmapped));
    EXPECT_EQ(uv[0], 0.3);
    // Index -1 returns false with the flag set. An index that is merely out of range returns true
    // with zeros, so callers can tell the two apart.
    EXPECT_FALSE(mesh.polygonVertexUV(0, 1, "first", uv, unmapped));
    EXPECT_TRUE(unmapped);
    ASSERT_TRUE(mesh.polygonVertexUV(0, 3, "first", uv, unmapped)); // index 7 lies outside: zeros
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_FALSE(unmapped);
    // Without an index array the corner number picks the pair itself: corner 1 takes (0.25, 0.75).
    ASSERT_TRUE(mesh.polygonVertexUV(0, 1, "second", uv, unmapped));
    EXPECT_EQ(uv[1], 0.75);
    // Corner 0 of polygon 1 is corner 4 of the mesh, counted over all polygons, while this set has
    // two pairs only.
    ASSERT_TRUE(mesh.polygonVertexUV(1, 0, "second", uv, unmapped)); // past the direct array
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_FALSE(mesh.polygonVertexUV(0, 0, "third", uv, unmapped));

    double normal[3];
    ASSERT_TRUE(mesh.polygonVertexNormal(0, 1, normal)); // by control point 1
    EXPECT_EQ(normal[1], 1.0);
    ASSERT_TRUE(mesh.polygonVertexNormal(0, 2, normal)); // control point 2 has no normal
    EXPECT_EQ(normal[2], 0.0);
    ASSERT_EQ(mesh.normals().size(), 1u);
    EXPECT_EQ(mesh.normals()[0].mapping, fbx::LayerElement::BY_CONTROL_POINT);

    ASSERT_EQ(mesh.materials().size(), 1u);
    EXPECT_EQ(mesh.materials()[0].mapping, fbx::LayerElement::ALL_SAME);
    EXPECT_EQ(mesh.materials()[0].reference, fbx::LayerElement::INDEX_TO_DIRECT);
    EXPECT_EQ(mesh.materials()[0].index, std::vector<std::int64_t>{1});
    // One material index serves the whole mesh. Asking beyond the stored list yields 0 and not the
    // last entry.
    EXPECT_EQ(mesh.materials()[0].indexAt(5), 0);
    ASSERT_EQ(mesh.holes().size(), 1u);
    // The flags come back as numbers, one for each of the three polygons, the unterminated one
    // included.
    EXPECT_EQ(mesh.holes()[0].direct, (std::vector<double>{0, 1, 0}));
}

TEST(FBXSceneMeshes, ArrayOfTheWrongKindFailsNamingTheObject) {
    // body replaces the whole content of the geometry, so each case has exactly one malformed
    // array. reason is the complete message, compared word for word.
    struct Case {
        std::string body;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"Vertices: \"text\"\n", "FBX: Geometry 9 'm': Vertices is no number array"},
        {"PolygonVertexIndex: *2 {\n a: 0.5,-1\n}\n", "FBX: Geometry 9 'm': PolygonVertexIndex is no integer array"},
        {"LayerElementUV: 0 {\n UVIndex: *1 {\n a: 0.5\n }\n}\n", "FBX: Geometry 9 'm': UVIndex is no integer array"},
        {"LayerElementHole: 0 {\n Hole: *1 {\n a: 0.5\n }\n}\n", "FBX: Geometry 9 'm': Hole is no boolean array"},
    };
    for (const Case& c : cases) {
        fbx::Scene scene;
        std::string reason;
        // The wrong kind of array fails the whole import; the array is not skipped.
        EXPECT_FALSE(
            import(asciiFile("", "Geometry: 9, \"Geometry::m\", \"Mesh\" {\n" + c.body + "}\n", ""), scene, reason));
        EXPECT_EQ(reason, c.reason);
    }
}

TEST(FBXSceneMaterials, ClassDefaultsTemplatesAndTextures) {
    // The template sets an ambient colour that neither the lambert nor the phong material sets
    // itself, so finding 0.1 there shows that the template was used.
    const std::string definitions = "Definitions:  {\n\tObjectType: \"Material\" {\n\t\tPropertyTemplate: "
                                    "\"FbxSurfacePhong\" {\n\t\t\tProperties70:  {\n" +
                                    property("AmbientColor", "0.1,0.1,0.1") + "\t\t\t}\n\t\t}\n\t}\n}\n";
    const std::string objects =
        "\tMaterial: 1, \"Material::lambert\", \"\" {\n\t\tShadingModel: \"Lambert\"\n\t\tProperties70:  {\n" +
        property("SpecularColor", "1,1,1") + "\t\t}\n\t}\n" +
        "\tMaterial: 2, \"Material::phong\", \"\" {\n\t\tShadingModel: \"PHONG\"\n\t}\n"
        "\tMaterial: 3, \"Material::plain\", \"\" {\n\t\tShadingModel: \"toon\"\n\t\tProperties70:  {\n" +
        property("DiffuseColor", "0,1,0") + "\t\t}\n\t}\n" +
        "\tTexture: 10, \"Texture::wood\", \"\" {\n\t\tFileName: \"tex/wood.jpg\"\n"
        "\t\tRelativeFilename: \"ignored.jpg\"\n\t\tProperties70:  {\n"
        "\t\t\tP: \"UVSet\", \"KString\", \"\", \"\", \"second\"\n\t\t}\n\t}\n"
        "\tTexture: 11, \"Texture::rel\", \"\" {\n\t\tRelativeFilename: \"rel.png\"\n\t}\n"
        "\tTexture: 12, \"Texture::packed\", \"\" {\n\t\tFileName: \"C:\\\\media\\\\..\\\\inside.png\"\n\t}\n"
        "\tTexture: 13, \"Texture::dots\", \"\" {\n\t\tFileName: \"up/..\"\n\t}\n"
        "\tVideo: 20, \"Video::packed\", \"Clip\" {\n\t\tContent: \"aGVsbG8=\"\n\t}\n"
        "\tVideo: 21, \"Video::dots\", \"Clip\" {\n\t\tContent: \"aGVsbG8=\"\n\t}\n"
        "\tLayeredTexture: 30, \"LayeredTexture::layers\", \"\" {\n\t\tBlendModes: *2 {\n\t\t\ta: 0,1\n\t\t}\n"
        "\t\tProperties70:  {\n\t\t\tP: \"CurrentTextureBlendMode\", \"enum\", \"\", \"\",1\n\t\t}\n\t}\n";
    // Materials are reached through the nodes that use them.
    const std::string connections = oo(50, 0) + oo(1, 50) + oo(2, 50) + oo(3, 50) + op(10, 2, "DiffuseColor") +
                                    op(30, 2, "DiffuseColor") + oo(11, 30) + oo(12, 30) + oo(20, 12) + oo(21, 13) +
                                    op(13, 3, "DiffuseColor");
    // Node 50 exists to hold the three materials, connected in the order 1, 2, 3, which is the
    // order they are read back in.
    std::string text = asciiFile("", model(50, "n", "Null") + objects, connections);
    // Placed in front of the objects, because asciiFile has no parameter for this section.
    text.insert(text.find("Objects:"), definitions);
    fbx::Scene scene;
    std::string reason;
    ASSERT_TRUE(import(text, scene, reason, "/tmp/extract")) << reason;
    const std::vector<const fbx::SurfaceMaterial*>& materials = scene.root()->children().at(0)->materials();
    ASSERT_EQ(materials.size(), 3u);
    const fbx::SurfaceMaterial& lambert = *materials[0];
    const fbx::SurfaceMaterial& phong = *materials[1];
    const fbx::SurfaceMaterial& plain = *materials[2];

    // One lookup of a property by name on one material; an empty list of values means the lookup
    // must find nothing.
    struct Expectation {
        const fbx::SurfaceMaterial* material;
        const char* property;
        std::vector<double> values; // empty: no such property
    };
    // Lambert and phong materials answer only for properties of their class: the lambert sets
    // SpecularColor in the file and still does not have it. Values come from the object, then the
    // template, then the class default, such as 0.8 for diffuse. The plain material has its own
    // properties only, so the template's ambient colour does not reach it. Names are
    // case-sensitive.
    const std::vector<Expectation> expectations = {
        {&lambert, "DiffuseColor", {0.8, 0.8, 0.8}},
        {&lambert, "AmbientColor", {0.1, 0.1, 0.1}},
        {&lambert, "TransparencyFactor", {0}},
        {&lambert, "BumpFactor", {1}},
        {&lambert, "SpecularColor", {}},
        {&lambert, "ReflectionFactor", {}},
        {&phong, "SpecularColor", {0.2, 0.2, 0.2}},
        {&phong, "ShininessExponent", {20}},
        {&phong, "ReflectionColor", {0, 0, 0}},
        {&phong, "DiffuseFactor", {1}},
        {&plain, "DiffuseColor", {0, 1, 0}},
        {&plain, "AmbientColor", {}},
        {&phong, "diffusecolor", {}},
    };
    for (const Expectation& e : expectations) {
        const std::optional<fbx::PropertyValue> value = e.material->findProperty(e.property);
        EXPECT_EQ(value.has_value(), !e.values.empty()) << e.material->name() << " " << e.property;
        if (value) {
            EXPECT_EQ(value->numbers, e.values) << e.material->name() << " " << e.property;
        }
    }
    // A shading model that is neither lambert nor phong. Those two are recognised in any of the
    // spellings used in these tests, "Lambert" and "PHONG" included.
    EXPECT_EQ(plain.kind(), fbx::SurfaceMaterial::PLAIN);

    // Two objects are connected to this property, a file texture and a layered one. Each query
    // returns only its own kind, and the files inside the layered texture are not listed here.
    const std::vector<const fbx::FileTexture*> direct = phong.fileTextures("DiffuseColor");
    ASSERT_EQ(direct.size(), 1u);
    // FileName wins over RelativeFilename when both are present.
    EXPECT_EQ(direct[0]->fileName(), "tex/wood.jpg");
    EXPECT_EQ(direct[0]->findProperty("UVSet")->asString(), "second");
    const std::vector<const fbx::LayeredTexture*> layered = phong.layeredTextures("DiffuseColor");
    ASSERT_EQ(layered.size(), 1u);
    EXPECT_EQ(layered[0]->findProperty("CurrentTextureBlendMode")->asEnum(), 1);
    EXPECT_EQ(layered[0]->blendModes(), (std::vector<int>{0, 1}));
    const std::vector<const fbx::FileTexture*> files = layered[0]->textures();
    ASSERT_EQ(files.size(), 2u);
    // This texture has no FileName, so the relative name is used.
    EXPECT_EQ(files[0]->fileName(), "rel.png");
    // Embedded media: the folder and the last name component, never a path from the file.
    EXPECT_EQ(files[1]->fileName(), "/tmp/extract/inside.png");
    // The last component of "up/.." is "..", which is no file name, so a fixed name is used in the
    // folder instead.
    EXPECT_EQ(plain.fileTextures("DiffuseColor").at(0)->fileName(), "/tmp/extract/embedded");
    // No texture is connected to this material; the result is an empty list.
    EXPECT_TRUE(lambert.fileTextures("DiffuseColor").empty());
}

} // namespace
