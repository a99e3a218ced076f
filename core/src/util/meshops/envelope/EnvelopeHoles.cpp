// The face's holes punched through the finished volume (mesh space) and lined with one wall per
// hole edge from the volume's bottom to its top.
#include "util/common/StringUtils.h"
#include "util/mesh/GeometricPrimitives.h"
#include "util/meshops/envelope/EnvelopeSteps.h"

#include <cfloat>
#include <initializer_list>
#include <map>
#include <stdexcept>

namespace util {

namespace {

using V3 = Vector3<float>;

// The one place the envelope reaches the volume cut.
void cutAwayVolume(Mesh& mesh, const Mesh& volume, const V3& direction, float from, float to) {
    mesh.cutWithVolume(volume, &direction, from, to, 0.0008f);
}

// The corner indexes the face mesh, while low and high index the volume; the two vertex lists must
// not be mixed up.
struct HoleCornerRecord {
    std::uint32_t corner;
    std::uint32_t low;
    std::uint32_t high;
};

// Follows the map from `from` until `to`; false when it meets a forbidden vertex or a gap first.
bool followChain(const std::map<std::uint32_t, std::uint32_t>& next, std::uint32_t from, std::uint32_t to,
                 std::initializer_list<std::uint32_t> forbidden, Mesh::IndexList& chain) {
    // The chain receives only the vertices strictly between the ends: with 5 -> 8 and 8 -> 9,
    // going from 5 to 9 yields {8}. On failure it may hold a partial walk.
    chain.clear();
    std::uint32_t at = from;
    // The step limit ends a walk caught in a cycle that never reaches the target.
    for (std::size_t steps = 0; steps <= next.size(); ++steps) {
        const auto found = next.find(at);
        if (found == next.end())
            return false;
        at = found->second;
        if (at == to)
            return true;
        for (std::uint32_t f : forbidden)
            if (at == f)
                return false;
        chain.push_back(at);
    }
    return false;
}

} // namespace

// Finds the volume's lower and upper vertex on the line through origin along d, which must have
// unit length for t and e to be distances. The line runs both ways, so t may be negative. The
// tolerance doubles from 0.0016 until at least two vertices lie near the line; false means none of
// the tolerances up to 0.1024 was enough, or one vertex was picked for both ends.
bool findVertexClosestToRay(const Mesh::VertexList& vertices, const Vector3<float>& origin, const Vector3<float>& d,
                            std::uint32_t& low, std::uint32_t& high) {
    // A multimap, because several vertices can share one t; its order also supplies the smallest
    // and largest t directly.
    std::multimap<float, std::pair<std::uint32_t, float>> along;
    for (float tolerance = 0.0016f; tolerance < 0.2f; tolerance *= 2.f) {
        along.clear();
        for (std::size_t v = 0; v < vertices.size(); ++v) {
            const V3 w = vertices[v] - origin;
            const float t = V3::dot(w, d);
            const float e = (w - d * t).length();
            if (e < tolerance)
                along.emplace(t, std::make_pair(static_cast<std::uint32_t>(v), e));
        }
        if (along.size() >= 2)
            break;
    }
    if (along.size() < 2)
        return false;
    const float tMin = along.begin()->first, tMax = along.rbegin()->first;
    // The range is halved and the vertex nearest the line wins in each half, not the outermost
    // one. With t = 0, 0.01 and 5 the middle is 2.5, so low is whichever of the first two lies
    // closer to the line.
    const float tMid = tMin + (tMax - tMin) * 0.5f;
    // The first entry (smallest key) wins among equal distances.
    auto closest = [&](bool lower) {
        const std::pair<std::uint32_t, float>* best = nullptr;
        for (const auto& [t, entry] : along)
            if ((lower ? t <= tMid : t >= tMid) && (best == nullptr || entry.second < best->second))
                best = &entry;
        if (best == nullptr)
            throw std::runtime_error("findVertexClosestToRay() failed.");
        return best->first;
    };
    low = closest(true);
    high = closest(false);
    return low != high;
}

// Tells whether v, shifted along d, lands on the segment from a to b. t is measured from a and may
// overshoot either end by 8e-4, so the end points themselves count.
bool isOverSegment(const Mesh::VertexList& vertices, std::uint32_t a, std::uint32_t b, std::uint32_t v,
                   const Vector3<float>& d) {
    V3 x;
    float t = 0.f;
    if (!intersectLines3d(vertices[a], vertices[b], vertices[v], d, 1, x, t))
        return false;
    return t >= -8e-4f && t <= (vertices[b] - vertices[a]).length() + 8e-4f;
}

// Returns a new mesh and leaves the given volume as it is. A hole corner without a vertex pair is
// tolerated only where the outline runs nearly straight, since the wall between its neighbours
// then covers it; elsewhere it throws.
std::unique_ptr<Mesh> addInnerSideFacesAndNonplanarizeHoles(const Mesh& volume, const Mesh& mesh,
                                                            std::uint32_t holeFace, const Vector3<float>& d) {
    const Mesh::Polygon& hole = mesh.faces[holeFace];
    std::vector<HoleCornerRecord> records;
    for (std::size_t i = 0; i < hole.vertexIndices.size(); ++i) {
        HoleCornerRecord r{hole.vertexIndices[i], 0, 0};
        if (findVertexClosestToRay(volume.vertices, mesh.vertices[r.corner], d, r.low, r.high))
            records.push_back(r);
        else if (!isCornerNearlyStraight(mesh, hole, i, 2.f))
            throw std::runtime_error("addInnerSideFacesAndNonplanarizeHoles(): failed to find volume vertices.");
    }

    // Corners are moved in this copy, while plane and edge searches go on reading the volume's
    // original positions.
    Mesh::VertexList vertices = volume.vertices;
    Mesh::PolygonList faces = volume.faces;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const HoleCornerRecord &ri = records[i], &rn = records[(i + 1) % records.size()];
        // The wall's four corners in order: low and next low, then next high and high. Equal low
        // vertices mean an edge without length, which needs no wall.
        const std::uint32_t g = ri.low, h = rn.low, l = rn.high, m = ri.high;
        if (g == h)
            continue;
        Mesh::Polygon plane(Mesh::IndexList{g, h, l, m});
        Mesh::computeFaceNormal(volume.vertices, &plane, plane.normal);

        Mesh::IndexList bottom, top;
        bool chained = false;
        std::map<std::uint32_t, std::uint32_t> next;
        // Tried with 0.0008, 0.0016, 0.0032 and 0.0064 until both the bottom and the top chain are
        // complete. A tight plane comes first so that edges merely close to the wall stay out.
        for (float tolerance = 8e-4f; tolerance < 0.0128f && !chained; tolerance *= 2.f) {
            Mesh::DirectedEdgeList edges;
            volume.collectEdgesInPlane(plane, edges, tolerance);
            next.clear();
            auto over = [&](std::uint32_t v) { return isOverSegment(volume.vertices, g, h, v, d); };
            // The plane's edges come as (end, start) pairs: a is an edge's start, b its end.
            for (const Mesh::DirectedEdge& e : edges) {
                const std::uint32_t a = e.to, b = e.from;
                // Only edges whose ends both lie over the segment from g to h are kept. The map
                // leads from an edge's end to its start, so the wall runs along each edge against
                // its direction, as two adjoining faces of a closed volume must.
                if ((b == l && (a == m || over(a))) || (over(b) && (a == m || over(a))))
                    next[b] = a;
            }
            chained = followChain(next, g, h, {g, m, l}, bottom) && followChain(next, l, m, {l, g, h}, top);
        }
        if (!chained && (!followChain(next, g, h, {g, m, l}, bottom) || !followChain(next, l, m, {l, g, h}, top)))
            throw std::runtime_error("addInnerSideFacesAndNonplanarizeHoles(): failed to extract points in plane.");

        // Vertices found between the corners become corners of the wall as well, so it shares
        // whole edges with the faces it adjoins and the seam stays closed.
        Mesh::IndexList wall{g};
        wall.insert(wall.end(), bottom.begin(), bottom.end());
        wall.push_back(h);
        wall.push_back(l);
        wall.insert(wall.end(), top.begin(), top.end());
        wall.push_back(m);
        faces.emplace_back(wall);

        const V3 pg = vertices[g], ph = vertices[h];
        const float span = (ph - pg).length();
        if (span > 8e-4f) {
            const V3 &qi = mesh.vertices[ri.corner], &qn = mesh.vertices[rn.corner];
            // The bottom moves onto the hole's real edge, with vertices in between placed in
            // proportion: one that is 0.5 from g on a span of 2 lands a quarter of the way from qi
            // to qn.
            for (std::uint32_t v : bottom)
                vertices[v] = qi + (qn - qi) * ((vertices[v] - pg).length() / span);
            vertices[g] = qi;
            vertices[h] = qn;
        }
    }
    auto out = std::make_unique<Mesh>("EnvelopeWithInnerFaces", vertices, faces, volume.holes);
    out->material = volume.material;
    out->updateFaceNormals();
    return out;
}

// Works on the volume in mesh space. An exception does not leave this function: it becomes a
// message if errorText is given, and the volume keeps the steps finished before it.
void punchEnvelopeHoles(std::unique_ptr<Mesh>& volume, const Mesh& mesh, const Mesh::IndexList& holeFaces,
                        const Matrix<float>& frame, const std::vector<float>& offsets, float maxHeight,
                        const Vector3<float>& direction, std::wstring* errorText) {
    float lowest = FLT_MAX, highest = -FLT_MAX;
    for (float o : offsets) {
        lowest = std::min(lowest, o);
        highest = std::max(highest, o);
    }
    for (std::uint32_t hole : holeFaces)
        for (std::uint32_t v : mesh.faces[hole].vertexIndices) {
            // Measured through the envelope's frame so that hole corners and offsets are heights
            // on the same scale.
            const float y = frame.transformPoint(mesh.vertices[v]).y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
    // Lets the cutting body stick out at both ends even when the face is uneven: heights from 0 to
    // 0.4 give a margin of 1.6, so it reaches from -1.6 to maxHeight + 1.6.
    const float margin = (highest - lowest) * 1.5f + 1.f;
    try {
        // All holes are cut before the first one is lined, because lining adds walls and moves
        // bottom vertices, and the later cuts would then meet a changed volume.
        for (std::uint32_t hole : holeFaces) {
            const std::unique_ptr<Mesh> cut =
                Mesh::extrudeFaceToVolume(mesh, hole, direction, -margin, maxHeight + margin);
            cutAwayVolume(*volume, *cut, direction, -margin, maxHeight + margin);
        }
        for (std::uint32_t hole : holeFaces)
            volume = addInnerSideFacesAndNonplanarizeHoles(*volume, mesh, hole, direction);
    } catch (const std::exception& e) {
        if (errorText)
            *errorText += L"\nPunching holes failed: " + StringUtils::toOSWide(e.what());
    } catch (...) {
        if (errorText)
            *errorText += L"\nPunching holes failed.";
    }
}

} // namespace util
