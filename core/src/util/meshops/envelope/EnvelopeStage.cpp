// One sweep stage: side planes over the base polygon, trimmed against each other, cut at the next
// height where the outline changes and handed on as new base polygons.
#include "util/mesh/GeometricPrimitives.h"
#include "util/meshops/envelope/EnvelopeSteps.h"

#include <cfloat>
#include <cmath>
#include <sstream>

namespace util {

namespace {

using V3 = Vector3<float>;

// Tried in this order by processEnvelopeStage. As cosines they stand for about 2.6, 5.1, 10.3 and
// 15.2 degrees between two planes, so each further try uses the bisector at more corners.
constexpr float PARALLEL_TOLERANCES[] = {0.999f, 0.996f, 0.984f, 0.965f};
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float RAD_TO_DEG = 57.29578f;

V3 unit(V3 v) {
    v.normalize();
    return v;
}

const V3& corner(const Mesh& mesh, std::size_t face, std::size_t k) {
    return mesh.vertices[mesh.faces[face].vertexIndices[k]];
}

// The quad at base corner k separating the side faces of its two edges where they are nearly
// parallel.
std::unique_ptr<Mesh> makeBisectorQuad(const Mesh& base, std::size_t k, const V3& na, const V3& nb) {
    const Mesh::Polygon& face = base.faces[0];
    const std::size_t n = face.vertexIndices.size();
    const V3& K = base.vertices[face.vertexIndices[k]];
    const V3& A = base.vertices[face.vertexIndices[(k + n - 1) % n]];
    const V3& B = base.vertices[face.vertexIndices[(k + 1) % n]];
    // The sum of the two unit directions bisects the corner and points into the polygon where it
    // is convex. At a reflex corner it points outward, hence the sign change.
    V3 b0 = unit(A - K) + unit(B - K);
    if (isReflexCorner(base.vertices, face, k))
        b0 = -b0;
    // On a straight run the two directions cancel: (-1, 0, 0) + (1, 0, 0) is zero, while two
    // normals of (0, 0, 1) give hm = (0, 0, -2). At a very sharp corner between steep sides it is
    // the normals that cancel. Taking the longer vector avoids a quad without width.
    const V3 hm(-(na.x + nb.x), 0.f, -(na.z + nb.z));
    const V3 v = b0.lengthSquared() > hm.lengthSquared() ? b0 : hm;
    const V3 up(0.f, 5.f, 0.f);
    Mesh::VertexList vertices{K, K + v, K + v + up, K + up};
    auto quad = std::make_unique<Mesh>("bicut", vertices, Mesh::PolygonList{Mesh::Polygon({0, 1, 2, 3})});
    quad->updateFaceNormals();
    return quad;
}

// Cuts face f of trimmed at base corner k by the neighbouring side plane `other` of the untrimmed
// planes, or by a bisector when the two are nearly parallel. atEnd: k is the end corner of f.
void trimAtCorner(Mesh& trimmed, const Mesh& base, const Mesh& planes, std::size_t f, std::size_t other, std::size_t k,
                  bool atEnd, float tolerance) {
    // Reads the stored face normals, so planes must have had updateFaceNormals() run, as
    // makeSidePlanesMesh does.
    const V3& nf = planes.faces[f].normal;
    const V3& no = planes.faces[other].normal;
    // The absolute value makes opposite normals count as parallel too, as at a needle-sharp corner
    // between steep sides.
    if (std::fabs(V3::dot(nf, no)) > tolerance) {
        const std::unique_ptr<Mesh> bicut =
            atEnd ? makeBisectorQuad(base, k, nf, no) : makeBisectorQuad(base, k, no, nf);
        // Both faces at this corner are cut by the same bisector plane but lie on different sides
        // of it, so the flag differs between the end corner of one and the start corner of the
        // other.
        trimmed.cutByFacePlane(f, *bicut, 0, atEnd);
        return;
    }
    // At a convex corner the face lies on the inner side of its neighbour's plane, at a reflex
    // corner on the outer side, so the flag follows the corner type.
    const bool reflex = isReflexCorner(base.vertices, base.faces[0], k);
    trimmed.cutByFacePlane(f, planes, other, !reflex);
}

} // namespace

std::unique_ptr<Mesh> makeSidePlanesMesh(const Mesh& baseMesh, const std::vector<float>& perEdgeAngles,
                                         const std::vector<std::uint32_t>& edgeIds, const Vector3<float>& direction,
                                         std::wstring* errorText) {
    const Mesh::IndexList& c = baseMesh.faces[0].vertexIndices;
    const std::size_t n = c.size();
    const V3& w = direction;
    Mesh::VertexList vertices;
    Mesh::PolygonList faces;
    for (std::size_t k = 0; k < n; ++k) {
        const V3& p0 = baseMesh.vertices[c[k]];
        const V3& p1 = baseMesh.vertices[c[(k + 1) % n]];
        const V3 d = unit(p1 - p0);
        const float a = perEdgeAngles[edgeIds[k]];
        // e is the edge direction with its part along the sweep direction removed, and w x e then
        // points into the polygon. With w = +y and an edge along +x this gives -z, so the base
        // must run counter-clockwise seen from above.
        const V3 e = unit(d - w * V3::dot(w, d));
        const V3 inward = unit(V3::cross(w, e));
        const float theta = a * DEG_TO_RAD;
        // An angle of 90 gives s = w, a wall along the sweep direction, and smaller angles lean
        // the plane inward over the base.
        V3 s = unit(w * std::sin(theta) + inward * std::cos(theta));
        // Making s perpendicular to the edge turns it into the steepest line of the plane when the
        // edge is horizontal, so asin(s.y) is the true slope even if the sweep direction is
        // slanted.
        s = unit(s - d * V3::dot(s, d));
        const float elevation = static_cast<float>(std::asin(static_cast<double>(s.y))) * RAD_TO_DEG;
        if (elevation < 1.f) {
            const V3 h = unit(V3(s.x, 0.f, s.z));
            // A plane flatter than 1 degree, or one that descends, is replaced by one tilted 1
            // degree from the horizontal part of s towards w. DEG_TO_RAD is used here as the angle
            // itself, 1 degree in radians.
            s = unit(h * std::cos(DEG_TO_RAD) + w * std::sin(DEG_TO_RAD));
            if (errorText) {
                std::wostringstream message;
                // k is the position in this base polygon, not the footprint edge id, and the text
                // is appended, so messages from earlier stages stay.
                message << L"Edge " << k << L": angle " << a << L" leads to a too small polygon angle " << elevation
                        << L", using polygonAngle " << 1 << L"\n";
                *errorText += message.str();
            }
        }
        const auto first = static_cast<std::uint32_t>(vertices.size());
        // The overlength at both ends lets neighbouring planes cross before they are trimmed.
        // Reaching 20 up the slope is not 20 in height: at 30 degrees the quad ends 10 above the
        // base.
        vertices.push_back(p0 - d * 20.f);
        vertices.push_back(p1 + d * 20.f);
        vertices.push_back(p1 + d * 20.f + s * 20.f);
        vertices.push_back(p0 - d * 20.f + s * 20.f);
        faces.emplace_back(Mesh::IndexList{first, first + 1, first + 2, first + 3});
    }
    auto planes = std::make_unique<Mesh>("sidePlanesMesh", vertices, faces);
    planes->updateFaceNormals();
    return planes;
}

std::unique_ptr<Mesh> trimSidePlanes(const Mesh& baseMesh, const Mesh& sidePlanes, float parallelTolerance,
                                     std::vector<std::uint32_t>& lostFaces) {
    // Only the copy is cut. The full planes remain the cutters, so a face that has already been
    // shortened or emptied still trims its neighbours correctly.
    auto trimmed = std::make_unique<Mesh>(sidePlanes);
    lostFaces.clear();
    const std::size_t n = sidePlanes.faces.size();
    for (std::size_t f = 0; f < n; ++f) {
        // Edge f runs from corner f to corner g, so the next face cuts at corner g and the
        // previous face at corner f.
        const std::size_t g = (f + 1) % n, m = (f + n - 1) % n;
        trimAtCorner(*trimmed, baseMesh, sidePlanes, f, g, g, true, parallelTolerance);
        if (trimmed->faces[f].vertexIndices.empty()) {
            lostFaces.push_back(static_cast<std::uint32_t>(f));
            continue;
        }
        trimAtCorner(*trimmed, baseMesh, sidePlanes, f, m, f, false, parallelTolerance);
        if (trimmed->faces[f].vertexIndices.empty())
            lostFaces.push_back(static_cast<std::uint32_t>(f));
    }
    trimmed->removeUnusedVertices();
    // Removing a face shifts the numbers of those after it, so face f is sure to stand on base
    // edge f only when nothing was lost. The smaller face count is also how processEnvelopeStage
    // notices the loss.
    if (!lostFaces.empty()) {
        trimmed->mergeVertices(8e-4f);
        trimmed->removeEmptyFaces();
    }
    return trimmed;
}

float findSplitEventHeight(const Mesh& sideFaces) {
    const std::size_t count = sideFaces.faces.size();
    if (count < 3) {
        writeEnvelopeDiagnostic("something went wrong, only " + std::to_string(count) + " sidefaces!");
        return 100000.f;
    }
    const float y0 = corner(sideFaces, 0, 0).y;
    float best = FLT_MAX;
    for (std::size_t i = 0; i < count; ++i) {
        if (sideFaces.faces[i].vertexIndices.size() < 3)
            continue;
        const V3& a = corner(sideFaces, i, 1);
        const V3& b = corner(sideFaces, i, 2);
        const V3 d = b - a;
        for (std::size_t step = 2; step < count; ++step) {
            const std::size_t other = (i + step) % count;
            const Mesh::IndexList& c = sideFaces.faces[other].vertexIndices;
            if (c.size() < 3)
                continue;
            // Splits the face into a fan around corner 0; a quad gives (0, 1, 2) and (0, 2, 3).
            for (std::size_t j = 1; j + 1 < c.size(); ++j) {
                float t, u, v;
                if (!intersectRayTriangle(a, d, sideFaces.vertices[c[0]], sideFaces.vertices[c[j]],
                                          sideFaces.vertices[c[j + 1]], t, u, v))
                    continue;
                // d is not normalized, so t counts in lengths of a to b: from height 0 to 4, t =
                // 0.5 means a hit at height 2.
                const float y = a.y + t * (b.y - a.y);
                // Hits at or below the base plane are no events, because the outline has not yet
                // moved there.
                if (y <= y0)
                    continue;
                best = std::min(best, y);
                break;
            }
        }
    }
    return best;
}

int processEnvelopeStage(EnvelopeRows& rows, std::size_t row, std::size_t index, float maxHeight,
                         const std::vector<float>& perEdgeAngles, const std::vector<EnvelopeLevel>& levels,
                         const Vector3<float>& direction, std::wstring* errorText) {
    EnvelopeStage& stage = rows[row][index];
    const std::unique_ptr<Mesh> planes =
        makeSidePlanesMesh(*stage.baseMesh, perEdgeAngles, stage.edgeIds, direction, errorText);

    std::unique_ptr<Mesh> trimmed;
    std::vector<std::uint32_t> lost;
    // Each try starts again from the untrimmed planes and stops at the first that keeps all faces.
    // If none does, the result of the widest tolerance is used.
    for (float tolerance : PARALLEL_TOLERANCES) {
        trimmed = trimSidePlanes(*stage.baseMesh, *planes, tolerance, lost);
        if (lost.empty())
            break;
    }
    if (trimmed->faces.size() < planes->faces.size()) {
        stage.sideFaces.reset();
        stage.isTop = true;
        return 1;
    }
    if (trimmed->faces.empty())
        return 0;
    if (trimmed->faces.size() < 3) {
        stage.sideFaces = std::move(trimmed);
        return 0;
    }

    trimmed->updateFaceNormals();
    // Corners 0 and 1 stand on the base, so the lowest corner from 2 on is the height at which the
    // first edge has shrunk to a point. The sweep must stop there or at a split event, whichever
    // is lower.
    float h = FLT_MAX;
    for (const Mesh::Polygon& face : trimmed->faces)
        if (face.vertexIndices.size() >= 3)
            for (std::size_t k = 2; k < face.vertexIndices.size(); ++k)
                h = std::min(h, trimmed->vertices[face.vertexIndices[k]].y);
    h = std::min(h, findSplitEventHeight(*trimmed));

    std::uint64_t newLevel = stage.levelIndex;
    // A level at or below the event stops the sweep first. With the next level at 3, h = 5 becomes
    // 3, and so does h = 2.9995, which avoids a sliver stage between the two heights. One stage
    // advances by one level at most.
    if (stage.levelIndex + 1 < levels.size() && h + 8e-4f >= levels[stage.levelIndex + 1].height) {
        h = levels[stage.levelIndex + 1].height;
        newLevel = stage.levelIndex + 1;
    }
    // Checked after the level so that maxHeight has the last word. The outlines made at this
    // height are then marked as caps.
    const bool reachesTop = h + 8e-4f > maxHeight;
    if (reachesTop)
        h = maxHeight;

    const std::size_t before = trimmed->faces.size();
    trimmed->cutByAxisPlane(1, h, false, nullptr, false);
    stage.sideFaces = std::move(trimmed);
    enforceSideFaces(stage.sideFaces, 0.0064f);
    const std::size_t after = stage.sideFaces->faces.size();
    // Edge ids are matched to side faces by position, so a missing face would shift the ids of the
    // rest. The stage gives up its side faces and hands on no outline.
    if (after < before) {
        writeEnvelopeDiagnostic("some sidefaces disappeared in cutY! " + std::to_string(before) + " => " +
                                std::to_string(after));
        stage.sideFaces.reset();
        return 0;
    }

    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::vector<std::uint32_t>> ids;
    std::vector<std::uint32_t> splitIds;
    std::vector<Vector3<float>> splitPoints;
    extractNewBaseMeshes(*stage.sideFaces, stage.edgeIds, meshes, ids, splitIds, splitPoints);
    // combineSideFaces needs these points to give the lower face the same vertices as the separate
    // parts above it.
    if (!meshes.empty()) {
        stage.splitEdgeIds.insert(stage.splitEdgeIds.end(), splitIds.begin(), splitIds.end());
        stage.splitPoints.insert(stage.splitPoints.end(), splitPoints.begin(), splitPoints.end());
    }
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const std::size_t corners = meshes[i]->faces[0].vertexIndices.size();
        if (corners < 3) {
            writeEnvelopeDiagnostic("new base mesh " + std::to_string(i) + ": face has only " +
                                    std::to_string(corners) + " vertices, ignoring!");
            continue;
        }
        // The row is created only when a stage is ready for it, so no empty row is added. The push
        // goes to another row's vector and leaves the stage reference valid.
        if (rows.size() <= row + 1)
            rows.emplace_back();
        EnvelopeStage next;
        next.baseMesh = std::move(meshes[i]);
        next.edgeIds = ids[i];
        next.isTop = reachesTop;
        next.levelIndex = newLevel;
        rows[row + 1].push_back(std::move(next));
    }
    return 0;
}

} // namespace util
