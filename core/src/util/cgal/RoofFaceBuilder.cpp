// Roof faces from skeleton faces (coplanar neighbours joined, hip ends left for gable walls), the
// gable walls, and the repair of faces that an overhang made cross themselves.
#include "util/cgal/OffsetMeshBuilder.h"
#include "util/cgal/RoofSkeleton.h"
#include "util/cgal/SkeletonOps.h"
#include "util/mesh/GeometricPrimitives.h"

#include <cmath>

namespace cgal {

namespace {

// Unit Newell normal of a skeleton face with its vertices taken as (x, y, time).
Position skeletonFaceNormal(Skeleton::Face_const_handle face) {
    // Each edge adds to the sum, so no three corners have to be picked that might lie on one line.
    // Time stands in for height, which lets faces be compared without knowing the roof's pitch.
    double nx = 0, ny = 0, nz = 0;
    const Halfedge start = face->halfedge();
    Halfedge h = start;
    do {
        const SkeletonVertex a = h->vertex(), b = h->next()->vertex();
        const double ax = a->point().x(), ay = a->point().y(), az = a->time();
        const double bx = b->point().x(), by = b->point().y(), bz = b->time();
        nx += (ay - by) * (az + bz);
        ny += (az - bz) * (ax + bx);
        nz += (ax - bx) * (ay + by);
        h = h->next();
    } while (h != start);
    Position n{static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
    n.normalize();
    return n;
}

} // namespace

void RoofFaceBuilder::buildRoofFaces() {
    for (auto h = skeleton->halfedges_begin(); h != skeleton->halfedges_end(); ++h) {
        // Looks at each bisector pair once, from the side with the smaller id. Contour halfedges
        // are left out, having a face on one side only.
        if (!h->is_bisector() || h->id() > h->opposite()->id())
            continue;
        const Position a = skeletonFaceNormal(h->face()), b = skeletonFaceNormal(h->opposite()->face());
        if (Position::angle(a, b) * 57.29578f < 0.01f) {
            // Both directions are entered, so the joint is recognised from whichever face the walk
            // below comes.
            mergeSet.insert(h->id());
            mergeSet.insert(h->opposite()->id());
        }
    }

    // Maps skeleton ids to output indices, as ids may have gaps and `vertices` need not be empty.
    // Each node is written once, so the roof faces share their corners.
    std::map<int, std::uint32_t> output;
    for (auto v = skeleton->vertices_begin(); v != skeleton->vertices_end(); ++v) {
        output[v->id()] = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(positions[v->id()]);
    }

    std::set<int> absorbed;
    const std::size_t stepLimit = 2 * skeleton->size_of_halfedges() + 2;
    for (auto f = skeleton->faces_begin(); f != skeleton->faces_end(); ++f) {
        if (absorbed.count(f->id()) != 0)
            continue;
        if (isGableEnd(f->id())) {
            // An empty face holds the place, and its number is noted for buildGableWalls, which
            // fills in the corners. That method therefore has to run after this one.
            gableFaces.push_back(static_cast<std::uint32_t>(faces.size()));
            faces.emplace_back();
            continue;
        }
        util::Mesh::Polygon face;
        const Halfedge c = contourHalfedge(f);
        Halfedge cur = c;
        std::size_t steps = 0;
        do {
            face.vertexIndices.push_back(output[cur->opposite()->vertex()->id()]);
            cur = cur->next();
            // At a joint the walk jumps over to the neighbour's boundary, so the shared edge drops
            // out and both outlines become one face. The neighbour is marked as absorbed and gets
            // no face of its own. Gable ends are never joined.
            if (mergeSet.count(cur->id()) != 0) {
                const Halfedge across = cur->opposite()->next();
                if (!isGableEnd(across->face()->id())) {
                    absorbed.insert(across->face()->id());
                    cur = across;
                }
            }
        } while (cur != c && ++steps < stepLimit);
        faces.push_back(std::move(face));
    }
}

// Visits the faces in the same order as buildRoofFaces, so the k-th gable end found belongs to
// gableFaces[k]. The angle is in degrees; at 45 the slope is 1 and a node at time 3 rises by 3.
void RoofFaceBuilder::buildGableWalls(double angle, double gableOverhang) {
    const double slope = std::tan(angle * M_PI / 180);
    std::size_t k = 0;
    for (auto f = skeleton->faces_begin(); f != skeleton->faces_end() && k < gableFaces.size(); ++f) {
        if (!isGableEnd(f->id()))
            continue;
        const Halfedge c = contourHalfedge(f);
        const SkeletonVertex g = c->opposite()->vertex(), h = c->vertex();
        const auto cornerHeight = [&](const SkeletonVertex& v) {
            const auto id = static_cast<std::size_t>(v->id());
            // A corner without an entry stands at height 0.
            return id < cornerHeights.size() ? cornerHeights[id] : 0.f;
        };
        const auto wallCorner = [&](const SkeletonVertex& v) {
            return Position{static_cast<float>(v->point().x()), static_cast<float>(v->point().y()),
                            cornerHeight(v) + static_cast<float>(slope * v->time())};
        };
        // Relies on a three-sided gable end: two steps from c lead to the halfedge from the apex
        // down to g. Its opposite and the next after that leave the apex in the neighbouring face,
        // and the last opposite points back at the apex.
        const Halfedge ridge = c->next()->next()->opposite()->next()->opposite();
        // The edge direction turned left by 90 degrees: g = (0, 0) and h = (4, 0) give (0, 1), the
        // inner side of a counter-clockwise contour.
        Position inward{static_cast<float>(-(h->point().y() - g->point().y())),
                        static_cast<float>(h->point().x() - g->point().x()), 0.f};
        inward.normalize();
        moveAlongEdge(ridge, inward, gableOverhang);
        const auto first = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(wallCorner(g));
        vertices.push_back(wallCorner(h));
        // Read after moveAlongEdge, so the wall takes up whatever that call changed in
        // `positions`. The three corners are the wall's own and are not shared with the roof
        // faces.
        vertices.push_back(positions[ridge->vertex()->id()]);
        faces[gableFaces[k++]].vertexIndices = {first, first + 1, first + 2};
    }
}

bool resolveFaceSelfIntersections(util::Mesh::VertexList& vertices, util::Mesh::PolygonList& faces, int axis) {
    const std::size_t before = vertices.size();
    for (auto& face : faces) {
        auto& c = face.vertexIndices;
        if (c.size() < 4)
            continue;
        // The scan starts at the corner lying furthest along `axis`, the first one on a tie.
        std::size_t g = 0;
        for (std::size_t k = 1; k < c.size(); ++k)
            if (vertices[c[k]][axis] > vertices[c[g]][axis])
                g = k;
        for (std::size_t k = 0; k < c.size();) {
            const std::size_t n = c.size();
            const std::size_t i = (k + g) % n;
            const Position A = vertices[c[i]], B = vertices[c[(i + 1) % n]];
            const Position C = vertices[c[(i + 2) % n]], D = vertices[c[(i + 3) % n]];
            // Edge A-B is tested against the next but one, C-D, so what is found here is a loop
            // made by the single edge B-C.
            Position direction = D - C;
            direction.normalize();
            Position X;
            float t = 0.f;
            const float cd = (D - C).lengthSquared();
            // X has to fall within both edges. For C-D of length 5, an X at 2 from C and 3 from D
            // passes (25 > 4 and 25 > 9), while one at 7 from C fails (25 < 49). If C and D
            // coincide, nothing passes.
            if (!util::intersectLines3d(A, B, C, direction, 1, X, t) || !(t >= 0.f && t < (B - A).length()) ||
                !(cd > (X - C).lengthSquared() && cd > (X - D).lengthSquared())) {
                ++k;
                continue;
            }
            const auto added = static_cast<std::uint32_t>(vertices.size());
            vertices.push_back(X);
            std::size_t removed = 0;
            // X takes the place of both B and C, leaving A, X, D. Usually it overwrites B and C
            // goes. When C is corner 0, X overwrites C and the last corner, B, goes, so the others
            // keep their indices.
            if ((i + 2) % n == 0) {
                c[0] = added;
                removed = i + 1;
            } else {
                c[(i + 1) % n] = added;
                removed = (i + 2) % n;
            }
            face.removeCorner(removed, vertices);
            if (c.size() == 3)
                break;
            // A corner in front of A has gone, so A moved down by one. Lowering g makes the next
            // pass test A's edge again, as k has not advanced.
            if (removed < i && g > 0)
                --g;
        }
    }
    return vertices.size() > before;
}

} // namespace cgal
