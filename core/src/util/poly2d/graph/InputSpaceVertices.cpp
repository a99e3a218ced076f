/*
 * Grows the vertex set in two stages: addInterpolated queues a cut as a from/to/t entry and hands
 * out its future vertex number, then materializePending appends one vertex per queued entry and
 * fills its properties. The element type of a property selects the interpolate overload.
 * pendingMark separates entries that already became vertices from queued ones, and both stages
 * count from it. The numbers handed out hold only if the vertex store does not grow by another
 * route before the queue is materialized.
 */
#include "util/poly2d/graph/InputSpaceVertices.h"

#include "util/math/Vector.h"
#include "util/poly2d/rings/IndexedRing.h"

#include <limits>

namespace util::poly2d {

namespace {

constexpr std::uint32_t NONE = 0xffffffffu;

float clampedFloat(float p, float q, double t) {
    return static_cast<float>(interpolateClampedComponent(p, q, t));
}

Vector2<float> interpolate(const Vector2<float>& a, const Vector2<float>& b, double t) {
    return {clampedFloat(a.x, b.x, t), clampedFloat(a.y, b.y, t)};
}
Vector3<float> interpolate(const Vector3<float>& a, const Vector3<float>& b, double t) {
    return {clampedFloat(a.x, b.x, t), clampedFloat(a.y, b.y, t), clampedFloat(a.z, b.z, t)};
}
Vector2<double> interpolate(const Vector2<double>& a, const Vector2<double>& b, double t) {
    return interpolateClamped(a, b, t);
}
// Identity is not blended: a field survives only where both ends agree, and the ring counts only
// within the same polygon. {2, 0, 5} and {2, 1, 3} give {2, NONE, NONE}.
MultiPolygonVertexIdentifier interpolate(const MultiPolygonVertexIdentifier& a, const MultiPolygonVertexIdentifier& b,
                                         double) {
    const bool samePolygon = a.polygon == b.polygon;
    return {samePolygon ? a.polygon : NONE, samePolygon && a.ring == b.ring ? a.ring : NONE, NONE};
}

// Fills the new elements of one property when its element type is T; false otherwise.
template <typename T>
bool fillInterpolated(PropertyData& property,
                      const PropertyDataVector<InputSpaceVertices::InterpolatedVertexDesc>& descs,
                      std::uint64_t firstDesc, std::uint64_t firstVertex, std::uint64_t count) {
    if (property.elementType() != typeid(T))
        return false;
    auto* values = dynamic_cast<PropertyDataVector<T>*>(&property);
    if (values == nullptr)
        return false;
    // Ascending order matters: an entry may name a vertex created by an earlier queued entry,
    // whose value is already written when it is read here.
    for (std::uint64_t i = 0; i < count; ++i) {
        const InputSpaceVertices::InterpolatedVertexDesc& d = descs[firstDesc + i];
        (*values)[firstVertex + i] = interpolate((*values)[d.from], (*values)[d.to], d.t);
    }
    return true;
}

} // namespace

InputSpaceVertices::InputSpaceVertices()
    : inputVertexIds(MultiPolygonVertexIdentifier{NONE, NONE, NONE}),
      interpolationDescs(InterpolatedVertexDesc{NONE, NONE, std::numeric_limits<double>::quiet_NaN()}) {
    vertices.addProperty(&inputVertexIds, INPUT_VERTEX_ID_KEY, "input vertex id", false);
    interpolations.addProperty(&interpolationDescs, INTERPOLATION_KEY, "interpolation desc", false);
}

// With 10 vertices, a mark of 2 and 3 entries so far, k is 3 and the result is 10 + (3 - 2) = 11.
std::uint32_t InputSpaceVertices::addInterpolated(std::uint32_t from, std::uint32_t to, double t) {
    const std::uint64_t k = interpolations.vertexCount();
    interpolations.setVertexCount(k + 1);
    interpolationDescs[k] = InterpolatedVertexDesc{from, to, t};
    return static_cast<std::uint32_t>(vertices.vertexCount() + (k - pendingMark));
}

void InputSpaceVertices::materializePending() {
    const std::uint64_t total = interpolations.vertexCount();
    if (total > pendingMark) {
        const std::uint64_t count = total - pendingMark;
        const std::uint64_t n = vertices.vertexCount();
        // The store grows before the fill, which writes to indices n to n + count - 1.
        vertices.setVertexCount(n + count);
        for (const auto& entry : vertices.entries()) {
            if (entry->property == nullptr)
                continue;
            PropertyData& p = *entry->property;
            // Other element types keep their defaults.
            if (!fillInterpolated<Vector2<double>>(p, interpolationDescs, pendingMark, n, count) &&
                !fillInterpolated<Vector2<float>>(p, interpolationDescs, pendingMark, n, count) &&
                !fillInterpolated<Vector3<float>>(p, interpolationDescs, pendingMark, n, count))
                fillInterpolated<MultiPolygonVertexIdentifier>(p, interpolationDescs, pendingMark, n, count);
        }
    }
    // Entries stay in the interpolation store after use, so the mark must move past them or the
    // next call would create their vertices again.
    pendingMark = total;
}

} // namespace util::poly2d
