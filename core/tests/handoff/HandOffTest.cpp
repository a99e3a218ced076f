/*
 * Checks what a host receives when a shape tree is handed to its render requests.
 * addShapeTreeToRenderer passes leaf meshes, highlighted shapes and one bounding box to
 * FakeTreeHost, addShapesToRenderer passes decoration meshes to FakeDecorationHost, and
 * getBlindData reaches the same hosts through an object address written as text into a key. The
 * tests build a small tree, change its shapes or the host's settings, make the call and compare
 * the recordings. With an executor lent through the request's context, host calls can come from
 * several threads.
 */
#include "testsupport/HandMadeTree.h"

#include "generate/GenerateContextImpl.h"
#include "generate/HostRequests.h"
#include "generate/ThreadedExecutor.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/mesh/CoreGeometry.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/Material.h"
#include "util/mesh/TrimPlane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

std::wstring nameOf(const util::Material& material) {
    // The index of the name entry depends on the material's own values, so it is looked up for
    // each material; without a name the result is an empty string.
    const std::wstring* name = material.findString(util::getCoreShaderKeyIndices(material.ownValues()).name);
    return name != nullptr ? *name : std::wstring();
}

// Records what the renderer receives; safe for the concurrent calls of the workers.
struct FakeTreeHost : TreeRenderRequest {
    void addMesh(const util::Mesh& mesh, const util::Material& material, const float* t, util::Triangulator&) override {
        // The lock covers the size check and the push together, and the guard also releases it
        // when the throw below leaves the method, so other workers are not blocked.
        std::lock_guard<std::mutex> held(lock);
        // A negative throwAt never fires. With 17, seventeen meshes are stored and each later call
        // throws, because the list stays at that size.
        if (throwAt >= 0 && static_cast<int>(meshes.size()) == throwAt)
            throw std::runtime_error("host failed");
        meshes.push_back({mesh.name, nameOf(material), mesh.faces.size(), mesh.holes.size(), t[12], t[13], t[14]});
    }
    void addShape(std::uint32_t id, const std::vector<const util::Mesh*>& list, const float*) override {
        std::lock_guard<std::mutex> held(lock);
        // Adds up the mesh counts per shape id, so a shape announced twice is still one key and
        // shapes.size() counts distinct shapes.
        shapes[id] += static_cast<int>(list.size());
    }
    void setBoundingBox(const util::Mesh& mesh) override {
        // Counting the calls tells one union box from one box per leaf, which the stored box
        // alone, overwritten by each call, would not show.
        ++boxes;
        box = mesh.getBoundingBox();
    }
    struct Received {
        std::string mesh;
        std::wstring material;
        std::size_t faces;
        std::size_t holes;
        float tx, ty, tz;
    };
    std::mutex lock;
    std::vector<Received> meshes;
    std::map<std::uint32_t, int> shapes;
    int boxes = 0;
    int throwAt = -1;
    util::AABB<float> box;
};

// Three parallel lists: the same index in received, colours and vertexCounts belongs to the same
// addMesh call, and the tests rely on the call order.
struct FakeDecorationHost : DecorationRenderRequest {
    void addMesh(const util::Mesh& mesh, const util::Material& material, const float*) override {
        const std::wstring name = nameOf(material);
        // Copies wide characters one by one into narrow ones, which keeps the text only for plain
        // ASCII names such as the decoration paths compared here.
        received.push_back(mesh.name + ":" + std::string(name.begin(), name.end()));
        const double* c = material.diffuseColor();
        // A material without a diffuse colour gets an empty entry, so that the later indices still
        // line up.
        colours.push_back(c != nullptr ? std::vector<double>(c, c + 3) : std::vector<double>());
        vertexCounts.push_back(mesh.vertices.size());
    }
    std::vector<std::string> received;
    std::vector<std::vector<double>> colours;
    std::vector<std::size_t> vertexCounts;
};

// A geometry of one mesh, held by the shape.
void giveMesh(Shape& shape, std::unique_ptr<util::Mesh> mesh) {
    shape.geometry = CoreGeometryRef(new CoreGeometry("g", std::move(mesh)));
}

// Test and tree in one object: googletest makes a new HandOff for each test, so shapes changed in
// one test do not reach the next.
struct HandOff : testsupport::HandMadeTree, ::testing::Test {};

TEST_F(HandOff, InlineLeavesEdgesPointsSplitsAndTheUnionBox) {
    buildTree();
    // Moves a1 away from b, so the union box reaches from b at 0 to the far side of a1 at 5 + 1 =
    // 6.
    a1->scopeTranslation = {5.f, 0.f, 0.f};
    // b: an edge mesh (two edges) and a point mesh (one point) in one geometry.
    auto edges = std::make_unique<util::Mesh>("edges");
    edges->vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    edges->edges.emplace_back(0, 1, util::Vector3<float>{0, 0, 1});
    edges->edges.emplace_back(1, 2, util::Vector3<float>{0, 0, 1});
    auto points = std::make_unique<util::Mesh>("points");
    points->vertices = {{0, 0, 0}};
    points->points.emplace_back(0, util::Vector3<float>{0, 1, 0});
    CoreGeometry::MeshList list;
    list.push_back(std::move(edges));
    list.push_back(std::move(points));
    // a face mesh with two face-range materials and a face with a hole: two material parts,
    // the first split again into its outer face with the hole.
    auto faces = std::make_unique<util::Mesh>("faces");
    // Vertices 0 to 3 are the outer square, 4 to 7 a smaller square inside it wound the other way,
    // and 8 to 10 a separate triangle.
    faces->vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0},
                       {2, 2, 0}, {2, 1, 0}, {5, 0, 0}, {6, 0, 0}, {6, 1, 0}};
    faces->faces.emplace_back(util::Mesh::IndexList{0, 1, 2, 3});
    faces->faces.emplace_back(util::Mesh::IndexList{4, 5, 6, 7});
    faces->faces.emplace_back(util::Mesh::IndexList{8, 9, 10});
    // Read as outer face 0, its hole face 1, then the end mark.
    faces->holes = {0, 1, util::Mesh::HOLE_END};
    util::Material red(faces->material);
    red.setDiffuseColor({1, 0, 0});
    faces->faceRangeMaterials = {faces->material, red};
    // The ranges start at faces 0 and 2: the outer face and its hole use the mesh's own material,
    // and the triangle is red. The hole thus shares a range with its outer face.
    faces->faceRangeStarts = {0, 2};
    list.push_back(std::move(faces));
    b->geometry = CoreGeometryRef(new CoreGeometry("mixed", std::move(list)));

    FakeTreeHost host;
    addShapeTreeToRenderer(*tree, host);
    std::map<std::string, int> byMesh;
    for (const auto& m : host.meshes)
        ++byMesh[m.mesh];
    EXPECT_EQ(byMesh["Cube"], 2);   // one box per edge
    EXPECT_EQ(byMesh["Sphere"], 1); // one sphere per point
    // a1's builtin cube as it is; b's faces as two material parts, the holed one split once more.
    std::size_t parts = 0, withHole = 0;
    // rfind with position 0 is a prefix test, so a part whose name goes on after "faces" is
    // counted too.
    for (const auto& m : host.meshes)
        if (m.mesh.rfind("faces", 0) == 0) {
            ++parts;
            withHole += m.holes != 0 ? 1 : 0;
        }
    EXPECT_EQ(parts, 2u);
    EXPECT_EQ(withHole, 1u);
    EXPECT_EQ(host.meshes.size(), 2u + 1 + 2 + 1);
    EXPECT_TRUE(host.shapes.empty()); // no highlight
    // The union of the two leaves' scope boxes: [0, 6] on x.
    ASSERT_EQ(host.boxes, 1);
    EXPECT_FLOAT_EQ(host.box.min.x, 0.f);
    EXPECT_FLOAT_EQ(host.box.max.x, 6.f);
}

TEST_F(HandOff, HighlightNamesMaterialsAndAnnouncesShapes) {
    buildTree();
    // Must exist before the hand-over, since the warning searched for below is logged during that
    // call.
    testsupport::CapturingLogHandler log;
    auto edge = std::make_unique<util::Mesh>("edge");
    edge->vertices = {{0, 0, 0}, {1, 0, 0}};
    edge->edges.emplace_back(0, 1, util::Vector3<float>{0, 0, 1});
    giveMesh(*b, std::move(edge));
    FakeTreeHost host;
    host.highlight = 1;
    addShapeTreeToRenderer(*tree, host);
    for (const auto& m : host.meshes)
        EXPECT_EQ(m.material, L"/tf/specialAlpha");
    EXPECT_EQ(host.shapes.size(), 1u); // a1 only; b's lone edge mesh is not announced
    EXPECT_EQ(host.shapes.count(static_cast<std::uint32_t>(a1->id)), 1u);
    bool warned = false;
    for (const auto& message : log.messages())
        warned = warned || message.find(L"edge geometries not supported yet!") != std::wstring::npos;
    EXPECT_TRUE(warned);
}

TEST_F(HandOff, EmptyGeometryStillGivesTheBox) {
    // One shape only: the root is its own leaf, so whatever arrives comes from it.
    tree = std::make_shared<ShapeTree>(context, *context->rootShape);
    // The geometry is present but holds no mesh, so the box checked below cannot come from
    // vertices.
    tree->root->geometry = CoreGeometryRef(new CoreGeometry("empty", CoreGeometry::MeshList()));
    tree->leaves = {tree->root};
    FakeTreeHost host;
    addShapeTreeToRenderer(*tree, host);
    EXPECT_TRUE(host.meshes.empty());
    ASSERT_EQ(host.boxes, 1);
    EXPECT_FLOAT_EQ(host.box.max.y, 1.f);
}

// A generate context that lends an executor of four workers; it is taken back before the
// context ends, so it never reaches the pool.
struct Lent {
    explicit Lent(std::size_t workers) : executor(workers), context(nullptr, 0, nullptr, nullptr, nullptr) {
        context.executor = &executor;
    }
    ~Lent() { context.executor = nullptr; }
    // Declared before the context, so it is built first, when the constructor body needs its
    // address, and destroyed last.
    util::ThreadedExecutor executor;
    GenerateContextImpl context;
};

TEST_F(HandOff, FourWorkersDeliverEveryLeafOnceAndAFailureComesBack) {
    buildTree();
    // Replaces the leaves with 300 copies of b, each at its own whole-number x, so that every
    // delivery can be told apart by its translation.
    tree->leaves.clear();
    for (int i = 0; i < 300; ++i) {
        auto* leaf = new Shape(*b, true);
        leaf->scopeTranslation = {static_cast<float>(i), 0.f, 0.f};
        tree->addShape(b, leaf);
        tree->leaves.push_back(leaf);
    }
    Lent lent(4);
    {
        FakeTreeHost host;
        host.generateContext = &lent.context;
        // Highlighting makes the hand-over call addShape as well, so both recording methods are
        // run from the workers.
        host.highlight = 1;
        addShapeTreeToRenderer(*tree, host);
        EXPECT_EQ(host.meshes.size(), 300u);
        EXPECT_EQ(host.shapes.size(), 300u);
        // The mesh count alone would miss one leaf sent twice and another lost: that also gives
        // 300 meshes, but only 299 keys here. Whole numbers up to 299 are exact in float, so they
        // serve as keys.
        std::map<float, int> seen;
        for (const auto& m : host.meshes)
            ++seen[m.tx];
        EXPECT_EQ(seen.size(), 300u);
        EXPECT_FLOAT_EQ(host.box.max.x, 300.f);
        EXPECT_TRUE(lent.executor.isClear());
    }
    {
        FakeTreeHost host;
        host.generateContext = &lent.context;
        // The failure comes in the middle of the run, with leaves still to deliver. It has to
        // reach the calling thread with its type and text intact.
        host.throwAt = 17;
        try {
            addShapeTreeToRenderer(*tree, host);
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "host failed");
        }
        // The box is not sent after a failed run.
        EXPECT_EQ(host.boxes, 0);
        // Every command came back; a worker lowers its counter just after reporting its batch,
        // so the counters reach zero shortly after (a command still out would keep them up).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline turns a counter that never drops into a failed check instead of a test that
        // hangs.
        while (lent.executor.outstandingCount() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(lent.executor.outstandingCount(), 0);
        EXPECT_TRUE(lent.executor.isClear());
    }
}

TEST_F(HandOff, DecorationsByFlag) {
    buildTree();
    const std::vector<std::int32_t> ids = {0, a->id, b->id};
    FakeDecorationHost none;
    none.selectedIds = &ids;
    addShapesToRenderer(*tree, none);
    // A selection alone draws nothing; the flags decide which decorations are sent.
    EXPECT_TRUE(none.received.empty());

    FakeDecorationHost origin;
    origin.selectedIds = &ids;
    origin.flags = DecorationRenderRequest::ORIGIN;
    origin.axisLength = 2.f;
    addShapesToRenderer(*tree, origin);
    ASSERT_EQ(origin.received.size(), 6u); // once, whatever the selection
    EXPECT_EQ(origin.received[0], "line:/tf/decoration/pivot");
    EXPECT_EQ(origin.received[3], "arrowhead:/tf/decoration/origin");
    // Arrowheads start at index 3, so index 4 is the second one, and it is green.
    EXPECT_EQ(origin.colours[4], (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(origin.vertexCounts[5], 5u);

    FakeDecorationHost scope;
    scope.selectedIds = &ids;
    // All three kinds are asked for in one call to fix their order: indices 0 to 9 are scope
    // meshes, 10 and 11 cubes, 12 and 13 highlights.
    scope.flags =
        DecorationRenderRequest::SCOPE | DecorationRenderRequest::GEOMETRY | DecorationRenderRequest::LOCAL_EDITS;
    addShapesToRenderer(*tree, scope);
    // Two shapes (id 0 skipped): 5 scope meshes each, then one cube each, then one highlight each.
    ASSERT_EQ(scope.received.size(), 14u);
    EXPECT_EQ(scope.received[0], "outerscopemesh:/tf/decoration/scope");
    EXPECT_EQ(scope.colours[0], (std::vector<double>{1, 0.65, 0}));
    EXPECT_EQ(scope.received[1], "innerscopemesh:/tf/decoration/scope");
    // Compares only from the last colon on, which leaves the mesh name in front of it open.
    EXPECT_EQ(scope.received[13].substr(scope.received[13].rfind(':')), ":/tf/decoration/localEditsHighlightBorder");

    const std::vector<std::int32_t> bad = {999};
    FakeDecorationHost illegal;
    illegal.selectedIds = &bad;
    // An id that is not in the tree is an error even though no decoration flag was set.
    EXPECT_THROW(addShapesToRenderer(*tree, illegal), std::runtime_error);
}

TEST_F(HandOff, TrimPlanesTwiceWithTheirQuads) {
    buildTree();
    // A plane standing on a level edge: horizontal.
    const util::Mesh::VertexList corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto plane = std::make_shared<util::TrimPlane>(corners[0], corners[1], corners,
                                                   util::Mesh::Polygon(util::Mesh::IndexList{0, 1, 2, 3}), a->material);
    ASSERT_TRUE(plane->horizontal);
    a->trimPlanes = {plane};
    a->trimHorizontal = true;
    const std::vector<std::int32_t> ids = {a->id};
    FakeDecorationHost host;
    host.selectedIds = &ids;
    host.flags = DecorationRenderRequest::TRIM_PLANES;
    addShapesToRenderer(*tree, host);
    ASSERT_EQ(host.received.size(), 2u);
    EXPECT_NE(host.received[0].find("/tf/decoration/trimPlane"), std::string::npos);
    EXPECT_NE(host.received[1].find("/tf/decoration/trimPlaneBorder"), std::string::npos);
    EXPECT_EQ(host.vertexCounts[0], 4u + 8u); // the plane and two strips of four corners
    // This is 0.7 rounded to single precision and widened again. The tolerance is tight enough to
    // refuse a double 0.7, which is about 1.2e-8 away.
    EXPECT_NEAR(host.colours[1][1], 0.699999988079071, 1e-15);
    // The same plane and flag again, with only the shape's switch for horizontal planes turned
    // off.
    a->trimHorizontal = false;
    FakeDecorationHost off;
    off.selectedIds = &ids;
    off.flags = DecorationRenderRequest::TRIM_PLANES;
    addShapesToRenderer(*tree, off);
    EXPECT_TRUE(off.received.empty());
}

TEST_F(HandOff, BlindDataKeys) {
    buildTree();
    const auto view = this->view(a);
    // Writes the address as hexadecimal digits without a 0x prefix. The receiver turns them back
    // into a pointer and writes through it, so the object must outlive the call.
    auto key = [](const wchar_t* prefix, const void* address) {
        std::wostringstream text;
        text << prefix << L" data=" << std::hex << reinterpret_cast<std::uintptr_t>(address);
        return text.str();
    };
    ShapeTreeExtraction x;
    // Null is the normal return for these keys; the result is what was written into the object.
    EXPECT_EQ(view->getBlindData(key(L"/TF/extractShapeTree extra", &x)), nullptr);
    EXPECT_EQ(x.shapeRecordOffsets.size(), 4u);
    // The old entry shows that the target list is cleared, not appended to.
    std::vector<std::wstring> names = {L"stale"};
    EXPECT_EQ(view->getBlindData(key(L"/TF/extractAttributesUsage", &names)), nullptr);
    EXPECT_TRUE(names.empty());
    FakeDecorationHost decorations;
    EXPECT_EQ(view->getBlindData(key(L"/TF/addShapesToRenderer", &decorations)), nullptr);
    FakeTreeHost renderer;
    EXPECT_EQ(view->getBlindData(key(L"/TF/addShapeTreeToRenderer", &renderer)), nullptr);
    EXPECT_EQ(renderer.meshes.size(), 2u);

    try {
        view->getBlindData(L"/TF/extractShapeTree data=zz");
        FAIL();
    } catch (const std::invalid_argument& e) {
        // The bare function name is the text libstdc++ gives when std::stoull finds no digits.
        EXPECT_STREQ(e.what(), "stoull");
    }
    // The number needs more than 64 bits, so the conversion itself reports the overflow.
    EXPECT_THROW(view->getBlindData(L"/TF/extractShapeTree data=1ffffffffffffffff"), std::out_of_range);
    // No usable target: refused as an unknown key, nothing written.
    for (const wchar_t* bad :
         {L"/TF/extractShapeTree", L"/TF/extractShapeTree data=7f00 x", L"/TF/extractShapeTree data=0",
          L"/TF/extractShapeTree data=-1", L"/TF/extractShapeTree data= -7f00", L"/TF/other data=7f00"}) {
        // The keys lack an address, carry text after it, give null, use a minus sign or have an
        // unknown name. std::stoull skips leading blanks and wraps negative numbers, so "-1" would
        // turn into a huge address if the sign were not refused first.
        try {
            view->getBlindData(bad);
            FAIL() << "accepted";
        } catch (const std::domain_error& e) {
            const std::wstring wide(bad);
            EXPECT_EQ(std::string(e.what()), "unknown blind data key '" + std::string(wide.begin(), wide.end()) + "'");
        }
    }
}

} // namespace
