#pragma once

#include "util/poly2d/multipolygon/MultiPolygonVertexIdentifier.h"
#include "util/poly2d/property/PropertyStore.h"

#include <cstdint>

namespace util::poly2d {

// The vertex data behind the graph's corners: every property of the input multipolygons, one
// element per input corner, plus the vertices that cuts create on edges. A created vertex is
// first an interpolation entry (pending) and becomes a vertex, with its data interpolated along
// its edge, when materializePending runs.
class InputSpaceVertices {
public:
    static constexpr std::int32_t INPUT_VERTEX_ID_KEY = 10000;
    static constexpr std::int32_t INTERPOLATION_KEY = 10001;

    struct InterpolatedVertexDesc {
        std::uint32_t from;
        std::uint32_t to;
        double t;
    };

    InputSpaceVertices();

    // The number the entry will get as a vertex: vertex count + (its index - pending mark).
    std::uint32_t addInterpolated(std::uint32_t from, std::uint32_t to, double t);
    void materializePending();
    std::uint32_t vertexCount() const { return static_cast<std::uint32_t>(vertices.vertexCount()); }

    // Embedded, not owned by their stores: declared first so that they outlive the stores.
    PropertyDataVector<MultiPolygonVertexIdentifier> inputVertexIds;
    PropertyDataVector<InterpolatedVertexDesc> interpolationDescs;
    PropertyStore vertices;
    PropertyStore interpolations;
    std::uint64_t pendingMark = 0;
};

} // namespace util::poly2d
