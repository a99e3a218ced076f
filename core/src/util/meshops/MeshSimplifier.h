#pragma once

#include "util/mesh/Mesh.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace util {

// Removes vertices by collapsing each into a neighbour, cheapest first. The cost weighs the
// collapsed edge's length by the bending of the surface there and adds penalties for very thin or
// nearly straight corners and for collapses that flip or tangle faces (1000, never collapsed).
// Boundary vertices and the vertices of faces with holes never move. Only the faces' index lists
// change; the caller removes emptied faces and unused vertices afterwards.
class MeshSimplifier {
public:
    MeshSimplifier(const Mesh::VertexList& vertices, Mesh::PolygonList& faces, const Mesh::HoleMap& holeMap);

    // Collapses up to count vertices; returns the number collapsed.
    std::size_t reduce(std::size_t count);

private:
    struct VertexInfo {
        std::uint8_t notCandidate = 1;
        std::uint32_t target = 0;
        float cost = 0.f;
    };

    void evaluate(std::uint32_t v);
    float collapseCost(std::uint32_t v, std::uint32_t u, float minBefore, float maxBefore) const;
    void collapse(std::uint32_t v);
    void queueCandidate(std::uint32_t v);

    const Mesh::VertexList& vertices;
    Mesh::PolygonList& faces;
    std::set<std::uint32_t> locked;
    std::vector<std::vector<std::uint32_t>> vertexFaces;
    std::vector<VertexInfo> info;
    // Equal costs keep their insertion order.
    std::multimap<float, std::uint32_t> queue;
    std::set<std::uint32_t> dirty;
};

} // namespace util
