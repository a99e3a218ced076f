#pragma once

#include "util/math/Matrix.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace moxx {
class Geometry;
class URI;
} // namespace moxx

// Geometries of the parametrised primitives, made once per parameter set and kept for the
// process: each is a GeometryImpl over a core geometry of one primitive mesh named after the URI.
// Entries are never removed. The caches take no lock of their own: callers hold the builtin-asset
// lock.
using SphereGeometryKey = std::pair<std::uint64_t, std::uint64_t>; // segments, rings
using DiskGeometryCache = std::map<std::uint64_t, std::shared_ptr<moxx::Geometry>>;

std::shared_ptr<moxx::Geometry> getCachedSphereGeometry(const SphereGeometryKey& key,
                                                        const std::shared_ptr<moxx::URI>& uri);
std::shared_ptr<moxx::Geometry> getCachedCylinderGeometry(std::uint64_t segments,
                                                          const std::shared_ptr<moxx::URI>& uri);
std::shared_ptr<moxx::Geometry> getCachedConeGeometry(std::uint64_t segments, const std::shared_ptr<moxx::URI>& uri);
// The cache is the caller's and its key is the segment count alone: a caller keeps one cache per
// transform. With a transform the disk is transformed by it in place before it is kept.
std::shared_ptr<moxx::Geometry> getCachedDiskGeometry(DiskGeometryCache& cache, const util::Matrix<float>* transform,
                                                      std::uint64_t segments, const std::shared_ptr<moxx::URI>& uri);
