#pragma once

// Occluders answer the rule language's spatial queries against the shapes of other models
// (InterOccluder) or of the model being derived (IntraOccluder).
//
// Notation of the query code: Q is the query triangle mesh of the asking shape in model
// coordinates of its own model, o that model's origin, x the tolerance; E a shape entry with its
// geometry transformation G (mesh to model coordinates), its scope transformation C (unit cube to
// scope box) and its parts (triangle mesh and, for closed meshes only, inflation normals).

#include "util/math/AABB.h"
#include "util/math/Matrix.h"
#include "util/math/Vector.h"
#include "util/mesh/TriangleMesh.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using OccluderLabel = std::shared_ptr<const std::wstring>;
using InflationNormals = std::vector<util::Vector3<float>>;

// The label of unlabelled entries, one per process.
const OccluderLabel& getEmptyOccluderLabel();
// An empty query label matches every entry, any other one only the same text.
inline bool occluderLabelMatches(const std::wstring& query, const std::wstring& entry) {
    return query.empty() || query == entry;
}

// One mesh of a shape entry; normals are null for a mesh that is not closed, which never
// occludes.
struct OccluderPart {
    std::shared_ptr<util::TriangleMesh> mesh;
    std::shared_ptr<const InflationNormals> normals;
};

// What both occluders store per shape.
struct OccluderShape {
    util::Matrix<float> geometryTransform;
    util::Matrix<float> scopeTransform;
    std::vector<OccluderPart> parts;
    double area = 0.0;
    OccluderLabel label;
};

// A shape entry chosen by the box tests, with its placement in the asking model's coordinates.
struct OccluderCandidate {
    const OccluderShape* shape;
    util::Matrix<float> placement;
};

class Occluder {
public:
    Occluder();
    Occluder(const Occluder&) = delete;
    Occluder& operator=(const Occluder&) = delete;
    virtual ~Occluder();

    virtual bool isInside(const util::TriangleMesh& query, const double origin[3], double tolerance,
                          std::uint64_t ownHandle, const std::wstring& label) const = 0;
    virtual bool overlaps(const util::TriangleMesh& query, bool queryIsClosed, const double origin[3], double tolerance,
                          std::uint64_t ownHandle, const std::wstring& label) const = 0;
    virtual bool touches(const util::TriangleMesh& query, const double origin[3], double maxDistance,
                         std::uint64_t ownHandle, const std::wstring& label) const = 0;
    // Smallest GJK distance between the query's scope box (scopeTransform maps the unit cube on
    // it, model coordinates) and the scope boxes of the matching entries; DBL_MAX without any.
    virtual double minimumDistance(const util::Matrix<float>& scopeTransform, const double origin[3],
                                   std::uint64_t ownHandle, const std::wstring& label) const = 0;
    virtual void collectAreas(std::vector<double>& out, std::uint64_t ownHandle, const std::wstring& label) const = 0;
    virtual void collectExtremes(std::vector<double>& out, int axis, bool useMaximum, const double origin[3],
                                 std::uint64_t ownHandle, const std::wstring& label) const = 0;
    virtual std::uint64_t countShapes(std::uint64_t ownHandle, const std::wstring& label) const = 0;

    // The per-vertex inflation normals of a closed mesh used at scale s, shared by every use in
    // the same proportions. Callers serialise writers (see the occluders).
    std::shared_ptr<const InflationNormals> getInflationNormals(const std::shared_ptr<util::TriangleMesh>& mesh,
                                                                const util::Vector3<float>& scale);
    // Positions of the part under m, moved along the rotated normals by tolerance x sqrt(3)
    // (deflated for a negative tolerance).
    static void transformAndInflate(const OccluderPart& part, const util::Matrix<float>& m,
                                    const util::Matrix<float>& rotation, double tolerance,
                                    std::vector<util::Vector3<float>>& out);
    std::size_t getInflationNormalCacheSize() const { return normalCache.size(); }

protected:
    // Drops the normal arrays that no entry holds any more.
    void dropUnusedInflationNormals();

    // The boolean tests over the candidates' closed parts.
    static bool anyPartContains(const std::vector<OccluderCandidate>& candidates, const util::TriangleMesh& query,
                                double tolerance);
    static bool anyPartOverlaps(const std::vector<OccluderCandidate>& candidates, const util::TriangleMesh& query,
                                bool queryIsClosed, double tolerance);
    static bool anyPartTouches(const std::vector<OccluderCandidate>& candidates, const util::TriangleMesh& query,
                               double maxDistance);
    // The query's box, widened by x + 1e-6 on every side when widen is set.
    static util::AABB<float> queryBox(const util::TriangleMesh& query, bool widen, double x);
    // Whether a mesh's first triangle makes touching impossible (fewer than three indices, or a
    // repeated index).
    static bool cannotTouch(const util::TriangleMesh& query);

private:
    struct NormalKey {
        std::shared_ptr<util::TriangleMesh> mesh;
        float ratioY;
        float ratioZ;
        // Bit patterns, so that a NaN ratio still finds its own entry.
        bool operator==(const NormalKey& o) const {
            return mesh == o.mesh && std::memcmp(&ratioY, &o.ratioY, sizeof(float)) == 0 &&
                   std::memcmp(&ratioZ, &o.ratioZ, sizeof(float)) == 0;
        }
    };
    struct NormalKeyHash {
        std::size_t operator()(const NormalKey& k) const;
    };
    std::unordered_map<NormalKey, std::shared_ptr<const InflationNormals>, NormalKeyHash> normalCache;
};

// The rotation of a transformation: its first three columns normalised, no translation.
util::Matrix<float> rotationOf(const util::Matrix<float>& m);
// The lengths of the first three columns.
util::Vector3<float> scaleOf(const util::Matrix<float>& m);

// The angle-weighted vertex normals of a closed mesh scaled by s, corrected so that moving a
// vertex along its normal moves every incident face outwards (normal . face normal >= 0.05 where
// it can be reached).
InflationNormals computeInflationNormals(const util::TriangleMesh& mesh, const util::Vector3<float>& scale);
