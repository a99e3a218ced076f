#pragma once

#include "util/math/Vector.h"
#include "util/poly2d/property/PropertyStore.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace util::poly2d {

// A planar polygon with holes: ring 0 outer (counter-clockwise once validated), the other rings
// holes (clockwise). All vertices are numbered in one sequence held by the store; ring k covers
// [first, first + count) and closes back to its first vertex. Positions are key id 1.
class MultiPolygon {
public:
    static constexpr std::int32_t POSITION_KEY = 1;
    using Positions = PropertyDataVector<Vector2<double>>;

    struct Ring {
        std::uint32_t first;
        std::uint32_t count;
    };

    MultiPolygon();
    // Clones every property into owned entries; the position reference is the copy's own.
    MultiPolygon(const MultiPolygon& other);
    MultiPolygon& operator=(const MultiPolygon&) = delete;
    ~MultiPolygon();

    // The position property: created (owned, sized to the vertex count) when key id 1 is absent;
    // none when key id 1 holds something else or an entry without a property.
    Positions* positionProperty();
    // Half the cyclic sum of x_i (y_(i+1) - y_(i-1)); 0 for fewer than three vertices.
    double ringArea(std::size_t ring) const;

    PropertyStore store;
    std::vector<Ring> rings;
    Positions* position = nullptr;
};

// A list that owns its multipolygons (see deleteOwnedParts).
using MultiPolygonList = std::vector<MultiPolygon*>;

// A new heap list of heap copies, in order. On an allocation failure the copies made so far and
// the list are released before the failure passes on.
MultiPolygonList* copyMultiPolygons(const MultiPolygonList& list);
void deleteMultiPolygon(MultiPolygon* multiPolygon);
// Every present multipolygon in order, then the list; none does nothing.
void deleteOwnedParts(MultiPolygonList* list);

struct OwnedPartsDeleter {
    void operator()(MultiPolygonList* list) const { deleteOwnedParts(list); }
};
using OwnedMultiPolygonList = std::unique_ptr<MultiPolygonList, OwnedPartsDeleter>;

} // namespace util::poly2d
