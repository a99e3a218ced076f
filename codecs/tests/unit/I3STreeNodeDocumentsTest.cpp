/*
 * Checks the JSON that tree nodes and the store write, and how a coordinate system code turns into
 * a number and a URI. The tree tests start the library, build nodes over a LayerFixture, have them
 * write through jsonOf or into a MemoryWriter, and parse the text again, so that spacing and
 * member order do not matter. Nodes refer to each other by page index, which a test sets by hand
 * where it matters and otherwise leaves at 0. Geometry ids come from a count shared by the whole
 * layer, so the order in which nodes are serialized shows in the results.
 */
#include "I3SSupport.h"
#include "I3STreeFixtures.h"

#include "i3s/LevelOfDetail.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

namespace {

using namespace i3stest;
using nlohmann::json;

// The returned value is the node's own document; documents of its children go to the writer and
// reports go to the caller's list. A test that checks the number of reports therefore passes a new
// list for each document.
json documentOf(i3s::TreeNode& node, MemoryWriter& writer, i3s::ReportList& reports, bool rootForm = false) {
    return json::parse(jsonOf([&](i3s::JsonWriter& w) { node.writeNodeDocument(w, writer, reports, rootForm); }));
}

// The tree is a root over two leaves: one with features 1 and 2 (2 + 1 triangles), one with
// feature 3 (1 triangle). The counts differ on purpose of the checks below, so swapped leaves
// would be noticed.
TEST(I3STreeNodeDocuments, ReferencesReportsAndPageEntries) {
    codecstest::Library library;
    LayerFixture f;
    i3s::TreeNode root(&f.store());
    root.attachChild(f.leaf({{1, 2, 0}, {2, 1, 10}}));
    root.attachChild(f.leaf({{3, 1, 20}}));
    // Indices 3 and 4 differ from the positions 0 and 1 in the child list, so a reference built
    // from the position instead of the page index would fail. They must be set before any document
    // is written, as every reference below carries them.
    root.children[0]->pageIndex = 3;
    root.children[1]->pageIndex = 4;
    MemoryWriter writer;
    writer.reports = true;
    i3s::ReportList reports;
    const json rootDoc = documentOf(root, writer, reports);
    // The children's own documents were written, each with its report.
    ASSERT_EQ(reports.size(), 1u);
    const mox::AttributeMap& report = *reports[0].attributes;
    // getKeys returns an array of pointers and stores its length in count; the array is only read
    // up to that length.
    std::size_t count = 0;
    const wchar_t* const* keys = report.getKeys(&count);
    // The map's own key order is the core's; the set is ours.
    const std::set<std::wstring> keyList(keys, keys + count);
    EXPECT_EQ(keyList,
              (std::set<std::wstring>{L"Children", L"Bounding Sphere Center", L"Bounding Sphere Radius", L"Node Id"}));
    // The list is page indices, each followed by a comma and a space, the last one too.
    EXPECT_EQ(std::wstring(report.getString(L"Children")), L"3, 4, ");
    EXPECT_EQ(rootDoc["children"].size(), 2u);
    // featureCount: the leaves' storages, and their union for the root's reference.
    EXPECT_EQ(rootDoc["children"][0]["featureCount"], 2);
    // The second leaf holds feature 3 alone, hence 1, against 2 for the leaf before it.
    EXPECT_EQ(rootDoc["children"][1]["featureCount"], 1);
    EXPECT_EQ(rootDoc["children"][0]["href"], "../3");
    // The root has no content of its own. Ids 1, 2 and 3 are distinct, so the union of the leaves
    // counts 2 + 1 = 3.
    EXPECT_EQ(json::parse(jsonOf([&](i3s::JsonWriter& w) { root.writeNodeReference(w); }))["featureCount"], 3);

    i3s::TreeNode& leaf = *root.children[0];
    i3s::ReportList leafReports;
    const json leafDoc = documentOf(leaf, writer, leafReports);
    // The parsed document is const, and operator[] on a const object needs the key to exist. The
    // node document of a leaf thus has the member with the value null, while the leaf's page entry
    // further down leaves it out.
    EXPECT_TRUE(leafDoc["children"].is_null());
    // A node is not its own neighbour: of the two children under the root, only the sibling with
    // page index 4 is listed.
    ASSERT_EQ(leafDoc["neighbors"].size(), 1u);
    EXPECT_EQ(leafDoc["neighbors"][0]["id"], "4");
    EXPECT_EQ(leafDoc["parentNode"]["id"], "0");
    EXPECT_EQ(leafDoc["lodSelection"][0]["metricType"], "maxScreenThreshold");
    ASSERT_EQ(leafReports.size(), 1u);
    EXPECT_TRUE(leafReports[0].attributes->getBool(L"Has Geometry"));
    // A leaf's definition draws no identifier.
    EXPECT_EQ(leafReports[0].attributes->getInt(L"Texture Id"), -1);
    // The report holds the page index as an integer, where the JSON documents hold it as a string.
    EXPECT_EQ(leafReports[0].attributes->getInt(L"Node Id"), 3);
    EXPECT_EQ(leafReports[0].attributes->getString(L"Children"), nullptr);
    // The radius goes through the coordinate system's scale (a local scene in metres: 1).
    const auto& box = leaf.getOrientedBox();
    // Half the box's diagonal, the distance from its centre to a corner: half sizes 3, 4 and 0
    // would give 5. The report and the fourth member of mbs must both come from this length.
    const double half =
        std::sqrt(box.halfSize.x * box.halfSize.x + box.halfSize.y * box.halfSize.y + box.halfSize.z * box.halfSize.z);
    EXPECT_DOUBLE_EQ(leafReports[0].attributes->getFloat(L"Bounding Sphere Radius"), f.cs.scaleRadius({}, half));
    EXPECT_DOUBLE_EQ(leafDoc["mbs"][3].get<double>(), f.cs.scaleRadius({}, half));

    // Page entries mirror the leaf and inner cases: the root has a null mesh, no lodThreshold and
    // a list of children as plain numbers; the leaf has a mesh and a threshold but no children
    // member.
    const json rootEntry = json::parse(jsonOf([&](i3s::JsonWriter& w) { root.writeNodePageEntry(w); }));
    EXPECT_TRUE(rootEntry["mesh"].is_null());
    EXPECT_FALSE(rootEntry.contains("lodThreshold"));
    EXPECT_EQ(rootEntry["children"], json::parse("[3,4]"));
    const json leafEntry = json::parse(jsonOf([&](i3s::JsonWriter& w) { leaf.writeNodePageEntry(w); }));
    EXPECT_FALSE(leafEntry.contains("children"));
    // The fixture's triangles share no corners, so 2 + 1 triangles give 3 * 3 = 9 vertices.
    EXPECT_EQ(leafEntry["mesh"]["geometry"]["vertexCount"], 9);
    EXPECT_EQ(leafEntry["mesh"]["geometry"]["featureCount"], 2);
    EXPECT_EQ(leafEntry["mesh"]["geometry"]["resource"], 3);
    EXPECT_EQ(leafEntry["mesh"]["material"]["definition"], 0);
    // One threshold feeds both documents: the node document holds t itself, the page entry a
    // constant times its square, so doubling t makes the page entry's value four times as large.
    const double t = i3s::screenThreshold(leaf);
    EXPECT_DOUBLE_EQ(leafEntry["lodThreshold"].get<double>(), 0.7853981633974483 * t * t);
    EXPECT_DOUBLE_EQ(leafDoc["lodSelection"][0]["maxError"].get<double>(), t);
}

// The quaternion is compared with one computed independently from the same axes and local
// rotation. Besides python3 the script needs numpy and scipy; without them it ends with an error
// and the exit code check stops the test.
TEST(I3STreeNodeDocuments, TheOrientedBoxQuaternionAgreesWithScipy) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    codecstest::Library library;
    LayerFixture f;
    // A diagonal strip: its box is turned about the vertical axis.
    codecstest::MeshSpec strip{
        L"s", {0, 0, 0, 10, 0, 10, 10, 3, 10, 0, 3, 0, 1, 0, 0}, {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}}, {}, {}, {}, {}};
    i3s::FeatureInputs inputs{{1, {{{codecstest::mesh(strip, f.plain)}, {f.plain}, 10}}}};
    auto mesh = std::make_shared<i3s::I3sMesh>(inputs, std::set<std::uint64_t>{0}, &f.cs);
    i3s::TreeNode node(&f.store());
    // The list of reports has one entry for each feature, here a single null for the single
    // feature, to match the mesh's feature ids.
    node.setContent(mesh, std::make_shared<i3s::MaterialDefinition>(inputs, false),
                    f.store().getAttributeManager().createStorage({nullptr}, mesh->getFeatureIds()));
    const auto& b = node.getOrientedBox();
    const json obb = json::parse(jsonOf([&](i3s::JsonWriter& w) { node.writeOrientedBox(w); }));
    // The local rotation is taken at the box's centre, the same place the written box stands at,
    // since a rotation from another point could differ.
    const i3s::Quaternion l = f.cs.getLocalRotation({b.center.x, b.center.y, b.center.z});
    testsupport::TempDir dir;
    std::ostringstream args;
    // Seventeen significant digits carry a double through text without loss; the default of six
    // would swamp the 1e-9 tolerance.
    args.precision(17);
    for (const auto& a : {b.axis0, b.axis1, b.axis2})
        args << a.x << " " << a.y << " " << a.z << " ";
    for (const double v : l)
        args << v << " ";
    // The script takes nine axis numbers, then four of the quaternion, with the scalar last as
    // scipy expects. The axes arrive as rows, so the transpose makes them the matrix's columns. In
    // the product the box's rotation applies first and the local rotation second.
    const auto result = runPython(dir,
                                  "import sys\n"
                                  "import numpy as np\n"
                                  "from scipy.spatial.transform import Rotation\n"
                                  "v = [float(x) for x in sys.argv[1:]]\n"
                                  "m = np.array(v[:9]).reshape(3, 3).T\n"
                                  "q = (Rotation.from_quat(v[9:13]) * Rotation.from_matrix(m)).as_quat()\n"
                                  "print(' '.join(repr(x) for x in q))\n",
                                  args.str());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream read(result.output);
    std::array<double, 4> expected{};
    for (double& v : expected)
        read >> v;
    // q and -q are one rotation.
    const double sign = expected[3] * obb["quaternion"][3].get<double>() < 0 ? -1 : 1;
    // The sign comes from the scalar parts: 0.9 against -0.9 has a negative product, so all four
    // expected values are negated before they are compared.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(obb["quaternion"][i].get<double>(), sign * expected[i], 1e-9) << i;
    // An empty node: centre 0, identity axes, no size.
    i3s::TreeNode empty(&f.store());
    const auto& e = empty.getOrientedBox();
    EXPECT_EQ(e.center.x, 0.0);
    EXPECT_EQ(e.halfSize.x + e.halfSize.y + e.halfSize.z, 0.0);
    // For unit axes no component exceeds 1 in size, so a product of 1 leaves each axis along its
    // own coordinate axis.
    EXPECT_EQ(e.axis0.x * e.axis1.y * e.axis2.z, 1.0);
}

// Geometry ids keep counting from one node to the next: the first leaf's feature takes 1, the
// second leaf's two features take 2 and 3. Serializing the leaves in the other order would change
// these numbers.
TEST(I3STreeNodeDocuments, FeatureDocumentsDrawGeometryIdsAcrossTheLayer) {
    codecstest::Library library;
    LayerFixture f;
    i3s::TreeNode root(&f.store());
    root.attachChild(f.leaf({{1, 1, 0}}));
    root.attachChild(f.leaf({{2, 1, 10}, {5, 2, 20}}));
    root.children[1]->attributes.reset(); // no storage: no "attributes" members
    MemoryWriter writer;
    root.children[0]->featureData->serialize(writer);
    root.children[1]->featureData->serialize(writer);
    // No page index was set, so both leaves write the same two paths. The feature documents are
    // therefore picked by position, files 1 and 3, and not by name.
    ASSERT_EQ(writer.paths(), (std::vector<std::wstring>{L"nodes/0/geometries/0.bin", L"nodes/0/features/0.json",
                                                         L"nodes/0/geometries/0.bin", L"nodes/0/features/0.json"}));
    const json first = json::parse(std::string(writer.files[1].bytes.begin(), writer.files[1].bytes.end()));
    const json second = json::parse(std::string(writer.files[3].bytes.begin(), writer.files[3].bytes.end()));
    EXPECT_EQ(first["featureData"][0]["geometries"][0]["id"], 1);
    EXPECT_EQ(second["featureData"][0]["geometries"][0]["id"], 2);
    EXPECT_EQ(second["featureData"][1]["geometries"][0]["id"], 3);
    // Face ranges count within the leaf and include both ends: feature 2 has triangle 0, so
    // feature 5 with two triangles covers 1 to 2.
    EXPECT_EQ(second["featureData"][1]["geometries"][0]["params"]["faceRange"], json::parse("[1,2]"));
    EXPECT_EQ(first["geometryData"][0]["id"], 1);
    EXPECT_EQ(first["featureData"][0]["layer"], "L");
    EXPECT_FALSE(second["featureData"][0].contains("attributes"));
    EXPECT_EQ(second["featureData"][0]["pivotOffset"], json::parse("[0.0,0.0,0.0]"));
}

TEST(I3STreeNodeDocuments, WkidAndTheCrsPath) {
    // Where error is set, the row's wkid is not read.
    struct Case {
        const wchar_t* code;
        std::uint64_t wkid;
        const char* error; // the exception's kind, or null
    };
    // Four outcomes: digits alone give their number; a leading digit followed by something else
    // gives 0, even for 4326abc; no leading digit, a minus sign or an empty code is invalid; and
    // twenty nines exceed the 64-bit maximum of 18446744073709551615.
    const Case cases[] = {
        {L"4326", 4326, nullptr}, {L"32631", 32631, nullptr},
        {L"0x", 0, nullptr},      {L"4326abc", 0, nullptr},
        {L"x4326", 0, "invalid"}, {L"-5", 0, "invalid"},
        {L"", 0, "invalid"},      {L"99999999999999999999", 0, "range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(codecstest::narrow(c.code));
        if (c.error == nullptr)
            EXPECT_EQ(i3s::parseWkid(c.code), c.wkid);
        else if (std::string(c.error) == "invalid")
            EXPECT_THROW(i3s::parseWkid(c.code), std::invalid_argument);
        else
            EXPECT_THROW(i3s::parseWkid(c.code), std::out_of_range);
    }
    // Declared before the coordinate system that receives its address, so it is destroyed after
    // it.
    struct NoCalls final : testsupport::AcceptingCallbacks<mox::Callbacks> {
    } callbacks;
    const i3s::I3SCoordSys cs(&callbacks, false, L"4326", L"EPSG");
    EXPECT_EQ(i3s::crsUri(cs), "http://www.opengis.net/def/crs/EPSG/0/4326");
}

TEST(I3STreeNodeDocuments, AnEmptyStoreWritesAStoreWithoutAttributes) {
    codecstest::Library library;
    LayerFixture f;
    MemoryWriter writer;
    // Writing the store's JSON also sets up the tree and writes the node documents, which is why
    // the writer is passed along and has paths to check afterwards.
    const json store = json::parse(jsonOf([&](i3s::JsonWriter& w) { f.store().writeStoreJson(w, writer); }));
    EXPECT_EQ(store["resourcePattern"],
              json::parse(R"(["3dNodeIndexDocument","SharedResource","Geometry","Texture"])"));
    EXPECT_EQ(store["rootNode"], "./nodes/root");
    // The empty R-tree root became an empty node under a new root; both documents written.
    EXPECT_EQ(writer.paths(),
              (std::vector<std::wstring>{L"nodes/0/3dNodeIndexDocument.json", L"nodes/0/3dNodeIndexDocument.json",
                                         L"nodes/root/3dNodeIndexDocument.json"}));
    // The top node is called root in its path and in its id, where other nodes go by a number.
    EXPECT_EQ(json::parse(writer.text(L"nodes/root/3dNodeIndexDocument.json"))["id"], "root");
}

} // namespace
