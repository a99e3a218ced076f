#pragma once

#include "util/materials/Material.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/TriangleMesh.h"
#include "util/mesh/ZeroAreaTriangles.h"
#include "util/meshops/RunPieces.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <vector>

// The GLU tessellator object; only the triangulator's source file sees GLU's headers.
struct GLUtesselator;

namespace util {

// Which texture-coordinate sets the material's texture slots use: flag s is true when the slot
// bound to set s (0 colour map, 1 bump map, 2 dirt map, 3 specular, 4 opacity, 5 normal,
// 6 emissive, 7 occlusion, 8 roughness, 9 metallic) holds a texture with pixel data, looked up in
// the material and then in its fallback.
std::array<bool, Mesh::UV_SET_COUNT> getMaterialUVSetUse(const Material& material);

// Turns polygon faces with holes into triangles through the GLU tessellator. Face mode makes a
// util::Mesh of triangles (optionally with the source face of every triangle); index mode makes a
// util::TriangleMesh through the factory. Tessellated triangles whose corners lie on one line are
// dropped in both modes: they cover nothing and have no normal of their own. All buffers are kept
// between calls; one instance serves one thread at a time.
class Triangulator {
public:
    // Makes the triangle meshes of index mode; takes ownership of every list it is given.
    class TriangleMeshFactory {
    public:
        virtual ~TriangleMeshFactory() = default;
        virtual std::unique_ptr<TriangleMesh> create(std::unique_ptr<TriangleMesh::VertexList> vertices,
                                                     std::unique_ptr<TriangleMesh::VertexList> normals,
                                                     std::unique_ptr<TriangleMesh::UVLists> uvLists,
                                                     std::unique_ptr<TriangleMesh::IndexList> indices,
                                                     std::unique_ptr<TriangleMesh::EdgeList> edges) const = 0;
    };
    // The process-wide factory that builds a plain util::TriangleMesh.
    static const TriangleMeshFactory& getDefaultFactory();

    // A corner handed to the tessellator: face mode names the polygon and the corner within it;
    // index mode names no polygon and a vertex index. The tessellator keeps the record's address
    // until the polygon ends.
    struct VertexRecord {
        const Mesh::Polygon* polygon = nullptr;
        std::uint32_t index = 0;
    };

    // Face-mode state of one call.
    struct OutputBuffers {
        const Mesh::VertexList* vertices = nullptr;
        const Mesh::VertexList* normals = nullptr;
        const Mesh::UVSetList* uvSets = nullptr;
        Mesh::PolygonList faces;
        Mesh::IndexList* faceOrigins = nullptr;
        std::uint32_t currentFaceIndex = 0;
        const Mesh::Polygon* currentFace = nullptr;
        bool combinePolygonPrepared = false;
        bool attributeCopiesMade = false;
        // Indices of the vertices combined for the current face, in every attribute list.
        Mesh::Polygon combinePolygon;
        Mesh::VertexList vertexCopy;
        Mesh::VertexList normalCopy;
        Mesh::UVSetList uvCopies;

        void reset();
        // The lists the run reads: the copies once combined vertices were added, else the source.
        const Mesh::VertexList& currentVertices() const { return attributeCopiesMade ? vertexCopy : *vertices; }
    };

    static constexpr std::size_t COMBINE_CAPACITY = 512;

    // The hole faces of one face: a run of the hole table.
    using HoleList = std::span<const std::uint32_t>;
    // For every face of a source mesh: the run of the hole table that lists its holes (its first
    // group) and whether it is a hole itself. Rebuilt per call in storage kept between calls.
    struct HoleIndex {
        std::vector<std::uint32_t> first;
        std::vector<std::uint32_t> count;
        std::vector<std::uint8_t> hole;

        void build(const Mesh::IndexList& holes, std::size_t faceCount);
        HoleList holesOf(const Mesh::IndexList& holes, std::uint32_t face) const {
            return HoleList(holes.data() + first[face], count[face]);
        }
    };

    // Throws std::bad_alloc when GLU cannot make a tessellator.
    Triangulator();
    ~Triangulator();
    Triangulator(const Triangulator&) = delete;
    Triangulator& operator=(const Triangulator&) = delete;

    // Face mode: every face that is not a hole, as triangles; three-corner faces without holes are
    // copied, faces of fewer corners dropped. The result has the source's name and default material
    // and no edges, points, hole table or range materials; faceOrigins (when given) receives the
    // source face of every result face.
    std::unique_ptr<Mesh> createTriangulatedMesh(const Mesh& source, Mesh::IndexList* faceOrigins = nullptr);
    // Face mode for the faces with holes only; every other face of three or more corners is
    // copied as it is.
    std::unique_ptr<Mesh> triangulateFacesWithHoles(const Mesh& source, Mesh::IndexList* faceOrigins = nullptr);

    // Face mode over the faces [begin, end) of a source alone, with the hole index built over
    // all of its faces: runs over consecutive ranges may be made on separate triangulators at once
    // and joined by a FaceRunJoin into what one call over all faces makes.
    struct FaceRun {
        Mesh::PolygonList faces;
        Mesh::IndexList origins;
        // What the run's combined vertices added after the source's lists, and whether it added.
        Mesh::VertexList addedVertices;
        Mesh::VertexList addedNormals;
        Mesh::UVSetList addedUVs;
        bool attributesAdded = false;
    };
    void triangulateFaceRun(const Mesh& source, const HoleIndex& holes, std::size_t begin, std::size_t end,
                            bool holesOnly, bool withOrigins, FaceRun& run);
    // The triangles faces [begin, end) give when none degenerates or combines.
    static std::size_t expectedFaceCount(const Mesh& source, const HoleIndex& holes, std::size_t begin,
                                         std::size_t end, bool holesOnly);
    // Face mode as createTriangulatedMesh (or, with holesOnly, triangulateFacesWithHoles) makes
    // it, in runs of runFaces faces on runPieces, each on a triangulator of its own.
    static std::unique_ptr<Mesh> triangulateFacesInRuns(const Mesh& source, Mesh::IndexList* faceOrigins,
                                                        bool holesOnly, std::size_t runFaces,
                                                        const RunPieces& runPieces);
    // As triangulateFacesInRuns, for a source that is dropped afterwards: the result takes its
    // vertex, normal and texture coordinate lists (of the first UV_SET_COUNT sets), which are left
    // empty, instead of copying them.
    static std::unique_ptr<Mesh> triangulateFacesInRunsTakingLists(Mesh& source, Mesh::IndexList* faceOrigins,
                                                                   bool holesOnly, std::size_t runFaces,
                                                                   const RunPieces& runPieces);

    // Joins the runs of one source in face order. Runs are added from any thread as they are
    // made; each is moved into the result once every run before it is in, and freed, so that the
    // result grows while later runs are made and no run waits for another.
    class FaceRunJoin {
    public:
        // reserveEnds[r] is the reserve of the runs up to r: the face list's capacity is the last;
        // with none, a single run's list is taken as it is. With runPieces the fresh pages of the
        // copies of the source's lists are faulted in on it first. With takeListsFrom (the source
        // itself) nothing is copied: finish moves the source's lists into the result, in front of
        // what the runs added, and leaves them empty.
        FaceRunJoin(const Mesh& source, std::size_t runCount, std::vector<std::size_t> reserveEnds,
                    const RunPieces* runPieces = nullptr, Mesh* takeListsFrom = nullptr);
        // Before run r is made: maps the pages of its reserve of the face list on the calling
        // thread rather than on the one that moves faces there; what the list holds is unchanged.
        void touch(std::size_t r);
        void add(std::size_t r, FaceRun run);
        // After every run was added: the mesh, with the source face of every face in faceOrigins.
        // With runPieces the face normals are taken in runs of faces on it.
        std::unique_ptr<Mesh> finish(Mesh::IndexList* faceOrigins, const RunPieces* runPieces = nullptr);
        // What triangulateFacesInRuns and triangulateFacesInRunsTakingLists share: runs of runFaces
        // faces made on runPieces and joined, the source's lists taken with takeListsFrom.
        static std::unique_ptr<Mesh> triangulateInRuns(const Mesh& source, Mesh* takeListsFrom,
                                                       Mesh::IndexList* faceOrigins, bool holesOnly,
                                                       std::size_t runFaces, const RunPieces& runPieces);

    private:
        void append(std::size_t r, FaceRun& run);

        const Mesh& source;
        Mesh* takeListsFrom;
        std::unique_ptr<Mesh> result;
        Mesh::IndexList origins;
        // The sizes of the source's lists, read before any is taken. While runs are joined the
        // result's lists hold all of them in front, or none when they are taken at the end.
        std::size_t vertexSize;
        std::size_t normalSize;
        std::array<std::size_t, Mesh::UV_SET_COUNT> uvSizes{};
        std::vector<std::size_t> reserveEnds;
        std::atomic<std::size_t> joinedFaces{0};
        std::vector<FaceRun> waiting;
        std::vector<std::uint8_t> made;
        std::size_t next = 0;
        bool appending = false;
        std::mutex lock;
        // Held shared while touching the face list's storage, alone while it may move.
        std::shared_mutex storage;
    };

    // Index mode over the given positions (the result owns them; the tessellator may add some).
    // Edge mode 0 adds no edges, 1 the distinct undirected face edges, 2 a degenerate triangle
    // (a, b, b) per edge record of the mesh.
    std::unique_ptr<TriangleMesh> createTriangleMesh(const Mesh& source, Mesh::VertexList vertices, int edgeMode);
    // Index mode with one output vertex per face corner carrying its position, normal and the
    // coordinates of the first min(maxUVSets, 10) sets (a negative maxUVSets takes all sets).
    std::unique_ptr<TriangleMesh> createTriangleMeshWithAttributes(const Mesh& source, const Material& material,
                                                                   int maxUVSets);

    // Tessellator callbacks; polygonData is the triangulator.
    static void onBegin(unsigned int type, void* polygonData);
    static void onVertex(void* vertexData, void* polygonData);
    static void onEnd(void* polygonData);
    // Writes "Tessellation Error: <GLU text>" (or the number) to standard error and goes on.
    static void onError(unsigned int errorNumber);
    static void onCombine(double coords[3], void* vertexData[4], float weights[4], void** outData, void* polygonData);

private:
    std::unique_ptr<Mesh> triangulateFaces(const Mesh& source, Mesh::IndexList* faceOrigins, bool holesOnly);
    // Makes room for the records of a face and its holes (checking the hole indices).
    void prepareRecords(const Mesh::Polygon& face, HoleList holes, const Mesh::PolygonList& faces);
    // Feeds the prepared records, contour by contour, and runs the callbacks. Failures raised in
    // a callback are held until the tessellator has returned and thrown here.
    void tessellate(const Vector3<float>& normal);
    Vector3<float> recordPosition(const VertexRecord& record) const;

    void emitTriangle(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c);
    void emitPrimitive();
    const VertexRecord* combine(const double coords[3], void* const vertexData[4], const float weights[4]);
    VertexRecord combineFaceMode(const double coords[3], const VertexRecord* const contributors[4],
                                 const float weights[4]);
    VertexRecord combineIndexMode(const double coords[3], const VertexRecord* const contributors[4],
                                  const float weights[4]);

    void appendCornerAttributes(const Mesh& source, const Mesh::Polygon& polygon, std::size_t corner, bool holeFace,
                                const std::array<bool, Mesh::UV_SET_COUNT>& setUse, Mesh::IndexList& vertexMap);
    void detachIndexOutputs();

    GLUtesselator* tessellator = nullptr;
    std::vector<const VertexRecord*> primitiveRecords;
    unsigned int primitiveType = 0;
    int outputMode = 0;
    const TriangleMeshFactory* factory;
    OutputBuffers buffers;

    TriangleMesh::IndexList* indexTriangles = nullptr;
    TriangleMesh::VertexList* indexVertices = nullptr;
    TriangleMesh::VertexList* indexNormals = nullptr;
    TriangleMesh::UVLists* indexUVLists = nullptr;

    HoleIndex holeIndex;
    std::vector<VertexRecord> vertexRecords;
    // End of each contour in vertexRecords, outer contour first.
    std::vector<std::size_t> contourEnds;
    std::vector<VertexRecord> combineBuffer;

    // A callback that failed stops all further output of the polygon.
    bool callbackFailed = false;
    bool combineOverflow = false;
    std::exception_ptr callbackError;
    // The normal handed to the tessellator for the current face.
    Vector3<float> tessellationNormal;
    // The current face's extent: triangles of collinear corners are not emitted.
    ZeroAreaTest zeroArea;
    // Handed to the tessellator for combined vertices after a failure; never read.
    VertexRecord spareRecord;
};

} // namespace util
