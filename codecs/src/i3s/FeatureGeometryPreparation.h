#pragma once

#include "moxx/EncodePreparator.h"
#include "moxx/ShapePreparation.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace i3s {

class GeometryArena;

// Works out, on the worker that derived an initial shape, the one feature of a shape whose layer
// makes one feature per initial shape (PreparedFeatureGeometry): its leaves are prepared; when
// they are self-contained, they are added to a preparator of their own, fetched and packed into
// world space there and its lists frozen into its layer's arena, so that only the
// order-dependent rest (feature ids, reports, the cache's answers) is left for the turn.
class FeatureGeometryPreparation final : public moxx::ShapePreparation {
public:
    // arenas: for each initial shape prepared ahead, the arena of its layer; not held, so that
    // an arena goes with its layer's tree.
    FeatureGeometryPreparation(std::shared_ptr<const moxx::EncodePreparator> leafPreparator,
                               moxx::EncodePreparator::PreparationFlags flags,
                               std::vector<std::weak_ptr<GeometryArena>> arenas, std::wstring nameDelimiter);
    ~FeatureGeometryPreparation() override;

    std::shared_ptr<void> prepare(moxx::LeafIterator& leaves, std::size_t initialShapeIndex) const override;

private:
    struct OwnNames;
    std::unique_ptr<OwnNames> borrow() const;
    void giveBack(std::unique_ptr<OwnNames> names) const;

    // Held, so that a worker still preparing never outlives it.
    const std::shared_ptr<const moxx::EncodePreparator> leafPreparator;
    const moxx::EncodePreparator::PreparationFlags flags;
    const std::vector<std::weak_ptr<GeometryArena>> arenas;
    const std::wstring nameDelimiter;
    // One name preparator per thread preparing at once, kept for the next shapes.
    mutable std::mutex poolMutex;
    mutable std::vector<std::unique_ptr<OwnNames>> pool;
};

} // namespace i3s
