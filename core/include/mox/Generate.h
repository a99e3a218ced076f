#pragma once

#include "mox/API.h"
#include "mox/Status.h"

#include <cstddef>
#include <cstdint>

namespace mox {

class AttributeMap;
class Cache;
class Callbacks;
class InitialShape;
class OcclusionSet;

// Generation. Every encoder named in encoders is created with its option map (same index), and
// each one validates and encodes every initial shape in turn; encoders pull the derived shapes
// themselves. Progress, per-shape failures and cancellation go through callbacks. A null entry
// of initialShapes is reported and counted as failed. occlusionHandles (one per initial shape)
// may be null. generateOptions may be null; its keys: "numberWorkerThreads" (int, 0: rules run
// on the calling thread), "cacheShapeTree", "trackAttributeAccessLocations" and
// "trackReadAttributes" (bools). Returns 0, 4 when some shape failed, 37 when cancelled, 34
// before the library is initialised, 30 for null callbacks, a null initialShapes or
// encoderOptions array with a non-zero count, or a negative worker count.

// occlSets holds the occlusion sets of all initial shapes end to end, occlSetCounts how many
// of them belong to each shape; both may be null.
MOX_CORE_API Status generate(const InitialShape* const* initialShapes, std::size_t initialShapeCount,
                             const std::uint64_t* occlusionHandles, const wchar_t* const* encoders,
                             std::size_t encodersCount, const AttributeMap* const* encoderOptions, Callbacks* callbacks,
                             Cache* cache, const OcclusionSet* const* occlSets, const std::size_t* occlSetCounts,
                             const AttributeMap* generateOptions);

// One occlusion set (may be null) for every initial shape.
MOX_CORE_API Status generate(const InitialShape* const* initialShapes, std::size_t initialShapeCount,
                             const std::uint64_t* occlusionHandles, const wchar_t* const* encoders,
                             std::size_t encodersCount, const AttributeMap* const* encoderOptions, Callbacks* callbacks,
                             Cache* cache, const OcclusionSet* occlSet, const AttributeMap* generateOptions);

// Adds the occluders of the initial shapes to occlSet and writes one occlusion handle per shape
// into occlusionHandles (0 for a shape that gave none), then runs the given encoders like
// generate. occlusionHandles and occlSet are both given or both null (else 40).
MOX_CORE_API Status generateOccluders(const InitialShape* const* initialShapes, std::size_t initialShapeCount,
                                      std::uint64_t* occlusionHandles, const wchar_t* const* encoders,
                                      std::size_t encodersCount, const AttributeMap* const* encoderOptions,
                                      Callbacks* callbacks, Cache* cache, OcclusionSet* occlSet,
                                      const AttributeMap* generateOptions);

} // namespace mox
