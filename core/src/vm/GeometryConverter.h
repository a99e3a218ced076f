#pragma once

#include "util/CoreGeometryRef.h"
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
class GeometryConverter {
public:
    GeometryConverter() = default;
    GeometryConverter(const GeometryConverter&) = delete;
    GeometryConverter& operator=(const GeometryConverter&) = delete;

    AssetCache<CoreGeometryRef> geometryCache;

    // The extension geometry of a core geometry, made once per core geometry: shapes that share
    // a geometry get the same object (core/moxx/GeometryConversions.cpp).
    std::shared_ptr<moxx::Geometry> convert(const CoreGeometryRef& geometry);
    // A new view of a trim plane with its mesh, edge end points and flags.
    std::shared_ptr<moxx::TrimPlane> convertTrimPlane(const util::TrimPlane& plane);

protected:
    std::mutex mutex;
    // Keyed by the core geometry, which the entry keeps alive so that its address is not reused.
    std::map<const CoreGeometry*, std::pair<CoreGeometryRef, std::shared_ptr<moxx::Geometry>>> geometries;
};
