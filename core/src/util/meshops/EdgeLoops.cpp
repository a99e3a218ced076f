/*
 * Grows chains of directed edges greedily: an edge sits either in the shared list or in the chain
 * being built, and giveBack returns those a chain sheds. extractEdgeLoops grows a chain forward
 * first and backward only if it is still open. Chains that stay open are dropped with their edges,
 * so each round shortens the list and the work ends.
 */
#include "util/meshops/EdgeLoops.h"

namespace util {

namespace {

using Edges = Mesh::DirectedEdgeList;

// Needs at least one edge; a single edge from a vertex to itself counts as closed.
bool isClosed(const Edges& loop) {
    return loop.back().to == loop.front().from;
}

// Moves loop[first, last) back to the front of the edge list, in order.
void giveBack(Edges& loop, std::size_t first, std::size_t last, Edges& edges) {
    edges.insert(edges.begin(), loop.begin() + static_cast<std::ptrdiff_t>(first),
                 loop.begin() + static_cast<std::ptrdiff_t>(last));
    loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(first), loop.begin() + static_cast<std::ptrdiff_t>(last));
}

void extendForward(Edges& loop, Edges& edges) {
    while (!isClosed(loop)) {
        std::size_t e = 0;
        while (e < edges.size() && edges[e].from != loop.back().to)
            ++e;
        if (e == edges.size())
            return;
        loop.push_back(edges[e]);
        edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(e));
        // Finds the first edge that starts where the chain now ends. For 1-2, 2-3, 3-4, 4-2 that
        // is k = 1: 1-2 goes back and 2-3-4 remains closed. At k = 0 the whole chain is the loop.
        std::size_t k = 0;
        while (loop[k].from != loop.back().to && k + 1 < loop.size())
            ++k;
        if (loop[k].from == loop.back().to && k != 0)
            giveBack(loop, 0, k, edges);
    }
}

void extendBackward(Edges& loop, Edges& edges) {
    while (!isClosed(loop)) {
        std::size_t e = 0;
        while (e < edges.size() && edges[e].to != loop.front().from)
            ++e;
        if (e == edges.size())
            return;
        loop.insert(loop.begin(), edges[e]);
        edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(e));
        // The last edge is left out, since a match there means the whole chain is closed and
        // nothing has to go back.
        for (std::size_t k = 0; k + 1 < loop.size(); ++k)
            if (loop[k].to == loop.front().from) {
                giveBack(loop, k + 1, loop.size(), edges);
                break;
            }
    }
}

} // namespace

void extractEdgeLoops(Edges& edges, std::vector<Edges>& loops) {
    loops.clear();
    if (edges.size() <= 2)
        return;
    while (!edges.empty()) {
        Edges loop{edges.front()};
        edges.erase(edges.begin());
        extendForward(loop, edges);
        if (!isClosed(loop))
            extendBackward(loop, edges);
        if (isClosed(loop) && loop.size() > 2)
            loops.push_back(std::move(loop));
    }
}

} // namespace util
