// Reading one skeleton at one distance: which halfedges the front crosses, the border face of every
// contour edge, and the offset rings traced across the faces.
#include "util/cgal/OffsetMeshBuilder.h"

#include "util/RuntimeErrorST.h"
#include "util/mesh/MeshPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cgal {

namespace {

// A frame corner of the exterior skeleton: the first four contour vertices.
bool isFrameCorner(const SkeletonVertex& v) {
    return v->is_contour() && v->id() < 4;
}

void raiseIndices(util::Mesh::Polygon& polygon, std::uint32_t by) {
    for (auto& i : polygon.vertexIndices)
        i += by;
}

} // namespace

// The kind fills the top two bits and the id the low 32, so Crossing with id 5 gives 2^62 + 5 and
// Node with id 5 gives 5. The cast to 32 unsigned bits keeps a negative id from spreading into the
// kind.
std::uint64_t offsetVertexKey(OffsetVertexKind kind, int halfedgeId) {
    return (static_cast<std::uint64_t>(kind) << 62) | static_cast<std::uint32_t>(halfedgeId);
}

// Steps round the face until a halfedge is no bisector; a face without one would keep the loop
// running for ever.
Halfedge contourHalfedge(Skeleton::Face_const_handle face) {
    Halfedge h = face->halfedge();
    while (h->is_bisector())
        h = h->next();
    return h;
}

OffsetMeshBuilder::OffsetMeshBuilder(SkeletonPtr skeleton, float z, double distance, bool ringsOrdered,
                                     bool invertFaces, const std::vector<unsigned>* ringSizes)
    : ringsOrdered(ringsOrdered), distance(distance), skeleton(std::move(skeleton)), z(z), invertFaces(invertFaces) {
    // The order matters: both later steps read the two sets filled here, and the rings reuse
    // crossing vertices already numbered for the border faces. The parameter `skeleton` has been
    // moved from by now; the steps use the member.
    classifyHalfedges();
    buildBorderFaces(ringSizes);
    traceOffsetContours();
}

// At distance 0 the ordinary contour edges land in beyondFront as well (0 <= 0), hence the test on
// the sign. At a positive distance their ends, at time 0, lie behind the front, so only frame
// edges are found there.
bool OffsetMeshBuilder::isFrameFace(const Halfedge& contour) const {
    return distance > 0 && beyondFront.count(contour->id()) != 0;
}

void OffsetMeshBuilder::classifyHalfedges() {
    const double e = std::abs(distance);
    for (auto h = skeleton->halfedges_begin(); h != skeleton->halfedges_end(); ++h) {
        const SkeletonVertex t = h->vertex();
        const SkeletonVertex s = h->opposite()->vertex();
        // Has to precede the time tests: frame corners are contour vertices at time 0, so the
        // frame's edges would otherwise count as behind the front and get border faces.
        if (distance > 0 && (isFrameCorner(t) || isFrameCorner(s))) {
            beyondFront.insert(h->id());
            continue;
        }
        if (atInfiniteTime(t) || atInfiniteTime(s))
            throw util::RuntimeErrorST("skeleton computation failed!");
        const double tt = t->time(), ts = s->time();
        // Half-open on purpose of nodes right on the front. At e = 2 a halfedge from time 0 to 2
        // stays whole, one from 2 to 5 is crossed at its lower end, and one from 2 to 2 is beyond.
        if (std::min(tt, ts) <= e && e < std::max(tt, ts)) {
            // With the target at time 1, the source at 5 and e = 2 the weights are 1 and 3, so the
            // point is (s + 3t) / 4, a quarter of the way from target to source. If the target is
            // the later end, weights and sum are all negative and the signs cancel.
            const float toTarget = static_cast<float>(e - tt), toSource = static_cast<float>(ts - e);
            const float sum = toTarget + toSource;
            crossings[h->id()] = {
                (static_cast<float>(s->point().x()) * toTarget + static_cast<float>(t->point().x()) * toSource) / sum,
                (static_cast<float>(s->point().y()) * toTarget + static_cast<float>(t->point().y()) * toSource) / sum,
                z};
        } else if (e <= tt && e <= ts) {
            beyondFront.insert(h->id());
        }
    }
}

std::uint32_t OffsetMeshBuilder::crossingVertex(const Halfedge& h) {
    // Taking the larger id gives both directions one key: halfedges 6 and 7 both look up 7. That
    // is how neighbouring faces and the rings come to share the point.
    const std::uint64_t key = offsetVertexKey(OffsetVertexKind::Crossing, std::max(h->id(), h->opposite()->id()));
    const auto [it, added] = vertexIndex.emplace(key, static_cast<std::uint32_t>(vertices.size()));
    if (added) {
        const auto& p = crossings.at(h->id());
        vertices.push_back({p[0], p[1], p[2]});
    }
    return it->second;
}

// Keyed by the halfedge's own id, so faces meeting at a node each get their own copy of it, laid
// flat at z.
std::uint32_t OffsetMeshBuilder::nodeVertex(const Halfedge& h) {
    const auto [it, added] = vertexIndex.emplace(offsetVertexKey(OffsetVertexKind::Node, h->id()),
                                                 static_cast<std::uint32_t>(vertices.size()));
    if (added) {
        const Point& p = h->vertex()->point();
        vertices.push_back({static_cast<float>(p.x()), static_cast<float>(p.y()), z});
    }
    return it->second;
}

void OffsetMeshBuilder::buildBorderFaces(const std::vector<unsigned>* ringSizes) {
    const double e = std::abs(distance);
    for (auto f = skeleton->faces_begin(); f != skeleton->faces_end(); ++f) {
        const Halfedge c = contourHalfedge(f);
        if (isFrameFace(c))
            continue;
        util::Mesh::Polygon face;
        auto& corners = face.vertexIndices;
        Halfedge h = c;
        do {
            if (beyondFront.count(h->id()) != 0) {
                // wholly at or beyond the front: nothing of it stays
            } else if (crossings.count(h->id()) != 0) {
                corners.push_back(crossingVertex(h));
                // Coming down through the front, the target is still part of the strip and follows
                // the crossing; going up it is not. A target exactly at e coincides with the
                // crossing, so the strict test avoids a doubled corner.
                if (h->vertex()->time() < e)
                    corners.push_back(nodeVertex(h));
            } else {
                corners.push_back(nodeVertex(h));
            }
            h = h->next();
        } while (h != c);
        // The walk lists the contour edge's target first and its source last. After the turn and
        // the rotation below, the face opens with its contour edge: source, target for an inward
        // distance, target, source for an outward one.
        if (distance > 0)
            std::reverse(corners.begin(), corners.end());
        if (corners.size() != 1)
            std::rotate(corners.begin(), corners.end() - 1, corners.end());
        borderFaces.push_back(std::move(face));
    }

    // The skeleton makes the face of edge (corner i - 1, corner i) its face i; border face i is to
    // belong to edge (corner i, corner i + 1) of its ring.
    if (distance > 0) {
        std::reverse(borderFaces.begin(), borderFaces.end());
    } else if (ringsOrdered && ringSizes) {
        // Each ring's faces move up by one within that ring: sizes 4 and 3 give the order 1, 2, 3,
        // 0, 5, 6, 4.
        std::vector<std::size_t> order;
        std::size_t before = 0;
        for (const unsigned size : *ringSizes) {
            for (unsigned k = 1; k <= size; ++k)
                order.push_back(before + k % size);
            before += size;
        }
        // Ring sizes that do not add up to the number of faces leave the skeleton's order as it
        // is.
        if (order.size() == borderFaces.size()) {
            util::Mesh::PolygonList ordered;
            ordered.reserve(order.size());
            for (const std::size_t i : order)
                ordered.push_back(borderFaces[i]);
            borderFaces.swap(ordered);
        }
    } else if (!borderFaces.empty()) {
        std::rotate(borderFaces.begin(), borderFaces.begin() + 1, borderFaces.end());
    }
    if (invertFaces)
        for (auto& face : borderFaces)
            face.reverse();
}

void OffsetMeshBuilder::traceOffsetContours() {
    std::set<int> visited;
    // A trace on a broken structure would never close; a sound one passes each halfedge at most once.
    const std::size_t stepLimit = 2 * skeleton->size_of_halfedges() + 2;
    for (auto f = skeleton->faces_begin(); f != skeleton->faces_end(); ++f) {
        const Halfedge c = contourHalfedge(f);
        if (isFrameFace(c))
            continue;
        // Stops at a halfedge marked by an earlier trace, so a ring already found from another
        // face is not started again. The break below lets each face start one ring at most.
        for (Halfedge h = c->next(); h != c && visited.count(h->id()) == 0; h = h->next()) {
            if (crossings.count(h->id()) == 0)
                continue;
            util::Mesh::Polygon ring;
            auto& corners = ring.vertexIndices;
            const Halfedge m = h->opposite();
            Halfedge o = m;
            std::size_t steps = 0;
            // At a crossed halfedge the trace records the point, changes to the opposite halfedge
            // and so enters the neighbouring face; otherwise it walks on round the current face.
            // It closes on returning to m.
            do {
                if (crossings.count(o->id()) != 0) {
                    corners.push_back(crossingVertex(o));
                    o = o->opposite();
                    visited.insert(o->id());
                }
                o = o->next();
            } while (o != m && ++steps < stepLimit);
            // Crossings met as a, b, c, d become b, c, d, a, and for an inward distance a, d, c,
            // b.
            if (!corners.empty())
                std::rotate(corners.begin(), corners.begin() + 1, corners.end());
            if (distance <= 0)
                std::reverse(corners.begin(), corners.end());
            offsetPolygons.push_back(std::move(ring));
            break;
        }
    }
}

// The hole's index i becomes i + offset, so the offset has to be taken before its vertices are
// added. Points are not joined with existing ones, and vertexIndex does not learn of them. The
// hole must be another builder, since its lists are read while these grow.
void OffsetMeshBuilder::appendHole(const OffsetMeshBuilder& hole) {
    const auto offset = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), hole.vertices.begin(), hole.vertices.end());
    for (auto face : hole.borderFaces) {
        raiseIndices(face, offset);
        borderFaces.push_back(std::move(face));
    }
    if (!offsetPolygons.empty() && !hole.offsetPolygons.empty()) {
        auto ring = hole.offsetPolygons.back();
        ring.reverse();
        raiseIndices(ring, offset);
        offsetPolygons.push_back(std::move(ring));
    }
}

std::unique_ptr<util::Mesh> OffsetMeshBuilder::createMesh(const std::string& name) const {
    util::Mesh::PolygonList faces = borderFaces;
    faces.insert(faces.end(), offsetPolygons.begin(), offsetPolygons.end());
    util::Mesh::IndexList holes;
    // Hole entries are face numbers, so the rings have to stay behind the border faces. The call
    // also stores ring normals, in the local copy of the faces.
    if (ringsOrdered && distance <= 0) {
        holes = buildOffsetHoleList(vertices, faces, borderFaces.size());
    } else if (ringsOrdered && offsetPolygons.size() > 1) {
        // Outward, all rings form one group led by the first: 5 border faces and 3 rings give 5,
        // 6, 7, HOLE_END.
        for (std::size_t k = 0; k < offsetPolygons.size(); ++k)
            holes.push_back(static_cast<std::uint32_t>(borderFaces.size() + k));
        holes.push_back(util::Mesh::HOLE_END);
    }
    auto mesh = std::make_unique<util::Mesh>(name, vertices, faces, holes);
    mesh->updateFaceNormals();
    return mesh;
}

util::Mesh::IndexList buildOffsetHoleList(const util::Mesh::VertexList& vertices, util::Mesh::PolygonList& faces,
                                          std::size_t firstOffsetPolygon) {
    std::vector<std::size_t> outers, holes;
    for (std::size_t i = firstOffsetPolygon; i < faces.size(); ++i) {
        util::Mesh::computeFaceNormal(vertices, &faces[i], faces[i].normal);
        (faces[i].normal.z > 0 ? outers : holes).push_back(i);
    }
    util::Mesh::IndexList table;
    for (const std::size_t outer : outers) {
        bool listed = false;
        for (auto it = holes.begin(); it != holes.end();) {
            if (!util::anyVertexInsidePolygon(vertices, faces, *it, outer)) {
                ++it;
                continue;
            }
            if (!listed)
                table.push_back(static_cast<std::uint32_t>(outer));
            listed = true;
            table.push_back(static_cast<std::uint32_t>(*it));
            // Erasing gives a hole to the first outer ring that contains it and to no other. A
            // hole that no outer ring contains stays out of the table.
            it = holes.erase(it);
        }
        if (listed)
            table.push_back(util::Mesh::HOLE_END);
    }
    return table;
}

} // namespace cgal
