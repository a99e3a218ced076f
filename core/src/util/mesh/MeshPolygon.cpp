// Corner-level edits of mesh polygons. Every edit keeps the twelve index lists in step; the
// normal list follows edges instead of corners when edgeNormals is set.
#include "util/mesh/IndexLists.h"
#include "util/mesh/Mesh.h"

#include <cmath>

namespace util {

// Encoders hold whole files of faces: the record stays small.
static_assert(sizeof(Mesh::Polygon) <= 96);

Mesh::Polygon::Polygon(const IndexList& vertexIndices) : vertexIndices(vertexIndices) {}

Mesh::Polygon::Polygon(std::uint32_t a, std::uint32_t b, const Vector3<float>& normal)
    : vertexIndices{a, b}, normal(normal) {}

Mesh::Polygon::Polygon(std::uint32_t v, const Vector3<float>& normal) : vertexIndices{v}, normal(normal) {}

void Mesh::Polygon::clearIndices() {
    vertexIndices.clear();
    normalIndices.clear();
    for (IndexList& uv : uvIndices.held())
        uv.clear();
}

void Mesh::Polygon::reverse() {
    reverseIndices(vertexIndices, 1);
    normal = -normal;
    // Edge i of the result is old edge (n - i) mod n walked backwards.
    reverseIndices(normalIndices, edgeNormals ? 0 : 1);
    for (IndexList& uv : uvIndices.held())
        reverseIndices(uv, 1);
}

// With edgeNormals, entry i belongs to the edge from corner i to the next. Removing corner k joins
// two edges, so one of their normals has to go: the longer edge keeps its own, and on a tie the
// edge before k does.
void Mesh::Polygon::removeCorner(std::size_t k, const VertexList& vertices) {
    const std::size_t n = vertexIndices.size();
    if (!normalIndices.empty()) {
        bool keepNext = false;
        if (edgeNormals) {
            const std::size_t next = (k + 1) % n;
            const std::size_t prev = (k + n - 1) % n;
            const Vector3<float>& pk = vertices[vertexIndices[k]];
            float nextLen = (vertices[vertexIndices[next]] - pk).lengthSquared();
            float prevLen = (pk - vertices[vertexIndices[prev]]).lengthSquared();
            if (nextLen > prevLen) {
                // The joined edge from prev to next keeps the normal of the longer edge (entry k).
                normalIndices.erase(normalIndices.begin() + static_cast<std::ptrdiff_t>(prev));
                // For k = 0 the joined edge is the last of the shorter ring while its entry stands
                // first: with n = 4 the list is e0 e1 e2 and has to become e1 e2 e0.
                if (k == 0)
                    rotateIndices(normalIndices, n - 2);
                keepNext = true;
            }
        }
        if (!keepNext)
            normalIndices.erase(normalIndices.begin() + static_cast<std::ptrdiff_t>(k));
    }
    vertexIndices.erase(vertexIndices.begin() + static_cast<std::ptrdiff_t>(k));
    for (IndexList& uv : uvIndices.held())
        if (!uv.empty())
            uv.erase(uv.begin() + static_cast<std::ptrdiff_t>(k));
}

// Returns true when the polygon was changed. Corners 4,4,7,9,4 become 4,7,9; if fewer than three
// corners remain, the index lists are emptied instead.
bool Mesh::Polygon::removeConsecutiveDuplicates() {
    const std::size_t n = vertexIndices.size();
    if (n == 0)
        return false;
    // Most polygons have no repeat: no lists to build then.
    bool repeats = vertexIndices[n - 1] == vertexIndices[0];
    for (std::size_t i = 1; i < n && !repeats; ++i)
        repeats = vertexIndices[i] == vertexIndices[i - 1];
    if (!repeats && n >= 3)
        return false;
    // Source corner of every kept corner, and the corner whose normal index it keeps.
    std::vector<std::size_t> kept;
    std::vector<std::size_t> normalFrom;
    kept.reserve(n);
    normalFrom.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!kept.empty() && vertexIndices[i] == vertexIndices[kept.back()]) {
            // The edge between two equal corners has no length, so the kept corner takes the
            // normal of the last one in the run, where the real edge starts.
            if (edgeNormals)
                normalFrom.back() = i;
            continue;
        }
        kept.push_back(i);
        normalFrom.push_back(i);
    }
    // The ring closes on itself, so a last corner equal to the first is a repeat too.
    if (kept.size() > 1 && vertexIndices[kept.back()] == vertexIndices[kept.front()]) {
        kept.pop_back();
        normalFrom.pop_back();
    }
    if (kept.size() < 3) {
        clearIndices();
        return true;
    }
    if (kept.size() == n)
        return false;

    // Kept corners never lie ahead of their source, so the lists compact in place.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        vertexIndices[i] = vertexIndices[kept[i]];
        if (!normalIndices.empty())
            normalIndices[i] = normalIndices[normalFrom[i]];
        for (IndexList& uv : uvIndices.held())
            if (!uv.empty())
                uv[i] = uv[kept[i]];
    }
    resize(kept.size());
    return true;
}

// Growing pads with index 0. An empty normal or UV list stays empty, as that marks the polygon as
// having none.
void Mesh::Polygon::resize(std::size_t n) {
    vertexIndices.resize(n, 0);
    if (!normalIndices.empty())
        normalIndices.resize(n, 0);
    for (IndexList& uv : uvIndices.held())
        if (!uv.empty())
            uv.resize(n, 0);
}

// The front is compared too because the ring closes there: with skipDuplicate, neither 7 nor 5 is
// added to 5,6,7, and a skipped corner leaves normal and edgeNormals untouched. Sources joined
// into one polygon must carry the same lists, or the lists fall out of step.
void Mesh::Polygon::appendCornerFrom(const Polygon& source, std::size_t i, bool skipDuplicate) {
    const std::uint32_t v = source.vertexIndices[i];
    if (skipDuplicate && !vertexIndices.empty() && (v == vertexIndices.back() || v == vertexIndices.front()))
        return;
    vertexIndices.push_back(v);
    if (!source.normalIndices.empty())
        normalIndices.push_back(source.normalIndices[i]);
    edgeNormals = source.edgeNormals;
    for (std::size_t k = 0; k < source.uvIndices.heldCount(); ++k)
        if (!source.uvIndices[k].empty())
            uvIndices.edit(k).push_back(source.uvIndices[k][i]);
    normal = source.normal;
}

namespace {

struct Point2 {
    float u, v;
};

// Tells on which side of the line from a to b the point p lies: 1 left, -1 right, 0 on it. For a =
// (0,0), b = (1,0), p = (0,1), s is (-1)(0) - (1)(-1) = 1.
int orient(const Point2& p, const Point2& a, const Point2& b) {
    float s = (p.u - b.u) * (a.v - b.v) - (p.v - b.v) * (a.u - b.u);
    return s > 0.f ? 1 : (s < 0.f ? -1 : 0);
}

// Ranges that just touch count as overlapping, and the ends may come in either order.
bool rangesOverlap(float a0, float a1, float b0, float b1) {
    return std::fmax(a0, a1) >= std::fmin(b0, b1) && std::fmax(b0, b1) >= std::fmin(a0, a1);
}

} // namespace

// Projects the corners along the largest component of n and tests pairs of edges that are not
// neighbours; touching counts as intersecting. Since n just picks the axis, its sign and length do
// not matter.
bool Mesh::Polygon::isSelfIntersecting(const Vector3<float>& n, const VertexList& vertices) const {
    const std::size_t count = vertexIndices.size();
    if (count < 4)
        return false;
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int axis = (az > std::fmax(ax, ay)) ? 2 : (ay > ax ? 1 : 0);
    std::vector<Point2> p(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3<float>& v = vertices[vertexIndices[i]];
        p[i] = axis == 0 ? Point2{v.y, v.z} : (axis == 1 ? Point2{v.z, v.x} : Point2{v.x, v.y});
    }
    for (std::size_t i = 0; i + 2 < count; ++i) {
        const Point2& a0 = p[i];
        const Point2& a1 = p[i + 1];
        // Edge count - 1 ends at corner 0 and so is a neighbour of edge 0. With four corners the
        // pairs tested are 0-2 and 1-3.
        const std::size_t last = (i == 0) ? count - 2 : count - 1;
        for (std::size_t j = i + 2; j <= last; ++j) {
            const Point2& b0 = p[j];
            const Point2& b1 = p[(j + 1) % count];
            int s1 = orient(b0, a0, a1), s2 = orient(b1, a0, a1);
            if (s1 == s2 && s1 != 0)
                continue;
            int s3 = orient(a0, b0, b1), s4 = orient(a1, b0, b1);
            if (s3 == s4 && s3 != 0)
                continue;
            if (s1 != s2 && s3 != s4)
                return true;
            // Edges on one line, or an edge without length, get here; the sides cannot decide, so
            // the ranges do.
            if (rangesOverlap(a0.u, a1.u, b0.u, b1.u) && rangesOverlap(a0.v, a1.v, b0.v, b1.v))
                return true;
        }
    }
    return false;
}

namespace {

// acos with a resolution of about one degree: step 1 - cos(1 degree) in float.
class AcosTable {
public:
    // Entries are evenly spaced in x, so angles near 0 are good to a degree or so, while those
    // near 90 are good to about a hundredth.
    AcosTable() {
        step = 1.0f - std::cos(0.017453292f);
        const std::size_t size = static_cast<std::size_t>(1.0f / step + 1.0f);
        table.resize(size);
        for (std::size_t i = 0; i + 1 < size; ++i)
            table[i] = std::acos(static_cast<float>(i) * step);
        // Set by hand so that x = 1 gives exactly 0 degrees despite rounding in the step.
        table[size - 1] = 0.f;
    }
    // Degrees for x in 0..1; values past either end read the end entries.
    float degrees(float x) const {
        float slot = std::floor(x / step);
        std::size_t i = 0;
        if (slot >= static_cast<float>(table.size() - 1))
            i = table.size() - 1;
        else if (slot > 0.f)
            i = static_cast<std::size_t>(slot);
        return table[i] * 57.29578f;
    }

private:
    float step;
    std::vector<float> table;
};

const AcosTable& acosTable() {
    // Built once on first use, which the language guards for function statics, and only read
    // afterwards, so threads can share it.
    static const AcosTable table;
    return table;
}

} // namespace

void Mesh::Polygon::cornerAngles(const VertexList& vertices, std::vector<float>& angles) const {
    angles.clear();
    const std::size_t n = vertexIndices.size();
    if (n == 0)
        return;
    const AcosTable& table = acosTable();
    Vector3<float> backward = vertices[vertexIndices[n - 1]] - vertices[vertexIndices[0]];
    backward.normalize();
    for (std::size_t i = 0; i < n; ++i) {
        Vector3<float> outgoing = vertices[vertexIndices[(i + 1) % n]] - vertices[vertexIndices[i]];
        outgoing.normalize();
        float d = Vector3<float>::dot(outgoing, backward);
        bool reflex = false;
        // A triangle has no corner above 180 degrees. In larger polygons a turn against normal,
        // judged on the largest component of the cross product, marks one, so normal must agree
        // with the winding.
        if (n >= 4) {
            Vector3<float> c = Vector3<float>::cross(-backward, outgoing);
            float cx = std::fabs(c.x), cy = std::fabs(c.y), cz = std::fabs(c.z);
            int axis = (cx > cy && cx > cz) ? 0 : ((cy > cx && cy > cz) ? 1 : 2);
            reflex = c[axis] * normal[axis] < 0.f;
        }
        float angle;
        // The table covers 0..1, so the sign of d is handled here: d = 0.5 gives about 60, or 300
        // if reflex; d = -0.5 gives 180 - 60 = 120, or 180 + 60 = 240.
        if (!reflex)
            angle = d >= 0.f ? table.degrees(d) : 180.f - table.degrees(-d);
        else
            angle = d < 0.f ? 180.f + table.degrees(-d) : 360.f - table.degrees(d);
        angles.push_back(angle);
        backward = -outgoing;
    }
}

} // namespace util
