// The side faces that the stages raised over one footprint edge, stacked into few large faces that
// share their vertices with the faces below.
#include "util/meshops/envelope/EnvelopeSteps.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace util {

namespace {

using V3 = Vector3<float>;

// Returns an index into points, not a position in candidates, and on equal distances the earlier
// candidate wins. candidates must hold at least one entry, since front() is read before the loop.
std::uint32_t nearestPoint(const Mesh::VertexList& points, const Mesh::IndexList& candidates, const V3& p) {
    std::uint32_t best = candidates.front();
    float bestDistance = FLT_MAX;
    for (std::uint32_t c : candidates) {
        const float d = (points[c] - p).lengthSquared();
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

// Inserts the corners of `upper` from 2 on after the position of its corner 1 in `kept`, searched
// from kept's third corner on; a corner 1 found only among the first two inserts after position 1.
void mergeInto(Mesh::IndexList& kept, const Mesh::IndexList& upper) {
    // Corner 1 of the upper face is one end of the seam, so the new corners land between the two
    // seam corners and the seam stops being an edge: kept {0, 1, 2, 3} with upper {3, 2, 4, 5}
    // becomes {0, 1, 2, 4, 5, 3}.
    std::size_t position = 1;
    const auto found = std::find(kept.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(kept.size())),
                                 kept.end(), upper[1]);
    if (found != kept.end())
        position = static_cast<std::size_t>(found - kept.begin());
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(position) + 1, upper.begin() + 2, upper.end());
}

bool contains(const Mesh::IndexList& face, std::uint32_t v) {
    return std::find(face.begin(), face.end(), v) != face.end();
}

} // namespace

std::unique_ptr<Mesh> combineSideFaces(const EnvelopeRows& rows, std::uint32_t faceEdge, float slopeStart) {
    Mesh::VertexList points;
    std::vector<Mesh::IndexList> stacked;
    Mesh::IndexList previousRow;
    // The rows are walked from the foot upward because the bottom corners of a face are looked up
    // among the top points left by an earlier row.
    for (const std::vector<EnvelopeStage>& row : rows) {
        Mesh::IndexList thisRow;
        for (const EnvelopeStage& stage : row) {
            if (!stage.sideFaces || stage.isTop)
                continue;
            const auto at = std::find(stage.edgeIds.begin(), stage.edgeIds.end(), faceEdge);
            if (at == stage.edgeIds.end())
                continue;
            const auto k = static_cast<std::size_t>(at - stage.edgeIds.begin());
            if (k >= stage.sideFaces->faces.size())
                continue;
            const Mesh::IndexList& c = stage.sideFaces->faces[k].vertexIndices;
            if (c.size() < 2)
                continue;
            auto position = [&](std::size_t i) -> const V3& { return stage.sideFaces->vertices[c[i]]; };
            // Takes the corners above the base only. thisRow becomes the set that the next row
            // snaps to, so apart from the first two points no bottom corner adds a point of its
            // own.
            auto addPoint = [&](const V3& p) {
                points.push_back(p);
                thisRow.push_back(static_cast<std::uint32_t>(points.size() - 1));
                return thisRow.back();
            };
            // The first side face found has nothing below it, so its bottom corners become points
            // 0 and 1 and stand in for the previous row.
            if (points.empty()) {
                points.push_back(position(0));
                points.push_back(position(1));
                previousRow = {0, 1};
            }
            if (previousRow.empty())
                continue;
            // The closest point is taken without a distance limit. Sharing the index, not just the
            // position, is what lets the contains() tests below find the face underneath.
            Mesh::IndexList face{nearestPoint(points, previousRow, position(0)),
                                 nearestPoint(points, previousRow, position(1))};
            // Every split of this edge's top, in order from corner 2 to corner 3: an outline split
            // twice on one edge (a strip whose sides met) would otherwise leave a T-junction.
            std::vector<V3> splits;
            for (std::size_t q = 0; q < stage.splitEdgeIds.size(); ++q)
                if (stage.splitEdgeIds[q] == faceEdge)
                    splits.push_back(stage.splitPoints[q]);
            bool inserted = false;
            if (!splits.empty()) {
                // Split points go between corners 2 and 3, and a triangle has no corner 3. One
                // split on the first face gives {0, 1, 2, 3, 4} with the split at 3; the faces
                // over the two parts then begin {4, 3, ...} and {3, 2, ...}.
                if (c.size() == 4) {
                    const V3 from = position(2);
                    std::stable_sort(splits.begin(), splits.end(), [&](const V3& p, const V3& q) {
                        return (p - from).lengthSquared() < (q - from).lengthSquared();
                    });
                    face.push_back(addPoint(position(2)));
                    for (const V3& p : splits)
                        face.push_back(addPoint(p));
                    face.push_back(addPoint(position(3)));
                    inserted = true;
                } else {
                    // The face is still built: inserted stays false, so its corners are added
                    // below without the split points.
                    writeEnvelopeDiagnostic("combineSideFaces() : expected quad to insert split point, got " +
                                            std::to_string(c.size()) + " vertices instead.");
                }
            }
            if (!inserted)
                for (std::size_t i = 2; i < c.size(); ++i)
                    face.push_back(addPoint(position(i)));
            stacked.push_back(std::move(face));
        }
        // A row with no face over this edge leaves the earlier top points in place for the row
        // after it.
        if (!thisRow.empty())
            previousRow = std::move(thisRow);
    }

    std::vector<Mesh::IndexList> kept;
    for (std::size_t f = 0; f < stacked.size(); ++f) {
        const Mesh::IndexList& face = stacked[f];
        // With slopeStart 3, a face whose corner 0 is at height 1.5 is merged into the one below,
        // while one starting at 3 stays a face of its own that shares its seam vertices.
        if (f == 0 || std::fabs(points[face[0]].y - slopeStart) <= 8e-4f) {
            kept.push_back(face);
            continue;
        }
        // This relies on stacked running from low rows to high: a merged face has already put its
        // top points into its target, so the next face up finds both bottom corners there. Only
        // the first matching target takes the face.
        for (Mesh::IndexList& target : kept)
            if (contains(target, face[0]) && contains(target, face[1])) {
                mergeInto(target, face);
                break;
            }
    }
    if (points.empty() || kept.empty())
        return nullptr;
    Mesh::PolygonList faces;
    for (const Mesh::IndexList& f : kept)
        faces.emplace_back(f);
    auto combined = std::make_unique<Mesh>("combined side faces", points, faces);
    combined->updateFaceNormals();
    return combined;
}

} // namespace util
