// The rectify kernel. All working values are single precision, as the tolerances are.
#include "util/poly2d/rectify/Rectify.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// Up to 45 degrees the tolerance zones around the two axes meet at most on the diagonal; beyond it
// they would overlap.
constexpr float MAX_ANGLE = 0.78539819f;
constexpr float MIN_CLASSIFIED_LENGTH = 8e-4f;
constexpr float LINE_MARGIN = 8e-4f;
// Twice LINE_MARGIN, so that in a wider gap the lower bound plus margin stays below the upper
// bound minus margin.
constexpr float LINE_MIN_GAP = 0.0016f;

// An axis other than 0 selects y, so RECTIFY_UNCLASSIFIED would pass unnoticed; callers filter it
// out first.
float& coordinate(Vector2<float>& p, std::int32_t axis) {
    return axis == 0 ? p.x : p.y;
}

float coordinate(const Vector2<float>& p, std::int32_t axis) {
    return axis == 0 ? p.x : p.y;
}

std::uint32_t farEnd(const MeshConnectivity::Edge& edge, std::size_t from) {
    return edge.first == from ? edge.second : edge.first;
}

// The result need not have unit length, since a single face's normal is passed on as stored; its
// scale cancels in rectifyVertices.
Vector3<float> planeNormal(const Mesh::PolygonList& faces) {
    if (faces.size() == 1)
        return faces.front().normal;
    Vector3<float> sum{0.f, 0.f, 0.f};
    for (const auto& face : faces)
        sum += face.normal;
    sum.normalize();
    return sum;
}

// Ties prefer x over y and both over z.
int dominantAxis(const Vector3<float>& n) {
    const int xy = std::abs(n.x) >= std::abs(n.y) ? 0 : 1;
    return std::abs(n.z) > std::max(std::abs(n.x), std::abs(n.y)) ? 2 : xy;
}

// Whether an edge of class k leaving `from` toward `farPoint` is better aligned than direction d.
bool betterAlignedPartner(const Vector2<float>& from, const Vector2<float>& farPoint, float partnerLength,
                          std::int32_t other, float directionOther) {
    // The offset across the axis divided by the length is the sine of the edge's angle to it. The
    // comparison is strict, so of two equally aligned edges neither loses.
    return std::abs(coordinate(farPoint, other) - coordinate(from, other)) / partnerLength < std::abs(directionOther);
}

} // namespace

void classifyRectifyEdges(std::vector<std::int32_t>& classes, std::vector<float>& lengths,
                          const std::vector<MeshConnectivity::Edge>& edges, const RectifyPoints& points,
                          float sineThreshold) {
    classes.assign(edges.size(), RECTIFY_UNCLASSIFIED);
    lengths.assign(edges.size(), 0.f);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const float du = points[edges[i].second].x - points[edges[i].first].x;
        const float dv = points[edges[i].second].y - points[edges[i].first].y;
        const float length = std::sqrt(du * du + dv * dv);
        lengths[i] = length;
        if (!(length > 1e-25f && length >= MIN_CLASSIFIED_LENGTH))
            continue;
        // With du = 0.1 and dv = 1 the length is about 1.005 and the ratio 0.0995, so a threshold
        // of 0.1736 (10 degrees) puts the edge along v. Where both tests hold, v wins by being
        // first.
        if (std::abs(du) / length <= sineThreshold)
            classes[i] = RECTIFY_ALONG_V;
        else if (std::abs(dv) / length <= sineThreshold)
            classes[i] = RECTIFY_ALONG_U;
    }
}

void resolveRectifyConflicts(std::vector<std::int32_t>& classes, const std::vector<MeshConnectivity::Edge>& edges,
                             const RectifyPoints& points, const std::vector<float>& lengths,
                             const RectifyIncidence& incident) {
    // Partners are judged by their class on entry, so an edge that lost its class still counts.
    const std::vector<std::int32_t> onEntry = classes;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const std::int32_t k = classes[i];
        if (k == RECTIFY_UNCLASSIFIED)
            continue;
        const std::int32_t o = 1 - k;
        std::size_t a = edges[i].first;
        std::size_t b = edges[i].second;
        // After this a is the end with the larger k coordinate, so the edge runs toward smaller k
        // when seen from a.
        if (coordinate(points[b], k) > coordinate(points[a], k))
            std::swap(a, b);
        const float directionOther = (coordinate(points[b], o) - coordinate(points[a], o)) / lengths[i];

        // At a the partners head toward smaller k, at b toward larger k, as edge i does from there.
        const auto losesAt = [&](std::size_t end, bool towardSmaller) {
            const float endK = coordinate(points[end], k);
            for (const std::size_t m : incident[end]) {
                if (m == i || onEntry[m] != k)
                    continue;
                const auto& w = points[farEnd(edges[m], end)];
                const float wK = coordinate(w, k);
                if ((towardSmaller ? wK < endK : wK > endK) &&
                    betterAlignedPartner(points[end], w, lengths[m], o, directionOther))
                    return true;
            }
            return false;
        };
        // Example for class 0: from a = (10, 0), edge i goes to (0, 1) with a sine near 0.0995 and
        // a partner to (0, 0.5) with one near 0.05, so edge i loses its class.
        if (losesAt(a, true) || losesAt(b, false))
            classes[i] = RECTIFY_UNCLASSIFIED;
    }
}

// Each line is gathered by a depth-first walk from an unvisited edge, through shared vertices, to
// edges of the same class. points is only read, so all lines are measured on the old positions.
void computeRectifyLines(std::vector<float>& lineValues, std::vector<std::size_t>& lineOfEdge,
                         const std::vector<MeshConnectivity::Edge>& edges, const std::vector<std::int32_t>& classes,
                         const RectifyPoints& points, const std::vector<float>& lengths,
                         const RectifyIncidence& incident) {
    constexpr std::size_t NOT_SEEN = std::numeric_limits<std::size_t>::max();
    lineValues.clear();
    // Unclassified edges keep NOT_SEEN, so their entry must not be used as an index.
    lineOfEdge.assign(edges.size(), NOT_SEEN);
    std::vector<bool> visited(edges.size(), false);
    // The line that last saw the edge as a neighbour: one clear per line without a pass.
    std::vector<std::size_t> seenBy(edges.size(), NOT_SEEN);
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < edges.size(); ++start) {
        const std::int32_t k = classes[start];
        if (visited[start] || k == RECTIFY_UNCLASSIFIED)
            continue;
        const std::int32_t o = 1 - k;
        const std::size_t line = lineValues.size();
        float weighted = 0.f;
        float totalLength = 0.f;
        float lo = -std::numeric_limits<float>::max();
        float hi = std::numeric_limits<float>::max();
        stack.assign(1, start);
        visited[start] = true;
        while (!stack.empty()) {
            const std::size_t e = stack.back();
            stack.pop_back();
            lineOfEdge[e] = line;
            // Mean coordinate of the edge times its length. An edge from 0 to 0.2 of length 1 and
            // one at 0.2 of length 3 sum to 0.1 + 0.6 = 0.7, and 0.7 / 4 gives 0.175.
            weighted +=
                (coordinate(points[edges[e].first], o) + coordinate(points[edges[e].second], o)) * lengths[e] * 0.5f;
            totalLength += lengths[e];
            for (const std::size_t t : {std::size_t{edges[e].first}, std::size_t{edges[e].second}}) {
                const float tO = coordinate(points[t], o);
                for (const std::size_t m : incident[t]) {
                    if (classes[m] == k) {
                        if (!visited[m]) {
                            // Marking on push, not on pop, keeps an edge reachable from several
                            // others from being stacked twice.
                            visited[m] = true;
                            stack.push_back(m);
                        }
                        continue;
                    }
                    if (seenBy[m] == line)
                        continue;
                    seenBy[m] = line;
                    // A neighbour reaching from 0 to 1 sets hi to 0.5 for the line at 0, which
                    // then stays at or below 0.4992 if the gap is wide enough. Equal coordinates
                    // set no limit.
                    const float wO = coordinate(points[farEnd(edges[m], t)], o);
                    if (tO < wO)
                        hi = std::min(hi, (tO + wO) / 2.f);
                    else if (tO > wO)
                        lo = std::max(lo, (tO + wO) / 2.f);
                }
            }
        }
        float value = 0.f;
        // When the limits leave too little room, or even cross, the middle between them is used
        // instead of the mean.
        if (lo + LINE_MIN_GAP < hi)
            value = std::max(std::min(weighted / totalLength, hi - LINE_MARGIN), lo + LINE_MARGIN);
        else
            value = (lo + hi) / 2.f;
        lineValues.push_back(value);
    }
}

void rectifyVertices(Mesh::VertexList& positions, const Mesh::PolygonList& faces, const MeshConnectivity& connectivity,
                     float angleDegrees) {
    float angle = angleDegrees * DEGREES_TO_RADIANS;
    if (!(angle > 0.f))
        return;
    angle = std::min(angle, MAX_ANGLE);
    const float sine = std::sin(angle);

    const Vector3<float> n = planeNormal(faces);
    const int d = dominantAxis(n);
    // The axes follow in cyclic order: for d = 1, u is z and v is x.
    const int uAxis = (d + 1) % 3;
    const int vAxis = (d + 2) % 3;
    RectifyPoints points(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        points[i] = {positions[i][uAxis], positions[i][vAxis]};

    const auto& edges = connectivity.edges;
    std::vector<std::int32_t> classes;
    std::vector<float> lengths;
    classifyRectifyEdges(classes, lengths, edges, points, sine);
    RectifyIncidence incident(positions.size());
    for (std::size_t e = 0; e < edges.size(); ++e) {
        incident[edges[e].first].push_back(e);
        incident[edges[e].second].push_back(e);
    }
    // This has to come before the lines are built, because they grow through equal classes, and it
    // needs the finished incidence lists.
    resolveRectifyConflicts(classes, edges, points, lengths, incident);
    std::vector<float> lineValues;
    std::vector<std::size_t> lineOfEdge;
    computeRectifyLines(lineValues, lineOfEdge, edges, classes, points, lengths, incident);

    for (std::size_t i = 0; i < positions.size(); ++i) {
        Vector2<float> moved = points[i];
        // Same-class edges at one vertex share a line, so their order does not matter; a vertex
        // with edges of both classes has both coordinates set.
        for (const std::size_t e : incident[i]) {
            if (classes[e] == RECTIFY_UNCLASSIFIED)
                continue;
            // A u-running edge fixes v, a v-running edge fixes u.
            coordinate(moved, 1 - classes[e]) = lineValues[lineOfEdge[e]];
        }
        Vector3<float>& p = positions[i];
        Vector3<float> target = p;
        target[uAxis] = moved.x;
        target[vAxis] = moved.y;
        // Move across the normal only: n . (new - old) = 0 fixes the dominant coordinate.
        float sum = 0.f;
        for (int a = 0; a < 3; ++a)
            sum += a == d ? n[a] * p[a] : n[a] * (p[a] - target[a]);
        // With n = (0, 0.6, 0.8), d = 2 and p = (0, 1, 5), moving y to 2 gives (-0.6 + 4) / 0.8 =
        // 4.25. n[d] is the largest component by magnitude, so it is zero only for a zero normal.
        target[d] = sum / n[d];
        p = target;
    }
}

} // namespace util
