#pragma once

#include "util/mesh/CoreGeometryRef.h"
#include "vm/AssetCache.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

class CoreGeometry;
namespace moxx {
class Geometry;
class TrimPlane;
} // namespace moxx
namespace util {
class TrimPlane;
}

// Converts core geometries and trim planes of one derivation for the extension interface and
// keeps the results under its own lock; its geometry cache records the geometry resolutions of
// the rules. Constructed with the derivation context; the shape view adds the conversions.
// Assets are registered under their core geometry, so a shape whose geometry is still an
// asset's converts to that asset's own geometry (with its URI), which is what lets encoders
// instance it; every other geometry converts to one with an empty URI.
class GeometryConverter {
public:
    // Knows the builtin cube, the geometry of shapes that never got another one.
    GeometryConverter();
    // Drops the trim-plane views, then the geometries.
    ~GeometryConverter();
    GeometryConverter(const GeometryConverter&) = delete;
    GeometryConverter& operator=(const GeometryConverter&) = delete;

    AssetCache<CoreGeometryRef> geometryCache;

    // The extension geometry of a core geometry, made once per core geometry: shapes that share
    // a geometry get the same object (core/moxx/GeometryConversions.cpp).
    std::shared_ptr<moxx::Geometry> convert(const CoreGeometryRef& geometry);
    // Stores an extension geometry that carries a core geometry (a decoded asset) under that core
    // geometry, replacing an earlier entry.
    void registerGeometry(const std::shared_ptr<moxx::Geometry>& geometry);
    // Whether the core geometry was converted or registered.
    bool contains(const CoreGeometryRef& geometry);
    // The extension geometry made or registered for a core geometry so far, or null (then
    // convert would make one with an empty URI).
    std::shared_ptr<moxx::Geometry> find(const CoreGeometryRef& geometry);
    // The view of a trim plane with its one-face mesh, edge end points and flags, made once per
    // plane.
    std::shared_ptr<moxx::TrimPlane> convertTrimPlane(const std::shared_ptr<const util::TrimPlane>& plane);

protected:
    std::mutex mutex;
    // The built-in cube, found without an entry unless one is registered for its core geometry.
    // The process's own pointer, not a copy: a copy per converter wrote the cube's count, which
    // every deriving thread shares, twice per initial shape.
    const std::shared_ptr<moxx::Geometry>& cube;
    const CoreGeometry* const cubeCore;
    // Keyed by the core geometry, which the entry keeps alive so that its address is not reused.
    std::map<const CoreGeometry*, std::pair<CoreGeometryRef, std::shared_ptr<moxx::Geometry>>> geometries;
    // Keyed by the plane, which the entry keeps alive for the same reason.
    std::map<const util::TrimPlane*,
             std::pair<std::shared_ptr<const util::TrimPlane>, std::shared_ptr<moxx::TrimPlane>>>
        trimPlanes;
};
