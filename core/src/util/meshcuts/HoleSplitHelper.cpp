// Hole tables across a cut: pieces per table face, one rebuilt table per side, and holes the cut
// went through joined into the outline of their outer piece.
#include "util/meshcuts/HoleSplitHelper.h"

#include "util/RuntimeErrorST.h"
#include "util/mesh/MeshPredicates.h"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <iostream>

namespace util {

namespace {

using IndexList = Mesh::IndexList;

// Calls visit(outer, holes) for every group of a table.
template <typename Visit> void forEachGroup(const IndexList& table, Visit visit) {
    // A group is an outer face, its holes and a HOLE_END, so 4, 7, 9, HOLE_END, 12, 3, HOLE_END
    // visits (4, {7, 9}) and then (12, {3}).
    for (std::size_t i = 0; i < table.size();) {
        const std::uint32_t outer = table[i++];
        IndexList holes;
        while (i < table.size() && table[i] != Mesh::HOLE_END)
            holes.push_back(table[i++]);
        // Steps over the HOLE_END. If the last group lacks one, the index just moves past the
        // table and the loop ends.
        ++i;
        visit(outer, holes);
    }
}

// The cut appends its vertices, so an index at or above the count taken before it marks a new one.
// A face whose corners all predate the cut reads as not cut, even when some of them lie on it.
bool usesNewVertex(const Mesh::Polygon& face, std::size_t firstNewVertex) {
    return std::any_of(face.vertexIndices.begin(), face.vertexIndices.end(),
                       [&](std::uint32_t v) { return v >= firstNewVertex; });
}

void appendGroup(IndexList& table, std::uint32_t outer, const IndexList& holes) {
    table.push_back(outer);
    table.insert(table.end(), holes.begin(), holes.end());
    table.push_back(Mesh::HOLE_END);
}

} // namespace

// The table is copied because the rebuild of either side starts from the face numbers that held
// before the cut.
HoleSplitHelper::HoleSplitHelper(const IndexList& holes) : initialTable(holes) {
    for (std::uint32_t f : holes)
        if (f != Mesh::HOLE_END)
            tableFaces.insert(f);
}

void HoleSplitHelper::recordPieces(std::uint32_t face, const IndexList& kept, const IndexList& other) {
    if (!isTableFace(face))
        return;
    // A missing entry later means that the face has no piece on that side. rebuildHoleTable relies
    // on this to drop a whole group or a single hole when its lookup fails.
    if (!kept.empty())
        keptPieces[face] = kept;
    if (!other.empty())
        otherPieces[face] = other;
}

// Translates each group from the old face numbers to the pieces of one side. The numbers in pieces
// must index faces, so the map and the face list have to come from the same side.
void HoleSplitHelper::rebuildHoleTable(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces,
                                       const PieceMap& pieces, IndexList& table) const {
    table.clear();
    forEachGroup(initialTable, [&](std::uint32_t outer, const IndexList& holes) {
        const auto outerPieces = pieces.find(outer);
        if (outerPieces == pieces.end())
            return;
        for (std::uint32_t p : outerPieces->second) {
            const std::size_t groupStart = table.size();
            table.push_back(p);
            for (std::uint32_t h : holes) {
                const auto holePieces = pieces.find(h);
                if (holePieces == pieces.end())
                    continue;
                // A single outer piece takes all hole pieces without a test. If outer face 4
                // became pieces 4 and 20, each hole piece goes to the one that contains one of its
                // vertices.
                for (std::uint32_t q : holePieces->second)
                    if (outerPieces->second.size() == 1 || anyVertexInsidePolygon(vertices, faces, q, p))
                        table.push_back(q);
            }
            // An outer piece left without holes needs no group, so its lone entry is taken back.
            if (table.size() == groupStart + 1)
                table.pop_back();
            else
                table.push_back(Mesh::HOLE_END);
        }
    });
}

void HoleSplitHelper::cleanupHoleTable(const Mesh::VertexList& vertices, std::size_t firstNewVertex,
                                       const VertexSelection& onCut, Mesh::PolygonList& faces, IndexList& cutFaces,
                                       IndexList& table) const {
    // The new table is built apart, since forEachGroup is still reading the old one while
    // cleanupGroup writes its groups.
    IndexList result;
    forEachGroup(table, [&](std::uint32_t outer, const IndexList& holes) {
        cleanupGroup(vertices, firstNewVertex, onCut, outer, holes, faces, cutFaces, result);
    });
    table.swap(result);
}

// Acts only if both the outer piece and at least one of its holes carry new vertices; otherwise
// the group is copied as it is. The outer piece and the cut holes are then replaced by joined
// faces at the end of the list, and the untouched holes are dealt out among those.
void HoleSplitHelper::cleanupGroup(const Mesh::VertexList& vertices, std::size_t firstNewVertex,
                                   const VertexSelection& onCut, std::uint32_t outer, const IndexList& holes,
                                   Mesh::PolygonList& faces, IndexList& cutFaces, IndexList& table) const {
    if (!usesNewVertex(faces[outer], firstNewVertex)) {
        appendGroup(table, outer, holes);
        return;
    }
    IndexList cutHoles, intactHoles;
    for (std::uint32_t h : holes)
        (usesNewVertex(faces[h], firstNewVertex) ? cutHoles : intactHoles).push_back(h);
    if (cutHoles.empty()) {
        appendGroup(table, outer, holes);
        return;
    }

    // The walk reads faces by reference, so its results are collected here and added to that list
    // only after the walk has ended.
    Mesh::PolygonList joined;
    {
        OverlappingEdgesIterator walk(vertices, onCut, outer, cutHoles, faces);
        // Each pass yields one closed outline. Holes that reach across the cut line can leave
        // several, so the loop runs until every entry is used.
        while (walk.hasStartPoints() && !walk.allUsed()) {
            Mesh::Polygon face;
            walk.getNextFace(face);
            joined.push_back(std::move(face));
        }
        // Without start points, or after a walk that ran off the map, the join is unknown: the
        // group stays as it came rather than losing the outer piece.
        if (!walk.hasStartPoints() || walk.reachedMapEnd()) {
            appendGroup(table, outer, holes);
            return;
        }
    }
    // A last outline with fewer than three corners encloses nothing and is dropped.
    if (!joined.empty() && joined.back().vertexIndices.size() < 3)
        joined.pop_back();

    // Replaced faces are emptied in place rather than erased, because the tables and cut-face
    // lists refer to faces by index. The callers compact the list afterwards.
    faces[outer].clearIndices();
    const auto firstJoined = static_cast<std::uint32_t>(faces.size());
    faces.insert(faces.end(), joined.begin(), joined.end());
    for (std::uint32_t h : cutHoles)
        faces[h].clearIndices();
    // The caps are later built from the edges of the listed cut faces, so the joined faces have to
    // take the place of the outer piece here.
    const auto o = std::find(cutFaces.begin(), cutFaces.end(), outer);
    if (o != cutFaces.end())
        cutFaces.erase(o);
    for (std::uint32_t k = firstJoined; k < faces.size(); ++k)
        cutFaces.push_back(k);

    // An intact hole belongs to the joined face that contains one of its vertices, and a joined
    // face without any gets no group.
    for (std::uint32_t k = firstJoined; k < faces.size(); ++k) {
        const std::size_t groupStart = table.size();
        table.push_back(k);
        for (std::uint32_t h : intactHoles)
            if (anyVertexInsidePolygon(vertices, faces, h, k))
                table.push_back(h);
        if (table.size() == groupStart + 1)
            table.pop_back();
        else
            table.push_back(Mesh::HOLE_END);
    }
}

// Finds the edges that end a run along the cut. In a square with corners 0 and 1 on the cut, the
// forward search returns 0, the first corner of edge 0 -> 1, and the backward search returns 1,
// its second corner.
void HoleSplitHelper::OverlappingEdgesIterator::findStartPoints(const Mesh::Polygon& face,
                                                                const VertexSelection& onCut, bool backwards,
                                                                IndexList& starts) {
    starts.clear();
    const std::size_t n = face.vertexIndices.size();
    auto isOnCut = [&](std::size_t corner) {
        const std::uint32_t v = face.vertexIndices[corner % n];
        return v < onCut.size() && onCut.test(v);
    };
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before subtracting keeps the unsigned index from wrapping below zero at the
        // first corners.
        const bool start = backwards ? isOnCut(i + n - 1) && !isOnCut(i + n - 2) : isOnCut(i + 1) && !isOnCut(i + 2);
        if (start)
            starts.push_back(static_cast<std::uint32_t>(i));
    }
}

// Lays the ends of all on-cut edges, those of the outer piece and of the holes, along one line
// measured from the first outer start point. The map sorts them by position, which is the order
// the walk follows.
HoleSplitHelper::OverlappingEdgesIterator::OverlappingEdgesIterator(const Mesh::VertexList& vertices,
                                                                    const VertexSelection& onCut,
                                                                    std::uint32_t outer, const IndexList& cutHoles,
                                                                    const Mesh::PolygonList& faces)
    : faces(faces) {
    const Mesh::Polygon& o = faces[outer];
    const auto n = static_cast<std::uint32_t>(o.vertexIndices.size());
    IndexList starts;
    findStartPoints(o, onCut, false, starts);
    if (starts.empty()) {
        std::cerr << "OverlappingEdgesIterator: did not find any startpoints!" << std::endl;
        // The map stays empty here, which hasStartPoints reports. Callers must check that first,
        // because getNextFace would throw.
        current = mCutPointDataMap.end();
        return;
    }
    const Vector3<float> p0 = vertices[o.vertexIndices[starts[0]]];
    const Vector3<float> p1 = vertices[o.vertexIndices[(starts[0] + 1) % n]];
    const float l0 = (p1 - p0).length();
    // Signed position along the cut line. With p0 at 0, p1 at 4 and l0 = 4, a point 6 along gives
    // 6, one at 1 gives 1, and one 2 before p0 has a = 2 and b = 6 and gives -2.
    auto position = [&](const Vector3<float>& x) {
        const float a = (x - p0).length();
        const float b = (x - p1).length();
        return (a < b && b > l0) ? -a : a;
    };
    auto insert = [&](float at, std::uint32_t face, std::uint32_t corner, bool start, bool hole) {
        mCutPointDataMap[at] = CutPointData{face, corner, start, hole, false};
        // Corners recorded here are where walkFace stops, so each stop has an entry to look up.
        cornerSets[face].insert(corner);
    };
    insert(0.f, outer, starts[0], true, false);
    insert(l0, outer, (starts[0] + 1) % n, false, false);
    for (std::size_t k = 1; k < starts.size(); ++k) {
        const std::uint32_t s = starts[k];
        const std::uint32_t e = (s + 1) % n;
        insert(position(vertices[o.vertexIndices[s]]), outer, s, true, false);
        insert(position(vertices[o.vertexIndices[e]]), outer, e, false, false);
    }
    // On a hole the on-cut edge runs from e to j, so its start is the second corner. From there
    // the walk leaves the cut to go round the hole, whereas on the outer piece it leaves at the
    // end entry.
    for (std::uint32_t h : cutHoles) {
        const Mesh::Polygon& hole = faces[h];
        const auto m = static_cast<std::uint32_t>(hole.vertexIndices.size());
        IndexList holeStarts;
        findStartPoints(hole, onCut, true, holeStarts);
        for (std::uint32_t j : holeStarts) {
            const std::uint32_t e = (j + m - 1) % m;
            insert(position(vertices[hole.vertexIndices[j]]), h, j, true, true);
            insert(position(vertices[hole.vertexIndices[e]]), h, e, false, true);
        }
    }
    current = mCutPointDataMap.begin();
}

HoleSplitHelper::OverlappingEdgesIterator::CutPointMap::iterator
HoleSplitHelper::OverlappingEdgesIterator::findEntry(std::uint32_t face, std::uint32_t corner) {
    // The map is keyed by position, so finding a face corner takes a linear search; an unknown
    // pair gives end().
    return std::find_if(mCutPointDataMap.begin(), mCutPointDataMap.end(),
                        [&](const auto& e) { return e.second.face == face && e.second.corner == corner; });
}

std::uint32_t HoleSplitHelper::OverlappingEdgesIterator::walkFace(Mesh::Polygon& out, std::uint32_t face,
                                                                  std::uint32_t corner) {
    const Mesh::Polygon& f = faces[face];
    const auto n = static_cast<std::uint32_t>(f.vertexIndices.size());
    const std::set<std::uint32_t>& stops = cornerSets[face];
    std::uint32_t i = corner;
    // The step limit ends the walk after one full turn. The corner it stops at is not appended
    // here, because getNextFace adds it when it handles that entry.
    for (std::uint32_t step = 0; step < n; ++step) {
        i = (i + 1) % n;
        if (stops.count(i) != 0)
            break;
        out.appendCornerFrom(f, i, false);
    }
    return i;
}

// With outer entries at 0 and 10 and a hole starting at 3 and ending at 7, the outline takes 0,
// jumps to 3, goes round the hole to 7, moves on to 10 and follows the outer piece back to 0. The
// hole becomes a notch.
void HoleSplitHelper::OverlappingEdgesIterator::getNextFace(Mesh::Polygon& face) {
    current = mCutPointDataMap.begin();
    while (current != mCutPointDataMap.end() && current->second.used)
        ++current;
    if (current == mCutPointDataMap.end())
        throw RuntimeErrorST("Hole-Cleanup : OverlappingEdgesIterator() : no intersections left!");
    face = Mesh::Polygon();
    while (current != mCutPointDataMap.end()) {
        CutPointData& entry = current->second;
        // Reaching an entry that is already used means the outline has closed.
        if (entry.used)
            return;
        face.appendCornerFrom(faces[entry.face], entry.corner, false);
        entry.used = true;
        ++used;
        if (entry.hole && entry.start) {
            current = findEntry(entry.face, walkFace(face, entry.face, entry.corner));
        } else if (!entry.hole && !entry.start) {
            current = findEntry(entry.face, walkFace(face, entry.face, entry.corner));
            if (current == mCutPointDataMap.begin())
                return;
        } else {
            // At an outer start or a hole end the outline stays on the cut line and goes on to the
            // next position.
            ++current;
        }
    }
    std::cerr << "util::HoleSplitHelper::OverlappingEdgesIterator::getNextFace"
              << ": mCutPointDataMap.end() reached, unexpected!" << std::endl;
    // Tells cleanupGroup that the outline never closed, so it keeps the original group instead of
    // this face.
    mapEndReached = true;
}

} // namespace util
