/*
 * Manages polygons whose vertex positions live as one property in a store, with rings as index
 * ranges into it, and copies or frees lists of them. The constructors cache a pointer to the
 * position property, which may be null, so ringArea checks it before reading.
 */
#include "util/poly2d/multipolygon/MultiPolygon.h"

namespace util::poly2d {

MultiPolygon::MultiPolygon() {
    position = positionProperty();
}

MultiPolygon::MultiPolygon(const MultiPolygon& other) : store(other.store), rings(other.rings) {
    // The pointer held by other refers to the other object's store, so it is looked up again here.
    position = positionProperty();
}

MultiPolygon::~MultiPolygon() = default;

MultiPolygon::Positions* MultiPolygon::positionProperty() {
    if (const PropertyStore::Entry* entry = store.findEntry(POSITION_KEY)) {
        if (entry->property == nullptr)
            return nullptr;
        return store.findProperty<Vector2<double>>(POSITION_KEY);
    }
    auto created = std::make_unique<Positions>(Vector2<double>(0.0, 0.0));
    Positions* raw = created.get();
    if (!store.addProperty(std::move(created), POSITION_KEY, "position 2D"))
        return nullptr;
    return raw;
}

double MultiPolygon::ringArea(std::size_t ring) const {
    const Ring& r = rings[ring];
    if (r.count < 3 || position == nullptr)
        return 0.0;
    const auto& p = position->values();
    double sum = 0.0;
    for (std::uint32_t i = 0; i < r.count; ++i) {
        const Vector2<double>& v = p[r.first + i];
        const Vector2<double>& next = p[r.first + (i + 1) % r.count];
        const Vector2<double>& prev = p[r.first + (i + r.count - 1) % r.count];
        // Shoelace sum, signed by direction: (0,0), (2,0), (2,3), (0,3) sums to 12, area 6; the
        // reverse order gives -6.
        sum += v.x * (next.y - prev.y);
    }
    return 0.5 * sum;
}

MultiPolygonList* copyMultiPolygons(const MultiPolygonList& list) {
    OwnedMultiPolygonList copy(new MultiPolygonList());
    copy->reserve(list.size());
    for (const MultiPolygon* m : list) {
        std::unique_ptr<MultiPolygon> one(new MultiPolygon(*m));
        copy->push_back(one.get());
        // Released only after push_back, so a throwing push_back still frees the copy.
        one.release();
    }
    return copy.release();
}

void deleteMultiPolygon(MultiPolygon* multiPolygon) {
    delete multiPolygon;
}

// Deletes the elements and then the list, so both must be owned by the caller; null is accepted.
void deleteOwnedParts(MultiPolygonList* list) {
    if (list == nullptr)
        return;
    for (MultiPolygon* m : *list)
        deleteMultiPolygon(m);
    delete list;
}

} // namespace util::poly2d
