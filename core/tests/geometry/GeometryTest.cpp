/*
 * Exercises the geometry implementation, which is made from extension meshes or from a core
 * geometry and supplies the other form by conversion. Most tests build a tiny mesh, ask for the
 * converted form and look at bounding box, report text, log and reference count. The conversion
 * result is kept inside the geometry, so repeated or concurrent requests must receive the same
 * core object and the same report, while a failure must not be kept. Further tests cover reads
 * without attributes, self-assignment of handles and the caches for primitive shapes.
 */
#include "GeometryTestSupport.h"

#include "attributes/AttributablePayload.h"
#include "core/moxx/geometry/GeometryImpl.h"
#include "core/moxx/geometry/PrimitiveGeometryCaches.h"
#include "moxx/URI.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace geotest;
using MeshPtr = std::shared_ptr<moxx::Mesh>;

// The first two corners lie at z 0 and the other two at z 1, so a single face has an extent on all
// three axes. For example (-2, 0.5, 0.5, 3) gives a box from (-2, 0.5, 0) to (0.5, 3, 1).
MeshPtr boxMesh(double x0, double y0, double x1, double y1) {
    return ExtMesh{.vertices = {x0, y0, 0, x1, y0, 0, x1, y1, 1, x0, y1, 1}, .faces = {{.vertices = {0, 1, 2, 3}}}}
        .make();
}

// A mesh whose conversion warns: its second face is a hole of another material.
MeshPtr holeOfOtherMaterial() {
    // Vertices 0 to 3 form a 4 by 4 square and vertices 4 to 7 a unit square inside it with the
    // opposite winding. The hole list holds face indices, so 1 names the second face.
    return ExtMesh{
        .vertices = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 1, 2, 0, 2, 2, 0, 2, 1, 0},
        .faces = {{.vertices = {0, 1, 2, 3}, .holes = {1}, .material = 0}, {.vertices = {4, 5, 6, 7}, .material = 1}},
        .materials = {extensionMaterial(coloured(0.5)), extensionMaterial(coloured(0.25))}}
        .make();
}

// The log receives exactly this text, while the report gets it with a line break added. The 'm' is
// the default mesh name in ExtMesh, so changing that default breaks the comparison.
const std::wstring HOLE_WARNING = L"mesh 'm': face 0 has a hole 1 but materials differ. Can lead to incorrect hole "
                                  L"handling.";

// The last argument is the attribute store; null makes a geometry without attributes.
std::shared_ptr<GeometryImpl> fromMeshes(const std::vector<MeshPtr>& meshes) {
    return std::make_shared<GeometryImpl>(moxx::URI::create(L"memory://1/2"), meshes, nullptr);
}

TEST(Geometry, BoxesOfMeshGeometries) {
    const auto one = fromMeshes({boxMesh(0, 0, 1, 1)});
    EXPECT_EQ(one->getBoundingBox().getMin(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(one->getBoundingBox().getMax(), (std::vector<double>{1, 1, 1}));
    // The union takes the smaller minimum and the larger maximum per axis: x runs from min(0, -2)
    // = -2 to max(1, 0.5) = 1, y from min(0, 0.5) = 0 to max(1, 3) = 3.
    const auto two = fromMeshes({boxMesh(0, 0, 1, 1), boxMesh(-2, 0.5, 0.5, 3)});
    EXPECT_EQ(two->getBoundingBox().getMin(), (std::vector<double>{-2, 0, 0}));
    EXPECT_EQ(two->getBoundingBox().getMax(), (std::vector<double>{1, 3, 1}));
    EXPECT_EQ(two->getMeshes().size(), 2u);
    EXPECT_EQ(two->getURI()->getWideString(), L"memory://1/2");

    // One raw pointer goes through both refused constructions. A constructor that freed it before
    // throwing would leave the second call and the delete below with a dangling pointer.
    AttributablePayload* attributes = new AttributablePayload();
    // An empty mesh list and a null mesh are told apart by exception type: range_error for the
    // first, invalid_argument for the second.
    EXPECT_THROW(GeometryImpl(moxx::URI::create(), {}, attributes), std::range_error);
    EXPECT_THROW(GeometryImpl(moxx::URI::create(), {nullptr}, attributes), std::invalid_argument);
    delete attributes; // a refused store stays the caller's
}

TEST(Geometry, CoreGeometryIsConvertedOnceAndItsReportAppendedEveryTime) {
    // The handler has to exist before the conversion runs, otherwise the warning would not be
    // captured.
    testsupport::CapturingLogHandler log;
    const auto geometry = fromMeshes({holeOfOtherMaterial()});
    std::wstring first, second;
    CoreGeometryRef a, b;
    geometry->getCoreGeometry(a, &first);
    geometry->getCoreGeometry(b, &second);
    ASSERT_NE(a.get(), nullptr);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->getRefCount(), 3u); // the geometry's and the two handles
    EXPECT_EQ(first, HOLE_WARNING + L"\n");
    // The second call converts nothing, so its report can only come from text stored with the
    // first conversion.
    EXPECT_EQ(second, first);
    EXPECT_EQ(a->name, "memory://1/2");
    const auto messages = log.messages();
    // The report is repeated per call, but the log line belongs to the conversion itself and must
    // appear once.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), HOLE_WARNING), 1);
}

TEST(Geometry, EightThreadsConvertOnceAndAllGetTheReport) {
    testsupport::CapturingLogHandler log;
    const auto geometry = fromMeshes({holeOfOtherMaterial()});
    // Both vectors get their full size before the threads start. Each thread writes only its own
    // element, so no lock is needed and no reallocation can move the elements.
    std::vector<CoreGeometryRef> handles(8);
    std::vector<std::wstring> reports(8);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // The threads wait for the flag so that their requests overlap as much as possible;
            // without it the first could finish before the last is started.
            while (!go)
                std::this_thread::yield();
            geometry->getCoreGeometry(handles[t], &reports[t]);
        });
    go = true;
    // Joining makes the writes of the threads visible here, so handles and reports may be read
    // only afterwards.
    for (auto& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < 8; ++t) {
        EXPECT_EQ(handles[t].get(), handles[0].get());
        EXPECT_EQ(reports[t], HOLE_WARNING + L"\n");
    }
    const auto messages = log.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), HOLE_WARNING), 1);
}

TEST(Geometry, AFailedConversionIsTriedAgain) {
    // The face names vertex 0 three times. The mesh builder accepts that, but the conversion to a
    // core geometry finds no usable face and throws.
    const auto geometry =
        fromMeshes({ExtMesh{.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0}, .faces = {{.vertices = {0, 0, 0}}}}.make()});
    std::wstring report;
    CoreGeometryRef out;
    EXPECT_THROW(geometry->getCoreGeometry(out, &report), std::runtime_error);
    EXPECT_TRUE(report.empty()); // nothing is appended from a failed call
    // Throwing again shows that the failed attempt did not leave an empty result behind that a
    // later call would return as if converted.
    EXPECT_THROW(geometry->getCoreGeometry(out, &report), std::runtime_error);
    EXPECT_EQ(out.get(), nullptr);
}

TEST(Geometry, CoreGeometryConstructorAndFactory) {
    CoreGeometryRef core = geometryOf({quads(1)}, "memory://5/6");
    const auto wrapped = std::make_shared<GeometryImpl>(moxx::URI::create(L"memory://5/6"), core);
    std::wstring report;
    CoreGeometryRef back;
    // The core geometry was supplied at construction, so the same object comes back and there is
    // no conversion that could report anything.
    wrapped->getCoreGeometry(back, &report);
    EXPECT_EQ(back.get(), core.get());
    EXPECT_TRUE(report.empty());
    ASSERT_EQ(wrapped->getMeshes().size(), 1u);
    // The box of a geometry made from a core geometry is the union of its converted meshes.
    EXPECT_EQ(wrapped->getBoundingBox().getMin(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(wrapped->getBoundingBox().getMax(), (std::vector<double>{1, 1, 0}));
    // An empty core geometry gives an empty geometry.
    const auto empty = std::make_shared<GeometryImpl>(moxx::URI::create(),
                                                      CoreGeometryRef(new CoreGeometry("", CoreGeometry::MeshList())));
    // Unlike the constructor that takes a mesh list, the one that takes a core geometry accepts an
    // empty one.
    EXPECT_TRUE(empty->getMeshes().empty());

    Mesh cube = quads(1);
    // The face still runs 0, 2, 3, 1 as quads() made it, so with these positions it is a quad
    // slanting from z 0 at y 0 to z 1 at y 1.
    cube.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}};
    const double offset[3] = {10, 0, 0};
    // The offset is added to each vertex, so x values 0 and 1 become 10 and 11, and the URI is
    // taken from the name of the core geometry.
    const auto moved = createGeometryFromCoreGeometry(geometryOf({cube}, "memory://7/8"), {}, offset, nullptr);
    EXPECT_EQ(moved->getBoundingBox().getMin(), (std::vector<double>{10, 0, 0}));
    EXPECT_EQ(moved->getBoundingBox().getMax(), (std::vector<double>{11, 1, 1}));
    EXPECT_EQ(moved->getMeshes()[0]->getVertexCoords(), (std::vector<double>{10, 0, 0, 11, 0, 0, 10, 1, 1, 11, 1, 1}));
    EXPECT_EQ(moved->getURI()->getWideString(), L"memory://7/8");
    CoreGeometryRef converted;
    // The factory returns the public interface, which is why a cast is needed to reach
    // getCoreGeometry().
    static_cast<GeometryImpl&>(*moved).getCoreGeometry(converted, nullptr);
    EXPECT_NE(converted.get(), nullptr);
    // The core form has to carry the offset as well; handing back the unshifted source would give
    // x 0 here.
    EXPECT_EQ(converted->meshes[0]->vertices[0], (util::Vector3<float>{10, 0, 0}));

    // A mesh without vertices and faces leaves nothing to build from, and the factory throws
    // instead of returning an empty geometry.
    EXPECT_THROW(createGeometryFromCoreGeometry(geometryOf({Mesh("hollow")}), {}, offset, nullptr), std::range_error);
}

TEST(Geometry, WithoutAttributesEveryReadIsThatOfAnEmptySet) {
    const auto geometry = fromMeshes({boxMesh(0, 0, 1, 1)});
    EXPECT_TRUE(geometry->getKeys().empty());
    EXPECT_FALSE(geometry->hasKey(L"a"));
    EXPECT_EQ(geometry->getType(L"a"), moxx::Attributable::PT_UNDEFINED);
    try {
        // The type query answers an unknown key with PT_UNDEFINED, but a typed read throws.
        geometry->getInt(L"width");
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unknown key");
    }
    EXPECT_THROW(geometry->getStringArray(L"a"), std::invalid_argument);
    // Blind data fails for another reason than an unknown key. std::invalid_argument does not
    // derive from std::runtime_error, so the catch clauses keep the two apart.
    try {
        geometry->getBlindData(L"a");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "blind data not supported");
    }
}

TEST(Geometry, AssigningAHandleToItselfKeepsItsGeometry) {
    CoreGeometryRef handle = geometryOf({quads(1)});
    CoreGeometry* held = handle.get();
    // Through this alias the assignment sees one object on both sides. Releasing the old geometry
    // before adding a reference to the new one would take the count from 1 to 0 and lose the
    // geometry.
    CoreGeometryRef& same = handle;
    handle = same;
    EXPECT_EQ(handle.get(), held);
    EXPECT_EQ(handle->getRefCount(), 1u);
    EXPECT_EQ(handle->meshes.size(), 1u);
}

TEST(Geometry, PrimitiveCachesKeepOneGeometryPerParameterSet) {
    const auto uri = moxx::URI::create(L"builtin:sphere");
    const auto a = getCachedSphereGeometry({8, 4}, uri);
    EXPECT_EQ(getCachedSphereGeometry({8, 4}, uri).get(), a.get());
    // Changing one of the two parameters is enough to get another cache entry.
    EXPECT_NE(getCachedSphereGeometry({8, 5}, uri).get(), a.get());
    ASSERT_FALSE(a->getMeshes().empty());
    CoreGeometryRef core;
    static_cast<GeometryImpl&>(*a).getCoreGeometry(core, nullptr);
    EXPECT_EQ(core->name, "builtin:sphere");

    const auto cylinder = getCachedCylinderGeometry(12, moxx::URI::create(L"builtin:cylinder"));
    EXPECT_EQ(getCachedCylinderGeometry(12, moxx::URI::create(L"builtin:cylinder")).get(), cylinder.get());
    // Cone and cylinder are asked for with the same number 12, so a cache shared between the
    // shapes would return the wrong one.
    EXPECT_NE(getCachedConeGeometry(12, moxx::URI::create(L"builtin:cone")).get(), cylinder.get());

    // The disk cache is the caller's, one per transform.
    DiskGeometryCache plain, lifted;
    util::Matrix<float> up;
    // Both disks use the same number and URI, so only the separate caches keep the raised one from
    // being returned for the flat one.
    up.translate(0.f, 5.f, 0.f);
    const auto flat = getCachedDiskGeometry(plain, nullptr, 16, moxx::URI::create(L"builtin:disk"));
    const auto raised = getCachedDiskGeometry(lifted, &up, 16, moxx::URI::create(L"builtin:disk"));
    EXPECT_EQ(getCachedDiskGeometry(plain, nullptr, 16, moxx::URI::create(L"builtin:disk")).get(), flat.get());
    EXPECT_NE(raised.get(), flat.get());
    EXPECT_EQ(raised->getBoundingBox().getMin()[1], flat->getBoundingBox().getMin()[1] + 5.0);
}

} // namespace
