/*
 * Builds primitive geometries on first request and hands out the same shared object for later
 * requests with an equal key. The public functions differ in their map and in the mesh they make;
 * lookup, naming and storing run through one template. Sphere, cylinder and cone maps are function
 * statics, while the disk map belongs to the caller.
 */
#include "core/moxx/geometry/PrimitiveGeometryCaches.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "moxx/URI.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/PrimitiveMeshes.h"

#include <limits>

namespace {

// Segment counts as the primitive meshes take them; larger requests are cut to the int range.
int asCount(std::uint64_t value) {
    // Compared in 64 bits before the cast, so 2147483648 gives 2147483647 and not a negative
    // count. The cache keys keep the uncut value.
    return value > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                               : static_cast<int>(value);
}

// Takes over the mesh: the core geometry owns it, and the returned geometry wraps that core under
// the given URI.
std::shared_ptr<moxx::Geometry> geometryOf(std::unique_ptr<util::Mesh> mesh, const std::string& name,
                                           const std::shared_ptr<moxx::URI>& uri) {
    CoreGeometryRef core(new CoreGeometry(name, std::move(mesh)));
    return std::make_shared<GeometryImpl>(uri, core);
}

// On a hit neither the URI nor make is used, so the geometry keeps the name and URI of the first
// request for its key. On a miss the URI must not be null. The entry is stored last: if make
// throws, the cache is unchanged and the next call tries again.
template <typename Key, typename Make>
std::shared_ptr<moxx::Geometry> cached(std::map<Key, std::shared_ptr<moxx::Geometry>>& cache, const Key& key,
                                       const std::shared_ptr<moxx::URI>& uri, Make make) {
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    const std::string name = uri->getUTF8String();
    std::shared_ptr<moxx::Geometry> geometry = geometryOf(make(name), name, uri);
    cache.emplace(key, geometry);
    return geometry;
}

} // namespace

std::shared_ptr<moxx::Geometry> getCachedSphereGeometry(const SphereGeometryKey& key,
                                                        const std::shared_ptr<moxx::URI>& uri) {
    static std::map<SphereGeometryKey, std::shared_ptr<moxx::Geometry>> spheres;
    return cached(spheres, key, uri, [&](const std::string& name) {
        return std::make_unique<util::SphereMesh>(
            name, util::SphereMesh::Resolution{asCount(key.first), asCount(key.second)});
    });
}

std::shared_ptr<moxx::Geometry> getCachedCylinderGeometry(std::uint64_t segments,
                                                          const std::shared_ptr<moxx::URI>& uri) {
    // A map of its own per primitive kind, because the segment count alone would not tell a
    // cylinder from a cone.
    static std::map<std::uint64_t, std::shared_ptr<moxx::Geometry>> cylinders;
    return cached(cylinders, segments, uri, [&](const std::string& name) {
        return std::make_unique<util::CylinderMesh>(name, asCount(segments));
    });
}

std::shared_ptr<moxx::Geometry> getCachedConeGeometry(std::uint64_t segments, const std::shared_ptr<moxx::URI>& uri) {
    static std::map<std::uint64_t, std::shared_ptr<moxx::Geometry>> cones;
    return cached(cones, segments, uri,
                  [&](const std::string& name) { return std::make_unique<util::ConeMesh>(name, asCount(segments)); });
}

std::shared_ptr<moxx::Geometry> getCachedDiskGeometry(DiskGeometryCache& cache, const util::Matrix<float>* transform,
                                                      std::uint64_t segments, const std::shared_ptr<moxx::URI>& uri) {
    return cached(cache, segments, uri, [&](const std::string& name) {
        auto disk = std::make_unique<util::DiskMesh>(name, asCount(segments));
        if (transform != nullptr)
            disk->transform(*transform);
        return disk;
    });
}
