#pragma once

#include "mox/API.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mox {
class Cache;
class Callbacks;
class InitialShape;
class OcclusionSet;
} // namespace mox

namespace moxx {

class EncodeTasks;
class InitialShape;
class ShapePreparation;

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
    // Runs pieces of an encoder's work on the request's threads; for the calling thread only.
    // Here: every piece on the calling thread.
    virtual EncodeTasks& getEncodeTasks();
    // An encoder's per-shape preparation the request may run ahead of each shape's turn, on the
    // worker that derived the shape's tree; given before the first tree is asked for (in init),
    // later ones run at the turn only. Here: nothing runs ahead.
    virtual void prepareAhead(const std::shared_ptr<const ShapePreparation>& preparation);
    // The result of the preparation for initial shape i: the one made ahead, else made now on the
    // shape's tree. A failure of the derivation or of the preparation passes on here, at the turn.
    virtual std::shared_ptr<void> takePrepared(const ShapePreparation& preparation, std::size_t initialShapeIndex);

    GenerateContext(const GenerateContext&) = delete;
    GenerateContext& operator=(const GenerateContext&) = delete;

protected:
    // Empty lists, no callbacks, cache or target set; the generate driver fills them.
    GenerateContext();
    // A request of count shapes: each held as its extension view (null when the entry is null
    // or not one of the core's shapes); handles copied when given, else 0; the occlusion-set
    // lists cut or padded to count entries.
    GenerateContext(const mox::InitialShape* const* shapes, const std::uint64_t* handles, std::size_t count,
                    mox::Callbacks* callbacks, mox::Cache* cache,
                    const std::vector<std::vector<const mox::OcclusionSet*>>& sets);
    // An occluder-only request filling target: handles 0, every occlusion-set list empty.
    GenerateContext(const mox::InitialShape* const* shapes, std::size_t count, mox::Callbacks* callbacks,
                    mox::Cache* cache, mox::OcclusionSet* target);

    std::vector<const InitialShape*> initialShapes;
    std::vector<std::uint64_t> occlusionHandles;
    mox::Callbacks* callbacks = nullptr;
    mox::Cache* cache = nullptr;
    std::vector<std::vector<const mox::OcclusionSet*>> occlusionSets;
    // The set an occluder-only request fills; null otherwise.
    mox::OcclusionSet* targetOcclusionSet = nullptr;
};

} // namespace moxx
