/*
 * Holds the exact tests shared by the occluders, along with the cache of normals they need. A
 * query arrives as a list of candidate shapes; each closed part is placed, its vertices are pushed
 * outward or inward along the normals by the tolerance, and the result is tested against the query
 * mesh until one part answers true. The sign of the tolerance sets the strictness: containment
 * grows the parts, overlap and touch shrink them. Normals are computed when a shape is added, so
 * the tests only read them.
 */
#include "occlusion/Occluder.h"

#include "util/mesh/TriangleTests.h"

#include <cmath>
#include <functional>

// Unlabelled shapes all share this one string instead of allocating their own.
const OccluderLabel& getEmptyOccluderLabel() {
    static const OccluderLabel EMPTY = std::make_shared<const std::wstring>();
    return EMPTY;
}

Occluder::Occluder() : normalCache(8) {
    normalCache.max_load_factor(1.0f);
}

Occluder::~Occluder() = default;

// Mixes the mesh's address with the bit patterns of both ratios. The key owns its mesh, so the
// address cannot be reused by another mesh while the item is cached.
std::size_t Occluder::NormalKeyHash::operator()(const NormalKey& k) const {
    std::uint32_t y, z;
    std::memcpy(&y, &k.ratioY, sizeof y);
    std::memcpy(&z, &k.ratioZ, sizeof z);
    std::size_t h = std::hash<const void*>()(k.mesh.get());
    h ^= (static_cast<std::size_t>(y) * 0x9E3779B97F4A7C15ull) + (h << 6) + (h >> 2);
    h ^= (static_cast<std::size_t>(z) * 0xC2B2AE3D27D4EB4Full) + (h << 6) + (h >> 2);
    return h;
}

std::shared_ptr<const InflationNormals> Occluder::getInflationNormals(const std::shared_ptr<util::TriangleMesh>& mesh,
                                                                      const util::Vector3<float>& scale) {
    // Only the proportions of the scale matter, rounded to steps of 1/100000: scales (2, 4, 8) and
    // (1, 2, 4) both give 50000 and 25000 and share one set of normals.
    const NormalKey key{mesh, std::rintf(scale.x * 100000.0f / scale.y), std::rintf(scale.x * 100000.0f / scale.z)};
    auto found = normalCache.find(key);
    if (found != normalCache.end())
        return found->second;
    auto normals = std::make_shared<const InflationNormals>(computeInflationNormals(*mesh, scale));
    normalCache.emplace(key, normals);
    return normals;
}

void Occluder::dropUnusedInflationNormals() {
    // A count of 1 means that only the cache still holds the normals. Shapes must therefore be
    // freed before this runs.
    for (auto it = normalCache.begin(); it != normalCache.end();)
        it = it->second.use_count() == 1 ? normalCache.erase(it) : std::next(it);
}

// The normals were computed for the shape's scale, so they are only rotated; applying m would
// scale the distance too. A negative tolerance moves the vertices inward.
void Occluder::transformAndInflate(const OccluderPart& part, const util::Matrix<float>& m,
                                   const util::Matrix<float>& rotation, double tolerance,
                                   std::vector<util::Vector3<float>>& out) {
    const util::TriangleMesh::VertexList& positions = *part.mesh->vertices;
    out.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        out[i] = m.transformPoint(positions[i]);
    if (tolerance == 0.0 || !part.normals)
        return;
    // sqrt(3): a box corner moving along its diagonal normal moves its three faces by the full
    // tolerance.
    const float distance = static_cast<float>(tolerance) * 1.7320508f;
    const InflationNormals& normals = *part.normals;
    for (std::size_t i = 0; i < out.size() && i < normals.size(); ++i)
        out[i] += rotation.transformDirection(normals[i]) * distance;
}

util::AABB<float> Occluder::queryBox(const util::TriangleMesh& query, bool widen, double x) {
    util::AABB<float> box = query.getBoundingBox();
    if (widen) {
        // The extra 1e-6 keeps boxes that merely meet in the search even when x is 0.
        const float d = static_cast<float>(x + 1e-6);
        for (int a = 0; a < 3; ++a) {
            box.min[a] -= d;
            box.max[a] += d;
        }
    }
    return box;
}

// Looks at the first triangle only: a query without triangles, or whose first one repeats an
// index, cannot touch.
bool Occluder::cannotTouch(const util::TriangleMesh& query) {
    const util::TriangleMesh::IndexList& t = *query.indices;
    return t.size() < 3 || t[0] == t[1] || t[1] == t[2] || t[0] == t[2];
}

namespace {

// Calls test with the placed, inflated positions of every closed part until it answers true.
bool anyClosedPart(
    const std::vector<OccluderCandidate>& candidates, double tolerance,
    const std::function<bool(const std::vector<util::Vector3<float>>&, const util::TriangleMesh::IndexList&)>& test) {
    // One buffer is refilled for each part, so test must not keep a reference to it.
    std::vector<util::Vector3<float>> placed;
    for (const OccluderCandidate& c : candidates) {
        // Taken from the shape's own transform, which is enough because the placement differs from
        // it by a translation at most.
        const util::Matrix<float> rotation = rotationOf(c.shape->geometryTransform);
        for (const OccluderPart& part : c.shape->parts) {
            if (!part.normals || part.normals->empty())
                continue;
            Occluder::transformAndInflate(part, c.placement, rotation, tolerance, placed);
            if (test(placed, *part.mesh->indices))
                return true;
        }
    }
    return false;
}

} // namespace

// A single part has to hold the whole query; points spread over two parts do not count. For a
// query with triangles, no crossing means that a connected mesh lies wholly inside or outside, so
// its first vertex decides.
bool Occluder::anyPartContains(const std::vector<OccluderCandidate>& candidates, const util::TriangleMesh& query,
                               double tolerance) {
    const util::TriangleMesh::VertexList& q = *query.vertices;
    const bool hasTriangles = !query.indices->empty();
    return anyClosedPart(candidates, tolerance, [&](const auto& s, const auto& t) {
        if (!hasTriangles) {
            for (const util::Vector3<float>& p : q)
                if (!util::isPointInsideMesh(p, s, t))
                    return false;
            return true;
        }
        return !query.intersectsAnyTriangle(s, t) && !q.empty() && util::isPointInsideMesh(q[0], s, t);
    });
}

bool Occluder::anyPartOverlaps(const std::vector<OccluderCandidate>& candidates, const util::TriangleMesh& query,
                               bool queryIsClosed, double tolerance) {
    const util::TriangleMesh::VertexList& q = *query.vertices;
    const bool hasTriangles = !query.indices->empty();
    // Shrinking by the tolerance lets shapes that only meet at their faces, or sink in by less,
    // pass as not overlapping.
    return anyClosedPart(candidates, -tolerance, [&](const auto& s, const auto& t) {
        if (!hasTriangles) {
            for (const util::Vector3<float>& p : q)
                if (util::isPointInsideMesh(p, s, t))
                    return true;
        } else if (query.intersectsAnyTriangle(s, t) || (!q.empty() && util::isPointInsideMesh(q[0], s, t))) {
            return true;
        }
        // The other shape inside the closed query shape.
        return queryIsClosed && !s.empty() && util::isPointInsideMesh(s[0], q, *query.indices);
    });
}

bool Occluder::anyPartTouches(const std::vector<OccluderCandidate>& candidates, const util::TriangleMesh& query,
                              double maxDistance) {
    if (cannotTouch(query))
        return false;
    // With maxDistance 0.1 a box's faces first move inward by 0.1, so a query flush with the
    // original face is then exactly that far away.
    return anyClosedPart(candidates, -maxDistance,
                         [&](const auto& s, const auto& t) { return query.touchesAnyTriangle(s, t, maxDistance); });
}

// Brings the first three columns to unit length, so (0, 3, 0) becomes (0, 1, 0). A mirroring
// transform keeps its flip, and the translation is not copied.
util::Matrix<float> rotationOf(const util::Matrix<float>& m) {
    util::Matrix<float> r;
    for (int c = 0; c < 3; ++c) {
        util::Vector3<float> column{m[4 * c], m[4 * c + 1], m[4 * c + 2]};
        column.normalize();
        r[4 * c] = column.x;
        r[4 * c + 1] = column.y;
        r[4 * c + 2] = column.z;
    }
    return r;
}

// Column lengths carry no sign: (0, -3, 0) gives 3, so mirrored and plain shapes have the same
// scale.
util::Vector3<float> scaleOf(const util::Matrix<float>& m) {
    util::Vector3<float> s;
    for (int c = 0; c < 3; ++c)
        s[c] = util::Vector3<float>{m[4 * c], m[4 * c + 1], m[4 * c + 2]}.length();
    return s;
}
