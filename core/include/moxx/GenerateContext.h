#pragma once

#include "mox/API.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mox {
class Cache;
class Callbacks;
class OcclusionSet;
} // namespace mox

namespace moxx {

class InitialShape;

// What an encoder receives during one generate request: the initial shapes, their occlusion
// handles and occlusion sets, the host's callbacks and cache. Indices are not checked: callers
// keep them below getInitialShapeCount. Nothing here is owned.
class MOX_CORE_API GenerateContext {
public:
    virtual ~GenerateContext();

    std::size_t getInitialShapeCount() const { return initialShapes.size(); }
    const InitialShape* getInitialShape(std::size_t index) const { return initialShapes[index]; }
    std::uint64_t getOcclusionHandle(std::size_t index) const { return occlusionHandles[index]; }
    const std::vector<const mox::OcclusionSet*>& getOcclusionSets(std::size_t index) const {
        return occlusionSets[index];
    }
    mox::Callbacks* getCallbacks() const { return callbacks; }
    mox::Cache* getCache() { return cache; }
    const mox::Cache* getCache() const { return cache; }

    GenerateContext(const GenerateContext&) = delete;
    GenerateContext& operator=(const GenerateContext&) = delete;

protected:
    // Empty lists, no callbacks, cache or target set; the generate driver fills them.
    GenerateContext();

    std::vector<const InitialShape*> initialShapes;
    std::vector<std::uint64_t> occlusionHandles;
    mox::Callbacks* callbacks = nullptr;
    mox::Cache* cache = nullptr;
    std::vector<std::vector<const mox::OcclusionSet*>> occlusionSets;
    // The set an occluder-only request fills; null otherwise.
    mox::OcclusionSet* targetOcclusionSet = nullptr;
};

} // namespace moxx
