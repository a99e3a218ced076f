#pragma once

// Entry points over the straight skeleton (CGAL stays behind these; this header includes none of
// it). Faces handed in lie in a plane of constant z, the outer ring counter-clockwise seen from +z,
// holes clockwise.

#include "util/mesh/Mesh.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace cgal {

// The boundary moved by `distance` (negative or zero inward, positive outward) as border faces,
// one per input edge, followed by the offset rings. Null when the polygon cannot be offset; throws
// util::RuntimeErrorST "skeleton computation failed!" for a skeleton vertex at infinite time, and
// SkeletonTooDenseRT for a polygon past the work bound.
std::unique_ptr<util::Mesh> offsetMesh(const util::Mesh& mesh, const util::Mesh::HoleMap& holes, double distance);

// Toolbox of packed (x, y, z) float triples in a y-up world (the polygon in the x-z plane, y the
// mean height). The largest inward offset ring, as triples; empty on any failure.
void computeOffsetPolygons(float distance, const float* points, std::uint64_t count, std::vector<float>& out);
// Every interior skeleton face as triples, each face closed by one +infinity; empty on failure.
void computeSkeletonEdges(const float* points, std::uint64_t count, std::vector<float>& out);

// The work the skeleton engine may do on one polygon: split events weighed (corners that may start
// one times every corner). Time and memory grow with it; at the bound a ring of equal teeth, whose
// simultaneous events need exact arithmetic, takes some seconds and about 200 MiB.
inline constexpr std::uint64_t MAX_SKELETON_WORK = 1u << 20;

// A polygon refused before the engine runs, its work past MAX_SKELETON_WORK; the message names both.
class SkeletonTooDenseRT : public std::runtime_error {
public:
    explicit SkeletonTooDenseRT(const std::string& message) : std::runtime_error(message) {}
};

// A roof skeleton with a vertex at infinite time on the second attempt. The roof operations do not
// catch it.
class SkeletonFailedRT : public std::runtime_error {
public:
    explicit SkeletonFailedRT(const std::string& message) : std::runtime_error(message) {}
};

enum class RoofKind : int { Hip = 0, HipLevelled = 1, Gable = 2, GableLevelled = 3 };

// A roof (mesh named "Roof") over face `face` and its holes, heights along z: every skeleton vertex
// at tan(angle) times its distance from the outline above the highest corner. `value` is the
// angle in degrees, or with byHeight the height of the highest skeleton point. Gable kinds replace
// the hip ends by vertical walls, whose face indices go to gableFaces. Overhangs run along the
// slope (eaves) and across the gable walls. Null when no roof can be built.
std::unique_ptr<util::Mesh> createSkeletonRoof(const util::Mesh& mesh, const util::Mesh::HoleMap& holes,
                                               std::size_t face, RoofKind kind, double value, bool byHeight,
                                               double eaveOverhang, double gableOverhang,
                                               std::vector<std::uint32_t>& gableFaces);

// Where edge (A, B) of a face crosses the edge (C, D) two corners on, the two corners between are
// replaced by the crossing; faces of four corners and more, starting at the corner highest on
// `axis`. True when a vertex was added.
bool resolveFaceSelfIntersections(util::Mesh::VertexList& vertices, util::Mesh::PolygonList& faces, int axis);

} // namespace cgal
