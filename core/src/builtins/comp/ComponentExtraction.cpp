// Taking one component mesh apart into faces, edges, face edges, vertices or holes, with the
// border/inside classes and the roof-edge classes (eave, hip, valley, ridge) when asked for.
#include "builtins/comp/Component.h"

#include "moxx/LogFormatter.h"
#include "util/mesh/EdgeCounts.h"
#include "util/mesh/MeshConnectivity.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

using util::Mesh;
using V3 = util::Vector3<float>;

// Single-precision sine and cosine of 10 degrees (0.17453292 rad).
constexpr float SIN10 = 0.17364818f;
// The two constants are compared with the y part of unit normals, or with rise over length, which
// spares computing angles.
constexpr float COS10 = 0.98480773f;
// 0.0008 squared in single precision.
constexpr float MIN_EDGE_LENGTH_SQUARED = 6.3999994e-7f;
constexpr float DEGREES_PER_RADIAN = 57.29578f;

bool hasNonFaces(const Mesh& mesh) {
    return !mesh.points.empty() || !mesh.edges.empty();
}

// A hole face shades and classifies with its normal negated.
V3 orientedNormal(const Mesh& mesh, const Mesh::HoleMap& holeMap, std::uint32_t face) {
    const V3& n = mesh.faces[face].normal;
    return holeMap.findOuterFace(face) != Mesh::HOLE_END ? -n : n;
}

// Signed angle in degrees from a to b about the axis d, both projected onto the plane normal
// to d.
float signedAngle(const V3& a, const V3& b, const V3& d) {
    // Subtracting the part along the axis leaves both vectors in the plane across it. There y is
    // proportional to the sine and x to the cosine. For a = (1,0,0), b = (0,1,0) and d = (0,0,1),
    // y is 1 and x is 0, giving 90; swapping a and b gives -90.
    V3 axis = d;
    axis.normalize();
    const V3 ap = a - axis * V3::dot(a, axis);
    const V3 bp = b - axis * V3::dot(b, axis);
    const double y = V3::dot(V3::cross(ap, bp), axis);
    const double x = V3::dot(ap, bp);
    return static_cast<float>(std::atan2(y, x)) * DEGREES_PER_RADIAN;
}

// The component owns its polygon, so the roof pass can change it without touching the mesh.
void addOwned(ComponentList& out, const Mesh& mesh, Mesh::Polygon polygon, std::int32_t classes) {
    out.push_back(
        std::make_unique<SingleComponent>(mesh, std::make_unique<Mesh::Polygon>(std::move(polygon)), classes));
}

// Classes of edge components that inside edges get in the roof pass.
void classifyRoofEdges(const Mesh& mesh, ComponentList& out, std::size_t first, const std::set<std::uint64_t>& concave,
                       const std::set<std::uint32_t>& eaveVertices) {
    // Starts at first because earlier entries may come from other meshes, whose vertex indices
    // mean nothing here. The cast holds since extractEdgeComponents appends only SingleComponent
    // objects.
    for (std::size_t i = first; i < out.size(); ++i) {
        auto& c = static_cast<SingleComponent&>(*out[i]);
        if ((c.classes & Component::INSIDE) == 0)
            continue;
        const V3 up = c.getPolygon().normal;
        // An edge whose normal points within 10 degrees of straight down gets no roof class and
        // stays merely INSIDE.
        if (up.y < 0.f && std::fabs(up.y) > COS10)
            continue;
        Mesh::Polygon& p = c.editPolygon();
        // Puts the lower vertex first, so roof edges run upwards. Ends at equal height are swapped
        // too.
        if (mesh.vertices[p.vertexIndices[0]].y >= mesh.vertices[p.vertexIndices[1]].y)
            std::swap(p.vertexIndices[0], p.vertexIndices[1]);
        const std::uint32_t a = p.vertexIndices[0];
        const std::uint32_t b = p.vertexIndices[1];
        // The key ignores direction, so the swap above does not disturb the lookup.
        const bool isConcave = concave.count(util::undirectedEdgeKey(a, b)) != 0;
        // Touching an eave at either end makes the edge a valley or hip, whatever its normal. Away
        // from eaves the normal must lean more than 10 degrees from the horizontal to give a
        // valley or ridge; otherwise no class is added.
        if (eaveVertices.count(a) != 0 || eaveVertices.count(b) != 0)
            c.classes |= isConcave ? Component::VALLEY : Component::HIP;
        else if (std::fabs(up.y) > SIN10)
            c.classes |= isConcave ? Component::VALLEY : Component::RIDGE;
    }
}

} // namespace

void extractFaceComponents(const Mesh& mesh, ComponentList& out, bool classify, bool withNonFaces) {
    if (hasNonFaces(mesh)) {
        if (!withNonFaces)
            return;
        // Points come before edges, the same choice getPolygon makes when it resolves the index.
        // These components are BORDER even when classify is off.
        const Mesh::PolygonList& list = !mesh.points.empty() ? mesh.points : mesh.edges;
        for (std::size_t i = 0; i < list.size(); ++i)
            out.push_back(std::make_unique<SingleComponent>(Component::BORDER, mesh, static_cast<std::uint32_t>(i)));
        return;
    }
    const Mesh::HoleMap holeMap(mesh.holes);
    std::shared_ptr<const util::EdgeUseMap> counts;
    if (classify)
        counts = mesh.getEdgeUseCounts();
    // Room for every face at once (holes make fewer), still growing by doubling over many meshes.
    if (const std::size_t needed = out.size() + mesh.faces.size(); needed > out.capacity())
        out.reserve(std::max(needed, 2 * out.capacity()));
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        // A hole gets no component of its own; it is reached through its outer face.
        if (holeMap.findOuterFace(f) != Mesh::HOLE_END)
            continue;
        std::int32_t classes = 0;
        if (classify) {
            bool border = util::faceHasOpenEdge(*counts, mesh.faces[f].vertexIndices);
            // An open edge on a hole's outline also makes the outer face BORDER. The holes are
            // looked at only if the face's own outline has none.
            if (const Mesh::IndexList* holes = holeMap.find(f); !border && holes != nullptr)
                for (std::uint32_t h : *holes)
                    border = border || util::faceHasOpenEdge(*counts, mesh.faces[h].vertexIndices);
            classes = border ? Component::BORDER : Component::INSIDE;
        }
        out.push_back(std::make_unique<SingleComponent>(classes, mesh, f));
    }
}

void extractEdgeComponents(const Mesh& mesh, ComponentList& out, bool roofEdges) {
    if (!mesh.points.empty())
        return;
    // An explicit edge list is taken as it stands: no roof classes are worked out, even if
    // roofEdges is set.
    if (!mesh.edges.empty()) {
        for (std::size_t i = 0; i < mesh.edges.size(); ++i)
            out.push_back(std::make_unique<SingleComponent>(Component::BORDER, mesh, static_cast<std::uint32_t>(i)));
        return;
    }
    const Mesh::HoleMap holeMap(mesh.holes);
    const util::MeshConnectivity connectivity(mesh);
    const std::size_t first = out.size();
    std::set<std::uint64_t> concave;
    std::set<std::uint32_t> eaveVertices;
    for (const util::MeshConnectivity::Edge& e : connectivity.edges) {
        const V3& pLo = mesh.vertices[e.first];
        const V3& pHi = mesh.vertices[e.second];
        const V3 d = pHi - pLo;
        const V3 nA = orientedNormal(mesh, holeMap, e.faces.front());
        // A fold angle needs exactly two faces, so border edges and edges shared by three or more
        // never count as concave.
        if (roofEdges && e.faces.size() == 2) {
            const V3 nB = orientedNormal(mesh, holeMap, e.faces[1]);
            // Swapping the normals for a reversed edge keeps the sign tied to the fold, not to the
            // direction in which the edge is stored.
            const float angle = e.reversed ? signedAngle(nB, nA, d) : signedAngle(nA, nB, d);
            // The margins leave out flat and fully folded pairs: -90 is concave, while 0 and 90
            // are not.
            if (angle > -179.99f && angle < -0.01f)
                concave.insert(util::undirectedEdgeKey(e.first, e.second));
        }
        // Compares squares to spare a root: a length of 0.0005 gives 2.5e-7 and is dropped, 0.001
        // gives 1e-6 and stays. This also keeps the division by d.length() below away from zero.
        if (d.lengthSquared() < MIN_EDGE_LENGTH_SQUARED) {
            moxx::LogDebug("extractEdgeComponents() : edge with zero length [%f, limit = %f] encountered, ignoring.") %
                d.length() % 0.0008f;
            continue;
        }
        V3 s(0.f, 0.f, 0.f);
        for (std::uint32_t f : e.faces)
            s += orientedNormal(mesh, holeMap, f);
        // The double cross product keeps the part of the summed normals that is perpendicular to
        // the edge, scaled by the squared edge length.
        V3 up = V3::cross(V3::cross(d, s), d);
        const float upLength = up.length();
        // Opposite normals cancel to a length near zero, which cannot be divided by; the first
        // face's normal then takes the place of the sum.
        if (upLength > 1e-25f)
            up = up * (1.f / upLength);
        else
            up = V3::cross(V3::cross(d, nA), d);

        // The component runs against the direction in which its first face walks the edge.
        Mesh::Polygon polygon =
            e.reversed ? Mesh::Polygon(e.first, e.second, up) : Mesh::Polygon(e.second, e.first, up);
        // One face means border; two or more all count as inside.
        std::int32_t classes = e.faces.size() == 1 ? Component::BORDER : Component::INSIDE;
        // An eave is a border edge with an upward-leaning normal that itself climbs less than 10
        // degrees. Over a length of 10, a height difference of 1 gives 0.1 and passes, while 2
        // gives 0.2 and fails.
        if (roofEdges && e.faces.size() == 1 && up.y > SIN10 && std::fabs(pLo.y - pHi.y) / d.length() < SIN10) {
            classes |= Component::EAVE;
            eaveVertices.insert(e.first);
            eaveVertices.insert(e.second);
        }
        addOwned(out, mesh, std::move(polygon), classes);
    }
    // Must wait until the loop is done, because an inside edge can come before the eave that it
    // touches.
    if (roofEdges)
        classifyRoofEdges(mesh, out, first, concave, eaveVertices);
}

void extractFaceEdgeComponents(const Mesh& mesh, ComponentList& out, bool classify) {
    if (hasNonFaces(mesh))
        return;
    const Mesh::HoleMap holeMap(mesh.holes);
    std::shared_ptr<const util::EdgeUseMap> counts;
    if (classify)
        counts = mesh.getEdgeUseCounts();
    // Room for every face at once (holes make fewer), still growing by doubling over many meshes.
    if (const std::size_t needed = out.size() + mesh.faces.size(); needed > out.capacity())
        out.reserve(std::max(needed, 2 * out.capacity()));
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        const Mesh::IndexList& vi = mesh.faces[f].vertexIndices;
        const V3 n = orientedNormal(mesh, holeMap, f);
        for (std::size_t k = 0; k < vi.size(); ++k) {
            const std::uint32_t a = vi[k];
            // The modulo closes the outline: in a face of four vertices, the last edge runs from
            // vertex 3 back to 0.
            const std::uint32_t b = vi[(k + 1) % vi.size()];
            // Lies in the face's plane and points away from its interior when the outline runs
            // counter-clockwise about n: edge (1,0,0) with n = (0,0,1) gives (0,-1,0).
            V3 normal = V3::cross(mesh.vertices[b] - mesh.vertices[a], n);
            const float length = normal.length();
            // Coinciding end points give no direction, so a fixed upward normal stands in and
            // nothing is divided by zero.
            normal = length > 1e-25f ? normal * (1.f / length) : V3(0.f, 1.f, 0.f);
            std::int32_t classes = 0;
            if (classify) {
                const auto it = counts->find(util::undirectedEdgeKey(a, b));
                // Only a use count of exactly 1 is border. An edge shared by two faces yields one
                // component per face, both INSIDE.
                classes = it != counts->end() && it->second == 1 ? Component::BORDER : Component::INSIDE;
            }
            addOwned(out, mesh, Mesh::Polygon(a, b, normal), classes);
        }
    }
}

void extractVertexComponents(const Mesh& mesh, ComponentList& out, bool classify) {
    std::vector<Mesh::IndexList> vertexPolygons;
    mesh.buildVertexPolygonLists(vertexPolygons);
    // The hole table describes faces; it does not apply to a point or edge list.
    const Mesh::HoleMap holeMap(hasNonFaces(mesh) ? Mesh::IndexList{} : mesh.holes);
    Mesh::VertexList normals;
    mesh.computeVertexNormalsFromFaces(holeMap, vertexPolygons, normals);

    std::vector<bool> onBorder;
    if (classify) {
        // Sized only when classifying; the loop at the end reads it under the same condition.
        onBorder.assign(mesh.vertices.size(), false);
        const std::shared_ptr<const util::EdgeUseMap> counts = mesh.getEdgeUseCounts();
        for (const auto& [key, count] : *counts) {
            if (count != 1)
                continue;
            // The key packs two vertex indices of 32 bits each, so both halves are marked. Indices
            // past the vertex list are skipped.
            for (const std::uint64_t v : {key & 0xFFFFFFFFu, key >> 32})
                if (v < onBorder.size())
                    onBorder[v] = true;
        }
    }
    // Runs over the vertex list itself, so a vertex that no face uses gets a component as well.
    for (std::uint32_t v = 0; v < mesh.vertices.size(); ++v) {
        const std::int32_t classes = classify ? (onBorder[v] ? Component::BORDER : Component::INSIDE) : 0;
        addOwned(out, mesh, Mesh::Polygon(v, normals[v]), classes);
    }
}

void extractHoleComponents(const Mesh& mesh, ComponentList& out) {
    if (hasNonFaces(mesh) || mesh.holes.empty())
        return;
    const Mesh::HoleMap holeMap(mesh.holes);
    // Holes are referenced by face index, which works because meshes with points or edges have
    // already returned. Entries past the face list are dropped.
    for (const auto& [hole, outer] : holeMap.outerOfHole)
        if (hole < mesh.faces.size())
            out.push_back(std::make_unique<SingleComponent>(0, mesh, hole));
}
