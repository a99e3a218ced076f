// Index mode of the triangulator: triangle index lists over the given positions, or over one
// output vertex per face corner with its attributes.
#include "util/mesh/EdgeCounts.h"
#include "util/mesh/Triangulator.h"

#include <algorithm>
#include <functional>

namespace util {

namespace {

// Estimates how many indices the faces will give, for reserving: n corners without holes make n -
// 2 triangles, so a pentagon counts 9. Faces that are holes are counted like any other, so with
// holes the list may still grow past the reserve.
std::size_t reservedIndexCount(const Mesh::PolygonList& faces) {
    std::size_t count = 0;
    // Below two corners the unsigned subtraction would wrap around to a huge count, so such faces
    // are left out; two corners add 0.
    for (const Mesh::Polygon& f : faces)
        if (f.vertexIndices.size() >= 2)
            count += 3 * (f.vertexIndices.size() - 2);
    return count;
}

// Corners of hole faces count too, because they also become output vertices.
std::size_t totalCornerCount(const Mesh::PolygonList& faces) {
    std::size_t count = 0;
    for (const Mesh::Polygon& f : faces)
        count += f.vertexIndices.size();
    return count;
}

// The distinct undirected face edges as (smaller, larger) pairs in ascending key order.
std::unique_ptr<TriangleMesh::EdgeList> faceEdges(const Mesh& source) {
    auto edges = std::make_unique<TriangleMesh::EdgeList>();
    // Holding the shared pointer keeps the counts alive while they are listed.
    const std::shared_ptr<const EdgeUseMap> held = source.getEdgeUseCounts();
    Mesh::IndexList pairs;
    listUndirectedEdges(*held, pairs);
    edges->reserve(pairs.size() / 2);
    // The list is flat, two entries per edge: 1, 4, 2, 3 becomes (1, 4) and (2, 3). Testing i + 1
    // rather than size() - 1 also holds for an empty list, where the subtraction would wrap.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        edges->emplace_back(pairs[i], pairs[i + 1]);
    return edges;
}

} // namespace

// Clears the pointers without freeing anything, since they only borrow lists that the running call
// owns.
void Triangulator::detachIndexOutputs() {
    indexTriangles = nullptr;
    indexVertices = nullptr;
    indexNormals = nullptr;
    indexUVLists = nullptr;
}

namespace {

// Detaches the index-mode outputs on every way out of a call; the lists belong to the caller's
// unique pointers.
class IndexOutputGuard {
public:
    explicit IndexOutputGuard(std::function<void()> detach) : detach(std::move(detach)) {}
    ~IndexOutputGuard() { detach(); }
    // A copy would run the callback a second time, and could clear the pointers while the call
    // still writes through them.
    IndexOutputGuard(const IndexOutputGuard&) = delete;
    IndexOutputGuard& operator=(const IndexOutputGuard&) = delete;

private:
    std::function<void()> detach;
};

} // namespace

// Face indices go into the output unchanged, so the given positions must be addressable by the
// same indices as the source's vertices. The tessellated triangles arrive in the index list
// through the member pointers set below.
std::unique_ptr<TriangleMesh> Triangulator::createTriangleMesh(const Mesh& source, Mesh::VertexList vertices,
                                                               int edgeMode) {
    outputMode = 1;
    auto indices = std::make_unique<TriangleMesh::IndexList>();
    indices->reserve(reservedIndexCount(source.faces));
    auto positions = std::make_unique<TriangleMesh::VertexList>(std::move(vertices));
    // Declared after the lists, so it is destroyed before them: the members never outlast the
    // lists they point to, even when tessellation throws.
    const IndexOutputGuard guard([this] { detachIndexOutputs(); });
    indexTriangles = indices.get();
    indexVertices = positions.get();

    holeIndex.build(source.holes, source.faces.size());
    for (std::size_t i = 0; i < source.faces.size(); ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        // A hole gives no triangles of its own; its corners are submitted as a contour of the face
        // that holds it.
        if (holeIndex.hole[i] != 0)
            continue;
        const Mesh::Polygon& face = source.faces[i];
        const std::size_t corners = face.vertexIndices.size();
        if (corners < 3)
            continue;
        // Every face with holes is tessellated, triangles included, so that its holes stay open.
        const HoleList holes = holeIndex.holesOf(source.holes, index);
        if (corners == 3 && holes.empty()) {
            indices->insert(indices->end(), face.vertexIndices.begin(), face.vertexIndices.end());
            continue;
        }
        // Must come before the records are filled: they are written by position rather than
        // appended, so the room for outer and hole corners has to exist already.
        prepareRecords(face, holes, source.faces);
        std::size_t k = 0;
        for (std::uint32_t v : face.vertexIndices)
            vertexRecords[k++] = VertexRecord{nullptr, v};
        // Marks where a contour stops, counted over all records of the face: a square with a
        // triangular hole gives 4, then 7.
        contourEnds.push_back(k);
        for (std::uint32_t h : holes) {
            for (std::uint32_t v : source.faces[h].vertexIndices)
                vertexRecords[k++] = VertexRecord{nullptr, v};
            contourEnds.push_back(k);
        }
        tessellate(face.normal);
    }

    std::unique_ptr<TriangleMesh::EdgeList> edges;
    // Mode 1 hands over the distinct face edges as a separate list. Mode 2 puts the source's edge
    // records among the triangles instead, and any mode but 1 passes a null edge list on.
    if (edgeMode == 1) {
        edges = faceEdges(source);
    } else if (edgeMode == 2) {
        for (const Mesh::Polygon& edge : source.edges) {
            if (edge.vertexIndices.size() < 2)
                continue;
            // An edge becomes a triangle without area by repeating its second end; further indices
            // in the record are ignored.
            const std::uint32_t a = edge.vertexIndices[0], b = edge.vertexIndices[1];
            indices->insert(indices->end(), {a, b, b});
        }
    }
    return factory->create(std::move(positions), nullptr, nullptr, std::move(indices), std::move(edges));
}

// Appends one entry to the positions, the normals and each created coordinate list, which keeps
// them equally long. It also records in vertexMap where the source vertex went.
void Triangulator::appendCornerAttributes(const Mesh& source, const Mesh::Polygon& polygon, std::size_t corner,
                                          bool holeFace, const std::array<bool, Mesh::UV_SET_COUNT>& setUse,
                                          Mesh::IndexList& vertexMap) {
    const std::uint32_t v = polygon.vertexIndices[corner];
    indexVertices->push_back(source.vertices[v]);
    // A vertex shared by several corners is output once per corner and the last one wins: output
    // as 5 and later as 9, it maps to 9.
    const auto outputIndex = static_cast<std::uint32_t>(indexVertices->size() - 1);
    if (v < vertexMap.size())
        vertexMap[v] = outputIndex;

    // A corner without its own normal takes the polygon's, negated when the polygon is a hole.
    if (corner < polygon.normalIndices.size())
        indexNormals->push_back(source.normals[polygon.normalIndices[corner]]);
    else
        indexNormals->push_back(holeFace ? -polygon.normal : polygon.normal);

    // Every created coordinate list gets one entry per output vertex, so that indices into the
    // position list address every list alike; a corner without coordinates gets (0, 0).
    for (std::size_t s = 0; s < indexUVLists->size(); ++s) {
        const std::unique_ptr<TriangleMesh::UVList>& list = (*indexUVLists)[s];
        if (!list)
            continue;
        // A set the material uses but the corner lacks falls back to the coordinates of set 0
        // before settling for zeros; set 0 itself has no such fallback.
        if (corner < polygon.uvIndices[s].size())
            list->push_back(source.uvSets[s][polygon.uvIndices[s][corner]]);
        else if (s >= 1 && setUse[s] && corner < polygon.uvIndices[0].size())
            list->push_back(source.uvSets[0][polygon.uvIndices[0][corner]]);
        else
            list->emplace_back(0.f, 0.f);
    }
}

// Gives every face corner its own output vertex, so corners that share a position can still differ
// in normal and coordinates.
std::unique_ptr<TriangleMesh> Triangulator::createTriangleMeshWithAttributes(const Mesh& source,
                                                                             const Material& material, int maxUVSets) {
    outputMode = 1;
    const std::size_t corners = totalCornerCount(source.faces);
    auto indices = std::make_unique<TriangleMesh::IndexList>();
    indices->reserve(reservedIndexCount(source.faces));
    auto positions = std::make_unique<TriangleMesh::VertexList>();
    positions->reserve(corners);
    auto normals = std::make_unique<TriangleMesh::VertexList>();
    normals->reserve(corners);
    // A negative limit means all source sets: with three sets, -1 gives 3 and 1 gives 1. The count
    // is then capped at UV_SET_COUNT.
    const std::size_t setCount =
        maxUVSets < 0 ? source.uvSets.size() : std::min<std::size_t>(maxUVSets, source.uvSets.size());
    auto uvLists = std::make_unique<TriangleMesh::UVLists>(std::min(setCount, Mesh::UV_SET_COUNT));
    const std::array<bool, Mesh::UV_SET_COUNT> setUse = getMaterialUVSetUse(material);
    // Slots that are neither filled in the source nor used by the material stay null, and the
    // corner code skips them.
    for (std::size_t s = 0; s < uvLists->size(); ++s) {
        if (!source.uvSets[s].empty() || setUse[s]) {
            (*uvLists)[s] = std::make_unique<TriangleMesh::UVList>();
            (*uvLists)[s]->reserve(corners);
        }
    }
    const IndexOutputGuard guard([this] { detachIndexOutputs(); });
    indexTriangles = indices.get();
    indexVertices = positions.get();
    indexNormals = normals.get();
    indexUVLists = uvLists.get();

    // Source vertices that no submitted corner uses keep the entry 0.
    Mesh::IndexList vertexMap(source.vertices.size(), 0);
    holeIndex.build(source.holes, source.faces.size());
    for (std::size_t i = 0; i < source.faces.size(); ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        if (holeIndex.hole[i] != 0)
            continue;
        const Mesh::Polygon& face = source.faces[i];
        const std::size_t n = face.vertexIndices.size();
        if (n < 3)
            continue;
        const HoleList holes = holeIndex.holesOf(source.holes, index);
        prepareRecords(face, holes, source.faces);

        // The corners are appended in one block, outer contour first and then the holes in order.
        // The records below number them by counting up from here, so both passes must walk the
        // same order.
        const auto first = static_cast<std::uint32_t>(positions->size());
        for (std::size_t c = 0; c < n; ++c)
            appendCornerAttributes(source, face, c, false, setUse, vertexMap);
        for (std::uint32_t h : holes)
            for (std::size_t c = 0; c < source.faces[h].vertexIndices.size(); ++c)
                appendCornerAttributes(source, source.faces[h], c, true, setUse, vertexMap);

        if (n == 3 && holes.empty()) {
            // The three corners were just appended, so with first at 6 the triangle is 6, 7, 8.
            indices->insert(indices->end(), {first, first + 1, first + 2});
            continue;
        }
        std::size_t k = 0;
        // With first at 10, a square with a triangular hole gets 10 to 13 for the outer contour
        // and 14 to 16 for the hole.
        auto next = first;
        for (std::size_t c = 0; c < n; ++c)
            vertexRecords[k++] = VertexRecord{nullptr, next++};
        contourEnds.push_back(k);
        for (std::uint32_t h : holes) {
            for (std::size_t c = 0; c < source.faces[h].vertexIndices.size(); ++c)
                vertexRecords[k++] = VertexRecord{nullptr, next++};
            contourEnds.push_back(k);
        }
        tessellate(face.normal);
    }

    std::unique_ptr<TriangleMesh::EdgeList> edges;
    // Reached when no face was submitted, for instance when all have fewer than three corners.
    if (positions->empty()) {
        // Without face corners the edge records supply the output vertices: their end points, with
        // the edges between them.
        edges = std::make_unique<TriangleMesh::EdgeList>();
        for (const Mesh::Polygon& edge : source.edges) {
            if (edge.vertexIndices.size() < 2)
                continue;
            // Read before the two appends, so that a and a + 1 name the end points about to be
            // added.
            const auto a = static_cast<std::uint32_t>(positions->size());
            appendCornerAttributes(source, edge, 0, false, setUse, vertexMap);
            appendCornerAttributes(source, edge, 1, false, setUse, vertexMap);
            edges->emplace_back(a, a + 1);
        }
    } else {
        edges = faceEdges(source);
        // The face edges name source vertices and must be translated to output vertices. With
        // several outputs for one vertex, the edge attaches to the last one appended.
        for (auto& [a, b] : *edges) {
            a = a < vertexMap.size() ? vertexMap[a] : 0;
            b = b < vertexMap.size() ? vertexMap[b] : 0;
        }
    }
    // A mesh that gives no triangle still shows its first edge, as a degenerate triangle.
    if (indices->empty() && !edges->empty()) {
        const auto [e0, e1] = edges->front();
        if (e0 < positions->size() && e1 < positions->size())
            indices->insert(indices->end(), {e0, e1, e0});
    }
    return factory->create(std::move(positions), std::move(normals), std::move(uvLists), std::move(indices),
                           std::move(edges));
}

} // namespace util
