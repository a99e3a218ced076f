// The encode preparator on shapes of a derivation context: collection, instancing, grouping,
// merging and finalisation.
#include "PreparatorFixture.h"

#include "moxx/BoundingBox.h"
#include "moxx/Geometry.h"
#include "moxx/Mesh.h"
#include "moxx/Reports.h"
#include "moxx/ShapeUtils.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

using namespace encodeprep;
using Flags = moxx::EncodePreparator::PreparationFlags;
using Record = moxx::EncodePreparator::FinalizedInstance;

namespace {

// Takes the first mesh, and at() throws if the geometry has none. The reference is good only while
// something, usually the record, holds the geometry.
const moxx::Mesh& onlyMesh(const Record& r) {
    return *r.getGeometry()->getMeshes().at(0);
}

// Counts the messages that contain the text, not its occurrences: a message with the text twice
// counts once.
std::size_t countMessages(const testsupport::CapturingLogHandler& log, const std::wstring& text) {
    std::size_t n = 0;
    for (const std::wstring& m : log.messages())
        n += m.find(text) != std::wstring::npos ? 1 : 0;
    return n;
}

// Instancing tests use this text twice, as the URI the asset is registered under and as the key
// the cache holds; the two must be equal for the asset to be found.
const wchar_t* const ASSET = L"file:///assets/box.obj";

} // namespace

// The two records already in the vector must survive, because a fetch appends to its output and
// does not replace it. With the minimum at DBL_MAX and the maximum at -DBL_MAX, the first point
// that enlarges such a box sets both ends.
TEST(EncodePreparator, EmptyFetchAppendsNothingAndTheEmptyBoxIsInverted) {
    Preparator p;
    std::vector<Record> out(2);
    p.handle->fetchFinalizedInstances(out, Flags(), nullptr);
    EXPECT_EQ(out.size(), 2u);
    moxx::BoundingBox box;
    p.handle->computeBoundingBox(box);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(box.getMin()[a], DBL_MAX);
        EXPECT_EQ(box.getMax()[a], -DBL_MAX);
    }
}

// Two shapes with equal materials become one mesh. The record stands for both, so it has neither
// shape id nor shape name, but it keeps the initial shape they have in common. Its transformation
// is the identity because the vertices are already in output coordinates.
TEST(EncodePreparator, MergedShapesOfOneInitialShapeGiveOneRecordOnTheGroupMaterial) {
    InitialShapeScene scene(4, L"lot", {100.0, 0.0, 50.0});
    Preparator p;
    const util::Material brick = namedMaterial(L"brick");
    p.handle->add(nullptr, scene.shape(quadStrip(1, brick), 7), nullptr, {});
    auto second = quadStrip(1, brick);
    // The mesh is moved before the scene takes its box, so this strip spans x from 5 to 6 and its
    // scope starts at 5.
    second->transform([] {
        util::Matrix<float> m;
        m.translate(5.f, 0.f, 0.f);
        return m;
    }());
    p.handle->add(nullptr, scene.shape(std::move(second), 8), nullptr, {});

    const std::vector<Record> out = p.fetch(Flags());
    ASSERT_EQ(out.size(), 1u);
    const Record& r = out[0];
    EXPECT_EQ(onlyMesh(r).getName(), L"mesh_brick");
    EXPECT_EQ(r.getShapeId(), Record::NO_SHAPE_ID);
    EXPECT_EQ(r.getShapeName(), L"");
    EXPECT_EQ(r.getInitialShapeIndex(), 4u);
    EXPECT_EQ(r.getInitialShapeName(), L"lot");
    EXPECT_EQ(r.getTransformation(), moxx::EncodePreparator::IDENTITY);
    EXPECT_EQ(r.getPrototypeIndex(), Record::NO_PROTOTYPE_INDEX);
    ASSERT_EQ(r.getMaterials().size(), 1u);
    EXPECT_EQ(r.getMaterials()[0]->getString(L"name"), L"brick");
    const moxx::Mesh& mesh = onlyMesh(r);
    EXPECT_EQ(mesh.getFaceCount(), 2u);
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f)
        EXPECT_EQ(mesh.getMaterials().at(mesh.getFaceMaterialIndex(f)), r.getMaterials()[0]);
    // Output coordinates: the initial shape's origin is added in double precision.
    const moxx::BoundingBox& box = r.getGeometry()->getBoundingBox();
    // In x the strips cover 0 to 1 and 5 to 6, which the origin of 100 turns into 100 to 106. In z
    // they end at 1, and 50 + 1 gives 51.
    EXPECT_DOUBLE_EQ(box.getMin()[0], 100.0);
    EXPECT_DOUBLE_EQ(box.getMax()[0], 106.0);
    EXPECT_DOUBLE_EQ(box.getMax()[2], 51.0);
}

// Without merging each shape keeps a record of its own, in the order of adding. Both meshes are
// called "wall", so the second one gets a counter to stay unique.
TEST(EncodePreparator, UnmergedShapesKeepTheirNamesAndUniqueMeshNames) {
    InitialShapeScene scene(0, L"lot");
    Preparator p;
    const util::Material brick = namedMaterial(L"brick");
    const auto a = scene.shape(quadStrip(1, brick, "wall"), 7);
    p.handle->add(nullptr, a, nullptr, {});
    p.handle->add(nullptr, scene.shape(quadStrip(2, brick, "wall"), 8), nullptr, {});
    const std::vector<Record> out = p.fetch(Flags().mergeByMaterial(false));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(onlyMesh(out[0]).getName(), L"wall");
    EXPECT_EQ(onlyMesh(out[1]).getName(), L"wall_1");
    EXPECT_EQ(out[0].getShapeId(), 7u);
    EXPECT_EQ(out[1].getShapeId(), 8u);
    // The expected name is read from the view after the fetch, which is why the first view is kept
    // in a variable.
    EXPECT_EQ(out[0].getShapeName(), moxx::ShapeUtils::getRuleName(*a));
    // Equal names share one string object; both records share one material object.
    EXPECT_EQ(&out[0].getShapeName(), &out[1].getShapeName());
    EXPECT_EQ(out[0].getMaterials()[0], out[1].getMaterials()[0]);
}

// Equal materials merge across initial shapes too. The indices 0 and 1 differ, so the record names
// no initial shape, and it has no shape id even though both shapes carry the id 1.
TEST(EncodePreparator, AGroupOfTwoInitialShapesHasNoInitialShapeAndReportsAreAppendedIntoACopy) {
    InitialShapeScene first(0, L"lotA", {0.0, 0.0, 0.0}), second(1, L"lotB", {10.0, 0.0, 0.0});
    Preparator p;
    const util::Material brick = namedMaterial(L"brick");
    auto reportsA = std::make_shared<moxx::Reports>();
    reportsA->floats.emplace_back(std::make_shared<const std::wstring>(L"h"), 1.0);
    auto reportsB = std::make_shared<moxx::Reports>();
    reportsB->floats.emplace_back(std::make_shared<const std::wstring>(L"h"), 2.0);
    p.handle->add(nullptr, first.shape(quadStrip(1, brick), 1), nullptr, reportsA);
    p.handle->add(nullptr, second.shape(quadStrip(1, brick), 1), nullptr, reportsB);
    const std::vector<Record> out = p.fetch(Flags());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].getInitialShapeIndex(), Record::NO_INITIAL_SHAPE_INDEX);
    EXPECT_EQ(out[0].getInitialShapeName(), L"");
    EXPECT_EQ(out[0].getShapeId(), Record::NO_SHAPE_ID);
    ASSERT_TRUE(out[0].getReports());
    // Both entries have the key "h", and both are kept: appending neither sums them nor replaces
    // one by the other.
    EXPECT_EQ(out[0].getReports()->floats.size(), 2u);
    // The shapes' own report objects stay as they were.
    EXPECT_EQ(reportsA->floats.size(), 1u);
    // The first strip covers x from 0 to 1, the second with its origin at 10 covers 10 to 11, so
    // the merged box runs from 0 to 11.
    const moxx::BoundingBox& box = out[0].getGeometry()->getBoundingBox();
    EXPECT_DOUBLE_EQ(box.getMin()[0], 0.0);
    EXPECT_DOUBLE_EQ(box.getMax()[0], 11.0);
}

// The material is the same for both shapes, so only the kind of primitive keeps them apart. In the
// output a point is a face with a single vertex, so the two points count as two faces.
TEST(EncodePreparator, PointsFormTheirOwnGroupAfterFaces) {
    InitialShapeScene scene;
    Preparator p;
    const util::Material brick = namedMaterial(L"brick");
    const util::Mesh::VertexList vertices = {{0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}};
    const util::Mesh::PolygonList points = {util::Mesh::Polygon(0, {0.f, 1.f, 0.f}),
                                            util::Mesh::Polygon(1, {0.f, 1.f, 0.f})};
    // The points are added first, yet their record is expected second: faces come first whatever
    // the order of adding.
    p.handle->add(
        nullptr,
        scene.shape(std::make_unique<util::Mesh>("dots", vertices, util::Mesh::PolygonList{}, points, brick), 1),
        nullptr, {});
    p.handle->add(nullptr, scene.shape(quadStrip(1, brick), 2), nullptr, {});
    const std::vector<Record> out = p.fetch(Flags());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(onlyMesh(out[0]).getFaceCount(), 1u);
    EXPECT_EQ(onlyMesh(out[0]).getFaceVertexCount(0), 4u);
    EXPECT_EQ(onlyMesh(out[1]).getFaceCount(), 2u);
    EXPECT_EQ(onlyMesh(out[1]).getFaceVertexCount(0), 1u);
}

// The materials "a" and "b" keep the two edge meshes in separate groups, so the warning is due
// twice. Each mesh comes out with its two edges as two faces.
TEST(EncodePreparator, TriangulationWarnsOncePerEdgeMeshAndKeepsIt) {
    InitialShapeScene scene;
    Preparator p;
    const util::Mesh::VertexList vertices = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {1.f, 0.f, 1.f}};
    const util::Mesh::PolygonList edges = {util::Mesh::Polygon(0, 1, {0.f, 1.f, 0.f}),
                                           util::Mesh::Polygon(1, 2, {0.f, 1.f, 0.f})};
    p.handle->add(
        nullptr,
        scene.shape(
            std::make_unique<util::Mesh>("lines", vertices, edges, util::Mesh::PolygonList{}, namedMaterial(L"a")), 1),
        nullptr, {});
    p.handle->add(
        nullptr,
        scene.shape(
            std::make_unique<util::Mesh>("lines", vertices, edges, util::Mesh::PolygonList{}, namedMaterial(L"b")), 2),
        nullptr, {});
    // The handler has to exist before the fetch, since the warnings are logged while the groups
    // are finalised.
    testsupport::CapturingLogHandler log;
    const std::vector<Record> out = p.fetch(Flags().triangulate(true));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(onlyMesh(out[0]).getFaceCount(), 2u);
    EXPECT_EQ(countMessages(log, L"vertex/edge mesh encountered, ignoring triangulate option!"), 2u);
}

// A fetch uses up what was collected, so the square is added again before each combination of
// flags.
TEST(EncodePreparator, HoleProcessingConvertsHolesToFacesAndIsIgnoredUnderTriangulation) {
    InitialShapeScene scene;
    Preparator p;
    p.handle->add(nullptr, scene.shape(squareWithHole(namedMaterial(L"a")), 1), nullptr, {});
    // The outline and its hole become two separate faces, and no hole is left over.
    std::vector<Record> out = p.fetch(Flags().processHoles(moxx::HoleProcessor::CONVERT_HOLES_TO_FACES));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(onlyMesh(out[0]).getFaceCount(), 2u);
    EXPECT_EQ(onlyMesh(out[0]).getHolesCount(), 0u);

    p.handle->add(nullptr, scene.shape(squareWithHole(namedMaterial(L"a")), 1), nullptr, {});
    // Triangulation takes precedence over the conversion. The outline and the hole have 8 corners
    // together, and a polygon with n corners and h holes splits into n + 2h - 2 triangles: 8 + 2 -
    // 2 = 8.
    out = p.fetch(Flags().processHoles(moxx::HoleProcessor::CONVERT_HOLES_TO_FACES).triangulate(true));
    ASSERT_EQ(out.size(), 1u);
    // The hole was cut out of the triangles, not turned into a face.
    EXPECT_EQ(onlyMesh(out[0]).getFaceCount(), 8u);
    EXPECT_EQ(onlyMesh(out[0]).getHolesCount(), 0u);

    p.handle->add(nullptr, scene.shape(squareWithHole(namedMaterial(L"a")), 1), nullptr, {});
    // Discarding fills the opening, so the outline alone remains as one face.
    out = p.fetch(Flags().processHoles(moxx::HoleProcessor::DISCARD_HOLES));
    EXPECT_EQ(onlyMesh(out.at(0)).getFaceCount(), 1u);
    p.handle->add(nullptr, scene.shape(squareWithHole(namedMaterial(L"a")), 1), nullptr, {});
    // With default flags the hole is neither converted nor dropped and is passed on as a hole.
    out = p.fetch(Flags());
    EXPECT_EQ(onlyMesh(out.at(0)).getHolesCount(), 1u);
}

TEST(EncodePreparator, TriangulatedFacesKeepTheirRegionInEveryRegionSet) {
    InitialShapeScene scene;
    Preparator p;
    auto source = quadStrip(2, namedMaterial(L"a"));
    // Regions come with texture coordinates in their sets.
    for (std::size_t s = 0; s < 2; ++s) {
        for (const auto& v : source->vertices)
            source->uvSets[s].push_back({v.x, v.z});
        for (auto& face : source->faces)
            face.uvIndices.edit(s) = face.vertexIndices;
    }
    p.handle->add(nullptr, scene.shape(std::move(source), 1), nullptr, {});
    TexturePassResult pass;
    TextureRegionSet set;
    // Twelve numbers make three regions of four, with the indices 0 to 2. The faces use 2 and 1,
    // so a face that lost its region and fell back to 0 would show up in the result.
    set.regionCoords = {0, 0, 1, 1, 0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1};
    set.faceRegions = {2, 1};
    pass.regions[0] = {set, set};
    std::vector<Record> out;
    // The result of a texture pass can only be handed in through the implementation, as the fetch
    // on the handle has no parameter for it.
    p.impl.fetchWithTexturePass(out, Flags().triangulate(true), nullptr, &pass);
    ASSERT_EQ(out.size(), 1u);
    const moxx::Mesh& mesh = onlyMesh(out[0]);
    ASSERT_EQ(mesh.getFaceCount(), 4u);
    for (std::size_t s = 0; s < 2; ++s) {
        std::vector<std::uint32_t> regions;
        for (std::size_t f = 0; f < 4; ++f)
            regions.push_back(mesh.getFaceTextureRegionIndex(f, s));
        // Each quad gives two triangles, so region 2 of face 0 and region 1 of face 1 both appear
        // twice. Sorting keeps the order of the triangles out of the comparison.
        std::sort(regions.begin(), regions.end());
        EXPECT_EQ(regions, (std::vector<std::uint32_t>{1, 1, 2, 2})) << s;
    }
}

TEST(EncodePreparator, TexturePassMaterialsAreClearedOrReplaced) {
    InitialShapeScene scene;
    Preparator p;
    p.handle->add(nullptr, scene.shape(quadStrip(1, namedMaterial(L"a")), 1), nullptr, {});
    p.handle->add(nullptr, scene.shape(quadStrip(1, namedMaterial(L"b")), 2), nullptr, {});
    TexturePassResult pass;
    // The key selects the second of the two collected materials, so "b" is replaced by "atlas".
    // The first has no entry here and keeps its name "a".
    pass.materials.emplace(1, namedMaterial(L"atlas"));
    std::vector<Record> out;
    p.impl.fetchWithTexturePass(out, Flags(), nullptr, &pass);
    ASSERT_EQ(out.size(), 2u);
    std::set<std::wstring> names;
    for (const Record& r : out)
        names.insert(r.getMaterials()[0]->getString(L"name"));
    EXPECT_EQ(names, (std::set<std::wstring>{L"a", L"atlas"}));
}

// The side length has to be rejected before the collection is touched. A failed fetch appends no
// records, leaves no atlas settings behind and can be followed by a fetch with other flags.
TEST(EncodePreparator, AnAtlasSideBeyondTheLimitFailsWithoutAppending) {
    InitialShapeScene scene;
    Preparator q;
    q.handle->add(nullptr, scene.shape(quadStrip(1, namedMaterial(L"a")), 1), nullptr, {});
    std::vector<Record> out;
    EXPECT_THROW(q.handle->fetchFinalizedInstances(out, Flags().createTextureAtlases(true).maxAtlasDim(-1), nullptr),
                 util::RuntimeErrorST);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(q.impl.getAtlasSettings());
    // Without texture flags the collection is still there.
    EXPECT_EQ(q.fetch(Flags()).size(), 1u);
}

// Instances of one asset share a prototype: its memory counts once, or once for each instance when
// the argument is true. The geometry is prepared in the first fetch and kept, so later fetches
// return the same object.
TEST(EncodePreparator, OneCachedAssetIsOnePrototypeCountedOnceOrPerInstance) {
    InitialShapeScene scene;
    CachedAssets cache;
    cache.geometries.insert(ASSET);
    Preparator p;
    const CoreGeometryRef box = scene.asset(ASSET, quadStrip(1, namedMaterial(L"a"), "box"));
    p.handle->add(&cache, scene.shape(box, 1), nullptr, {});
    const std::size_t once = p.handle->getMemoryEstimate(false);
    // One mesh: 336 fixed, 15 for the name "box" (the room of a short string), 4 vertices x 12,
    // 10 texture-coordinate sets x 24, one face 304 + 144.
    EXPECT_EQ(once, 336u + 15u + 48u + 240u + 448u);
    // The view reads its record only when it is added, so changing the translation after this call
    // still places the instance.
    const auto second = scene.shape(box, 2);
    // The same asset placed 3 units further along x.
    scene.records.back()->scopeTranslation.x += 3.f;
    p.handle->add(&cache, second, nullptr, {});
    EXPECT_EQ(p.handle->getMemoryEstimate(false), once);
    EXPECT_EQ(p.handle->getMemoryEstimate(true), 2 * once);
    EXPECT_EQ(p.impl.getPrototypeCount(), 1u);

    // The offset has to go into each transformation, because both records share one geometry and
    // its vertices cannot differ between them.
    const std::vector<Record> out = p.fetch(Flags().instancing(true).offset(0.0, 1.0, 0.0));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].getGeometry(), out[1].getGeometry());
    EXPECT_EQ(out[0].getGeometry()->getURI()->getWideString(), ASSET);
    EXPECT_EQ(out[0].getPrototypeIndex(), 0);
    EXPECT_EQ(out[1].getPrototypeIndex(), 0);
    EXPECT_NE(out[0].getTransformation(), out[1].getTransformation());
    // The translation sits in elements 12 to 14 of the matrix: 3 in x from the placement of the
    // second shape, 1 in y from the offset.
    EXPECT_DOUBLE_EQ(out[1].getTransformation()[12], 3.0);
    EXPECT_DOUBLE_EQ(out[1].getTransformation()[13], 1.0);
    EXPECT_EQ(out[0].getShapeId(), 1u);
    EXPECT_EQ(p.handle->getMemoryEstimate(true), 0u);

    // The asset met again after the fetch counts for the instance only.
    p.handle->add(&cache, scene.shape(box, 3), nullptr, {});
    // The prototype outlived the fetch and adds nothing new, so the shared estimate stays 0 while
    // the estimate by instance counts the asset again.
    EXPECT_EQ(p.handle->getMemoryEstimate(false), 0u);
    EXPECT_EQ(p.handle->getMemoryEstimate(true), once);
    // A prototype prepared without triangulation stays so.
    const std::vector<Record> later = p.fetch(Flags().instancing(true).triangulate(true));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].getGeometry(), out[0].getGeometry());
    // Four corners rather than three show that the triangulate flag of this later fetch did not
    // touch the finished prototype.
    EXPECT_EQ(onlyMesh(later[0]).getFaceVertexCount(0), 4u);
}

// The instances' records are reused from fetch to fetch: after a fetch of 600 asset instances
// (more than a block of records) placed along x, rule geometry added to the same preparator gives
// the records a new preparator gives it.
TEST(EncodePreparator, InstancesAddedAfterAFetchStartFromFreshRecords) {
    InitialShapeScene scene;
    CachedAssets cache;
    cache.geometries.insert(ASSET);
    const CoreGeometryRef box = scene.asset(ASSET, quadStrip(1, namedMaterial(L"a"), "box"));
    // Merging is off so that each shape gives one record and the results can be compared one by
    // one.
    const Flags flags = Flags().instancing(true).mergeByMaterial(false);
    Preparator used;
    for (int i = 0; i < 600; ++i) {
        const auto shape = scene.shape(box, i);
        // Each instance gets its own translation, from 0 to 599, so a value left over in a reused
        // record would differ from a fresh one.
        scene.records.back()->scopeTranslation.x += static_cast<float>(i);
        used.handle->add(&cache, shape, nullptr, {});
    }
    ASSERT_EQ(used.fetch(flags).size(), 600u);
    // The strips have 1, 2 and 3 quads and the ids 1000 to 1002, so they differ from each other
    // and from the asset instances, whose ids end at 599.
    const auto addRuleGeometry = [&](Preparator& p) {
        for (int i = 0; i < 3; ++i)
            p.handle->add(&cache, scene.shape(quadStrip(i + 1, namedMaterial(L"b")), 1000 + i), nullptr, {});
    };
    addRuleGeometry(used);
    Preparator fresh;
    addRuleGeometry(fresh);
    const std::vector<Record> again = used.fetch(flags);
    const std::vector<Record> expected = fresh.fetch(flags);
    ASSERT_EQ(again.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // An index left over from the asset instances would show here, since rule geometry has no
        // prototype.
        EXPECT_EQ(again[k].getPrototypeIndex(), Record::NO_PROTOTYPE_INDEX) << k;
        EXPECT_EQ(again[k].getShapeId(), expected[k].getShapeId()) << k;
        EXPECT_EQ(again[k].getTransformation(), expected[k].getTransformation()) << k;
        EXPECT_EQ(onlyMesh(again[k]).getVertexCoords(), onlyMesh(expected[k]).getVertexCoords()) << k;
        EXPECT_EQ(onlyMesh(again[k]).getFaceVertexCounts(), onlyMesh(expected[k]).getFaceVertexCounts()) << k;
    }
}

// An instance needs a cache, a hit in that cache and geometry that converts to the registered
// asset. Each of the three shapes lacks exactly one of these, in this order.
TEST(EncodePreparator, AssetsWithoutCacheOrRuleGeometryAreNotInstanced) {
    InitialShapeScene scene;
    CachedAssets cache;
    cache.geometries.insert(ASSET);
    Preparator p;
    // The asset, but no cache given.
    p.handle->add(nullptr, scene.shape(scene.asset(ASSET, quadStrip(1, namedMaterial(L"a"))), 1), nullptr, {});
    // An asset the cache does not hold.
    p.handle->add(&cache, scene.shape(scene.asset(L"file:///assets/other.obj", quadStrip(1, namedMaterial(L"a"))), 2),
                  nullptr, {});
    // Rule geometry that kept the asset's name (as a scaled copy of the asset does).
    p.handle->add(&cache, scene.shape(quadStrip(2, namedMaterial(L"a")), 3, "file:///assets/box.obj"), nullptr, {});
    // Without prototypes nothing is shared between shapes, so counting by instance makes no
    // difference.
    EXPECT_EQ(p.handle->getMemoryEstimate(false), p.handle->getMemoryEstimate(true));
    const std::vector<Record> out = p.fetch(Flags().instancing(true).mergeByMaterial(false));
    ASSERT_EQ(out.size(), 3u);
    for (const Record& r : out) {
        EXPECT_EQ(r.getPrototypeIndex(), Record::NO_PROTOTYPE_INDEX);
        EXPECT_EQ(r.getTransformation(), moxx::EncodePreparator::IDENTITY);
    }
    EXPECT_EQ(onlyMesh(out[2]).getFaceCount(), 2u);
    EXPECT_EQ(p.impl.getPrototypeCount(), 0u);
}

// Both instances refer to the one prototype. Once its mesh has no faces left, neither of them may
// yield a record, not even one with empty geometry.
TEST(EncodePreparator, APrototypeEmptiedByVertexMergingGivesNoRecord) {
    InitialShapeScene scene;
    CachedAssets cache;
    cache.geometries.insert(ASSET);
    Preparator p;
    const CoreGeometryRef box = scene.asset(ASSET, quadStrip(1, namedMaterial(L"a")));
    p.handle->add(&cache, scene.shape(box, 1), nullptr, {});
    p.handle->add(&cache, scene.shape(box, 2), nullptr, {});
    EXPECT_EQ(p.impl.getPrototypeCount(), 1u);
    // A tolerance larger than the quad folds all its corners into one.
    EXPECT_TRUE(p.fetch(Flags().instancing(true).mergeToleranceVertices(10.f)).empty());
}

// The box is available without a fetch and includes the origin: strips of 2 and then 5 units from
// x = 10 end at 12 and 15.
TEST(EncodePreparator, BoundingBoxFollowsAddsAndClear) {
    InitialShapeScene scene(0, L"lot", {10.0, 0.0, 0.0});
    Preparator p;
    p.handle->add(nullptr, scene.shape(quadStrip(2, namedMaterial(L"a")), 1), nullptr, {});
    moxx::BoundingBox box;
    p.handle->computeBoundingBox(box);
    EXPECT_DOUBLE_EQ(box.getMin()[0], 10.0);
    EXPECT_DOUBLE_EQ(box.getMax()[0], 12.0);
    p.handle->add(nullptr, scene.shape(quadStrip(5, namedMaterial(L"a")), 2), nullptr, {});
    p.handle->computeBoundingBox(box);
    EXPECT_DOUBLE_EQ(box.getMax()[0], 15.0);
    p.handle->clear();
    EXPECT_EQ(p.handle->getMemoryEstimate(true), 0u);
    // The box still holds the earlier extent here and must come back inverted, so the call
    // overwrites its argument instead of enlarging it.
    p.handle->computeBoundingBox(box);
    EXPECT_EQ(box.getMin()[0], DBL_MAX);
    EXPECT_TRUE(p.fetch(Flags()).empty());
}

TEST(EncodePreparator, AGeometrySharedByLeavesOfSeveralPlacesIsCopiedForEveryLeaf) {
    // Leaves of one initial shape at one place share one held mesh, another initial shape or place
    // in between packs it again; each held mesh is freed after its last leaf's copy.
    const CoreGeometryRef shared(new CoreGeometry("rules", quadStrip(2, namedMaterial(L"a"))));
    struct Leaf {
        std::uint32_t initialShape;
        double x;
    };
    // The fourth leaf returns to the place of the first two after another one came between, and
    // the last differs from them only in its initial shape.
    const Leaf leaves[] = {{0, 0.0}, {0, 0.0}, {1, 50.0}, {0, 0.0}, {2, 0.0}};
    const util::Matrix<double> identity(moxx::EncodePreparator::IDENTITY.data());
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge);
        Preparator p, one;
        const auto addTo = [&](Preparator& q, const Leaf& leaf, std::uint32_t id) {
            // All leaves pass the same geometry object, and only the offset moves them. The strip
            // is 2 long, so the leaf at 50 sets the maximum of the box to 52.
            const double offset[3] = {leaf.x, 0.0, 0.0};
            q.impl.addInstance(nullptr, shared, nullptr, offset, identity, MaterialImpl().getValues(),
                               leaf.initialShape, L"lot", nullptr, id, L"Part", nullptr);
        };
        for (std::uint32_t i = 0; i < 5; ++i)
            addTo(p, leaves[i], i);
        addTo(one, leaves[0], 0);
        // Every leaf counts its meshes as it did with a prototype of its own.
        EXPECT_EQ(p.handle->getMemoryEstimate(false), 5 * one.handle->getMemoryEstimate(false));
        EXPECT_EQ(p.handle->getMemoryEstimate(true), 5 * one.handle->getMemoryEstimate(true));
        moxx::BoundingBox box;
        p.handle->computeBoundingBox(box);
        EXPECT_DOUBLE_EQ(box.getMax()[0], 52.0);

        const std::vector<Record> out = p.fetch(Flags().mergeByMaterial(merge));
        ASSERT_EQ(out.size(), merge ? 1u : 5u);
        std::size_t faces = 0;
        for (const Record& r : out)
            faces += onlyMesh(r).getFaceCount();
        // Five leaves with two faces each give 10 faces, whether they end up in one record or in
        // five. A held mesh that was freed too early or copied twice would change the sum.
        EXPECT_EQ(faces, 10u);
    }
}

// The name is reserved in the same namespace the preparator was created with, and before the
// fetch, where names are made unique. The two shapes have equal materials and share one object, so
// the counter advances once and no "brick_2" appears.
TEST(EncodePreparator, TakenMaterialNamesAreUniquifiedOncePerMaterial) {
    InitialShapeScene scene;
    Preparator p;
    std::wstring taken = L"brick";
    p.names.uniquify(taken, moxx::NamePreparator::ENTITY_MATERIAL, p.materialNames);
    p.handle->add(nullptr, scene.shape(quadStrip(1, namedMaterial(L"brick")), 1), nullptr, {});
    p.handle->add(nullptr, scene.shape(quadStrip(1, namedMaterial(L"brick")), 2), nullptr, {});
    const std::vector<Record> out = p.fetch(Flags().mergeByMaterial(false));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].getMaterials()[0], out[1].getMaterials()[0]);
    // "brick" is taken, so the material is the first with the counter.
    EXPECT_EQ(out[0].getMaterials()[0]->getString(L"name"), L"brick_1");
    EXPECT_EQ(p.impl.getMaterialCount(), 1u);
}

TEST(EncodePreparator, FaceRangeMaterialsSplitIntoOneRecordPerMaterial) {
    InitialShapeScene scene;
    Preparator p;
    auto mesh = quadStrip(3, namedMaterial(L"default"));
    // The first range is face 0 with "a", the second starts at face 1 and runs to the end with
    // "b". The mesh's own material "default" covers no face and therefore gets no record.
    mesh->faceRangeStarts = {0, 1};
    mesh->faceRangeMaterials = {namedMaterial(L"a"), namedMaterial(L"b")};
    p.handle->add(nullptr, scene.shape(std::move(mesh), 1), nullptr, {});
    const std::vector<Record> out = p.fetch(Flags());
    ASSERT_EQ(out.size(), 2u);
    std::size_t faces = 0;
    for (const Record& r : out)
        faces += onlyMesh(r).getFaceCount();
    EXPECT_EQ(faces, 3u);
}

// Copies point to the same geometry, materials and reports. A move empties these and the
// transformation, while plain values such as the shape id remain readable in the source.
TEST(EncodePreparator, RecordsCopyByShareAndMoveLeavesTheSourceEmpty) {
    InitialShapeScene scene;
    Preparator p;
    auto reports = std::make_shared<moxx::Reports>();
    p.handle->add(nullptr, scene.shape(quadStrip(1, namedMaterial(L"a")), 1), nullptr, reports);
    std::vector<Record> out = p.fetch(Flags().determineMeshProperties(true));
    ASSERT_EQ(out.size(), 1u);
    const Record copy(out[0]);
    EXPECT_EQ(copy.getGeometry(), out[0].getGeometry());
    EXPECT_EQ(copy.getMaterials(), out[0].getMaterials());
    EXPECT_EQ(copy.getReports(), out[0].getReports());
    EXPECT_TRUE(copy.allMeshFacesConvex(0));
    EXPECT_TRUE(copy.allMeshFacesPlanar(0));
    // A mesh index past the end answers false instead of failing.
    EXPECT_FALSE(copy.allMeshFacesConvex(5));

    Record moved(std::move(out[0]));
    EXPECT_FALSE(out[0].getGeometry());
    EXPECT_TRUE(out[0].getMaterials().empty());
    EXPECT_TRUE(out[0].getTransformation().empty());
    EXPECT_EQ(out[0].getShapeId(), moved.getShapeId());
    Record& self = moved;
    // Through the alias this moves the record onto itself, which must not empty it: the geometry
    // and all 16 matrix elements have to remain.
    moved = std::move(self);
    EXPECT_TRUE(moved.getGeometry());
    EXPECT_EQ(moved.getTransformation().size(), 16u);
    moved = copy;
    EXPECT_EQ(moved.getGeometry(), copy.getGeometry());
}

// Of the values tested, those with bit 1 or 2 set share indices. The value 4 alone does not, and
// in 5, 6 and 7 the lower bits decide.
TEST(EncodePreparator, IndexSharingReadsBitsWithFourAlonePassive) {
    struct Case {
        std::int32_t sharing;
        bool shared;
    };
    for (const Case c : {Case{0, false}, Case{4, false}, Case{1, true}, Case{5, true}, Case{6, true}, Case{7, true}}) {
        InitialShapeScene scene;
        Preparator p;
        auto mesh = quadStrip(1, namedMaterial(L"a"));
        mesh->normals = {{0.f, 1.f, 0.f}};
        // All corners use normal 0 while the positions of the quad are four different vertices, so
        // the two index lists agree only if sharing rewrote them.
        mesh->faces[0].normalIndices = {0, 0, 0, 0};
        p.handle->add(nullptr, scene.shape(std::move(mesh), 1), nullptr, {});
        const auto out = p.fetch(Flags().indexSharing(static_cast<Flags::IndexSharing>(c.sharing)));
        ASSERT_EQ(out.size(), 1u) << c.sharing;
        const moxx::Mesh& m = onlyMesh(out[0]);
        const std::uint32_t* normals = m.getFaceVertexNormalIndices(0);
        ASSERT_NE(normals, nullptr) << c.sharing;
        const std::uint32_t* positions = m.getFaceVertexIndices(0);
        const bool same = std::equal(normals, normals + 4, positions);
        EXPECT_EQ(same, c.shared) << c.sharing;
        // Shared indices need one normal for each of the four positions, 4 x 3 = 12 numbers.
        // Otherwise the single normal stays with its 3.
        EXPECT_EQ(m.getVertexNormalsCoords().size(), c.shared ? 12u : 3u) << c.sharing;
    }
}

TEST(EncodePreparator, VertexNormalActionsDeleteOrSetFaceNormals) {
    for (const auto action :
         {moxx::VertexNormalProcessor::DELETE, moxx::VertexNormalProcessor::SET_MISSING_TO_FACE_NORMALS,
          moxx::VertexNormalProcessor::SET_ALL_TO_FACE_NORMALS}) {
        InitialShapeScene scene;
        Preparator p;
        auto mesh = quadStrip(2, namedMaterial(L"a"));
        // Face 0 has a tilted vertex normal, face 1 none.
        mesh->normals = {{0.f, 0.8f, 0.6f}};
        mesh->faces[0].normalIndices = {0, 0, 0, 0};
        p.handle->add(nullptr, scene.shape(std::move(mesh), 1), nullptr, {});
        // Face 1 has no normals, so both setting actions must give it the face normal with y = 1.
        // Face 0 keeps its y of 0.8 when only missing normals are set and changes to 1 when all
        // are.
        const auto out = p.fetch(Flags().processVertexNormals(action));
        const moxx::Mesh& m = onlyMesh(out.at(0));
        const std::vector<double>& n = m.getVertexNormalsCoords();
        if (action == moxx::VertexNormalProcessor::DELETE) {
            EXPECT_TRUE(n.empty());
            continue;
        }
        ASSERT_NE(m.getFaceVertexNormalIndices(1), nullptr);
        const std::uint32_t second = m.getFaceVertexNormalIndices(1)[0];
        // The normals are a flat list of x, y, z, so 3 * index + 1 is the y of the normal at the
        // face's first corner.
        EXPECT_NEAR(n.at(3 * second + 1), 1.0, 1e-6) << action;
        const std::uint32_t first = m.getFaceVertexNormalIndices(0)[0];
        EXPECT_NEAR(n.at(3 * first + 1), action == moxx::VertexNormalProcessor::SET_ALL_TO_FACE_NORMALS ? 1.0 : 0.8,
                    1e-6)
            << action;
    }
}

TEST(EncodePreparator, FacesAppendedBeforeAMeshWithNormalsGetTheirComputedNormals) {
    // Leaves merged in order: the first opens the entry, the second is appended from its packed
    // lists and the third, with vertex normals, makes the earlier faces take their face normals as
    // vertex normals. The second's stored normal is wrong on purpose: its vertices decide.
    InitialShapeScene scene;
    Preparator p;
    auto wrong = quadStrip(1, namedMaterial(L"a"));
    wrong->faces[0].normal = {1.f, 0.f, 0.f};
    auto shaded = quadStrip(1, namedMaterial(L"a"));
    shaded->normals = {{0.f, 0.8f, 0.6f}};
    shaded->faces[0].normalIndices = {0, 0, 0, 0};
    p.handle->add(nullptr, scene.shape(quadStrip(1, namedMaterial(L"a")), 1), nullptr, {});
    p.handle->add(nullptr, scene.shape(std::move(wrong), 2), nullptr, {});
    p.handle->add(nullptr, scene.shape(std::move(shaded), 3), nullptr, {});
    const auto out = p.fetch(Flags());
    const moxx::Mesh& m = onlyMesh(out.at(0));
    ASSERT_EQ(m.getFaceCount(), 3u);
    const std::vector<double>& n = m.getVertexNormalsCoords();
    for (std::size_t f = 0; f < 3; ++f) {
        ASSERT_EQ(m.getFaceVertexNormalCount(f), 4u) << f;
        const std::uint32_t at = m.getFaceVertexNormalIndices(f)[0];
        // The wrong stored normal has x = 1 and y = 0, so using it for the second face would fail
        // both here and in the next check.
        EXPECT_NEAR(n.at(3 * at), 0.0, 1e-6) << f;
        // Face 2 is the shaded one because merging keeps the order of adding. It retains its own y
        // of 0.8, and the two faces before it have the computed 1.
        EXPECT_NEAR(n.at(3 * at + 1), f == 2 ? 0.8 : 1.0, 1e-6) << f;
    }
}
