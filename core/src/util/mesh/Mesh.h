#pragma once

// The core's polygon mesh. Notation used throughout this header:
// - Hole groups: the hole table `holes` is a flat list of groups (outer face, hole faces...,
//   HOLE_END); a hole is itself a face of `faces` that the group attaches to the face it cuts.
// - Face ranges: (faceRangeStarts[i], faceRangeMaterials[i]) gives the primary polygons from that
//   start up to the next start material i; `material` covers every polygon before the first start.
//   The primary polygon list is points if any, else edges if any, else faces.
// - Merge clusters: vertex clusters of the merge are ascending vertex indices whose first vertex
//   survives; a ClusterMap gives each vertex its cluster, -1 for none.
// - Selections: a VertexSelection has one bit per vertex; operations taking one touch only the
//   selected vertices.
// Members are grouped under the file that defines them.

#include "util/RecycledBlocks.h"
#include "util/materials/Material.h"
#include "util/math/AABB.h"
#include "util/math/Matrix.h"
#include "util/math/Vector.h"
#include "util/mesh/SmallIndexList.h"
#include "util/mesh/UVIndexSets.h"
#include "util/meshops/RunPieces.h"

#include <boost/dynamic_bitset_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace util {

class MeshConnectivity;
class TrimPlane;
class TriangleMesh;
class Triangulator;

// ---- util/meshops/MeshCornerEdits.cpp
// ((b - a) x (c - a)) . d: twice the area of the triangle measured along d.
float triangleNormalDot(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                        const Vector3<float>& d);

// ---- util/mesh/MeshCache.cpp
// Undirected edge key ((larger vertex index << 32) | smaller vertex index) to the number of
// times face loops use the edge.
using EdgeUseMap = std::map<std::uint64_t, std::uint32_t>;
// Per-vertex selection of the merge and clean-up operations.
using VertexSelection = boost::dynamic_bitset<>;

// ---- util/mesh/MeshCore.cpp
// Root of the mesh classes; holds no data.
class MeshBase {
public:
    virtual ~MeshBase();

protected:
    MeshBase() = default;
    MeshBase(const MeshBase&) = default;
    MeshBase& operator=(const MeshBase&) = default;
};

// ---- util/mesh/MeshCache.cpp
// Derived data of a mesh, computed on first use and dropped by every change. The lock guards
// these members only.
struct MeshCache {
    std::mutex lock;
    std::unique_ptr<AABB<float>> boundingBox;
    bool closedKnown = false;
    bool closed = false;
    std::shared_ptr<const EdgeUseMap> edgeUseMap;
    std::unique_ptr<std::array<std::uint64_t, 5>> occluderIds;
};

// Float positions and normals, ten texture-coordinate sets and three polygon lists (faces, edges,
// points), with the hole table and the face ranges of the key above.
class Mesh : public MeshBase {
public:
    static constexpr std::uint32_t HOLE_END = 0xFFFFFFFFu;
    static constexpr std::size_t UV_SET_COUNT = UVIndexSets::COUNT;

    // Corner lists are short: up to four entries are held in place.
    using IndexList = SmallIndexList;
    using VertexList = std::vector<Vector3<float>>;
    using UVSet = std::vector<Vector2<float>>;
    // Every mesh holds its ten sets in one block of the thread's recycled blocks.
    using UVSetList = std::vector<UVSet, recycledblocks::Allocator<UVSet>>;

    // Face, edge or point. Every non-empty index list has one entry per corner; with
    // edgeNormals set, normal index i belongs to the edge from corner i to corner i + 1.
    class Polygon {
    public:
        IndexList vertexIndices;
        IndexList normalIndices;
        UVIndexSets uvIndices;
        Vector3<float> normal{0.f, 0.f, 0.f};
        std::uint8_t edgeNormals = 0;

        // ---- util/mesh/MeshPolygon.cpp
        Polygon() = default;
        Polygon(const Polygon&) = default;
        Polygon(Polygon&&) noexcept = default;
        Polygon& operator=(const Polygon&) = default;
        Polygon& operator=(Polygon&&) noexcept = default;
        ~Polygon() = default;
        explicit Polygon(const IndexList& vertexIndices);
        // An edge between two vertices and a point at one vertex, each with a given normal.
        Polygon(std::uint32_t a, std::uint32_t b, const Vector3<float>& normal);
        Polygon(std::uint32_t v, const Vector3<float>& normal);
        // Empties all twelve index lists.
        void clearIndices();
        // Reverses the winding of every list (normals of edges stay with their edges) and negates
        // the normal.
        void reverse();
        // Removes one corner from every list; with edgeNormals the longer of the two joined edges
        // keeps its normal.
        void removeCorner(std::size_t corner, const VertexList& vertices);
        // Drops corners repeating the previous corner's vertex (and a last corner equal to the
        // first); fewer than three corners left empties the polygon. True when it changed.
        bool removeConsecutiveDuplicates();
        // n entries in the vertex list, the normal list and every texture list in use (new entries
        // 0); lists left empty stay empty.
        void resize(std::size_t n);
        // Appends corner i of source (all its index lists, its flag and its normal).
        void appendCornerFrom(const Polygon& source, std::size_t i, bool skipDuplicate);
        // True when two non-adjacent edges cross in the projection along the normal's dominant
        // axis.
        bool isSelfIntersecting(const Vector3<float>& normal, const VertexList& vertices) const;
        // Interior angle of every corner in degrees, from a one-degree lookup table.
        void cornerAngles(const VertexList& vertices, std::vector<float>& angles) const;

        // ---- util/mesh/MeshPolygonRecords.cpp
        // A face from its corners, its normal and its ten texture-coordinate index lists; no
        // normal indices.
        Polygon(const IndexList& vertexIndices, const Vector3<float>& normal, UVIndexSets uvIndices);

        // ---- util/meshops/PolygonSideUVs.cpp
        // For a side quadrilateral built on edge i of this polygon: appends the indices of corners
        // i, i + 1, i + 1, i (cyclic) to each of the side's UV lists whose set this polygon has
        // indices in.
        void appendSideUVs(Polygon& side, std::size_t i) const;

        // ---- util/meshops/MeshCornerEdits.cpp
        // Inserts corner `otherCorner` of other at `position`; returns where it stands afterwards
        // (an insertion at 0 goes to the end so that the first corner stays first). An edge
        // normal layout gives both halves of the split edge its normal.
        std::size_t insertCornerFrom(const Polygon& other, std::size_t otherCorner, std::size_t position);
        // Gives every occurrence but the last of a vertex used more than once a new copy of its
        // position.
        void duplicateRepeatedVertices(VertexList& vertices);
        // New texture coordinates (and a new per-corner normal) for corner k where they differ from
        // the interpolation in the face plane from its neighbours and a further corner (the
        // neighbours' midpoint for a triangle).
        void reinterpolateCornerAttributes(const VertexList& vertices, UVSetList& uvSets, VertexList& normals,
                                           std::size_t k);

        // ---- util/meshops/MeshDegenerateCorners.cpp
        // Marks corners whose neighbours lie within the squared distance of a line through them,
        // closest first, and gives each the vertex of the kept corner before it (fewer than three
        // kept empties the polygon). True when it had a candidate or was emptied.
        static bool removeDegenerateCorners(const VertexList& vertices, Polygon& polygon, float squaredTolerance,
                                            const VertexSelection* selection = nullptr);

        // ---- util/meshops/MeshOverlappingEdges.cpp
        // Corners before `position`, then every corner of other from `start` (cyclic), then the
        // rest; the flag byte is other's when position is the corner count. A list other lacks
        // repeats this polygon's entry before the loop.
        void insertLoop(std::size_t position, const Polygon& other, std::size_t start);

        // ---- util/meshops/FaceLoops.cpp
        // The run of vertices this polygon shares with other, walked in opposite directions, found
        // from the first corner holding `key`: its first corner here, the other's corner matching
        // its last corner here, and its length (0 for none).
        std::size_t findSharedRun(const Polygon& other, std::uint32_t key, std::size_t& start,
                                  std::size_t& otherStart) const;
        // `count` corners of other from otherStart (cyclic), then this polygon's corners from the end
        // of its run (start + run - 2) round to the run's start (start - 1), both included.
        Polygon mergeLoopAlongRun(std::size_t start, const Polygon& other, std::size_t otherStart, std::size_t count,
                                  std::size_t run) const;

        // ---- util/meshcuts/FaceCrossings.cpp
        // Rotates every index list right by n (the last n entries first); a polygon of exactly n
        // corners stays as it is.
        void rotate(std::size_t n);
        // Capacity of every list as large as other's (the texture lists other uses).
        void reserveLike(const Polygon& other);
        // Smallest and largest distance over the corners of an index list (FLT_MAX, -FLT_MAX for
        // none).
        static void getDistanceRange(const IndexList& corners, const std::vector<float>& distances, float& minimum,
                                     float& maximum);
        // One crossing entry per edge of an index list: -1, or the parameter in [0, 1) where the
        // edge meets the zero level.
        static void computeEdgeCrossings(const IndexList& corners, const std::vector<float>& distances,
                                         std::vector<float>& crossings);
    };
    using PolygonList = std::vector<Polygon>;

    // The hole table as two maps: outer face to its holes (table order) and hole to outer face.
    class HoleMap {
    public:
        std::map<std::uint32_t, IndexList> holesOfFace;
        std::map<std::uint32_t, std::uint32_t> outerOfHole;

        // ---- util/meshops/MeshHoles.cpp
        explicit HoleMap(const IndexList& holes);
        // The holes of a face, or null.
        const IndexList* find(std::uint32_t face) const;
        // The outer face of a hole, or HOLE_END.
        std::uint32_t findOuterFace(std::uint32_t face) const;

        // ---- util/meshops/MeshOverlappingEdges.cpp
        // A hole appended to its outer face's list, and the flat table (outer faces ascending,
        // each with its holes and HOLE_END).
        void addHole(std::uint32_t outer, std::uint32_t hole);
        void toHoleList(IndexList& out) const;
    };

    // Types of the operations below, each with the file that uses it.
    // util/meshops/MeshCapOpenings.cpp: directed boundary edges and their loops.
    struct DirectedEdge {
        std::uint32_t from;
        std::uint32_t to;
    };
    using DirectedEdgeList = std::vector<DirectedEdge>;
    // util/meshops/MeshMerge.cpp: merge clusters and the cluster of each vertex.
    using Cluster = IndexList;
    using ClusterList = std::vector<Cluster>;
    using ClusterMap = std::vector<std::int64_t>;
    // util/meshops/MeshCleanup.cpp.
    struct RepairFacesOptions {
        bool keepEmpty = false;     // keep faces left with fewer than three corners
        bool noSplit = false;       // leave faces through a vertex twice whole
        bool keepSmall = false;     // keep faces of (nearly) no area
        bool skipHoleCheck = false; // trust the hole table
    };
    // util/meshops/MeshUV.cpp: normalizeUVs takes a UVNormalization mode and a
    // UVNormalizationScope; other values fail. The rule's own mode numbers differ and are mapped
    // by the "normalizeUV" and "tileUV" bodies.
    enum UVNormalization : int {
        UV_NORMALIZE_U_AND_V = 0,
        UV_NORMALIZE_UNIFORM = 1,
        UV_NORMALIZE_U = 2,
        UV_NORMALIZE_V = 3
    };
    enum UVNormalizationScope : int { UV_NORMALIZE_PER_FACE = 0, UV_NORMALIZE_WHOLE_SET = 1 };
    // util/meshcuts/VolumeCut.cpp and TrimPlanes.cpp: the result code of a face and of a run, one
    // plane-distance cache per volume face or trim plane (extended as vertices are added), a
    // group of trim planes, and the holes kept or made per face.
    enum CutResult : std::uint8_t { CUT_UNCHANGED = 0, CUT_EMPTIED = 1, CUT_REPLACED = 2 };
    using DistanceCaches = std::vector<std::vector<float>>;
    using TrimPlaneGroup = std::vector<std::shared_ptr<const TrimPlane>>;
    using FaceHoleMap = std::map<std::uint32_t, IndexList>;
    // util/meshcuts/FaceCrossings.cpp: crossing lists and groups as in util/meshcuts/MeshCuts.h.
    using CrossingGroups = std::map<float, IndexList>;
    // util/meshcuts/PlaneCut.cpp. The cut keeps the non-negative side.
    struct CutOptions {
        bool closeCut = false;                  // cap every opening the cut leaves (forces merging)
        std::unique_ptr<Mesh>* other = nullptr; // receives the negative side when keepOther is set
        bool keepOther = false;
        int textureSet = -1; // distances per coordinate of this set, -1 per vertex
        bool mergeVertices = false;
        float mergeTolerance = 8e-4f;
        bool removeSmallFaces = false;
        VertexSelection* onCut = nullptr; // the cut's on-cut vertices are OR-ed into it
    };

    std::string name;
    VertexList vertices;
    VertexList normals;
    UVSetList uvSets;
    PolygonList faces;
    PolygonList edges;
    PolygonList points;
    Material material;
    std::vector<Material> faceRangeMaterials;
    IndexList faceRangeStarts;
    IndexList holes;
    mutable MeshCache cache;

    // ---- util/mesh/MeshCore.cpp
    // Constructors from parts: a mesh without a given material gets one on the empty shader, and
    // the texture-coordinate sets end up exactly ten. The lists of the larger constructors are
    // taken by value, so that a caller done with its own lists moves them in.
    Mesh();
    explicit Mesh(const std::string& name);
    Mesh(const std::string& name, const Material& material);
    Mesh(const std::string& name, const VertexList& vertices, const PolygonList& faces);
    Mesh(const VertexList& vertices, const VertexList& normals, const PolygonList& faces);
    Mesh(const VertexList& vertices, const PolygonList& faces, const Material& material);
    Mesh(const std::string& name, const VertexList& vertices, const VertexList& normals, const PolygonList& faces);
    Mesh(const std::string& name, VertexList vertices, PolygonList edges, PolygonList points, const Material& material);
    Mesh(const std::string& name, VertexList vertices, VertexList normals, UVSetList uvSets, PolygonList faces,
         const Material& material);
    Mesh(const std::string& name, VertexList vertices, VertexList normals, UVSetList uvSets, PolygonList faces,
         const Material& material, IndexList holes);
    Mesh(const std::string& name, const VertexList& vertices, const PolygonList& faces, const IndexList& holes);
    // One face; its normal is taken as given.
    Mesh(VertexList vertices, const Polygon& face, const Material& material);
    // Copies every field but the cache; face normals are copied, not recomputed.
    Mesh(const Mesh& other);
    ~Mesh() override;
    // From the thread's recycled blocks: a piece per face makes and frees meshes by the thousand.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    Mesh& operator=(const Mesh& other);
    // A copy of other with material in place of its own and without its face ranges, as the
    // transformed copy with a material makes; this mesh's material is only written when it differs.
    void assignWithMaterial(const Mesh& other, const Material& material);
    void allocateUVSets();
    // Unit normal by Newell's method (in double); without a polygon the vertex list is the
    // polygon. False and (0, 1, 0) for fewer than three corners or a vanishing normal.
    static bool computeFaceNormal(const VertexList& vertices, const Polygon* polygon, Vector3<float>& normal);
    static bool computeFaceNormal(const Vector3<float>* corners, std::size_t count, Vector3<float>& normal);
    const Material& getFaceMaterial(std::size_t index) const;
    bool isFaceConcave(const Polygon& polygon) const;
    bool isEmpty() const;
    const PolygonList& getPrimaryPolygons() const;
    PolygonList& getPrimaryPolygons();

    // ---- util/mesh/MeshTransform.cpp
    // Transformed copy: positions by m, normals of vertices, edges and points by m's cofactor
    // matrix, face normals recomputed. A given material replaces the default and the ranges.
    Mesh(const Mesh& source, const Matrix<float>& m, const Material* material = nullptr);
    // A transformed full copy without material replacement.
    virtual std::unique_ptr<Mesh> createTransformed(const Matrix<float>& m) const;
    // A transformed copy holding positions and one polygon list only (points, else edges, else
    // faces with the hole table).
    virtual std::unique_ptr<Mesh> createTransformedGeometryOnly(const Matrix<float>& m) const;
    // Transformation in place: positions, vertex, edge and point normals (cofactor matrix), face
    // normals recomputed.
    void transform(const Matrix<float>& m);
    // The same with the face normals left as they were, for a caller that recomputes them all.
    void transformLeavingFaceNormals(const Matrix<float>& m);

    // ---- util/mesh/MeshCache.cpp
    const AABB<float>& getBoundingBox() const;
    void invalidateCaches();
    bool isClosed() const;
    // Shared with the cache: the map stays valid for its holder after invalidateCaches.
    std::shared_ptr<const EdgeUseMap> getEdgeUseCounts() const;

    // ---- util/mesh/MeshAppend.cpp
    void append(const Mesh& other, bool withMaterials);
    // As append, but other's faces are moved rather than copied: other is left with its faces'
    // index lists empty.
    void appendTaking(Mesh& other, bool withMaterials);
    // takeFaces, when given, is otherFaces itself, whose polygons may be moved from.
    void appendGeometry(const VertexList& otherVertices, const VertexList& otherNormals, const UVSetList& otherUVSets,
                        const PolygonList& otherFaces, const PolygonList& otherPoints, const PolygonList& otherEdges,
                        const IndexList& otherHoles, const Material& otherMaterial,
                        const std::vector<Material>& otherRangeMaterials, const IndexList& otherRangeStarts,
                        bool withMaterials, PolygonList* takeFaces = nullptr);

    // ---- util/mesh/FaceExtraction.cpp
    // One face as a mesh of its own, every corner with its own vertex, normal and coordinates;
    // with its holes (table [0, 1, ..., k, HOLE_END]) or null when the face is a hole.
    static std::unique_ptr<Mesh> extractFaceWithHoles(const Mesh& source, const HoleMap& holeMap, std::uint32_t face);
    static std::unique_ptr<Mesh> extractFace(const Mesh& source, std::uint32_t face);
    // target becomes one face of the corners of face `face` of source moved by m: no normals, an
    // empty name, the default material, its normal recomputed.
    static Mesh& constructFromTransformedFace(Mesh& target, const Mesh& source, std::size_t face,
                                              const Matrix<float>& m);

    // ---- util/mesh/FaceExtrusion.cpp
    // The prism swept by face `face` from offset a to offset b along d (not normalised), named
    // "cut volume": ring a, ring b (same order), then the sides.
    static std::unique_ptr<Mesh> extrudeFaceToVolume(const Mesh& mesh, std::size_t face, const Vector3<float>& d,
                                                     float a, float b);
    // Corners of all faces, holes included.
    std::uint64_t getCornerCount() const;

    // ---- util/meshops/MeshHoles.cpp
    std::size_t getFaceHoleCount(std::uint32_t face) const;
    std::uint32_t getFaceHoleIndex(std::uint32_t face, std::uint32_t i) const;
    bool isHoleFace(std::uint32_t face) const;
    // MeshPlanarWithin.cpp: whether every face normal (hole faces negated) lies within the angle
    // (degrees) of the average normal, which goes to `average` either way ((0, 1, 0) when the
    // normals cancel).
    bool isPlanarWithin(float degrees, Vector3<float>& average) const;
    void removeHoles(IndexList* removedFaces = nullptr);
    // Rewrites a hole table after faces were split (split face -> its new faces).
    static void updateHolesAfterSplit(const std::map<std::uint32_t, IndexList>& splitFaces, const IndexList& holes,
                                      const VertexList& vertices, const PolygonList& faces, IndexList& holesOut);

    // ---- util/meshops/MeshMerge.cpp
    // Vertex merging; returns the number of vertices folded into others.
    std::size_t mergeVertices(float tolerance, std::size_t firstIndex = 0, std::size_t rangeStart = 0,
                              bool keepDegenerate = false, IndexList* removedFaces = nullptr,
                              bool removeSmallFaces = false, bool preserveHoles = false,
                              VertexSelection* selection = nullptr);
    static void clusterVerticesBruteForce(const VertexList& vertices, float tolerance, std::size_t firstIndex,
                                          std::size_t rangeStart, const VertexSelection* selection,
                                          ClusterList& clusters);
    static void clusterVerticesWithOctree(const VertexList& vertices, float tolerance, std::size_t firstIndex,
                                          std::size_t rangeStart, const VertexSelection* selection,
                                          ClusterList& clusters);
    static void removeFromCluster(std::uint32_t vertex, Cluster& cluster, ClusterMap& clusterMap);
    static void splitClustersAtPinchedFaces(const PolygonList& faces, ClusterList& clusters, ClusterMap& clusterMap);
    static void releaseFlippingVertices(const VertexList& vertices, const PolygonList& faces, ClusterList& clusters,
                                        ClusterMap& clusterMap);
    static void pruneHoleClusters(const PolygonList& faces, const HoleMap& holeMap, ClusterList& clusters,
                                  ClusterMap& clusterMap, VertexList& vertices, std::size_t firstIndex);
    static void separateHoleClusters(const PolygonList& faces, const HoleMap& holeMap, ClusterList& clusters,
                                     ClusterMap& clusterMap, VertexList& vertices, std::size_t firstIndex);

    // ---- util/meshops/MeshCleanup.cpp
    bool repairFaces(const RepairFacesOptions& options, IndexList* removedFaces = nullptr);
    bool repairFaces(); // with the default options
    std::size_t removeEmptyFaces(IndexList* removedFaces = nullptr);
    std::size_t removeUnusedVertices(VertexSelection* selection = nullptr);
    // With runPieces, the faces' index lists are read and renumbered in runs of faces on it.
    std::size_t removeUnusedNormals(const RunPieces* runPieces = nullptr);
    std::size_t removeUnusedUVs(std::size_t set);
    std::size_t mergeNormals(float tolerance, std::size_t firstIndex, const RunPieces* runPieces = nullptr);
    std::size_t mergeUVs(std::size_t set, float tolerance, std::size_t firstIndex);
    void updateFaceNormals();
    void invertFaces();

    // Repairs of converted and generated geometry; each returns what it removed and changes
    // nothing when that is 0.
    // ---- util/meshops/MeshShortEdges.cpp
    std::uint64_t collapseShortEdges(float tolerance);
    // ---- util/meshops/MeshSpikes.cpp
    std::uint64_t removeSpikes(float toleranceDegrees);
    // ---- util/meshops/MeshHoleRepair.cpp
    void repairHoles(std::uint64_t& illegalEntries, std::uint64_t& removedHoles, std::uint64_t& invertedHoles,
                     bool validateTable);
    // Empties hole faces whose outer face is empty, that contain a corner of their outer face,
    // reach outside it or cross its outline.
    void removeInvalidHoles();
    // ---- util/meshops/MeshSmallFaces.cpp
    // Empties faces of area below the threshold; without keep, compacts faces and vertices.
    std::uint64_t removeSmallFaces(float threshold, bool keep = false);
    // ---- util/meshops/MeshSnapShortEdges.cpp
    // Drops edge records shorter than the tolerance, or snaps the corners of short face edges
    // onto their predecessors (snaps plus corners of emptied faces).
    std::uint64_t snapShortEdges(float tolerance);
    // ---- util/meshops/MeshCollinearCorners.cpp
    // Removes fold-back corners (angle below the tolerance).
    std::uint64_t removeCollinearCorners(float toleranceDegrees);
    // ---- util/meshops/MeshCollinearVertices.cpp
    // Removes, from every face using it, a vertex with exactly two neighbours whose edges meet
    // within the tolerance of 180 degrees.
    std::uint64_t removeCollinearVertices(float toleranceDegrees, bool respectTexCoords,
                                          VertexSelection* selection = nullptr, bool keepBoundary = false);
    // ---- util/meshops/MeshDegenerateCorners.cpp
    // The polygon step on every face, then the repeats dropped.
    void removeDegenerateCorners(float tolerance, VertexSelection* selection = nullptr);
    // ---- util/meshops/MeshDuplicateFaces.cpp
    // Mode 0 removes both faces of every pair over one corner cycle in opposite orientation, mode
    // 2 the later face of every pair in either orientation; holes go with their face.
    std::uint64_t removeDuplicateFaces(int mode, bool respectTexCoords, VertexSelection* selection = nullptr);

    // ---- util/meshops/MeshOverlappingEdges.cpp
    // Joins faces of one group whose edges lie on one line and overlap partly (a T-junction),
    // splicing the second into the first; returns the number of joins.
    std::uint64_t joinFacesAlongOverlappingEdges(const std::vector<IndexList>& groups, float tolerance,
                                                 float angleLimit);
    // The holes of every absorbed face go to the face that absorbed it (to each absorbing face
    // containing them when there are several).
    void moveHolesOfAbsorbedFaces(const std::map<std::uint32_t, IndexList>& absorbedBy);

    // ---- util/meshops/MeshCapOpenings.cpp
    // The edges of the listed faces whose ends are both marked, reversed (out cleared first); the
    // same over all faces for the vertices on the plane of a polygon's first corner and normal.
    void collectMarkedEdges(const IndexList& faceList, const VertexSelection& marked, DirectedEdgeList& edges) const;
    void collectEdgesInPlane(const Polygon& polygon, DirectedEdgeList& edges, float tolerance) const;
    // One cap face per closed loop of the edges (consumed), with one new normal and (0, 0) in
    // every used set; caps below 1e-6 in area go; caps inside caps of opposite orientation become
    // their holes.
    void capOpenings(DirectedEdgeList& edges);
    void assignCapHoles(std::uint32_t firstCap);

    // ---- util/meshops/MeshVertexIncidence.cpp
    // Per vertex, the connectivity edges at it (both ends of each edge in edge order) and the
    // primary polygons using it (ascending, one entry per use, holes of the map left out); with a
    // selection only selected vertices get entries.
    void buildVertexEdgeLists(std::vector<IndexList>& out, const MeshConnectivity& connectivity,
                              const VertexSelection* selection = nullptr) const;
    void buildVertexPolygonLists(std::vector<IndexList>& out, const HoleMap* holeMap = nullptr,
                                 const VertexSelection* selection = nullptr) const;

    // ---- util/meshops/MeshCornerMatch.cpp
    // Equal materials and, in every set face a uses, coordinates less than 0.001 apart at corner
    // i of a and corner j of b.
    bool faceCornersMatch(std::uint32_t a, std::uint32_t b, std::size_t i, std::size_t j) const;
    // The corner's coordinates lie within 0.001 of the length-weighted interpolation of its
    // neighbours' in every set the polygon uses.
    bool cornerUVsInterpolated(const Polygon& polygon, std::size_t corner) const;

    // ---- util/meshops/MeshCoplanarMerge.cpp
    // Joining of coplanar neighbours; a negative tolerance joins only holes of one face that share
    // edges. Returns the number of shared edges removed.
    std::uint64_t mergeCoplanarFaces(float toleranceDegrees, bool respectTexCoords, bool keepEmptyFaces,
                                     VertexSelection* selection = nullptr);
    // Gives holes that touch their outer face or another hole at one vertex their own vertex,
    // moved slightly into the hole.
    void separateHoleVertices(VertexSelection* selection = nullptr);

    // ---- util/meshops/FaceLoops.cpp
    // Moves corner `corner` 0.0016 into the polygon along the sum of its edges' inward normals and
    // recomputes its normal; the result of that.
    static bool nudgeCornerInward(VertexList& vertices, Polygon& polygon, std::size_t corner);

    // ---- util/meshops/MeshSplitHoles.cpp
    // One new mesh per face that is not a hole, with its holes.
    void splitFacesWithHoles(std::vector<std::unique_ptr<Mesh>>& out) const;
    // ---- util/meshops/MeshSplitByMaterial.cpp
    // One new mesh per distinct material of the face-range table, in material order, with the
    // faces of its ranges, their holes and only the vertices and coordinates they use; nothing
    // without a table.
    void splitByMaterial(std::vector<std::unique_ptr<Mesh>>& out) const;
    // ---- util/meshops/MeshJoinFaces.cpp
    // Removes faces across shared edges; mode 0 removes every pair of faces with the same corner
    // cycle in opposite orientation, with their holes. Returns the number of faces removed.
    std::uint64_t joinFacesAcrossSharedEdges(int mode);

    // ---- util/meshops/MeshUV.cpp
    bool normalizeUVs(std::size_t set, int mode, int collective, std::wstring* error = nullptr);
    void projectUVs(std::size_t set, const Matrix<float>& m);
    void translateUVs(std::size_t set, float du, float dv);
    void scaleUVs(std::size_t set, float su, float sv);
    void deleteUVSet(std::size_t set);

    // ---- util/meshops/MeshMeasures.cpp
    static double computeFaceArea(const VertexList& vertices, const Polygon& polygon, const Vector3<float>& normal);
    double getArea() const;
    bool isFaceRectangular(std::uint32_t face, double toleranceDegrees) const;
    AABB<float> getTransformedBoundingBox(const Matrix<float>& m) const;

    // ---- util/meshops/MeshFaceEdgeIndices.cpp
    // Face and edge chosen by index among the faces that are not holes, the edge index running
    // on into the rings of the face's holes; the convention `up` turns round on a hole face.
    // False, with nothing changed, when there is no such face or it has no corners.
    bool resolveFaceEdgeIndices(int& up, int& face, int& edge) const;

    // ---- util/meshops/MeshNormals.cpp
    void softenNormals(double creaseAngleDegrees);
    void removeAllVertexNormals();
    // runPieces (optional) takes runs of a large mesh's faces; the normals come in face order either way.
    void addFaceNormalsAsVertexNormals(const RunPieces* runPieces = nullptr);
    std::uint64_t countShortNormals(float tolerance) const;
    void computeVertexNormalsFromFaces(const HoleMap& holeMap, const std::vector<IndexList>& vertexPolygons,
                                       VertexList& out) const;
    // ---- util/meshops/MeshOrientation.cpp
    void conformOrientation(const Matrix<float>& m);
    // ---- util/meshops/MeshSharedIndices.cpp
    void unifyIndices(bool normals, bool firstUVSet);
    void unifyAllIndices();

    // ---- util/meshops/MeshShapeTests.cpp
    bool isConcave() const;
    bool hasPlanarFaces(float toleranceDegrees) const;
    bool isSlabBetweenPlanes(int axis, float tolerance, float firstPlane, float secondPlane) const;
    float getBoundaryLength() const;
    float getLowerHeight() const;
    void getUVBounds(std::size_t set, int coordinate, float& minimum, float& maximum) const;
    Matrix<float>& getNormalizingMatrix(Matrix<float>& out) const;

    // ---- util/meshops/MeshLowestFace.cpp
    void findLowestFace(std::uint32_t& face) const;
    void findLowestEdgeOfFace(int face, std::uint32_t& corner) const;
    void findLowestEdge(std::uint32_t& face, std::uint32_t& corner) const;
    // ---- util/meshops/MeshFaceFrame.cpp
    // Over the n (> 0) corners of a face already placed, with the face normal placed by the
    // cofactor matrix: the frame of the edge from `corner` (passing over edges too short to give
    // a direction) with the face's bounding rectangle in it, and the face's extent along a
    // direction. Placing each corner once serves every query of the face frame.
    static void getFaceEdgeFrame(const Vector3<float>* corners, std::size_t n, const Vector3<float>& placedNormal,
                                 std::size_t corner, Vector3<float>& xAxis, Vector3<float>& yAxis, float& extentX,
                                 float& extentY, Vector3<float>& minPoint, Vector3<float>& maxPoint);
    static void getFaceExtentAlong(const Vector3<float>* corners, std::size_t n, const Vector3<float>& direction,
                                   float& offset, float& extent);

    // ---- util/meshops/MeshPlaneClip.cpp
    // Signed distance n . p + d of every vertex, 0 below the tolerance.
    void computePlaneDistances(std::vector<float>& distances, const Plane& plane, float tolerance) const;
    // Keeps the part of face `face` in front of the plane of face `sourceFace` of `source` (behind
    // it with flip).
    void cutByFacePlane(std::size_t face, const Mesh& source, std::size_t sourceFace, bool flip);
    // Keeps the non-negative side of one face; the caller invalidates the caches.
    bool clipFaceByPlane(std::size_t face, const Plane& plane, const std::vector<float>& distances, Polygon& scratch);

    // Face splitting along signed distances; crossing lists as in util/meshcuts/MeshCuts.h.
    // ---- util/meshcuts/FaceCrossings.cpp
    bool normalizeFaceCrossings(const Polygon& face, const IndexList& corners, const std::vector<float>& distances,
                                std::vector<float>& crossings) const;
    void groupCrossingsAlongCut(const Polygon& face, const std::vector<float>& crossings, CrossingGroups& groups) const;
    void orderCrossingsAlongCut(const Polygon& face, const std::vector<float>& crossings, IndexList& ids) const;

    // ---- util/meshcuts/FaceSplitter.cpp
    // Appends the pieces of face (never changed) to the list of their side; the walk starts on
    // the first side when startOnFirst is set.
    void splitFaceAtCrossings(const Polygon& face, bool startOnFirst, const std::vector<float>& crossings,
                              PolygonList& first, PolygonList& second);
    // The corner where edge i of face meets the cut at parameter t: a new vertex, normal and
    // coordinates, appended to piece.
    void addCrossingCorner(Polygon& piece, const Polygon& face, std::size_t i, float t);
    // Extends cache (distances to the plane of face otherFace of other) to this mesh's vertices.
    void computeFacePlaneDistances(std::vector<float>& cache, const Mesh& other, std::size_t otherFace,
                                   float tolerance) const;
    // Appends piece or its pieces to out; true when it touched or crossed the cut.
    bool cutPieceByDistances(const Polygon& piece, const std::vector<float>& distances, PolygonList& out);
    void appendSplitPieces(const Polygon& piece, bool startOnFirst, const std::vector<float>& crossings,
                           PolygonList& out);

    // ---- util/meshcuts/PlaneCut.cpp
    // Plane cut of the whole mesh with the options above.
    bool cutByDistances(const std::vector<float>& distances, const CutOptions& options);
    bool splitFaceByDistances(std::size_t face, const IndexList& corners, const std::vector<float>& distances,
                              PolygonList& otherSide);
    void markOnCutVertices(std::size_t vertexCountBefore, std::size_t vertexCountNow,
                           const std::vector<float>& distances, int textureSet, const PolygonList& polygons,
                           VertexSelection& bits) const;
    // value - coordinate on the axis, 0 below 8e-4.
    void computeAxisDistances(int axis, float value, std::vector<float>& distances) const;
    // value - u (or v) per coordinate of the set, 0 below the tolerance.
    void computeUVAxisDistances(std::size_t set, bool useV, float value, float tolerance,
                                std::vector<float>& distances) const;

    // ---- util/meshcuts/PlaneOperations.cpp
    void trimByPlane(const Plane& plane);
    void cutByAxisPlane(int axis, float value, bool closeCut, std::unique_ptr<Mesh>* other, bool keepOther);
    // Divides faces along the zero level but keeps both sides in this mesh.
    void splitFacesAlongPlane(const std::vector<float>& distances);
    // Moves vertices closer than the tolerance onto the plane; distances out per vertex.
    void snapToPlane(std::vector<float>& distances, const Plane& plane, float tolerance);

    // ---- util/meshcuts/VolumeCut.cpp
    // Removes what lies inside the closed volume: every face is cut by the planes of all volume
    // faces and the pieces whose corner centroid lies inside go. A hole the volume touches is
    // swept along `direction` (each face's negated normal when null) from offset a to b into a cut
    // volume whose inside goes as well, so the opening stays free once the survivors are
    // re-joined. Vertices the cut creates on volume edges are kept even where they are collinear.
    std::uint32_t cutWithVolume(const Mesh& volume, const Vector3<float>* direction, float a, float b, float tolerance);
    // The per-face step: face f (with its holes) cut by the volume; holes to keep are added to
    // holesOut under their face.
    std::uint8_t cutFaceWithVolume(std::uint32_t f, const Mesh& volume, const TriangleMesh& volumeTriangles,
                                   DistanceCaches& caches, const HoleMap& holeMap, Triangulator& triangulator,
                                   FaceHoleMap& holesOut, const Vector3<float>& direction, float a, float b,
                                   float tolerance);
    // Every piece cut by the plane of every volume face; true when a piece touched or crossed one.
    bool cutPiecesByVolumePlanes(PolygonList& pieces, const Mesh& volume, DistanceCaches& caches, float tolerance);
    // Removes the pieces whose corner centroid lies inside the triangles; returns how many went.
    std::size_t removePiecesInsideVolume(const TriangleMesh& volumeTriangles, PolygonList& pieces) const;

    // ---- util/meshcuts/TrimPlanes.cpp
    // Combines the code of a further face (or group) into the running code of a run.
    static std::uint32_t combineCutResults(std::uint32_t running, std::uint32_t next);
    // The whole mesh trimmed group by group: each face is cut by the infinite planes of a group,
    // and a piece goes when the look from its centroid along the group's in-plane direction first
    // meets a trim plane's bounded face that faces away from it; the survivors are re-joined and
    // the loops they enclose become holes of their face. Then the new vertices are merged and
    // empty faces and unused vertices removed. 1 for a mesh without vertices.
    std::uint32_t trimByTrimPlanes(const std::vector<TrimPlaneGroup>& groups);
    // Face f cut by one group: 0 unchanged, 1 emptied (or was empty), 2 replaced by the first
    // surviving piece with the others appended.
    std::uint8_t trimFace(std::uint32_t f, const TrimPlaneGroup& group, DistanceCaches& caches);
    bool isPieceKeptByTrimPlanes(const Polygon& piece, const TrimPlaneGroup& group) const;

    // ---- util/meshcuts/RejoinPieces.cpp
    // Joins pieces of one cut face that share an edge: first while every join keeps a piece a
    // simple loop, then one join at a time with the loops it encloses split off as holes. On
    // return the non-empty pieces in input order, then the holes; holeMap lists each returned
    // piece's holes by their returned index. Spike handling may append nudged vertex copies to
    // vertices.
    static void rejoinPieces(VertexList& vertices, PolygonList& pieces, FaceHoleMap& holeMap);
};

} // namespace util
