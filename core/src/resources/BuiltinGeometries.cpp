/*
 * Maps builtin URIs to ready geometries. A request takes the geometry mutex, has its path matched
 * against fixed names and prefixes with counts, and gets a geometry from a static slot or a cache,
 * built on first use. Paths that match nothing, and URIs of another scheme, get the cube. The
 * validity test and the lookup share the name parsers but list the fixed names separately, so a
 * new name must go into both.
 */
#include "core/moxx/geometry/GeometryImpl.h"
#include "core/moxx/geometry/PrimitiveGeometryCaches.h"
#include "core/moxx/materials/TextureImpl.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssets.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CubeMesh.h"
#include "util/materials/Material.h"
#include "util/math/Matrix.h"
#include "util/mesh/PrimitiveMeshes.h"
#include "util/materials/Shader.h"
#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"

#include <atomic>
#include <mutex>
#include <string>

namespace BuiltinAssets {

namespace {

const std::wstring SPHERE_PREFIX = L"sphere_";
const std::wstring CYLINDER_PREFIX = L"cylinder_";
const std::wstring CONE_PREFIX = L"cone_";
const std::wstring DISK_XY_PREFIX = L"disk_xy_";
const std::wstring DISK_YZ_PREFIX = L"disk_yz_";
const std::wstring DISK_ZX_PREFIX = L"disk_zx_";

// A text shorter than the prefix compares unequal, so no length test is needed.
bool startsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The whole text as an unsigned decimal: 0 when characters follow the digits; std::invalid_argument
// without leading digits, std::out_of_range beyond 64 bits (the standard conversion's failures).
std::uint64_t wholeNumber(const std::wstring& text) {
    std::size_t used = 0;
    const unsigned long long value = std::stoull(text, &used, 10);
    // "32" uses both characters and gives 32. "32x" uses two of three and gives 0, which lies
    // below the minimum of each caller.
    return used == text.size() ? value : 0;
}

bool countAccepted(std::uint64_t n) {
    // Three segments are the fewest that enclose an area. As 0 is never accepted, prefixedCount
    // can return it for "no match".
    return n >= 3 && n <= MAX_SEGMENTS;
}

// The count after a prefix when the path starts with it and the count is accepted, else 0.
std::uint64_t prefixedCount(const std::wstring& path, const std::wstring& prefix) {
    if (!startsWith(path, prefix))
        return 0;
    const std::uint64_t n = wholeNumber(path.substr(prefix.size()));
    return countAccepted(n) ? n : 0;
}

// Guards the static slots and disk caches below. It is not recursive, so code that builds a
// geometry under it must not call getBuiltinGeometry.
std::mutex& geometryMutex() {
    static std::mutex m;
    return m;
}

// Column-major rotations from the xz plane (normal +y) into the xy plane (normal +z) and the yz
// plane (normal +x).
const util::Matrix<float>& toXYPlane() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const util::Matrix<float> m = [] {
        // Maps (x, y, z) to (x, -z, y), so the normal (0, 1, 0) becomes (0, 0, 1). The determinant
        // is +1: a pure rotation, which keeps the winding of the triangles.
        util::Matrix<float> r; // identity
        r(1, 1) = 0.f;
        r(1, 2) = -1.f; // y' = -z
        r(2, 1) = 1.f;  // z' = y
        r(2, 2) = 0.f;
        return r;
    }();
    return m;
}

const util::Matrix<float>& toYZPlane() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const util::Matrix<float> m = [] {
        // Maps (x, y, z) to (y, -x, z), so the normal (0, 1, 0) becomes (1, 0, 0), again with
        // determinant +1.
        util::Matrix<float> r;
        r(0, 0) = 0.f;
        r(0, 1) = 1.f;  // x' = y
        r(1, 0) = -1.f; // y' = -x
        r(1, 1) = 0.f;
        return r;
    }();
    return m;
}

std::shared_ptr<moxx::Geometry> wrap(std::unique_ptr<util::Mesh> mesh, const std::shared_ptr<moxx::URI>& uri) {
    // The name is copied out first because the next line moves the mesh away, and arguments have
    // no fixed order of evaluation.
    const std::string name = mesh->name;
    CoreGeometryRef core(new CoreGeometry(name, std::move(mesh)));
    return std::make_shared<GeometryImpl>(uri, core);
}

// Mesh name of a fixed geometry: the text of the builtin URI of the name.
std::string fixedName(const wchar_t* name) {
    return moxx::URIUtils::createBuiltinURI(name)->getUTF8String();
}

// One fixed geometry, made by `make` on its first request; the caller holds the geometry mutex.
template <typename Make>
std::shared_ptr<moxx::Geometry> fixed(std::shared_ptr<moxx::Geometry>& slot, const std::shared_ptr<moxx::URI>& uri,
                                      Make make) {
    // The URI counts only on the first request; later callers get the geometry that was made with
    // the first one. If make throws, the slot stays empty and the next request tries again.
    if (!slot)
        slot = wrap(make(), uri);
    return slot;
}

// One slot serves both the name "cube" and every fallback, so they all share a single geometry.
std::shared_ptr<moxx::Geometry> cubeGeometry(const std::shared_ptr<moxx::URI>& uri) {
    static std::shared_ptr<moxx::Geometry> cube;
    return fixed(cube, uri, [] { return std::make_unique<util::CubeMesh>(fixedName(L"cube")); });
}

std::shared_ptr<moxx::Geometry> quadGeometry(std::shared_ptr<moxx::Geometry>& slot, const wchar_t* name,
                                             const util::Matrix<float>* turn, const std::shared_ptr<moxx::URI>& uri) {
    // The quad is built in the zx plane. A null turn copies it as it is; otherwise the matrix copy
    // turns it. Capturing by reference works because fixed runs the lambda before it returns.
    return fixed(slot, uri, [&]() -> std::unique_ptr<util::Mesh> {
        util::QuadMesh quad(fixedName(name));
        if (turn == nullptr)
            return std::make_unique<util::QuadMesh>(quad);
        return std::make_unique<util::Mesh>(quad, *turn);
    });
}

// The textured cube carrying the placeholder asset image as colour map, in a material of its own.
std::unique_ptr<util::Mesh> makePlaceholderCube() {
    const util::CubeMesh cube(unknownAssetURI()->getUTF8String());
    const std::shared_ptr<moxx::URI> imageURI = moxx::URIUtils::createBuiltinURI(L"unknownasset.png");
    // The unchecked cast relies on getBuiltinTexture returning a TextureImpl for this image.
    const auto texture = std::static_pointer_cast<TextureImpl>(getBuiltinTexture(imageURI));
    util::Material material(util::Shader::getEmptyShader());
    setColormapTexture(material, texture->getUtilTexture(), imageURI->getWideString());
    // The transforming copy with the identity keeps every corner and swaps in the material.
    return std::make_unique<util::Mesh>(cube, util::Matrix<float>(), &material);
}

} // namespace

// Splits at the last underscore: in "sphere_32_16" it is at index 9, giving 32 segments and 16
// rings. "sphere_32_16_8" leaves "32_16" as the first number, which wholeNumber turns into 0, so
// the name is refused.
bool parseSphereName(const std::wstring& path, std::uint64_t* n, std::uint64_t* m) {
    if (!startsWith(path, SPHERE_PREFIX))
        return false;
    const std::size_t last = path.rfind(L'_');
    // In "sphere_32" the last underscore is the one that ends the prefix, so there is no ring
    // count.
    if (last == SPHERE_PREFIX.size() - 1)
        return false;
    const std::uint64_t segments = wholeNumber(path.substr(SPHERE_PREFIX.size(), last - SPHERE_PREFIX.size()));
    if (!countAccepted(segments))
        return false;
    const std::uint64_t rings = wholeNumber(path.substr(last + 1));
    // The product is formed only after both factors are known to be at most MAX_SEGMENTS. It
    // limits the whole mesh, since two counts allowed singly can still be too many cells together.
    if (rings < 2 || rings > MAX_SEGMENTS || segments * rings > MAX_SPHERE_CELLS)
        return false;
    // The outputs are written only on success, and a null pointer skips its value, so callers can
    // use this as a plain test.
    if (n != nullptr)
        *n = segments;
    if (m != nullptr)
        *m = rings;
    return true;
}

// Answers from the URI alone and builds nothing, so it needs no lock.
bool isBuiltinGeometry(const moxx::URI& uri) {
    if (uri.getScheme() != moxx::URI::SCHEME_BUILTIN)
        return false;
    const std::wstring path = uri.getPath();
    if (path == L"cube" || path == L"cube:notex" || path == L"quad_xy" || path == L"quad_yz" || path == L"quad_zx" ||
        path == L"unknownasset" || path == L"donut")
        return true;
    if (parseSphereName(path))
        return true;
    for (const std::wstring* prefix :
         {&CYLINDER_PREFIX, &CONE_PREFIX, &DISK_XY_PREFIX, &DISK_YZ_PREFIX, &DISK_ZX_PREFIX})
        if (prefixedCount(path, *prefix) != 0)
            return true;
    return false;
}

std::shared_ptr<moxx::Geometry> getBuiltinGeometry(const std::shared_ptr<moxx::URI>& uri) {
    if (!uri)
        throw std::invalid_argument("BuiltinAssets::getBuiltinGeometry: no URI");
    // Held until the return, including while a mesh is built, so two threads asking for the same
    // new geometry cannot both make it.
    std::lock_guard<std::mutex> lock(geometryMutex());
    if (uri->getScheme() != moxx::URI::SCHEME_BUILTIN)
        return cubeGeometry(uri);
    const std::wstring path = uri->getPath();

    if (path == L"cube")
        return cubeGeometry(uri);
    if (path == L"cube:notex") {
        static std::shared_ptr<moxx::Geometry> cubeNoTex;
        return fixed(cubeNoTex, uri, [] { return std::make_unique<util::CubeMeshNoTex>(fixedName(L"cube:notex")); });
    }
    // A refused sphere name leaves both at 0. n is then reused by each prefix test, where 0 means
    // "try the next name".
    std::uint64_t n = 0;
    std::uint64_t m = 0;
    if (parseSphereName(path, &n, &m))
        return getCachedSphereGeometry({n, m}, uri);
    if ((n = prefixedCount(path, CYLINDER_PREFIX)) != 0)
        return getCachedCylinderGeometry(n, uri);
    if ((n = prefixedCount(path, CONE_PREFIX)) != 0)
        return getCachedConeGeometry(n, uri);
    if (path == L"quad_xy") {
        static std::shared_ptr<moxx::Geometry> quad;
        return quadGeometry(quad, L"quad_xy", &toXYPlane(), uri);
    }
    if (path == L"quad_yz") {
        static std::shared_ptr<moxx::Geometry> quad;
        return quadGeometry(quad, L"quad_yz", &toYZPlane(), uri);
    }
    if (path == L"quad_zx") {
        static std::shared_ptr<moxx::Geometry> quad;
        return quadGeometry(quad, L"quad_zx", nullptr, uri);
    }
    if ((n = prefixedCount(path, DISK_XY_PREFIX)) != 0) {
        // Each plane has a cache of its own, which keeps disk_xy_32 and disk_yz_32 apart although
        // both have the count 32.
        static DiskGeometryCache disks;
        return getCachedDiskGeometry(disks, &toXYPlane(), n, uri);
    }
    if ((n = prefixedCount(path, DISK_YZ_PREFIX)) != 0) {
        static DiskGeometryCache disks;
        return getCachedDiskGeometry(disks, &toYZPlane(), n, uri);
    }
    if ((n = prefixedCount(path, DISK_ZX_PREFIX)) != 0) {
        static DiskGeometryCache disks;
        return getCachedDiskGeometry(disks, nullptr, n, uri);
    }
    if (path == L"unknownasset") {
        static std::shared_ptr<moxx::Geometry> placeholder;
        return fixed(placeholder, uri, makePlaceholderCube);
    }
    if (path == L"donut") {
        static std::shared_ptr<moxx::Geometry> donut;
        return fixed(donut, uri, [] { return std::make_unique<util::DonutMesh>(fixedName(L"donut")); });
    }
    // Unknown names and refused counts end here: "cone_2" has fewer than 3 segments and yields the
    // cube.
    return cubeGeometry(uri);
}

void setColormapTexture(util::Material& material, const std::shared_ptr<const util::Texture>& texture,
                        const std::wstring& uri) {
    // The index is looked up in the material's own shader, so that shader has to know the key
    // "diffuseMap". The texture goes into element 0 of the array.
    material.setTextureArrayItem(material.getShader().getKeyIndex(L"diffuseMap"), 0, texture, uri);
}

} // namespace BuiltinAssets
