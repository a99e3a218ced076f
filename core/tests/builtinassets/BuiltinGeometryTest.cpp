/*
 * Checks which names count as builtin geometry, what shapes they give and that repeated requests
 * share one object. The helpers turn a URI string into a geometry or a yes/no answer, and meshOf
 * digs out its single mesh for inspection. Many checks compare addresses, not contents, because
 * sharing and the fallback to the cube are part of the behaviour. The last test reaches the same
 * objects through the data backend.
 */
#include "resources/BuiltinAssets.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "moxx/DataBackend.h"
#include "moxx/URI.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

std::shared_ptr<moxx::Geometry> geometry(const std::wstring& uri) {
    return BuiltinAssets::getBuiltinGeometry(moxx::URI::create(uri));
}

bool isBuiltin(const std::wstring& uri) {
    return BuiltinAssets::isBuiltinGeometry(*moxx::URI::create(uri));
}

// The one mesh of a builtin geometry.
const util::Mesh& meshOf(const std::shared_ptr<moxx::Geometry>& g) {
    CoreGeometryRef core;
    // The cast is unchecked, so this helper may only be given geometries that are implemented by
    // GeometryImpl, as the builtin ones are.
    static_cast<GeometryImpl&>(*g).getCoreGeometry(core, nullptr);
    EXPECT_EQ(core->getMeshCount(), 1u);
    return *core->meshes.at(0); // the cached geometry keeps the core geometry alive
}

} // namespace

TEST(BuiltinGeometry, NamesAndBounds) {
    struct Case {
        const wchar_t* uri;
        bool builtin;
    };
    // The rows probe both sides of each limit. Cylinders take 3 to 4096, and leading zeros are
    // allowed but trailing characters are not. Spheres also have a limit on the product of their
    // counts: 256 * 256 = 65536 passes, while 257 * 256 = 65792 fails although both counts are
    // small. sphere_3_4097 has a product of just 12291 and fails on the single count instead.
    // Planes are named xy, yz and zx, so xz is unknown.
    for (const Case& c : {
             Case{L"builtin:cube", true},
             Case{L"builtin:cube:notex", true},
             Case{L"builtin:unknownasset", true},
             Case{L"builtin:donut", true},
             Case{L"builtin:quad_xy", true},
             Case{L"builtin:quad_yz", true},
             Case{L"builtin:quad_zx", true},
             Case{L"builtin:quad_xz", false},
             Case{L"builtin:CUBE", false},
             Case{L"builtin:foo.png", false},
             Case{L"memory://x/cube", false},
             Case{L"builtin:cylinder_3", true},
             Case{L"builtin:cylinder_08", true},
             Case{L"builtin:cylinder_2", false},
             Case{L"builtin:cylinder_8x", false},
             Case{L"builtin:cylinder_4096", true},
             Case{L"builtin:cylinder_4097", false},
             Case{L"builtin:cylinder_-5", false},
             Case{L"builtin:cone_16", true},
             Case{L"builtin:cone_2", false},
             Case{L"builtin:disk_xy_3", true},
             Case{L"builtin:disk_yz_16", true},
             Case{L"builtin:disk_zx_16", true},
             Case{L"builtin:disk_zx_2", false},
             Case{L"builtin:disk_xz_16", false},
             Case{L"builtin:sphere_3_2", true},
             Case{L"builtin:sphere_16_16", true},
             Case{L"builtin:sphere_16", false},
             Case{L"builtin:sphere_16_1", false},
             Case{L"builtin:sphere_2_16", false},
             Case{L"builtin:sphere_16_16x", false},
             Case{L"builtin:sphere_256_256", true},
             Case{L"builtin:sphere_257_256", false},
             Case{L"builtin:sphere_1024_1024", false},
             Case{L"builtin:sphere_3_4097", false},
             Case{L"builtin:sphere_4097_3", false},
         }) {
        EXPECT_EQ(isBuiltin(c.uri), c.builtin) << c.uri;
        // Whatever is not builtin falls back to the one cube geometry.
        if (!c.builtin) {
            // An unknown name never yields null; the caller receives the very object that
            // builtin:cube returns.
            EXPECT_EQ(geometry(c.uri).get(), geometry(L"builtin:cube").get()) << c.uri;
        }
    }
}

TEST(BuiltinGeometry, NumbersWithoutDigitsThrow) {
    // A known prefix without a number throws, unlike cylinder_2, which parses and is then refused
    // as too small. In sphere__3 it is the first of the two numbers that is missing.
    for (const wchar_t* uri : {L"builtin:cylinder_", L"builtin:cone_x", L"builtin:disk_xy_", L"builtin:sphere__3"}) {
        EXPECT_THROW(isBuiltin(uri), std::invalid_argument) << uri;
        EXPECT_THROW(geometry(uri), std::invalid_argument) << uri;
    }
    // The number has more digits than 64 bits can hold, so parsing itself fails before any limit
    // is compared.
    EXPECT_THROW(isBuiltin(L"builtin:cylinder_99999999999999999999999"), std::out_of_range);
    std::uint64_t n = 0;
    std::uint64_t m = 0;
    // Takes the name without the "builtin:" prefix and writes both counts through the pointers.
    EXPECT_TRUE(BuiltinAssets::parseSphereName(L"sphere_12_5", &n, &m));
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(m, 5u);
}

TEST(BuiltinGeometry, OneSharedObjectPerNameOrParameters) {
    // Holding this pointer keeps the object alive, so an equal address below really means the same
    // object.
    const auto first = geometry(L"builtin:cylinder_8");
    EXPECT_EQ(geometry(L"builtin:cylinder_08").get(), first.get());
    // The query part plays no role in the lookup.
    EXPECT_EQ(geometry(L"builtin:cylinder_8?x=1").get(), first.get());
    // Requests under other spellings leave the shared object's URI and mesh name unchanged.
    EXPECT_EQ(first->getURI()->getWideString(), L"builtin:cylinder_8");
    EXPECT_EQ(meshOf(first).name, "builtin:cylinder_8");
    EXPECT_NE(geometry(L"builtin:cylinder_9").get(), first.get());
    EXPECT_NE(geometry(L"builtin:cone_8").get(), first.get());

    // Each plane keeps its own disks; spheres are keyed by both counts.
    EXPECT_NE(geometry(L"builtin:disk_xy_8").get(), geometry(L"builtin:disk_yz_8").get());
    EXPECT_EQ(geometry(L"builtin:disk_xy_8").get(), geometry(L"builtin:disk_xy_008").get());
    // Both names have the product 20, so a key made from the product would wrongly merge them.
    EXPECT_NE(geometry(L"builtin:sphere_4_5").get(), geometry(L"builtin:sphere_5_4").get());
    EXPECT_EQ(geometry(L"builtin:sphere_4_5").get(), geometry(L"builtin:sphere_04_5").get());

    // Names without parameters are shared as well, including the two cube variants.
    for (const wchar_t* uri : {L"builtin:cube", L"builtin:cube:notex", L"builtin:quad_xy", L"builtin:quad_yz",
                               L"builtin:quad_zx", L"builtin:unknownasset", L"builtin:donut"})
        EXPECT_EQ(geometry(uri).get(), geometry(uri).get()) << uri;
}

TEST(BuiltinGeometry, PlanesAndTheirNormals) {
    struct Case {
        const wchar_t* uri;
        int axis; // the coordinate that is 0 on every vertex, and the normal's direction
    };
    // The axis is the one missing from the plane's name: xy leaves z, which is index 2.
    for (const Case& c :
         {Case{L"builtin:quad_xy", 2}, Case{L"builtin:quad_yz", 0}, Case{L"builtin:quad_zx", 1},
          Case{L"builtin:disk_xy_16", 2}, Case{L"builtin:disk_yz_16", 0}, Case{L"builtin:disk_zx_16", 1}}) {
        const util::Mesh& mesh = meshOf(geometry(c.uri));
        // Without this check a mesh with no vertices would pass the loop below untested.
        ASSERT_FALSE(mesh.vertices.empty()) << c.uri;
        for (const auto& v : mesh.vertices) {
            const float p[3] = {v.x, v.y, v.z};
            EXPECT_NEAR(p[c.axis], 0.f, 1e-6f) << c.uri;
        }
        // Even a disk is a single polygon and not a fan of triangles, so one normal describes the
        // whole shape.
        ASSERT_EQ(mesh.faces.size(), 1u) << c.uri;
        const auto& n = mesh.faces[0].normal;
        const float normal[3] = {n.x, n.y, n.z};
        // Expecting +1 and not just a length of 1 also fixes the winding, since reversed vertices
        // would give -1.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(normal[i], i == c.axis ? 1.f : 0.f, 1e-6f) << c.uri << " component " << i;
    }
}

TEST(BuiltinGeometry, CubesPlaceholderAndDonut) {
    const util::Mesh& cube = meshOf(geometry(L"builtin:cube"));
    EXPECT_EQ(cube.name, "builtin:cube");
    ASSERT_EQ(cube.vertices.size(), 8u);
    ASSERT_EQ(cube.faces.size(), 6u);
    // Six faces share four texture coordinates, as each face shows the full texture.
    ASSERT_EQ(cube.uvSets.at(0).size(), 4u);
    // Face 0 is the bottom quad 0, 1, 2, 3 facing -y, mapped to the whole texture.
    EXPECT_EQ(cube.faces[0].vertexIndices, (util::Mesh::IndexList{0, 1, 2, 3}));
    EXPECT_NEAR(cube.faces[0].normal.y, -1.f, 1e-6f);
    for (const auto& face : cube.faces)
        EXPECT_EQ(face.uvIndices[0], (util::Mesh::IndexList{0, 1, 2, 3}));

    const util::Mesh& noTex = meshOf(geometry(L"builtin:cube:notex"));
    EXPECT_EQ(noTex.name, "builtin:cube:notex");
    EXPECT_EQ(noTex.vertices, cube.vertices);
    // The first UV set still exists without texturing; it is just empty, and so are the faces'
    // index lists.
    EXPECT_TRUE(noTex.uvSets.at(0).empty());
    EXPECT_TRUE(noTex.faces.at(0).uvIndices[0].empty());

    const auto placeholder = geometry(L"builtin:unknownasset");
    // The placeholder looks like the cube but is an object of its own, which shows that its name
    // is recognised and not caught by the fallback.
    EXPECT_NE(placeholder.get(), geometry(L"builtin:cube").get());
    const util::Mesh& asset = meshOf(placeholder);
    EXPECT_EQ(asset.name, "builtin:unknownasset");
    EXPECT_EQ(asset.vertices, cube.vertices);
    EXPECT_EQ(asset.uvSets.at(0).size(), 4u);
    // The index comes from the placeholder's shader and is also used on the cube's material below,
    // so both shaders must keep diffuseMap at the same position.
    const std::uint64_t key = asset.material.getShader().getKeyIndex(L"diffuseMap");
    ASSERT_NE(asset.material.getMaterialTextureWithFallback(key, 0), nullptr);
    EXPECT_EQ(asset.material.getMaterialTextureWithFallback(key, 0)->getName(), L"builtin:unknownasset.png");
    EXPECT_NE(cube.material.getMaterialTextureWithFallback(key, 0)->getName(), L"builtin:unknownasset.png");

    const util::Mesh& donut = meshOf(geometry(L"builtin:donut"));
    EXPECT_EQ(donut.name, "builtin:donut");
    // The fallback cube has 6 faces, so a larger count shows that a real donut was built.
    EXPECT_GT(donut.faces.size(), 6u);
}

TEST(BuiltinGeometry, ServedByTheDataBackend) {
    // A builtin URI resolves with the other three arguments null.
    const auto cube = moxx::DataBackend::resolveGeometry(nullptr, L"builtin:cube", nullptr, nullptr);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube.get(), geometry(L"builtin:cube").get());
    const auto cone = moxx::DataBackend::resolveGeometry(nullptr, L"builtin:cone_16", nullptr, nullptr);
    // The backend shares its objects with direct requests, even when the count is spelled with a
    // leading zero.
    EXPECT_EQ(cone.get(), geometry(L"builtin:cone_016").get());
}
