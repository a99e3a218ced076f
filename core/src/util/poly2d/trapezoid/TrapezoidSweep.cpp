// The vertical-decomposition sweep: split the nearest edges above (and below) each vertex at its
// x and link the interior vertical chords. Leftward edges have the region below them, rightward
// edges above them, for outer rings and holes alike.
#include "util/poly2d/trapezoid/Trapezoidalization.h"

#include <algorithm>
#include <functional>

namespace util {

namespace {

using Index = Trapezoidalization::Index;

// Renames an edge in a vertex's end list after a split has given the part touching that vertex a
// new number.
void replaceEntry(std::vector<Index>& list, Index from, Index to) {
    std::replace(list.begin(), list.end(), from, to);
}

} // namespace

// Height of a non-vertical edge at x; an edge is named by its start vertex. From (0, 0) to (4, 2),
// x = 1 gives 0.5. The clamp keeps rounding from moving the point outside the edge's own height
// range.
double Trapezoidalization::edgeYAt(Index edge, double x) const {
    const Vertex& a = vertices[edge];
    const Vertex& b = vertices[a.next];
    const double y = (b.y - a.y) * ((x - a.x) / (b.x - a.x)) + a.y;
    return std::clamp(y, std::min(a.y, b.y), std::max(a.y, b.y));
}

Trapezoidalization::SweepEvents Trapezoidalization::collectSweepEvents() const {
    // Columns in ascending x, each with its vertices in index order.
    SweepEvents events;
    for (Index i = 0; i < vertices.size(); ++i)
        events[vertices[i].x].insert(i);
    return events;
}

// For each vertex, lists the edges that have it as their right or left end. Vertical edges appear
// in neither list and so never become active.
Trapezoidalization::EdgeEnds Trapezoidalization::collectEdgeEnds() const {
    EdgeEnds ends;
    ends.rightEnds.resize(vertices.size());
    ends.leftEnds.resize(vertices.size());
    for (Index i = 0; i < vertices.size(); ++i) {
        const Index o = vertices[i].next;
        if (vertices[i].x > vertices[o].x) {
            ends.rightEnds[i].push_back(i);
            ends.leftEnds[o].push_back(i);
        } else if (vertices[i].x < vertices[o].x) {
            ends.leftEnds[i].push_back(i);
            ends.rightEnds[o].push_back(i);
        }
    }
    return ends;
}

// Sweeps the columns from left to right, keeping the edges that span the current one. With
// findBelow unset, only edges above a vertex are split.
void Trapezoidalization::trapezoidalize(bool findBelow, bool withChords) {
    const std::size_t n = vertices.size();
    SweepEvents events = collectSweepEvents();
    EdgeEnds ends = collectEdgeEnds();
    // Appending never reallocates: each original vertex adds at most two.
    vertices.reserve(3 * n);
    ends.rightEnds.reserve(3 * n);
    ends.leftEnds.reserve(3 * n);

    std::map<Index, double> active;
    std::map<Index, double> toSplit;
    std::vector<Index> present;
    for (auto& [X, S] : events) {
        // Edges ending at this column leave first, so those still active pass strictly through it
        // and can be split there.
        for (const Index v : S)
            for (const Index e : ends.rightEnds[v])
                active.erase(e);
        for (auto& [edge, y] : active)
            y = edgeYAt(edge, X);

        // Splits are collected first and keyed by edge, so an edge that is nearest to several
        // vertices of the column is split once and the heights stay valid during the search.
        toSplit.clear();
        present.assign(S.begin(), S.end());
        for (const Index v : present) {
            const double vy = vertices[v].y;
            const std::pair<const Index, double>* above = nullptr;
            const std::pair<const Index, double>* below = nullptr;
            for (const auto& entry : active) {
                if (entry.second > vy && (!above || entry.second < above->second))
                    above = &entry;
                if (findBelow && entry.second < vy && (!below || entry.second > below->second))
                    below = &entry;
            }
            // The gap up to an edge is interior only if that edge runs leftward, and the gap down
            // only if it runs rightward. Other neighbours face the vertex from across the outside
            // and stay whole.
            if (above && vertices[vertices[above->first].next].x < vertices[above->first].x)
                toSplit.emplace(above->first, above->second);
            if (below && vertices[below->first].x < vertices[vertices[below->first].next].x)
                toSplit.emplace(below->first, below->second);
        }

        for (const auto& [m, y] : toSplit) {
            const Index c = vertices.size();
            const Index o = vertices[m].next;
            // The end lists grow in step with the vertices, so the index c is valid in all three.
            ends.rightEnds.emplace_back();
            ends.leftEnds.emplace_back();
            if (vertices[m].x > vertices[o].x) {
                // On a leftward edge, m keeps the right part and c names the left one. The left
                // end o must therefore refer to c, and m now starts its span at c.
                ends.rightEnds[c] = {c};
                replaceEntry(ends.leftEnds[o], m, c);
                ends.leftEnds[c] = {m};
            } else {
                // On a rightward edge it is the other way round: m is the left part, and c
                // continues to o.
                replaceEntry(ends.rightEnds[o], m, c);
                ends.rightEnds[c] = {m};
                ends.leftEnds[c] = {c};
            }
            active.erase(m);
            vertices.push_back({X, y, o, true, 0, 0, false, false});
            vertices[m].next = c;
            // As a member of the column, the new vertex brings the right part of the split edge
            // back into the active set below and can receive a chord.
            S.insert(c);
        }

        // The height 0.0 is a placeholder; the next column recomputes it before it is read.
        for (const Index v : S)
            for (const Index e : ends.leftEnds[v])
                active.emplace(e, 0.0);
        if (withChords)
            linkChords(S, ends);
    }
}

// Goes down one column and links neighbours when the space between them is interior. It must run
// after the column's splits, so that the new points take part.
void Trapezoidalization::linkChords(const std::set<Index>& eventVertices, const EdgeEnds& ends) {
    // True where both edges lie on the same side of the column, so the boundary touches it without
    // passing through.
    const auto turns = [&](Index v) { return ends.rightEnds[v].size() == 2 || ends.leftEnds[v].size() == 2; };
    // Of two vertices at one point only one is linked: the one that does not turn, else the lower index.
    std::map<double, Index, std::greater<>> byY;
    for (const Index v : eventVertices) {
        Vertex& p = vertices[v];
        p.above = p.below = 0;
        p.hasAbove = p.hasBelow = false;
        const auto [it, inserted] = byY.emplace(p.y, v);
        if (!inserted && turns(it->second) && !turns(v))
            it->second = v;
    }

    // Tells whether the stretch just below the last vertex has interior on both sides; a vertical
    // boundary edge does not count.
    bool inside = false;
    std::optional<Index> prev;
    for (const auto& [y, cur] : byY) {
        bool joined = false;
        if (prev) {
            // Whether a vertical boundary edge connects the two vertices.
            joined = vertices[cur].next == *prev || vertices[*prev].next == cur;
            if (inside) {
                vertices[*prev].below = cur;
                vertices[*prev].hasBelow = true;
                vertices[cur].above = *prev;
                vertices[cur].hasAbove = true;
            }
        }
        const std::size_t r = ends.rightEnds[cur].size();
        const std::size_t l = ends.leftEnds[cur].size();
        if (r + l == 0 || r == 2 || l == 2) {
            // both edges vertical, or a turning point: the interior side stays as it was
        } else if (r == 1 && l == 1) {
            inside = !inside;
        } else {
            const Index f = r == 1 ? ends.rightEnds[cur][0] : ends.leftEnds[cur][0];
            // One edge is vertical here. The state changes when a rightward edge meets the top of
            // a vertical run, as the interior above ends, or when a leftward edge leaves its
            // bottom, as interior begins below. On the right side of a plain rectangle neither
            // corner flips it, so that side is not taken for a chord.
            const bool leftwardOrVertical = vertices[vertices[f].next].x <= vertices[f].x;
            if (leftwardOrVertical == joined)
                inside = !inside;
        }
        prev = cur;
    }
}

} // namespace util
