// Which edges of a face a Setback selector picks, the closing of short gaps between picked edges,
// and the per-part driver that gives every edge to one part at most.
#include "builtins/setback/SetbackFace.h"

#include "builtins/comp/Component.h"
#include "shape/Shape.h"
#include "util/math/NumberConversions.h"
#include "vm/DerivationContext.h"
#include "vm/InitialShapeSelectors.h"
#include "vm/Processor.h"

#include <cmath>
#include <optional>

namespace setback {

namespace {

using util::Mesh;
using V3 = util::Vector3<float>;

// The numbers are used in arithmetic, not just compared: directionTest subtracts the first member
// of a range to get a table index, so values inside a range must stay consecutive.
enum Selector : std::int32_t {
    IDX = 0,
    FRONT = 1,
    ALL = 5,
    SIDE = 8,
    OBJECT_FRONT = 9,
    OBJECT_SIDE = 15,
    WORLD_NORTH = 16,
    WORLD_WEST = 19,
    STREET_SIDE = 23,
    NO_STREET_SIDE = 24,
    STREET_FRONT = 26,
    STREET_SIDE_ONLY = 30,
    UV_LEFT = 31,
    UV_TOP = 34,
    UV_U_MIN = 35,
    UV_V_MAX = 38,
};

// The vertical band of side edges: 11.25 degrees either way of horizontal, made once.
const float SIDE_LOW = static_cast<float>(std::cos(15.0 * M_PI / 16.0));
const float SIDE_HIGH = static_cast<float>(std::cos(M_PI / 16.0));
constexpr float UV_BOUND_TOLERANCE = 0.001f;

// The sign of y is dropped, so up and down are treated alike. A unit direction passes unless it is
// within 11.25 degrees of the vertical axis: y = 0 and y = 0.98 pass, y = 0.99 does not.
bool isSide(float y) {
    const float a = std::fabs(y);
    return SIDE_LOW <= a && a <= SIDE_HIGH;
}

// Strictly signed along the axis and at least as large as both other components.
bool dominant(const V3& v, int axis, float sign) {
    // Ties pass, so a direction halfway between x and z is dominant on both; the set of taken
    // edges then leaves the edge to the selector applied first. A zero vector fails.
    const float a = v[axis];
    if (!(sign * a > 0.f))
        return false;
    const float m = std::fabs(a);
    return m >= std::fabs(v[(axis + 1) % 3]) && m >= std::fabs(v[(axis + 2) % 3]);
}

// front, back, left, right as (axis, sign); the world selectors north, south, east, west.
constexpr int DIRECTION_AXIS[4] = {2, 2, 0, 0};
constexpr float DIRECTION_SIGN[4] = {1.f, -1.f, -1.f, 1.f};
// Indexed by selector - WORLD_NORTH: north is -z, south +z, east +x and west -x.
constexpr float WORLD_SIGN[4] = {-1.f, 1.f, 1.f, -1.f};
constexpr int WORLD_AXIS[4] = {2, 2, 0, 0};

// Points away from the face when its corners run counter-clockwise about the normal: an edge along
// (1,0,0) with normal (0,0,1) gives (0,-1,0), while the interior lies towards +y.
V3 outwardNormal(const Mesh& m, const Mesh::Polygon& f, std::size_t i) {
    const V3& p0 = m.vertices[f.vertexIndices[i]];
    const V3& p1 = m.vertices[f.vertexIndices[(i + 1) % f.vertexIndices.size()]];
    V3 o = V3::cross(p1 - p0, f.normal);
    o.normalize();
    return o;
}

bool objectTest(std::int32_t selector, const V3& w) {
    if (selector == OBJECT_SIDE)
        return isSide(w.y);
    const int k = selector - OBJECT_FRONT;
    return k >= 0 && k < 4 && dominant(w, DIRECTION_AXIS[k], DIRECTION_SIGN[k]);
}

// Everything a selection needs of the current shape, computed on first use.
struct SelectionFrames {
    Processor& processor;
    const Shape& shape;
    std::optional<util::Matrix<float>> objectMatrix;
    std::optional<util::Matrix<float>> worldMatrix;
    // The optional around the pointer tells a question not yet asked from an answer of null, so a
    // null answer is not looked up again for each edge.
    std::optional<InitialShapeSelectors*> streets;

    V3 object(const V3& o) {
        if (!objectMatrix)
            objectMatrix = makeObjectNormalMatrix(shape);
        return objectMatrix->transformDirection(o);
    }
    V3 world(const V3& o) {
        if (!worldMatrix)
            worldMatrix = makeWorldNormalMatrix(shape, processor.derivationContext->initialShapeRotationMatrix);
        return worldMatrix->transformDirection(o);
    }
    InitialShapeSelectors* streetInfo() {
        if (!streets)
            streets = streetSelectorsOf(processor);
        return *streets;
    }
};

bool directionTest(SelectionFrames& frames, std::int32_t selector, const V3& o) {
    if (selector >= FRONT && selector <= FRONT + 3) {
        const int k = selector - FRONT;
        const int axis = DIRECTION_AXIS[k];
        // A negative scope size mirrors the axis, so the sign flips with it: front is +z at depth
        // 2 and -z at depth -2.
        const float sign = frames.shape.scopeSize[axis] < 0.f ? -DIRECTION_SIGN[k] : DIRECTION_SIGN[k];
        return dominant(o, axis, sign);
    }
    if (selector == SIDE)
        return isSide(o.y);
    if (selector >= OBJECT_FRONT && selector <= OBJECT_SIDE)
        return objectTest(selector, frames.object(o));
    if (selector >= WORLD_NORTH && selector <= WORLD_WEST) {
        const int k = selector - WORLD_NORTH;
        return dominant(frames.world(o), WORLD_AXIS[k], WORLD_SIGN[k]);
    }
    const bool street = selector == STREET_SIDE || selector == NO_STREET_SIDE ||
                        (selector >= STREET_FRONT && selector <= STREET_SIDE_ONLY);
    if (!street)
        return false;
    const V3 w = frames.object(o);
    // The two shifts close the gap in the numbering: 23 and 24 become 1 and 2, and 26 to 30 become
    // 3 to 7.
    if (InitialShapeSelectors* streets = frames.streetInfo())
        return streets->matches(selector <= NO_STREET_SIDE ? selector - 22 : selector - 23, w);
    // Without street information, 26 to 29 fall back to object front, back, left and right. 30
    // gives index 4 in objectTest and matches nothing, and 23 and 24 match nothing either.
    return selector >= STREET_FRONT && objectTest(selector - STREET_FRONT + OBJECT_FRONT, w);
}

struct UVBounds {
    float minimum[2];
    float maximum[2];
};

} // namespace

double Point2::length() const {
    return std::sqrt(x * x + y * y);
}

// Positive values wrap, but negative ones count from the end only once: with n = 4, 5 gives 1, -1
// gives 3, and -5 gives -1, which equals no edge.
std::int64_t indexSelectorEdge(double value, std::size_t n) {
    if (n == 0)
        return -1;
    const auto count = static_cast<std::int64_t>(n);
    std::int64_t k = vm::d2i(std::nearbyint(value));
    if (k < 0)
        k += count;
    k %= count;
    return k < 0 ? -1 : k;
}

// Walks the edges in order, skips those in taken and adds each pick to both list and taken. The
// list therefore comes out ascending, which fillSelectionGaps relies on to find neighbouring
// picks.
void selectEdgesBySelector(const Mesh& mesh, std::uint32_t face, std::size_t uvSet, Processor& processor,
                           std::int32_t selector, double indexValue, EdgeSet& taken, EdgeList& list) {
    const Mesh::Polygon& f = mesh.faces[face];
    const std::size_t n = f.vertexIndices.size();
    SelectionFrames frames{processor, *processor.shapeStack.back(), {}, {}, {}};
    std::optional<UVBounds> bounds;
    const std::int64_t indexEdge = selector == IDX ? indexSelectorEdge(indexValue, n) : -1;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (taken.count(i) != 0)
            continue;
        bool selected = false;
        if (selector == IDX) {
            selected = indexEdge == static_cast<std::int64_t>(i);
        } else if (selector == ALL) {
            selected = true;
        } else if (selector >= UV_LEFT && selector <= UV_V_MAX) {
            const Mesh::IndexList& uvs = f.uvIndices[uvSet];
            if (uvs.empty()) {
                processor.addWarning(L"UV selector used but no uvs available. Ignoring selector.");
                continue;
            }
            const util::Vector2<float>& t0 = mesh.uvSets[uvSet][uvs[i]];
            const util::Vector2<float>& t1 = mesh.uvSets[uvSet][uvs[(i + 1) % n]];
            if (selector <= UV_TOP) {
                // The uv edge turned a quarter clockwise, which points outwards for a
                // counter-clockwise outline: (1,0) gives (0,-1) and counts as bottom. An edge
                // without uv length gets (0,1,0) and counts as top.
                V3 normal(t1.y - t0.y, -(t1.x - t0.x), 0.f);
                const float length = normal.length();
                normal = length > 1e-25f ? normal * (1.f / length) : V3(0.f, 1.f, 0.f);
                const int k = selector - UV_LEFT; // left, right, bottom, top
                selected = dominant(normal, k / 2, k % 2 == 0 ? -1.f : 1.f);
            } else {
                if (!bounds) {
                    bounds.emplace();
                    for (int c = 0; c < 2; ++c)
                        mesh.getUVBounds(uvSet, c, bounds->minimum[c], bounds->maximum[c]);
                }
                const int k = selector - UV_U_MIN; // uMin, uMax, vMin, vMax
                const int c = k / 2;
                const float bound = k % 2 == 0 ? bounds->minimum[c] : bounds->maximum[c];
                const float a = c == 0 ? t0.x : t0.y;
                const float b = c == 0 ? t1.x : t1.y;
                // Both ends must lie at the bound; an edge that merely touches it with one corner
                // is not picked.
                selected = std::fabs(a - bound) < UV_BOUND_TOLERANCE && std::fabs(b - bound) < UV_BOUND_TOLERANCE;
            }
        } else {
            selected = directionTest(frames, selector, outwardNormal(mesh, f, i));
        }
        if (selected) {
            list.push_back(i);
            taken.insert(i);
        }
    }
}

void fillSelectionGaps(const Mesh& mesh, std::uint32_t face, EdgeSet& taken, EdgeList& list, float gapLength) {
    const Mesh::Polygon& f = mesh.faces[face];
    const std::size_t n = f.vertexIndices.size();
    if (gapLength < 0.f || list.size() >= n || list.empty())
        return;
    auto edgeLength = [&](std::size_t e) {
        return (mesh.vertices[f.vertexIndices[(e + 1) % n]] - mesh.vertices[f.vertexIndices[e]]).length();
    };
    // Fixed before the loop, since edges appended below must not be treated as picks.
    const std::size_t m = list.size();
    for (std::size_t p = 0; p < m; ++p) {
        const std::uint32_t a = list[p];
        const std::uint32_t b = list[(p + 1) % m];
        float sum = 0.f;
        std::size_t e = (a + 1) % n;
        while (e != b && sum <= gapLength) {
            sum += edgeLength(e);
            e = (e + 1) % n;
        }
        if (e != b || sum > gapLength)
            continue;
        // Edges owned by another part count towards the length but stay with their owner, because
        // inserting them into taken fails.
        for (std::size_t g = (a + 1) % n; g != b; g = (g + 1) % n)
            if (taken.insert(static_cast<std::uint32_t>(g)).second)
                list.push_back(static_cast<std::uint32_t>(g));
    }
}

} // namespace setback

void setback::SetbackFace::selectEdges(Processor& processor, std::size_t part, std::int32_t selector, double indexValue,
                                       std::size_t uvSet, float gapLength) {
    // Starts from the edges of all parts, then frees those of this part, so that selecting again
    // replaces its list while edges of other parts stay out of reach.
    EdgeSet taken;
    for (const EdgeList& l : selections)
        taken.insert(l.begin(), l.end());
    EdgeList& list = selections[part];
    for (std::uint32_t e : list)
        taken.erase(e);
    list.clear();
    selectEdgesBySelector(mesh, face, uvSet, processor, selector, indexValue, taken, list);
    fillSelectionGaps(mesh, face, taken, list, gapLength);
}
