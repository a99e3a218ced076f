// The geometry converter's caches: one extension geometry per core geometry, assets under their
// own URI, and one view per trim plane.
#include "../shape/ShapeTestSupport.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "moxx/Mesh.h"
#include "moxx/TrimPlane.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssets.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/TrimPlane.h"
#include "vm/GeometryConverter.h"

#include <gtest/gtest.h>

namespace {

using namespace shapetest;

// Results are compared as pointers, so a second conversion has to return the very same object, not
// just an equal one.
TEST(GeometryConverterCaches, OneGeometryPerCoreGeometry) {
    GeometryConverter converter;
    const CoreGeometryRef core = geometryOf(box({0, 0, 0}, {1, 1, 1}));
    EXPECT_FALSE(converter.contains(core));
    const auto first = converter.convert(core);
    EXPECT_EQ(converter.convert(core), first);
    EXPECT_TRUE(converter.contains(core));
    EXPECT_EQ(first->getURI()->getWideString(), L"");

    // An asset keeps its URI; a changed copy of it is a new geometry with none.
    const CoreGeometryRef assetCore = geometryOf(box({0, 0, 0}, {2, 1, 1}));
    const auto uri = moxx::URI::create(L"file:/assets/window.obj");
    // Registering before the first conversion seeds the cache: convert then returns the geometry
    // that carries the URI instead of building one without it.
    converter.registerGeometry(std::make_shared<GeometryImpl>(uri, assetCore));
    EXPECT_EQ(converter.convert(assetCore)->getURI()->getWideString(), uri->getWideString());
    CoreGeometryRef changed = assetCore;
    // mirror takes the reference itself and may point it at another object, while assetCore still
    // holds the original. The assertion below confirms the two differ; with one shared object the
    // later checks would only look up the registered entry again.
    CoreGeometry::mirror(changed, true, false, false);
    ASSERT_NE(changed.get(), assetCore.get());
    EXPECT_FALSE(converter.contains(changed));
    EXPECT_EQ(converter.convert(changed)->getURI()->getWideString(), L"");
}

// A new converter already knows the cube's core geometry without any registration, and a
// registered geometry takes precedence over it.
TEST(GeometryConverterCaches, TheBuiltinCubeUntilAGeometryIsRegisteredForIt) {
    const auto cube = BuiltinAssets::getBuiltinGeometry(moxx::URIUtils::createBuiltinURI(L"cube"));
    auto* impl = dynamic_cast<GeometryImpl*>(cube.get());
    ASSERT_NE(impl, nullptr);
    CoreGeometryRef core;
    impl->getCoreGeometry(core, nullptr);

    GeometryConverter converter;
    EXPECT_TRUE(converter.contains(core));
    EXPECT_EQ(converter.find(core), cube);
    EXPECT_EQ(converter.convert(core), cube);

    // The replacement wraps the same core object as the cube, so both answer for one key.
    const auto replacement = std::make_shared<GeometryImpl>(moxx::URI::create(L"file:/assets/cube.obj"), core);
    converter.registerGeometry(replacement);
    EXPECT_EQ(converter.find(core), replacement);
    EXPECT_EQ(converter.convert(core), replacement);
    // A second converter still returns the cube, so the registration belongs to the converter it
    // was made on.
    EXPECT_EQ(GeometryConverter().convert(core), cube);
}

// The polygon is a 10 x 10 square in the plane x = 0, and the edge runs from the origin to (0, 1,
// 0).
std::shared_ptr<const util::TrimPlane> makePlane(const char* name) {
    auto plane = std::make_shared<util::TrimPlane>(
        V3(0, 0, 0), V3(0, 1, 0), Mesh::VertexList{{0, -5, -5}, {0, 5, -5}, {0, 5, 5}, {0, -5, 5}},
        Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3}), util::makeDefaultMeshMaterial());
    plane->editableMesh().name = name;
    plane->limited = true;
    return plane;
}

TEST(GeometryConverterCaches, OneViewPerTrimPlane) {
    GeometryConverter converter;
    auto plane = makePlane("tr\xc3\xa9");
    const auto view = converter.convertTrimPlane(plane);
    EXPECT_EQ(converter.convertTrimPlane(plane), view);
    // The edge's two end points are flattened into six numbers. They differ only in y, which makes
    // the plane vertical.
    EXPECT_EQ(view->getOrigEdgeCoords(), (std::vector<double>{0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(view->isVertical());
    EXPECT_FALSE(view->isHorizontal());
    EXPECT_TRUE(view->isLimited());
    const auto mesh = view->getMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getFaceCount(), 1u);
    EXPECT_EQ(mesh->getFaceVertexCount(0), 4u);
    // Four corners with three coordinates each give 12 values.
    EXPECT_EQ(mesh->getVertexCoords().size(), 12u);
    // Each byte of the name is one character.
    EXPECT_EQ(mesh->getName(), std::wstring(L"tr\u00c3\u00a9"));

    // A plane made where a dropped one lived gets its own view: the cache holds what it keys.
    const util::TrimPlane* address = plane.get();
    // A weak pointer watches the plane without keeping it alive. Once the test drops its own
    // pointer, the plane survives only if converting it left another owner.
    std::weak_ptr<const util::TrimPlane> watched = plane;
    plane.reset();
    EXPECT_FALSE(watched.expired());
    const auto other = makePlane("other");
    EXPECT_NE(other.get(), address);
    EXPECT_NE(converter.convertTrimPlane(other), view);
}

} // namespace
