#pragma once

// Polygon operations on flat float arrays, for hosts that want them without shapes or rules; they
// work without a started library and on any thread. Every result belongs to the caller and goes
// back through deleteVector, which frees it with the library's own allocator. Exceptions of the
// geometry engines are not caught.

#include "mox/API.h"

#include <cstdint>
#include <vector>

namespace VoraZozadez::PolygonOps {

// The ring of `count` (x, y, z) points, taken in the x-z plane at the mean y, moved inwards by
// `distance`: the resulting ring of largest area as (x, y, z) triples. Empty (never null) when the
// ring has fewer than three points, is not simple or vanishes.
MOX_CORE_API const std::vector<float>* computeOffset(float distance, const float* points, std::uint64_t count);

// The interior straight skeleton of the ring of `count` (x, y, z) points (read last to first, in
// the x-z plane at the mean y): per skeleton face its corners as (x, y, z) triples, then one
// +infinity. Empty (never null) when the ring has fewer than three points or is not simple.
MOX_CORE_API const std::vector<float>* computeSkeleton(const float* points, std::uint64_t count);

// The largest convex piece of the ring of `count` (x, y) points as (x, y) pairs, in the ring's own
// orientation; null when no piece comes out. Throws std::runtime_error when the decomposition
// runs past its pass limit. The points are only read.
MOX_CORE_API const std::vector<float>* convexify(float* points, std::uint64_t count);

// Destroys a result of the functions above; null does nothing.
MOX_CORE_API void deleteVector(const std::vector<float>* vector);

} // namespace VoraZozadez::PolygonOps
