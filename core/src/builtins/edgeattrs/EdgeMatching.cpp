// Which initial-shape edges lie under a shape. Key:
//   c, a        the shape's centroid and area-weighted mean normal (object space)
//   f, n        the root-mesh face the shape stands on (nearest plane, most perpendicular) and
//               its outward normal
//   e1, e2      the local frame: y = e1 . (p - c) runs along the shape, x = e2 . (p - c) is
//               positive in front of it
//   [w, B]      the shape's extent in y; segments are clipped to it and cut at every height
//               where something changes, then one piece per start height is kept.
#include "vm/EdgeAttributes.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <cmath>
#include <limits>
#include <vector>

using util::Matrix;
using util::Mesh;
using util::Vector3;

namespace {

// About 0.99996. Two unit vectors whose dot product exceeds it are less than half a degree apart.
const float COS_HALF_DEGREE = std::cos(0.5f * 0.017453292f);

// What the lookup pointer holds once getRootMesh has run; that method casts it back to this type.
class RootMesh : public EdgeAttributes::Lookup {
public:
    Mesh mesh;
};

// Normalizes, or gives the fallback for a vector too short to have a usable direction. A NaN
// length fails the comparison and takes the fallback too.
Vector3<float> unit(const Vector3<float>& v, const Vector3<float>& fallback) {
    const float length = v.length();
    return length > 1e-25f ? v * (1.f / length) : fallback;
}

// Root mesh and queried shape both pass through this function, which is what makes their
// coordinates comparable.
Matrix<float> objectFrame(const Shape& shape) {
    Matrix<float> m = shape.getPivotScopeMatrix();
    m *= shape.geometry->getGeometryToScopeTrafo();
    return m;
}

// The first index of each group is the outer face and the following ones are its holes: 4, 7, 9,
// HOLE_END, 2, 5, HOLE_END marks 7, 9 and 5.
std::vector<bool> holeFaces(const Mesh& mesh) {
    std::vector<bool> hole(mesh.faces.size(), false);
    bool outer = true;
    for (std::uint32_t entry : mesh.holes) {
        if (entry == Mesh::HOLE_END) {
            outer = true;
        } else if (outer) {
            outer = false;
        } else if (entry < hole.size()) {
            hole[entry] = true;
        }
    }
    return hole;
}

// The segment a-b clipped or cut at height y, interpolating x.
EdgeAttributes::EdgeSegment::Point pointAt(const EdgeAttributes::EdgeSegment::Point& a,
                                           const EdgeAttributes::EdgeSegment::Point& b, float y) {
    // Callers must pass ends of different height, or this divides by zero. From (1, 0) to (3, 4)
    // at height 1, t is 0.25 and x is 1.5. The given y is returned unchanged, so pieces cut at one
    // height share exactly the same float.
    const float t = (y - a.y) / (b.y - a.y);
    return {a.x + t * (b.x - a.x), y};
}

// Splits every segment spanning y strictly; the pieces take part in later cuts.
void cutAt(std::vector<EdgeAttributes::EdgeSegment>& segments, float y) {
    // Pieces added in this pass begin at the cut height and cannot span it, so the loop stops at
    // the old count.
    const std::size_t count = segments.size();
    for (std::size_t i = 0; i < count; ++i) {
        EdgeAttributes::EdgeSegment& s = segments[i];
        if (s.start.y < y && y < s.end.y) {
            const EdgeAttributes::EdgeSegment::Point cut = pointAt(s.start, s.end, y);
            EdgeAttributes::EdgeSegment rest{s.edge, cut, s.end};
            // Must happen before the push, which can reallocate the vector and invalidate the
            // reference.
            s.end = cut;
            segments.push_back(rest);
        }
    }
}

} // namespace

// Builds the merged mesh on first use, under the lock. Later calls return the same object, so the
// reference stays usable after the lock is released.
const Mesh& EdgeAttributes::getRootMesh() {
    std::lock_guard<std::mutex> held(mutex);
    if (!lookup) {
        auto root = std::make_unique<RootMesh>();
        for (const auto& mesh : rootShape->geometry->meshes)
            root->mesh.append(*mesh, false);
        // Matching needs only positions and the faces' own normals. The index lists are emptied
        // along with the arrays so that no index refers to a removed entry.
        root->mesh.normals.clear();
        for (Mesh::Polygon& f : root->mesh.faces) {
            f.normalIndices.clear();
            for (auto& uv : f.uvIndices.held())
                uv.clear();
        }
        for (auto& set : root->mesh.uvSets)
            set.clear();
        root->mesh.transform(objectFrame(*rootShape));
        lookup = std::move(root);
    }
    return static_cast<const RootMesh&>(*lookup).mesh;
}

// Fills the map with at most one piece per start height. It stays empty when the shape has no
// elements, the root has no faces or no direction along the shape can be found; pickValue then
// gives its default.
void EdgeAttributes::findEdgeSegments(const Shape& shape, SegmentMap& out) {
    out.clear();
    const auto& meshes = shape.geometry->meshes;
    bool anyElement = false;
    for (const auto& mesh : meshes)
        anyElement = anyElement || !mesh->faces.empty() || !mesh->edges.empty() || !mesh->points.empty();
    if (!anyElement)
        return;

    const Matrix<float> m = objectFrame(shape);
    Matrix<float> rotationFrame = shape.getPivotMatrix();
    rotationFrame *= shape.getScopePlacement();
    // The cofactor matrix keeps normals perpendicular to their faces under uneven scaling. It
    // changes their length, which normalOf restores.
    const Matrix<float> normals = rotationFrame.cofactorMatrix();

    // Plain mean of the vertices of all meshes, whatever the size of the faces they belong to.
    Vector3<float> c(0.f, 0.f, 0.f);
    std::size_t vertexCount = 0;
    for (const auto& mesh : meshes)
        for (const Vector3<float>& v : mesh->vertices) {
            c += m.transformPoint(v);
            ++vertexCount;
        }
    if (vertexCount > 0)
        c = c * (1.f / static_cast<float>(vertexCount));

    // Faces weigh by area, edges by length and points count one each.
    Vector3<float> sum(0.f, 0.f, 0.f);
    const auto normalOf = [&](const Vector3<float>& n) { return unit(normals.transformDirection(n), {0.f, 1.f, 0.f}); };
    for (const auto& mesh : meshes) {
        for (const Mesh::Polygon& f : mesh->faces)
            sum += normalOf(f.normal) * static_cast<float>(Mesh::computeFaceArea(mesh->vertices, f, f.normal));
        for (const Mesh::Polygon& e : mesh->edges)
            if (e.vertexIndices.size() >= 2)
                sum += normalOf(e.normal) *
                       (mesh->vertices[e.vertexIndices[1]] - mesh->vertices[e.vertexIndices[0]]).length();
        for (const Mesh::Polygon& p : mesh->points)
            sum += normalOf(p.normal);
    }
    const float sumLength = sum.length();
    const Vector3<float> a = unit(sum, {0.f, 1.f, 0.f});
    // Opposite normals cancel, as on a closed box, and leave no meaningful mean direction.
    const bool degenerate = sumLength < 1e-6f;

    const Mesh& root = getRootMesh();
    if (root.faces.empty())
        return;
    const std::vector<bool> isHole = holeFaces(root);
    std::vector<float> distance(root.faces.size());
    std::size_t f = 0;
    for (std::size_t i = 0; i < root.faces.size(); ++i) {
        const Mesh::Polygon& face = root.faces[i];
        const Vector3<float>& v = root.vertices[face.vertexIndices.front()];
        // Distance to the unbounded plane of the face, not to the polygon itself.
        distance[i] = std::fabs(Vector3<float>::dot(v - c, face.normal));
        if (distance[i] < distance[f])
            f = i;
    }
    // Stays at the maximum for a degenerate mean normal. That also makes the parallel test below
    // true, so such a shape takes its direction from its first side.
    float perpendicular = std::numeric_limits<float>::max();
    if (!degenerate) {
        // Planes almost as near as the nearest compete by angle. With a nearest distance of 0.0002
        // the limit is 0.001, so a face at 0.0009 that is perpendicular to the shape beats the
        // nearest one if that is tilted towards it.
        const float limit = distance[f] + 8e-4f;
        std::size_t best = f;
        for (std::size_t i = 0; i < root.faces.size(); ++i) {
            if (!(distance[i] < limit))
                continue;
            const float p = std::fabs(Vector3<float>::dot(a, root.faces[i].normal));
            if (p < perpendicular) {
                perpendicular = p;
                best = i;
            }
        }
        f = best;
    }
    // Hole faces are turned round so that their normal agrees with that of the surrounding face.
    const Vector3<float> n = isHole[f] ? -root.faces[f].normal : root.faces[f].normal;

    Vector3<float> reference = a;
    // With a nearly parallel to n their cross product would be close to zero and give no reliable
    // frame, so another reference is needed.
    if (perpendicular > COS_HALF_DEGREE) {
        // Parallel to the face (a roof top, the lot itself): along its first polygon's first side.
        const Mesh& first = *meshes.front();
        const Mesh::PolygonList& primary = !first.points.empty()  ? first.points
                                           : !first.edges.empty() ? first.edges
                                                                  : first.faces;
        // A single point has no side and thus no direction.
        if (primary.empty() || primary.front().vertexIndices.size() < 2)
            return;
        const auto& corners = primary.front().vertexIndices;
        const Vector3<float> d =
            m.transformPoint(first.vertices[corners[1]]) - m.transformPoint(first.vertices[corners[0]]);
        // Lies in the face plane at right angles to the side, so e1 below follows the side. For d
        // = (1, 0, 0) and n = (0, 1, 0) this is (0, 0, 1), and n cross that gives (1, 0, 0) again.
        const Vector3<float> across = Vector3<float>::cross(d, n);
        if (across.length() <= 1e-25f)
            return;
        reference = unit(across, {0.f, 1.f, 0.f});
    }
    // For an upright shape with a = (0, 0, 1) on ground with n = (0, 1, 0), e1 is (1, 0, 0) and e2
    // equals a, so x grows in the direction the shape faces.
    const Vector3<float> e1 = unit(Vector3<float>::cross(n, reference), {0.f, 1.f, 0.f});
    const Vector3<float> e2 = Vector3<float>::cross(e1, n);
    const auto project = [&](const Vector3<float>& p) {
        return EdgeSegment::Point{Vector3<float>::dot(e2, p - c), Vector3<float>::dot(e1, p - c)};
    };
    // The extent uses the same origin and axis as the projected root corners, so both can be
    // compared directly.
    float w = std::numeric_limits<float>::max(), top = -std::numeric_limits<float>::max();
    for (const auto& mesh : meshes)
        for (const Vector3<float>& v : mesh->vertices) {
            const float y = Vector3<float>::dot(e1, m.transformPoint(v) - c);
            w = std::min(w, y);
            top = std::max(top, y);
        }

    // Faces that face the same side as f, and their corners.
    const float sameSide = 1.f - COS_HALF_DEGREE;
    std::vector<bool> marked(root.faces.size(), false), usedVertex(root.vertices.size(), false);
    std::vector<EdgeSegment::Point> projected(root.vertices.size());
    for (std::size_t j = 0; j < root.faces.size(); ++j) {
        const Vector3<float> nj = isHole[j] ? -root.faces[j].normal : root.faces[j].normal;
        if (Vector3<float>::dot(nj, n) > sameSide) {
            marked[j] = true;
            for (std::uint32_t v : root.faces[j].vertexIndices)
                usedVertex[v] = true;
        }
    }
    for (std::size_t v = 0; v < root.vertices.size(); ++v)
        if (usedVertex[v])
            projected[v] = project(root.vertices[v]);

    std::vector<EdgeSegment> segments;
    // Numbers the corners of all root faces in sequence; an edge has the number of its first
    // corner, which pickValue uses as index into the attribute arrays.
    std::uint64_t corner = 0;
    for (std::size_t j = 0; j < root.faces.size(); ++j) {
        const auto& indices = root.faces[j].vertexIndices;
        if (marked[j]) {
            for (std::size_t k = 0; k < indices.size(); ++k) {
                EdgeSegment::Point p = projected[indices[k]];
                EdgeSegment::Point q = projected[indices[(k + 1) % indices.size()]];
                // Keeps edges that run in the direction of e1 and overlap the extent by more than
                // a touching end. Edges at right angles to the shape have no length along it and
                // drop out.
                if (!(q.y > p.y && q.y > w && p.y < top))
                    continue;
                if (q.y > top)
                    q = pointAt(p, q, top);
                if (p.y < w)
                    p = pointAt(p, q, w);
                segments.push_back({corner + k, p, q});
            }
        }
        // Unmarked faces advance the count too, or later edges would read other edges' values.
        // After faces of 4 and 3 corners the next face starts at 7.
        corner += indices.size();
    }

    // Cut where the segments cross the shape's plane, then at every height where one starts.
    std::vector<float> cuts;
    // Pieces added by this loop begin at x = 0 and cannot cross the plane again.
    const std::size_t beforeCuts = segments.size();
    for (std::size_t i = 0; i < beforeCuts; ++i) {
        EdgeSegment& s = segments[i];
        if ((s.start.x < 0.f && s.end.x > 0.f) || (s.start.x > 0.f && s.end.x < 0.f)) {
            // From x = -1 at height 2 to x = 3 at height 6, t is 0.25 and the cut lies at height
            // 3.
            const float t = -s.start.x / (s.end.x - s.start.x);
            const EdgeSegment::Point cut{0.f, s.start.y + t * (s.end.y - s.start.y)};
            // Rounding can put the cut on an end of the segment; it is then left whole instead of
            // yielding a piece without length.
            if (s.start.y < cut.y && cut.y < s.end.y) {
                segments.push_back({s.edge, cut, s.end});
                // Goes through the index because the push may have invalidated the reference.
                segments[i].end = cut;
                cuts.push_back(cut.y);
            }
        }
    }
    // After these cuts, pieces over the same stretch begin at the same height and meet under one
    // key in the map.
    for (std::size_t v = 0; v < root.vertices.size(); ++v)
        if (usedVertex[v] && projected[v].y > w && projected[v].y < top)
            cutAt(segments, projected[v].y);
    // A crossing found on one segment has to split the others at that height as well.
    for (float y : cuts)
        if (y > w && y < top)
            cutAt(segments, y);

    // A piece whose middle is only this far behind the shape still counts as in front.
    const float frontLimit = -8e-4f;
    for (const EdgeSegment& s : segments) {
        const auto [position, inserted] = out.emplace(s.start.y, s);
        if (inserted)
            continue;
        const float mNew = 0.5f * (s.start.x + s.end.x);
        const float mOld = 0.5f * (position->second.start.x + position->second.end.x);
        const bool newFront = mNew >= frontLimit, oldFront = mOld >= frontLimit;
        // Front beats behind, and on either side the piece nearest the shape wins; ties keep the
        // earlier one. With middles at -0.5, 2 and 0.3, the second replaces the first and the
        // third replaces the second.
        if ((newFront && !oldFront) || (newFront && oldFront && mNew < mOld) || (!newFront && !oldFront && mNew > mOld))
            position->second = s;
    }
}

namespace {

// The value under most of the shape, unless the pieces without a value are longer; `value`
// reads entry i of the attribute's array.
template <typename Value, typename Read>
Value pickValue(EdgeAttributes& store, const Shape& shape, std::size_t count, Read value, const Value& none) {
    EdgeAttributes::SegmentMap segments;
    store.findEdgeSegments(shape, segments);
    // No edge under the shape gives the same default as an attribute that does not exist.
    if (segments.empty())
        return none;
    if (segments.size() == 1) {
        const std::uint64_t edge = segments.begin()->second.edge;
        return edge < count ? value(edge) : none;
    }
    // Length collected per distinct value, so several edges with the same value add up. Pieces of
    // 2 for A, 3 for B and 2 for A give A with 4, unless more than 4 is without a value.
    std::vector<std::pair<Value, float>> totals;
    float valueless = 0.f;
    std::size_t best = 0;
    bool any = false;
    for (const auto& [start, segment] : segments) {
        const float length = segment.end.y - segment.start.y;
        // The attribute array may be shorter than the number of corners; edges past its end have
        // no value.
        if (segment.edge >= count) {
            valueless += length;
            continue;
        }
        const Value v = value(segment.edge);
        std::size_t k = 0;
        // Values are grouped by equality, so NaN entries never join and each starts its own total.
        while (k < totals.size() && !(totals[k].first == v))
            ++k;
        if (k == totals.size())
            totals.emplace_back(v, 0.f);
        totals[k].second += length;
        // The strict comparison lets the earlier leader win a tie.
        if (!any || totals[k].second > totals[best].second) {
            best = k;
            any = true;
        }
    }
    // A tie with the valueless length still goes to the value. Testing any first keeps an empty
    // list from being indexed.
    return any && totals[best].second >= valueless ? totals[best].first : none;
}

// Gives null for a missing map as well as a missing name. The pointer refers into the map, so the
// map must not change while it is in use.
template <typename Map> const typename Map::mapped_type* valuesOf(const Map* map, const std::wstring& name) {
    if (map == nullptr)
        return nullptr;
    const auto found = map->find(name);
    return found == map->end() ? nullptr : &found->second;
}

} // namespace

// Every nonzero entry counts as true, so differing nonzero entries add up to one total.
bool EdgeAttributes::getBool(const Shape& shape, const std::wstring& name) {
    const auto* values = valuesOf(bools.get(), name);
    if (values == nullptr)
        return false;
    return pickValue<bool>(
        *this, shape, values->size(), [&](std::uint64_t i) { return (*values)[i] != 0; }, false);
}

double EdgeAttributes::getFloat(const Shape& shape, const std::wstring& name) {
    const auto* values = valuesOf(floats.get(), name);
    if (values == nullptr)
        return 0.0;
    return pickValue<double>(
        *this, shape, values->size(), [&](std::uint64_t i) { return (*values)[i]; }, 0.0);
}

std::wstring EdgeAttributes::getString(const Shape& shape, const std::wstring& name) {
    const auto* values = valuesOf(strings.get(), name);
    if (values == nullptr)
        return std::wstring();
    // A null entry reads as an empty string and takes part with its length, unlike an edge past
    // the end of the array, which counts as valueless.
    return pickValue<std::wstring>(
        *this, shape, values->size(), [&](std::uint64_t i) { return (*values)[i] ? *(*values)[i] : std::wstring(); },
        std::wstring());
}
