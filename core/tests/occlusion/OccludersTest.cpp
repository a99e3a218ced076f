// Occlusion sets and their occluders: handles, the model octree's life, the shared caches and the
// set's XML.
#include "OcclusionFixtures.h"

#include "occlusion/InterOccluder.h"
#include "occlusion/IntraOccluder.h"
#include "occlusion/OcclusionSetImpl.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace occltest;

namespace {

const double ORIGIN[3] = {0, 0, 0};

// The group keeps the address of the mesh, so the mesh must outlive the call that the group is
// passed to.
InterOccluder::Group group(const util::Mesh& mesh, const util::Matrix<float>& g = util::Matrix<float>(),
                           const OccluderLabel& label = nullptr) {
    return InterOccluder::Group{{&mesh}, g, util::Matrix<float>(), 0.0, label};
}

// The unit cubes stand 2 apart, which leaves a gap of 1 between neighbours: two of them from 0
// cover 0 to 1 and 2 to 3.
std::vector<InterOccluder::Group> boxesAlongX(const util::Mesh& mesh, int n, float from = 0) {
    std::vector<InterOccluder::Group> groups;
    for (int i = 0; i < n; ++i)
        groups.push_back(group(mesh, translation(from + 2.0f * static_cast<float>(i), 0, 0)));
    return groups;
}

// Keeps the messages in the order they were logged and drops the levels below warning, so that
// tests can compare whole lists.
std::vector<std::wstring> errorsOf(const testsupport::CapturingLogHandler& log) {
    std::vector<std::wstring> out;
    for (const auto& e : log.entries())
        if (e.level == mox::LOG_ERROR || e.level == mox::LOG_WARNING)
            out.push_back(e.message);
    return out;
}

} // namespace

TEST(InterOccluder, HandlesDisposalAndTheModelOctree) {
    const auto cube = box();
    testsupport::CapturingLogHandler log;
    InterOccluder occluder;
    // Without a group there is no model, and the handle is 0.
    EXPECT_EQ(occluder.add({}, ORIGIN, "none"), 0u);

    const std::uint64_t one = occluder.add(boxesAlongX(*cube, 1), ORIGIN, "one");
    const std::uint64_t two = occluder.add(boxesAlongX(*cube, 2), ORIGIN, "two");
    const std::uint64_t nine = occluder.add(boxesAlongX(*cube, 9), ORIGIN, "nine");
    ASSERT_NE(one, 0u);
    EXPECT_LT(one, two);
    EXPECT_EQ(occluder.findEntry(one)->shapeOctree.getDepth(), 1);
    EXPECT_EQ(occluder.findEntry(two)->shapeOctree.getDepth(), 2);
    EXPECT_EQ(occluder.findEntry(nine)->shapeOctree.getDepth(), 2);
    // Handles are consecutive when no other model is added in between; the disposal below uses
    // nine + 1 for this one.
    EXPECT_EQ(occluder.add(boxesAlongX(*cube, 10), ORIGIN, "ten") - nine, 1u);

    // Handles come from one counter for every set.
    InterOccluder other;
    const std::uint64_t elsewhere = other.add(boxesAlongX(*cube, 1), ORIGIN, "elsewhere");
    EXPECT_NE(elsewhere, one);
    EXPECT_NE(elsewhere, two);

    // Drops what the adds may have logged, so that the lists below hold messages of dispose only.
    log.clear();
    // Handle 0 stands for no model and is passed over without a message.
    occluder.dispose({0});
    EXPECT_TRUE(errorsOf(log).empty());
    // 1 << 40 was never handed out, and the other handle belongs to another set. Each gets its own
    // message, and the four models of this set stay.
    occluder.dispose({std::uint64_t(1) << 40, elsewhere});
    EXPECT_EQ(errorsOf(log), (std::vector<std::wstring>{L"InterOccluder::dispose() : illegal handle 1099511627776!",
                                                        L"InterOccluder::dispose() : illegal handle " +
                                                            std::to_wstring(elsewhere) + L"!"}));
    EXPECT_EQ(occluder.getModelCount(), 4u);

    occluder.dispose({one, two, nine, nine + 1});
    EXPECT_EQ(occluder.getModelCount(), 0u);
    // Removing the last model puts the octree back to its starting cube around the origin,
    // whatever size it had grown to.
    EXPECT_EQ(occluder.getShapeTrees().getHalfSize(), 32.0);
    EXPECT_EQ(occluder.getShapeTrees().getCenter().x, 0.0);
    // A model near the origin fits; one far away makes the cube double from 32 until the union
    // of both fits.
    occluder.add(boxesAlongX(*cube, 1), ORIGIN, "near");
    EXPECT_EQ(occluder.getShapeTrees().getHalfSize(), 32.0);
    occluder.add(boxesAlongX(*cube, 1, 1000), ORIGIN, "far");
    // The union runs from 0 to 1001 on x, so its half size is 500.5 and its centre 500.5. Doubling
    // from 32 gives 64, 128, 256 and 512, the first that is large enough.
    EXPECT_EQ(occluder.getShapeTrees().getHalfSize(), 512.0);
    EXPECT_EQ(occluder.getShapeTrees().getCenter().x, 500.5);
}

TEST(InterOccluder, CachesShareMeshesAndNormalsAndEmptyOnDispose) {
    const auto cube = box();
    InterOccluder occluder;
    const std::uint64_t first =
        occluder.add({group(*cube), group(*cube, scaling(3, 3, 3)), group(*cube, scaling(1, 2, 1))}, ORIGIN, "copies");
    const InterOccluder::ShapeTreeEntry& model = *occluder.findEntry(first);
    // One triangulation; uniformly rescaled copies share their normals, the stretched one not.
    EXPECT_EQ(model.shapes[0]->parts[0].mesh, model.shapes[2]->parts[0].mesh);
    // Scaling by 3 on all axes leaves the directions of the normals alone, while stretching y by 2
    // tilts them. The three copies therefore need one mesh but two sets of normals.
    EXPECT_EQ(model.shapes[0]->parts[0].normals, model.shapes[1]->parts[0].normals);
    EXPECT_NE(model.shapes[0]->parts[0].normals, model.shapes[2]->parts[0].normals);
    EXPECT_EQ(occluder.getMeshCacheSize(), 1u);
    EXPECT_EQ(occluder.getInflationNormalCacheSize(), 2u);

    // Scaling x and y by 0 gives a 0/0 ratio: the key still finds its entry.
    occluder.add({group(*cube, scaling(0, 0, 1))}, ORIGIN, "flat");
    // 0/0 is NaN, which is unequal even to itself. A key compared by plain equality would miss its
    // own entry, and the second flat copy would add another one.
    const std::size_t normals = occluder.getInflationNormalCacheSize();
    const std::uint64_t again = occluder.add({group(*cube, scaling(0, 0, 1))}, ORIGIN, "flat again");
    EXPECT_EQ(occluder.getInflationNormalCacheSize(), normals);

    // again - 1 is the handle of the first flat model, whose return value was not kept. With all
    // three models gone, nothing uses the cached meshes and normals any longer.
    occluder.dispose({first, again, again - 1});
    EXPECT_EQ(occluder.getMeshCacheSize(), 0u);
    EXPECT_EQ(occluder.getInflationNormalCacheSize(), 0u);
}

TEST(InterOccluder, NonFiniteShapesAreLeftOut) {
    const auto cube = box();
    testsupport::CapturingLogHandler log;
    InterOccluder occluder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::uint64_t handle =
        occluder.add({group(*cube, translation(nan, 0, 0)), group(*cube), group(*cube, translation(0, inf, 0))}, ORIGIN,
                     "partly finite");
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(occluder.findEntry(handle)->shapes.size(), 1u);
    // The box comes from the finite cube alone, which ends at 1; an infinite or NaN corner would
    // have spoilt it.
    EXPECT_EQ(occluder.findEntry(handle)->box.max.x, 1.0);
    EXPECT_EQ(errorsOf(log),
              std::vector<std::wstring>(2, L"Occluder: a shape with non-finite coordinates is left out."));
    // When every shape is left out, the result is the same as for an empty list.
    EXPECT_EQ(occluder.add({group(*cube, translation(nan, 0, 0))}, ORIGIN, "none finite"), 0u);
    // The root cube keeps its small size, so the refused coordinates had no part in it.
    EXPECT_EQ(occluder.getShapeTrees().getHalfSize(), 1.0);

    IntraOccluder intra({0, 0, 0}, 1);
    intra.add(7, {cube.get()}, translation(0, nan, 0), util::Matrix<float>(), 0, nullptr);
    EXPECT_TRUE(intra.entries.empty());
    // The NaN was in y, so this is the coordinate of the centre that it would have reached.
    EXPECT_TRUE(std::isfinite(intra.shapeOctree.getCenter().y));
}

TEST(InterOccluder, AFailedAddLeavesNothingBehind) {
    const auto cube = box();
    // A hole table naming a face that does not exist: its triangulation fails, after the cube of
    // the same model was triangulated and given normals.
    const auto broken = std::make_unique<util::Mesh>("broken", cube->vertices, cube->faces,
                                                     util::Mesh::IndexList{0, 99, util::Mesh::HOLE_END});
    InterOccluder occluder;
    // The sound cube comes first on purpose of the order: by the time the second group throws,
    // both caches have been filled and must be emptied again.
    EXPECT_THROW(occluder.add({group(*cube), group(*broken)}, ORIGIN, "broken"), std::runtime_error);
    EXPECT_EQ(occluder.getModelCount(), 0u);
    EXPECT_EQ(occluder.getMeshCacheSize(), 0u);
    EXPECT_EQ(occluder.getInflationNormalCacheSize(), 0u);
    // Looks into the octree itself. Its entries are plain pointers to models, so one left behind
    // would point to a model that no longer exists.
    std::vector<util::BBoxOctreeEntry<InterOccluder::ShapeTreeEntry*, double>> models;
    occluder.getShapeTrees().collectAll(models);
    EXPECT_TRUE(models.empty());
    // The set stays usable.
    EXPECT_NE(occluder.add({group(*cube)}, ORIGIN, "sound"), 0u);
    EXPECT_EQ(occluder.getModelCount(), 1u);
}

TEST(OcclusionSet, XMLListsModelsInOctreeOrder) {
    // Starts with an error value, so that finding ok afterwards proves that create wrote it.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    mox::OcclusionSet* set = mox::OcclusionSet::create(&status);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(status, mox::STATUS_OK);
    const auto cube = box();
    InterOccluder& occluder = *static_cast<OcclusionSetImpl*>(set)->getInterOccluder();
    // Both straddle the grown cube's y centre plane and stay in the root, in their order.
    const std::uint64_t a = occluder.add(boxesAlongX(*cube, 1, 10), ORIGIN, "b&\"near\"");
    // Added second but first by name and by position on x, so the expected text tells the order of
    // insertion from a sorted one.
    const std::uint64_t b = occluder.add(boxesAlongX(*cube, 1, -10), ORIGIN, "a");
    char buffer[1024];
    // The size goes both ways: in goes the room in the buffer, out comes the length of the full
    // text with its terminator.
    std::size_t size = sizeof buffer;
    set->toXML(buffer, &size, &status);
    const std::string xml(buffer);
    EXPECT_EQ(size, xml.size() + 1);
    // The ampersand and the quotes in the first name must come out escaped, or the attribute would
    // end early.
    const std::string expected = "<OcclusionSet>\n\t<attribute key=\"entriesCount\" value=\"2\" type=\"int\"/>"
                                 "\n<entry>\n\t<attribute key=\"name\" value=\"b&amp;&quot;near&quot;\" type=\"str\"/>"
                                 "\n\t<attribute key=\"handle\" value=\"" +
                                 std::to_string(a) +
                                 "\" type=\"int64\"/>\n</entry>"
                                 "\n<entry>\n\t<attribute key=\"name\" value=\"a\" type=\"str\"/>"
                                 "\n\t<attribute key=\"handle\" value=\"" +
                                 std::to_string(b) + "\" type=\"int64\"/>\n</entry>\n</OcclusionSet>";
    EXPECT_EQ(xml, expected);

    // A cut text still reports ok.
    std::size_t small = 8;
    // Set back to an error, since the earlier call left ok in it.
    status = mox::STATUS_UNSPECIFIED_ERROR;
    set->toXML(buffer, &small, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    // The full size is reported even when the text is cut, so a caller can make room and ask
    // again. The 8 bytes hold seven characters and the terminator.
    EXPECT_EQ(small, xml.size() + 1);
    EXPECT_EQ(std::string(buffer), "<Occlus");

    const std::uint64_t handles[] = {a, b};
    EXPECT_EQ(set->dispose(handles, 2), mox::STATUS_OK);
    EXPECT_EQ(occluder.getModelCount(), 0u);
    // The reference to the occluder is not to be used after this; the XML was copied into a string
    // and stays valid.
    set->destroy();

    // Comes after the checks that need no outside program, so a missing xmllint skips only the
    // last one.
    if (!testsupport::haveProgram("xmllint"))
        MOX_SKIP_WITHOUT_CHECKER("xmllint not available");
    testsupport::TempDir dir;
    const auto file = dir.path() / "set.xml";
    // The temporary stream is closed at the end of the statement, so xmllint reads a complete
    // file.
    std::ofstream(file) << xml;
    EXPECT_EQ(testsupport::runCommand("xmllint --noout " + testsupport::shellQuote(file.string())).exitCode, 0) << xml;
}

TEST(OccluderMeshCache, IdsPerKindAreSharedAcrossThreadsAndPurged) {
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    for (int i = 0; i < 16; ++i)
        meshes.push_back(box());
    OccluderMeshCache inter(OccluderMeshCache::INTER_KIND);
    std::vector<std::thread> threads;
    // One list per thread, made before the threads start: each thread appends to its own, and the
    // outer vector never moves.
    std::vector<std::vector<std::shared_ptr<util::TriangleMesh>>> seen(8);
    // t is captured by value, because the loop goes on changing it while the threads run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round)
                for (const auto& mesh : meshes)
                    seen[t].push_back(inter.getTriangleMesh(*mesh));
        });
    for (std::thread& t : threads)
        t.join();
    // Every mesh got one id and one triangulation, whichever thread asked first.
    EXPECT_EQ(inter.size(), meshes.size());
    // Every list holds 4 times 16 pointers in the same order, so comparing lists compares the
    // meshes handed out one by one.
    for (int t = 1; t < 8; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    // The meshes have equal shapes but are separate objects, and each needs an id of its own: 16
    // meshes, 16 ids.
    std::set<std::uint64_t> ids;
    for (const auto& mesh : meshes)
        ids.insert((*mesh->cache.occluderIds)[OccluderMeshCache::INTER_KIND]);
    EXPECT_EQ(ids.size(), meshes.size());

    // Another kind numbers the same meshes apart.
    OccluderMeshCache intra(OccluderMeshCache::INTRA_KIND);
    intra.getTriangleMesh(*meshes[0]);
    // An id of 0 would mean that this kind has not numbered the mesh.
    EXPECT_NE((*meshes[0]->cache.occluderIds)[OccluderMeshCache::INTRA_KIND], 0u);

    // The lists hold shared pointers to all triangulations. They must go first, or purge would
    // find every entry still in use.
    seen.clear();
    const auto held = inter.getTriangleMesh(*meshes[3]);
    inter.purge();
    EXPECT_EQ(inter.size(), 1u);
    // The entry that was held survives the purge, and asking again yields the same object, not a
    // new triangulation.
    EXPECT_EQ(inter.getTriangleMesh(*meshes[3]), held);
}
