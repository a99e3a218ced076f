// Collapse of face edges no longer than a tolerance. Each short edge folds one endpoint into the
// other; the survivor is the endpoint where the summed plane quadrics of both ends err least, and
// heavily weighted planes along boundary edges keep outlines in place. Positions never move.
#include "util/mesh/Mesh.h"

#include <cmath>

namespace util {

namespace {

using V3d = Vector3<double>;

// Symmetric 4x4 error form: the sum of squared distances to a set of weighted planes.
struct Quadric {
    // Ten numbers suffice because the form is symmetric. plane() fills them by position, so their
    // order here must match its list.
    double xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0, xw = 0, yw = 0, zw = 0, ww = 0;

    // The plane with unit normal n through p, with weight w.
    static Quadric plane(const V3d& n, const V3d& p, double w) {
        // The plane is n·x + d = 0. The coefficients are the products of (n, d) with itself, times
        // w.
        const double d = -V3d::dot(n, p);
        return {w * n.x * n.x, w * n.y * n.y, w * n.z * n.z, w * n.x * n.y, w * n.x * n.z,
                w * n.y * n.z, w * d * n.x,   w * d * n.y,   w * d * n.z,   w * d * d};
    }
    // Adding two forms adds their errors, so one form can stand for any number of planes.
    Quadric& operator+=(const Quadric& o) {
        xx += o.xx, yy += o.yy, zz += o.zz, xy += o.xy, xz += o.xz;
        yz += o.yz, xw += o.xw, yw += o.yw, zw += o.zw, ww += o.ww;
        return *this;
    }
    // For the plane y = 2 with weight 1, yy = 1, yw = -2 and ww = 4; at y = 5 the error is 25 - 20
    // + 4 = 9, the squared distance.
    double error(const V3d& v) const {
        const double ax = xx * v.x + xy * v.y + xz * v.z;
        const double ay = xy * v.x + yy * v.y + yz * v.z;
        const double az = xz * v.x + yz * v.y + zz * v.z;
        return v.x * ax + v.y * ay + v.z * az + 2.0 * (xw * v.x + yw * v.y + zw * v.z) + ww;
    }
};

// Min-heap of edge ids by squared length with a position per edge id, so that an entry can be
// re-sifted or removed after its edge changes.
class EdgeHeap {
public:
    // Position -1 marks an edge that is not in the heap. Edge ids must be below edgeCount.
    explicit EdgeHeap(std::size_t edgeCount) : position(edgeCount, -1) {}

    bool empty() const { return entries.empty(); }
    bool contains(std::size_t edge) const { return position[edge] >= 0; }

    // The edge must not be in the heap yet; a second entry would share its one position.
    void push(std::size_t edge, float length2) {
        position[edge] = static_cast<std::int64_t>(entries.size());
        entries.push_back({edge, length2});
        siftUp(entries.size() - 1);
    }
    void update(std::size_t edge, float length2) {
        const auto i = static_cast<std::size_t>(position[edge]);
        entries[i].length2 = length2;
        siftUp(i);
        // Looks the position up again, as siftUp may have moved the entry. At most one of the two
        // sifts moves it.
        siftDown(static_cast<std::size_t>(position[edge]));
    }
    void remove(std::size_t edge) {
        const auto i = static_cast<std::size_t>(position[edge]);
        position[edge] = -1;
        // The last entry needs no replacement; the general path would put the removed entry back
        // in its own place.
        if (i + 1 == entries.size()) {
            entries.pop_back();
            return;
        }
        entries[i] = entries.back();
        entries.pop_back();
        position[entries[i].edge] = static_cast<std::int64_t>(i);
        // The entry moved in from the end comes from another branch, so it may be too small or too
        // large for this place.
        siftUp(i);
        siftDown(static_cast<std::size_t>(position[entries[i].edge]));
    }
    std::size_t pop() {
        const std::size_t edge = entries.front().edge;
        remove(edge);
        return edge;
    }

private:
    struct Entry {
        std::size_t edge;
        float length2;
    };
    void place(std::size_t i, const Entry& e) {
        entries[i] = e;
        position[e.edge] = static_cast<std::int64_t>(i);
    }
    void siftUp(std::size_t i) {
        // Held as a copy, because place() overwrites the slot while parents move down. The parent
        // of slot 4 is (4 - 1) / 2 = 1.
        const Entry e = entries[i];
        while (i > 0) {
            const std::size_t parent = (i - 1) / 2;
            if (!(e.length2 < entries[parent].length2))
                break;
            place(i, entries[parent]);
            i = parent;
        }
        place(i, e);
    }
    void siftDown(std::size_t i) {
        const Entry e = entries[i];
        const std::size_t n = entries.size();
        for (;;) {
            std::size_t child = 2 * i + 1;
            if (child >= n)
                break;
            if (child + 1 < n && entries[child + 1].length2 < entries[child].length2)
                ++child;
            if (!(entries[child].length2 < e.length2))
                break;
            place(i, entries[child]);
            i = child;
        }
        place(i, e);
    }

    std::vector<Entry> entries;
    std::vector<std::int64_t> position;
};

std::uint32_t low(std::uint64_t key) {
    return static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
}
std::uint32_t high(std::uint64_t key) {
    return static_cast<std::uint32_t>(key >> 32);
}
// The smaller index goes in the low half, so both directions of an edge give one key: (3,7) and
// (7,3) both become 7 << 32 | 3. Key 0 would be vertex 0 joined to itself, which leaves 0 free to
// mark a dead edge.
std::uint64_t keyOf(std::uint32_t a, std::uint32_t b) {
    return a < b ? (static_cast<std::uint64_t>(b) << 32) | a : (static_cast<std::uint64_t>(a) << 32) | b;
}

V3d toDouble(const Vector3<float>& p) {
    return {p.x, p.y, p.z};
}

} // namespace

// Works on edge keys alone until the heap is empty, and only then rewrites the faces through
// mergedInto. Returns the number of folds; 0 means the mesh was not changed. With tolerance 0,
// distinct vertices at the same position still fold.
std::uint64_t Mesh::collapseShortEdges(float tolerance) {
    if (tolerance < 0.f)
        return 0;
    const float t2 = tolerance * tolerance;
    auto length2 = [&](std::uint32_t a, std::uint32_t b) { return (vertices[a] - vertices[b]).lengthSquared(); };
    // Most meshes have no edge this short: say so before building any edge table.
    const auto hasShortEdge = [&] {
        for (const Polygon& f : faces) {
            const std::size_t n = f.vertexIndices.size();
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t a = f.vertexIndices[k], b = f.vertexIndices[(k + 1) % n];
                if (a != b && t2 >= length2(a, b))
                    return true;
            }
        }
        return false;
    };
    if (!hasShortEdge())
        return 0;

    // A private copy of the edge map, since keys are rewritten as vertices fold. The position in
    // these lists is the edge id used by the heap and by incidence.
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> uses;
    const std::shared_ptr<const EdgeUseMap> counts = getEdgeUseCounts();
    for (const auto& [key, count] : *counts) {
        keys.push_back(key);
        uses.push_back(count);
    }
    EdgeHeap heap(keys.size());
    for (std::size_t e = 0; e < keys.size(); ++e) {
        // A corner repeated in place gives an edge from a vertex to itself: nothing to fold.
        if (low(keys[e]) != high(keys[e]) && t2 >= length2(low(keys[e]), high(keys[e])))
            heap.push(e, length2(low(keys[e]), high(keys[e])));
    }
    if (heap.empty())
        return 0;

    std::vector<Quadric> quadrics(vertices.size());
    for (const Polygon& f : faces) {
        if (f.vertexIndices.empty())
            continue;
        // Uses the stored face normal, so it must be current. Each corner gets the plane of its
        // face.
        const Quadric q = Quadric::plane(toDouble(f.normal), toDouble(vertices[f.vertexIndices.front()]), 1.0);
        for (std::uint32_t v : f.vertexIndices)
            quadrics[v] += q;
    }

    std::vector<std::vector<std::size_t>> incidence(vertices.size());
    const V3d axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (std::size_t e = 0; e < keys.size(); ++e) {
        const std::uint32_t lo = low(keys[e]), hi = high(keys[e]);
        incidence[lo].push_back(e);
        incidence[hi].push_back(e);
        // An edge used by two or more faces is held by their planes; one used once gets extra
        // planes below.
        if (uses[e] >= 2)
            continue;
        // Two planes through the boundary edge's line.
        const V3d p = toDouble(vertices[lo]);
        const V3d d = toDouble(vertices[hi]) - p;
        for (const V3d& axis : axes) {
            // An axis parallel to the edge gives no cross product to normalize, so the next one is
            // tried. u and w are both perpendicular to the edge, so sliding along it costs
            // nothing, while 0.1 off the line costs 500 * 0.01 = 5, against at most 0.01 for a
            // face plane.
            V3d u = V3d::cross(d, axis);
            double length;
            if (!u.normalize(length))
                continue;
            V3d w = V3d::cross(d, u);
            w.normalize();
            Quadric q = Quadric::plane(u, p, 500.0);
            q += Quadric::plane(w, p, 500.0);
            quadrics[lo] += q;
            quadrics[hi] += q;
            break;
        }
    }

    // Each vertex starts as its own target; a fold points the removed one at its survivor.
    std::vector<std::uint32_t> mergedInto(vertices.size());
    for (std::size_t v = 0; v < mergedInto.size(); ++v)
        mergedInto[v] = static_cast<std::uint32_t>(v);
    std::uint64_t collapses = 0;
    while (!heap.empty()) {
        const std::size_t e = heap.pop();
        // An edge can die while still in the heap, when it comes to coincide with another.
        if (keys[e] == 0)
            continue;
        const std::uint32_t lo = low(keys[e]), hi = high(keys[e]);
        Quadric q = quadrics[lo];
        q += quadrics[hi];
        // Both ends are judged by the joint error; a tie keeps the higher index.
        const bool keepHigh = q.error(toDouble(vertices[hi])) <= q.error(toDouble(vertices[lo]));
        const std::uint32_t survivor = keepHigh ? hi : lo;
        const std::uint32_t removed = keepHigh ? lo : hi;
        // Marked dead before the loop below, which would otherwise meet this edge again among
        // those of the removed vertex.
        keys[e] = 0;

        for (std::size_t f : incidence[removed]) {
            if (keys[f] == 0)
                continue;
            const std::uint32_t other = low(keys[f]) == removed ? high(keys[f]) : low(keys[f]);
            // An edge from the removed vertex to itself would make it a survivor again.
            if (other == removed) {
                keys[f] = 0;
                continue;
            }
            // If 3 folds into 7, edge 3-9 becomes 7-9. Should 7-9 exist already, the edge is
            // dropped, so that no two live edges have the same key.
            const std::uint64_t key = keyOf(other, survivor);
            bool coincides = false;
            for (std::size_t g : incidence[survivor])
                coincides = coincides || keys[g] == key;
            if (coincides) {
                keys[f] = 0;
                continue;
            }
            keys[f] = key;
            const float l2 = length2(other, survivor);
            // The edge now ends at the survivor's position, so its length has changed: it may
            // enter the heap, move within it or leave it.
            if (t2 >= l2) {
                if (heap.contains(f))
                    heap.update(f, l2);
                else
                    heap.push(f, l2);
            } else if (heap.contains(f)) {
                heap.remove(f);
            }
            incidence[survivor].push_back(f);
        }
        ++collapses;
        // The survivor takes over the removed vertex's planes, so later folds still weigh the
        // shape from before this one.
        mergedInto[removed] = survivor;
        quadrics[survivor] += quadrics[removed];
    }

    for (Polygon& f : faces) {
        bool changed = false;
        for (std::uint32_t& v : f.vertexIndices) {
            std::uint32_t target = v;
            // A survivor may have been folded later itself, so the chain is followed to its end.
            // It does end, because a removed vertex never becomes a survivor again.
            while (mergedInto[target] != target)
                target = mergedInto[target];
            changed = changed || target != v;
            v = target;
        }
        if (!changed)
            continue;
        // A fold along a face edge leaves the same index twice in a row. The face may be empty
        // afterwards, and then has no normal to compute.
        f.removeConsecutiveDuplicates();
        if (f.vertexIndices.empty())
            continue;
        f.duplicateRepeatedVertices(vertices);
        computeFaceNormal(vertices, &f, f.normal);
    }
    // The clean-up waits until all faces are remapped, since only then is it known which faces are
    // empty and which vertices are unused.
    removeInvalidHoles();
    removeEmptyFaces();
    removeUnusedVertices();
    invalidateCaches();
    return collapses;
}

} // namespace util
