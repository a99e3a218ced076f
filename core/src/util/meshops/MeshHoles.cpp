// The hole table: groups of (outer face, its hole faces..., HOLE_END).
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshPredicates.h"

#include <stdexcept>

namespace util {

// Reads and rewrites the flat hole table by walking it group by group. HoleMap indexes the table
// in both directions for callers with many lookups, while the Mesh queries scan the table afresh
// on each call. removeHoles uses the map to empty the hole faces and then leaves compaction to
// removeEmptyFaces and removeUnusedVertices, in that order. updateHolesAfterSplit builds a new
// table once faces have been cut into pieces. The walks bound every read by the table size, so a
// last group without its terminator is still read.
Mesh::HoleMap::HoleMap(const IndexList& holes) {
    std::size_t i = 0;
    while (i < holes.size()) {
        const std::uint32_t outer = holes[i++];
        while (i < holes.size() && holes[i] != HOLE_END) {
            // An outer face gets an entry only once it has a hole, so find returns null for a
            // group that lists none.
            holesOfFace[outer].push_back(holes[i]);
            // A hole listed in two groups keeps the later outer face here, while holesOfFace lists
            // it under both.
            outerOfHole[holes[i]] = outer;
            ++i;
        }
        ++i; // the terminator
    }
}

const Mesh::IndexList* Mesh::HoleMap::find(std::uint32_t face) const {
    auto it = holesOfFace.find(face);
    return it == holesOfFace.end() ? nullptr : &it->second;
}

// HOLE_END doubles as the answer for a face that is not a hole, so callers must compare against it
// before using the result as an index.
std::uint32_t Mesh::HoleMap::findOuterFace(std::uint32_t face) const {
    auto it = outerOfHole.find(face);
    return it == outerOfHole.end() ? HOLE_END : it->second;
}

namespace {

// Position of the group whose outer face is `face`, or the table size when there is none.
std::size_t findGroup(const Mesh::IndexList& holes, std::uint32_t face) {
    std::size_t i = 0;
    while (i < holes.size()) {
        // Only the head of a group is compared, so a face that occurs just as a hole is not found.
        if (holes[i] == face)
            return i;
        ++i;
        while (i < holes.size() && holes[i] != Mesh::HOLE_END)
            ++i;
        ++i;
    }
    return holes.size();
}

std::size_t groupHoleCount(const Mesh::IndexList& holes, std::size_t group) {
    std::size_t count = 0;
    for (std::size_t i = group + 1; i < holes.size() && holes[i] != Mesh::HOLE_END; ++i)
        ++count;
    return count;
}

} // namespace

std::size_t Mesh::getFaceHoleCount(std::uint32_t face) const {
    std::size_t group = findGroup(holes, face);
    return group < holes.size() ? groupHoleCount(holes, group) : 0;
}

// With the table 5, 7, 8, HOLE_END, face 5 and i = 1 find group 0 and return the entry at 0 + 1 +
// 1, which is 8.
std::uint32_t Mesh::getFaceHoleIndex(std::uint32_t face, std::uint32_t i) const {
    std::size_t group = findGroup(holes, face);
    // An index past the face's holes would read the terminator or the next group.
    if (group >= holes.size() || i >= groupHoleCount(holes, group))
        throw std::runtime_error("illegal hole index.");
    return holes[group + 1 + i];
}

bool Mesh::isHoleFace(std::uint32_t face) const {
    std::size_t i = 0;
    while (i < holes.size()) {
        // Steps over the outer face, which must not count as a hole of its own group.
        ++i;
        while (i < holes.size() && holes[i] != HOLE_END) {
            if (holes[i] == face)
                return true;
            ++i;
        }
        ++i;
    }
    return false;
}

void Mesh::removeHoles(IndexList* removedFaces) {
    if (holes.empty())
        return;
    HoleMap map(holes);
    // The map's keys are distinct, so a hole listed twice is cleared once; indices past the face
    // list are ignored.
    for (const auto& [hole, outer] : map.outerOfHole)
        if (hole < faces.size())
            faces[hole].clearIndices();
    removeEmptyFaces(removedFaces);
    removeUnusedVertices();
}

// Pieces and holes are both looked up in faces, so that list must already contain the pieces.
void Mesh::updateHolesAfterSplit(const std::map<std::uint32_t, IndexList>& splitFaces, const IndexList& holes,
                                 const VertexList& vertices, const PolygonList& faces, IndexList& holesOut) {
    if (splitFaces.empty()) {
        holesOut = holes;
        return;
    }
    IndexList out;
    std::size_t i = 0;
    while (i < holes.size()) {
        const std::uint32_t outer = holes[i++];
        // The group's holes, split holes replaced by their pieces.
        IndexList groupHoles;
        // If hole 7 was split into 7 and 12, the group 5, 7, 8 becomes 5, 7, 12, 8; the pieces
        // take the place of the split hole.
        for (; i < holes.size() && holes[i] != HOLE_END; ++i) {
            auto split = splitFaces.find(holes[i]);
            if (split == splitFaces.end())
                groupHoles.push_back(holes[i]);
            else
                groupHoles.insert(groupHoles.end(), split->second.begin(), split->second.end());
        }
        ++i;

        auto splitOuter = splitFaces.find(outer);
        if (splitOuter == splitFaces.end()) {
            out.push_back(outer);
            out.insert(out.end(), groupHoles.begin(), groupHoles.end());
            out.push_back(HOLE_END);
            continue;
        }
        // A split outer face hands each hole to the first of its pieces that a corner of the hole lies
        // in; a hole that no piece holds is dropped.
        std::map<std::uint32_t, IndexList> holesOfPiece;
        for (std::uint32_t hole : groupHoles) {
            if (hole >= faces.size() || faces[hole].vertexIndices.empty())
                continue;
            for (std::uint32_t piece : splitOuter->second) {
                if (piece < faces.size() && !faces[piece].vertexIndices.empty() &&
                    anyVertexInsidePolygon(vertices, faces, hole, piece)) {
                    holesOfPiece[piece].push_back(hole);
                    break;
                }
            }
        }
        // Going through the pieces in their split order keeps the output order fixed; a piece that
        // received no hole gets no group.
        for (std::uint32_t piece : splitOuter->second) {
            auto it = holesOfPiece.find(piece);
            if (it == holesOfPiece.end())
                continue;
            out.push_back(piece);
            out.insert(out.end(), it->second.begin(), it->second.end());
            out.push_back(HOLE_END);
        }
    }
    // The result is built aside and swapped in last because holes is read until the loop ends, so
    // holesOut may be the same list.
    holesOut.swap(out);
}

} // namespace util
