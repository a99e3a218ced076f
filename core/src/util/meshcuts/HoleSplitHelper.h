#pragma once

#include "util/mesh/Mesh.h"

#include <map>
#include <set>

namespace util {

// Hole-table bookkeeping of one cut: which pieces replaced each face of the table on either side,
// one rebuilt table per side, and the join of every hole the cut went through into the outline
// of its outer piece (a notch instead of a hole touching the boundary).
class HoleSplitHelper {
public:
    using IndexList = Mesh::IndexList;
    using PieceMap = std::map<std::uint32_t, IndexList>;

    explicit HoleSplitHelper(const IndexList& holes);

    bool isTableFace(std::uint32_t face) const { return tableFaces.count(face) != 0; }
    // Pieces of a table face on each side (empty lists are not recorded).
    void recordPieces(std::uint32_t face, const IndexList& kept, const IndexList& other);

    void rebuildHoleTable(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces, const PieceMap& pieces,
                          IndexList& table) const;
    void cleanupHoleTable(const Mesh::VertexList& vertices, std::size_t firstNewVertex, const VertexSelection& onCut,
                          Mesh::PolygonList& faces, IndexList& cutFaces, IndexList& table) const;
    void cleanupGroup(const Mesh::VertexList& vertices, std::size_t firstNewVertex, const VertexSelection& onCut,
                      std::uint32_t outer, const IndexList& holes, Mesh::PolygonList& faces, IndexList& cutFaces,
                      IndexList& table) const;

    // The walk along the cut line that joins an outer piece with the holes it cuts.
    class OverlappingEdgesIterator {
    public:
        OverlappingEdgesIterator(const Mesh::VertexList& vertices, const VertexSelection& onCut, std::uint32_t outer,
                                 const IndexList& cutHoles, const Mesh::PolygonList& faces);
        // The next joined face; throws when every entry is used.
        void getNextFace(Mesh::Polygon& face);
        static void findStartPoints(const Mesh::Polygon& face, const VertexSelection& onCut, bool backwards,
                                    IndexList& starts);

        bool hasStartPoints() const { return !mCutPointDataMap.empty(); }
        bool allUsed() const { return used == mCutPointDataMap.size(); }
        bool reachedMapEnd() const { return mapEndReached; }

    private:
        struct CutPointData {
            std::uint32_t face;
            std::uint32_t corner;
            bool start;
            bool hole;
            bool used;
        };
        using CutPointMap = std::map<float, CutPointData>;
        CutPointMap::iterator findEntry(std::uint32_t face, std::uint32_t corner);
        // Appends corners after `corner` of face up to the next one with an entry; returns that one.
        std::uint32_t walkFace(Mesh::Polygon& out, std::uint32_t face, std::uint32_t corner);

        CutPointMap mCutPointDataMap;
        std::map<std::uint32_t, std::set<std::uint32_t>> cornerSets;
        CutPointMap::iterator current;
        std::size_t used = 0;
        bool mapEndReached = false;
        const Mesh::PolygonList& faces;
    };

    PieceMap keptPieces;
    PieceMap otherPieces;

private:
    IndexList initialTable;
    std::set<std::uint32_t> tableFaces;
};

} // namespace util
