#pragma once

#include "core/moxx/encodeprep/PackedMesh.h"
#include "core/moxx/geometry/MeshConversion.h"
#include "core/moxx/materials/TextureAtlasBuilder.h"
#include "core/moxx/materials/TextureRegions.h"
#include "moxx/BoundingBox.h"
#include "moxx/EncodePreparator.h"
#include "util/materials/Material.h"
#include "util/math/Matrix.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/mesh/Mesh.h"

#include <boost/container/small_vector.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CoreGeometry;
class Shape;

namespace moxx {
class Mesh;
class URI;
} // namespace moxx

namespace util {
class Triangulator;
}

// An entry of the calling thread's table of names: equal texts interned on one thread share one
// object, which the table forgets when its last handle goes.
using InternedName = std::shared_ptr<const std::wstring>;
InternedName internName(const std::wstring& text);

// The 16 doubles from geometry coordinates to the shape's pivot space: (P * S) in float, widened,
// times the geometry-to-scope matrix in double.
util::Matrix<double> getObjectTransformation(const Shape& shape);

// getObjectTransformation for the leaves prepared together: they repeat one pivot and share a few
// geometries, whose matrices are made once each (the same values).
class ObjectTransformations {
public:
    util::Matrix<double> of(const Shape& shape);
    // The rotation by the initial shape's origin angles (x, y, z) times of(shape), as a leaf's
    // record holds it; the rotation is made once for the angles the leaves repeat.
    void leafTransformation(util::Matrix<double>& out, double x, double y, double z, const Shape& shape);

private:
    // Kept per batch; past this many geometries the table starts over.
    static constexpr std::size_t MAX_KEPT_GEOMETRIES = 4096;
    struct Pivot {
        float inputs[6];
        util::Matrix<float> matrix;
    };
    // Angles compared by their bits, as the pivot's inputs are.
    struct Rotation {
        double angles[3];
        util::Matrix<double> matrix;
        bool identity = false;
    };
    const Rotation& originRotation(double x, double y, double z);
    std::optional<Pivot> lastPivot;
    std::optional<Rotation> lastRotation;
    // The widened geometry-to-scope matrix by geometry, each held so that no other takes its address.
    std::unordered_map<const CoreGeometry*, std::pair<CoreGeometryRef, util::Matrix<double>>> toScope;
};

// A rule-made mesh held until the fetch: packed once however many leaves share it.
struct HeldMesh {
    explicit HeldMesh(const util::Mesh& mesh);
    PackedMesh mesh;
    // The memory estimate's weight of the mesh as it was before packing.
    std::size_t weight;
    // Placements the fetch has not copied yet; the lists are freed at 0.
    std::uint32_t uses = 0;
};

// What the fetch's grouping reads of a held mesh as packed, kept beside the ids: a batch's meshes
// were made on another thread, and reading each one's lists there would miss the cache per mesh.
struct HeldShape {
    HeldShape() = default;
    explicit HeldShape(const PackedMesh& mesh);
    std::size_t faces = 0;
    // Faces 1, edges 2, points 3.
    std::uint8_t kind = 1;
    bool empty = true;
};

// The held meshes by id: those held at the turn, and the batches packed ahead, taken over whole
// so that no mesh moves (a mesh's address stays valid until clear).
class HeldMeshes {
public:
    HeldMesh& operator[](std::size_t id) { return *byId[id]; }
    // The shape of mesh id as it was packed (before any release).
    const HeldShape& shape(std::size_t id) const { return shapes[id]; }
    std::size_t size() const { return byId.size(); }
    void emplace_back(const util::Mesh& mesh);
    // The batch's meshes take the next ids in its order; batchShapes are theirs, one each, but for
    // the last mesh of a packing that failed before its shape was kept (made here then).
    void adopt(std::deque<HeldMesh>&& batch, const std::vector<HeldShape>& batchShapes);
    void clear();
    // Frees the batches' meshes as pieces of tasks, a share of the batches each; what is left goes
    // with the list. Nothing may read a held mesh after it.
    void freeBatchesOn(moxx::EncodeTasks& tasks) noexcept;

private:
    // Room for more ids, so that adding them cannot fail.
    void reserveIds(std::size_t more);

    std::deque<HeldMesh> own;
    std::vector<std::deque<HeldMesh>> batches;
    std::vector<HeldMesh*> byId;
    std::vector<HeldShape> shapes;
};

// A leaf's name, shared by the leaves that have the same: a null handle reads as empty.
using LeafName = std::shared_ptr<const std::wstring>;
const std::wstring& textOf(const LeafName& name);

class LBC;

// The names of the leaves prepared together, each text made once: the leaves of a building repeat
// one initial shape name and a few rule names. Every name handed out stays held here until this
// goes, so that the leaves borrow them rather than count each one.
class LeafNames {
public:
    const LeafName& initialShapeName(const std::wstring& text);
    const LeafName& ruleName(const std::shared_ptr<LBC>& lbc, std::int32_t ruleIndex);

private:
    struct Rule {
        std::shared_ptr<LBC> lbc;
        std::int32_t index;
        const LeafName* name;
    };
    const LeafName* lastInitialShapeName = nullptr;
    std::vector<Rule> rules;
    // Every name handed out, where it stays while this lives.
    std::deque<LeafName> held;
};

// One leaf as add works it out before anything order-dependent happens.
struct PreparedLeaf {
    PreparedLeaf() = default;
    // A move only copies material handles besides, which cannot fail: a vector of leaves grows by
    // moving them.
    PreparedLeaf(PreparedLeaf&&) noexcept = default;
    PreparedLeaf& operator=(PreparedLeaf&&) noexcept = default;
    // Back to a fresh record's values, the storage of its lists and warnings kept; it resets each
    // member below by name, so a member added here is reset there too.
    void reuse() noexcept;
    // The borrowed names copied into the leaf's own handles (a packed leaf borrows none).
    void ownBorrowedNames() noexcept;

    std::shared_ptr<moxx::URI> uri;
    double offset[3] = {0.0, 0.0, 0.0};
    util::Matrix<double> transformation;
    // Split by material; materials composed with the shape's, unless a transformer waits for them.
    // Nearly always one or two, held in place: recycled records pass from thread to thread, and
    // heap blocks for these lists were made and freed on different threads and, at a request's
    // end, freed by the hundred thousand on its thread.
    boost::container::small_vector<std::shared_ptr<util::Mesh>, 2> meshes;
    // Bit m: meshes[m] is shared out of its core geometry, and so may come again (a split part is
    // the leaf's own). Past the mask's bits the mesh's handle tells.
    std::uint64_t sharedMeshes = 0;
    static constexpr std::size_t SHARED_MESH_BITS = 64;
    bool isShared(std::size_t m) const;
    boost::container::small_vector<util::Material, 2> materials;
    std::optional<util::Material> shapeMaterial;
    std::uint32_t initialShapeIndex = 0;
    std::uint32_t shapeId = 0;
    LeafName initialShapeName;
    LeafName ruleName;
    // While its batch is prepared the leaf borrows its names from the batch's LeafNames; a leaf
    // that is not packed takes handles of its own before the batch is handed over.
    const LeafName* borrowedInitialShapeName = nullptr;
    const LeafName* borrowedRuleName = nullptr;
    std::wstring warnings;
    // Packed ahead: the meshes, materials, shape material and names are then empty (released
    // where the leaf was prepared) and the leaf refers to its batch's tables instead: its meshes
    // are packedIds[firstPacked, firstPacked + packedCount).
    bool packed = false;
    std::uint32_t firstPacked = 0;
    std::uint32_t packedCount = 0;
    std::uint32_t materialList = 0;
    std::uint32_t initialShapeNameId = 0;
    std::uint32_t ruleNameId = 0;
    // The memory estimate's weight of the packed meshes, summed where the leaf was packed: the
    // request's thread then touches none of them.
    std::size_t packedWeight = 0;
};

class moxx::EncodePreparator::PreparedLeaves {
public:
    std::vector<PreparedLeaf> leaves;
    // The meshes of the leaves packed ahead, each mesh of a core geometry once.
    std::deque<HeldMesh> packed;
    // Their shapes, read by the fetch's grouping.
    std::vector<HeldShape> packedShapes;
    // What the packed leaves refer to: indices into packed, and their material lists and names,
    // each once per batch.
    std::vector<std::uint32_t> packedIds;
    std::vector<std::vector<util::Material>> materialLists;
    std::vector<InternedName> names;
    std::exception_ptr failure;
};

class EncodePreparatorImpl final : public moxx::EncodePreparator {
public:
    // An asset's geometry split into single-material meshes, instanceable by its URI.
    struct Prototype {
        std::shared_ptr<moxx::URI> uri;
        std::vector<std::shared_ptr<util::Mesh>> meshes;
        std::shared_ptr<moxx::Geometry> geometry;
        std::set<std::size_t> droppedMeshes;
        std::size_t usedMemory = static_cast<std::size_t>(-1);
        // Bytes by the weights of the mesh lists, computed once.
        std::size_t getUsedMemory();
    };
    // The memory estimate's weight of one mesh.
    static std::size_t getMeshWeight(const util::Mesh& mesh);
    static constexpr std::uint32_t NO_INDEX = 0xFFFFFFFFu;
    // One added leaf; names, reports, materials and meshes are indices into the preparator's
    // tables, which hold each once.
    struct Instance {
        // An asset's; null for geometry made by rules, whose meshes are the held meshes
        // heldMeshIds[firstMesh, firstMesh + meshCount).
        Prototype* prototype = nullptr;
        std::uint32_t firstMesh = 0;
        std::uint32_t meshCount = 0;
        std::uint32_t materials = 0;
        std::uint32_t initialShapeName = 0;
        std::uint32_t ruleName = 0;
        std::uint32_t reports = 0;
        std::uint32_t initialShapeIndex = 0;
        std::uint32_t shapeId = 0;
        // The transformation in double, kept for an asset's instance only (NO_INDEX otherwise):
        // everything else uses it in float.
        std::uint32_t wideTransformation = NO_INDEX;
        // The initial shape's origin, an index into the preparator's offsets: the leaves of one
        // initial shape come in a row and share it.
        std::uint32_t offset = 0;
        util::Matrix<float> transformation;
    };
    // The instances in blocks that never move: an instance's address stays valid until the list is
    // emptied, and adding one allocates once a block rather than once every few instances.
    class InstanceList {
    public:
        Instance& emplace_back();
        std::size_t size() const { return count; }
        // Empty, with the blocks kept for the instances added next.
        void recycle() noexcept { count = 0; }
        // Empty, with the blocks freed.
        void release() noexcept;

        class const_iterator {
        public:
            const_iterator(const InstanceList& list, std::size_t at) : list(&list), at(at) {}
            const Instance& operator*() const { return list->blocks[at / BLOCK][at % BLOCK]; }
            const_iterator& operator++() {
                ++at;
                return *this;
            }
            bool operator!=(const const_iterator& other) const { return at != other.at; }

        private:
            const InstanceList* list;
            std::size_t at;
        };
        const_iterator begin() const { return {*this, 0}; }
        const_iterator end() const { return {*this, count}; }

    private:
        // 64 KiB a block, below the size that glibc maps on its own.
        static constexpr std::size_t BLOCK = 512;
        std::vector<std::unique_ptr<Instance[]>> blocks;
        std::size_t count = 0;
    };
    struct PreparedGeometry {
        std::shared_ptr<moxx::Geometry> geometry;
        InternedName initialShapeName;
        InternedName shapeName;
        std::int32_t initialShapeIndex = -1;
        std::int32_t shapeId = -1;
        std::shared_ptr<moxx::Reports> reports;
    };

    EncodePreparatorImpl(bool dropUnmappedTextures, moxx::NamePreparator& namePreparator,
                         moxx::NamePreparator::NamespaceInfoPtr meshNamespace,
                         moxx::NamePreparator::NamespaceInfoPtr materialNamespace,
                         const moxx::MaterialTransformer* materialTransformer);
    ~EncodePreparatorImpl() override;

    void add(mox::Cache* cache, const moxx::InitialShape* initialShape, std::size_t initialShapeIndex) override;
    void add(mox::Cache* cache, const std::shared_ptr<moxx::Shape>& shape, const mox::AttributeMap* attributes,
             const std::shared_ptr<moxx::Reports>& reports) override;
    std::shared_ptr<PreparedLeaves> prepareLeaves(moxx::LeafIterator& leaves) const override;
    bool addPrepared(mox::Cache* cache, PreparedLeaves& leaves, const mox::AttributeMap* attributes,
                     const std::shared_ptr<moxx::Reports>& reports) override;
    void fetchFinalizedInstances(std::vector<FinalizedInstance>& out, const PreparationFlags& flags,
                                 mox::SimpleOutputCallbacks* callbacks) override;
    void computeBoundingBox(moxx::BoundingBox& box) override;
    void setEncodeTasks(moxx::EncodeTasks* pieces) override { tasks = pieces; }
    std::size_t getMemoryEstimate(bool countEveryInstance) const override;
    void clear() override;

    // Collects one shape's geometry; the URI is kept as the prototype key only for an asset the
    // cache holds.
    void addInstance(mox::Cache* cache, const CoreGeometryRef& geometry, const std::shared_ptr<moxx::URI>& uri,
                     const double offset[3], const util::Matrix<double>& transformation,
                     const util::Material& shapeMaterial, std::uint32_t initialShapeIndex,
                     const std::wstring& initialShapeName, const mox::AttributeMap* attributes, std::uint32_t shapeId,
                     const std::wstring& ruleName, const std::shared_ptr<moxx::Reports>& reports);

    // Hands the meshes that are not instanced to the atlas builder, with their materials reduced
    // to the colour map.
    TexturePassResult runTexturePass(const PreparationFlags& flags, mox::SimpleOutputCallbacks* callbacks);
    // The fetch on a list of instances with a given texture-pass result (null: none ran).
    void fetchWithTexturePass(std::vector<FinalizedInstance>& out, const PreparationFlags& flags,
                              mox::SimpleOutputCallbacks* callbacks, const TexturePassResult* pass);

    // Grouping, merging and finalisation of the instances that are not instanced; the held meshes
    // are freed once copied.
    std::vector<PreparedGeometry> prepareGeometry(const std::vector<const Instance*>& instances,
                                                  const PreparationFlags& flags, const TexturePassResult* pass);
    // One finalised mesh: no geometry when nothing was left of it.
    struct FinalisedMesh {
        std::shared_ptr<moxx::Geometry> geometry;
        std::uint32_t properties = 0;
        bool triangulationSkipped = false;
    };
    // Runs count independent runs of one mesh's finalisation, possibly on other threads.
    using RunAlongside = std::function<void(std::size_t count, const std::function<void(std::size_t)>& run)>;
    // Welds, triangulates, cleans and converts one mesh; touches no state of the preparator, so
    // meshes may be finalised side by side (with a triangulator each). With alongside, a large
    // mesh's triangulation is split into runs of faces, joined into the same mesh, and its weld
    // into the parts of vertexRuns (where each merged entry's vertices start) that lie apart. With
    // welded the mesh is welded already (its entries each on its own, as the weld would have).
    static FinalisedMesh finaliseMesh(std::unique_ptr<util::Mesh> mesh, TextureRegionSets regions,
                                      const double offset[3], const PreparationFlags& flags,
                                      const MaterialCache* materialMap, util::Triangulator& triangulator,
                                      const RunAlongside* alongside = nullptr,
                                      const std::vector<std::size_t>* vertexRuns = nullptr, bool welded = false);
    // Logs what finalisation skipped, records the mesh properties, appends the geometry to out.
    void takeFinalised(FinalisedMesh finalised, std::vector<std::shared_ptr<moxx::Geometry>>& out,
                       const PreparationFlags& flags);
    // Finalises one mesh: appends zero or one geometry to out.
    void addMeshToResults(std::unique_ptr<util::Mesh> mesh, TextureRegionSets regions, const double offset[3],
                          std::vector<std::shared_ptr<moxx::Geometry>>& out, const PreparationFlags& flags,
                          const MaterialCache* materialMap);
    std::shared_ptr<moxx::Geometry> getPrototypeGeometry(Prototype& prototype, const PreparationFlags& flags);
    const std::shared_ptr<moxx::Material>& getOrCreateMaterial(const util::Material& material);
    void prepareMeshName(util::Mesh& mesh);

    // The shared texts and reports an instance's indices stand for.
    const InternedName& getName(std::uint32_t index) const { return names[index]; }
    const std::shared_ptr<moxx::Reports>& getReports(std::uint32_t index) const { return reportsList[index]; }
    const std::vector<util::Material>& getMaterials(const Instance& instance) const {
        return materialLists[instance.materials];
    }
    HeldMesh& getHeldMesh(const Instance& instance, std::size_t j) {
        return heldMeshes[heldMeshIds[instance.firstMesh + j]];
    }
    static std::size_t meshCountOf(const Instance& instance) {
        return instance.prototype != nullptr ? instance.prototype->meshes.size() : instance.meshCount;
    }
    std::size_t getPrototypeCount() const { return prototypes.size(); }
    std::size_t getMaterialCount() const { return materials.size(); }
    // The atlas builder's settings, fixed by the first fetch that asked for atlases.
    const AtlasSettings* getAtlasSettings() const { return atlasBuilder ? &atlasBuilder->getSettings() : nullptr; }

private:
    // The shape's and the mesh's materials combined, before any transformer or texture check.
    struct ComposedMaterial {
        // The inputs are held so that no other value set takes their addresses in the key.
        util::MaterialContainerFlyweight meshOwn;
        util::MaterialContainerFlyweight meshFallback;
        util::MaterialContainerFlyweight shapeOwn;
        util::Material composed;
        // The composed material with the textures dropped that a mesh cannot show, by the mask of
        // what that check reads of a mesh (unmappedTexturesMask).
        std::vector<std::pair<std::uint32_t, util::Material>> withoutUnmapped;
    };
    using CombinedMaterials = std::map<std::array<const void*, 3>, ComposedMaterial>;
    static ComposedMaterial& composedEntry(CombinedMaterials& cache, const util::Material& shapeMaterial,
                                           const util::Material& meshMaterial);
    static const util::Material& combinedMaterial(CombinedMaterials& cache, const util::Material& shapeMaterial,
                                                  const util::Material& meshMaterial) {
        return composedEntry(cache, shapeMaterial, meshMaterial).composed;
    }
    // transformMaterial without a transformer of the combined material, made once per mask.
    const util::Material& preparedMaterial(CombinedMaterials& cache, const util::Material& shapeMaterial,
                                           const util::Mesh& mesh) const;
    // The leaf's record; combined is the cache of combined materials to use, names that of names.
    // Fills leaf, a fresh record or an emptied one (PreparedLeaf::reuse) whose lists keep their storage.
    void prepareLeaf(const moxx::Shape& shape, CombinedMaterials& combined, LeafNames& names,
                     ObjectTransformations& transformations, PreparedLeaf& leaf) const;
    // The geometry split by material into record, with its materials composed unless a transformer waits.
    void splitIntoRecord(PreparedLeaf& record, const CoreGeometryRef& geometry, CombinedMaterials& combined) const;
    // The order-dependent rest of adding a leaf not packed ahead: the transformer, prototypes,
    // memory counts.
    void addRecord(mox::Cache* cache, PreparedLeaf& record, const mox::AttributeMap* attributes,
                   const std::shared_ptr<moxx::Reports>& reports);
    // A leaf packed ahead, whose held meshes start at packedBase; batchIndices maps the batch's
    // names, then its material lists, to the preparator's tables (NO_INDEX until first used).
    void addPackedRecord(const PreparedLeaf& record, PreparedLeaves& batch, std::vector<std::uint32_t>& batchIndices,
                         std::uint32_t packedBase, std::uint32_t reports);
    // What every added leaf's instance takes from its record once its meshes and table indices
    // are known; logs the leaf's warnings.
    void completeInstance(Instance& instance, const PreparedLeaf& record, std::uint32_t offset,
                          std::uint32_t initialShapeName, std::uint32_t ruleName, std::uint32_t materials,
                          std::uint32_t reports);
    // The offset's index in offsets, added after the last one unless it equals that one.
    std::uint32_t offsetIndex(const double offset[3]);
    // Packs the rule-made meshes of prepared leaves into prepared.packed, as holdMeshes would.
    void packAhead(PreparedLeaves& prepared) const;
    // The index of text among names, reusing the last one asked for through slot when it is the same.
    std::uint32_t nameIndex(std::uint32_t& slot, const std::wstring& text);
    std::uint32_t reportsIndex(const std::shared_ptr<moxx::Reports>& reports);
    std::uint32_t materialsIndex(std::vector<util::Material> list);
    // Appends the held meshes of a rule-made leaf to heldMeshIds; a mesh of its core geometry
    // that an earlier leaf of the same initial shape and place brought is packed only once.
    void holdMeshes(const PreparedLeaf& record);
    // The meshes of every instance the texture pass sees, unpacked once per held mesh.
    const std::shared_ptr<util::Mesh>& unpackedForPass(std::uint32_t heldId);
    // Drops the instances and every table they index.
    void dropInstances();
    // Drops the held meshes and what refers to them by index.
    void dropHeldMeshes();

    // The transformer's edits and the texture check over a combined material.
    util::Material transformMaterial(util::Material m, const mox::AttributeMap* attributes,
                                     const util::Mesh& mesh) const;
    util::Triangulator& getTriangulator();

    // Keyed by the URI text: equal asset URIs made by separate objects are one prototype.
    std::map<std::wstring, std::shared_ptr<Prototype>> prototypes;
    InstanceList instances;
    std::deque<util::Matrix<double>> wideTransformations;
    // The instances' offsets, each run of equal ones once.
    std::vector<std::array<double, 3>> offsets;
    const std::array<double, 3>& offsetOf(const Instance& instance) const { return offsets[instance.offset]; }
    HeldMeshes heldMeshes;
    std::vector<std::uint32_t> heldMeshIds;
    std::vector<InternedName> names;
    std::vector<std::shared_ptr<moxx::Reports>> reportsList;
    std::vector<std::vector<util::Material>> materialLists;
    // A material list by the addresses of its value sets, which the list itself keeps alive.
    std::map<std::vector<const void*>, std::uint32_t> materialListIndices;
    // The meshes shared out of core geometries by the current initial shape at its place, each
    // with the id it was packed under: a later leaf of the place that brings one refers to it, so
    // that every leaf of a held mesh is of one place.
    struct PlaceMeshes {
        std::unordered_map<const util::Mesh*, std::uint32_t> ids;
        // Held so that no other mesh takes their addresses while they are keys.
        std::vector<std::shared_ptr<util::Mesh>> holds;
        std::uint32_t initialShape = NO_INDEX;
        double offset[3] = {0.0, 0.0, 0.0};

        // Starts over for a leaf of another initial shape or place.
        void enter(const PreparedLeaf& leaf);
        // The id the leaf's mesh m is packed under; next, the id a new packing takes, when it is
        // to be packed.
        std::uint32_t idOf(const PreparedLeaf& leaf, std::size_t m, std::uint32_t next);
        void clear();
    };
    PlaceMeshes placeMeshes;
    // The held meshes and every table the instances index, taken out so that they are freed with
    // their lists' room, which dropInstances keeps.
    struct DroppedInstances {
        std::deque<util::Matrix<double>> wideTransformations;
        std::vector<std::array<double, 3>> offsets;
        HeldMeshes heldMeshes;
        std::vector<std::uint32_t> heldMeshIds;
        PlaceMeshes placeMeshes;
        std::vector<std::shared_ptr<util::Mesh>> passMeshes;
        std::vector<InternedName> names;
        std::vector<std::shared_ptr<moxx::Reports>> reportsList;
        std::vector<std::vector<util::Material>> materialLists;
        std::map<std::vector<const void*>, std::uint32_t> materialListIndices;
    };
    // Leaves the preparator as dropInstances does, with the tables' room freed too. The instances'
    // blocks stay once a fetch has been taken before, for the next file's instances: on the
    // request's thread a new block's pages were fresh, about a tenth of its time at eight workers.
    // Before the first fetch's end it is not known whether another file follows, and blocks held
    // through a single file's mesh phase only add to its peak.
    void freeInstances();
    bool fetchedBefore = false;
    // Filled by the texture pass, by held mesh; dropped with the fetch.
    std::vector<std::shared_ptr<util::Mesh>> passMeshes;
    bool dropUnmappedTextures;
    const moxx::MaterialTransformer* materialTransformer;
    moxx::NamePreparator& namePreparator;
    moxx::NamePreparator::NamespaceInfoPtr materialNamespace;
    MaterialCache materials;
    std::unique_ptr<util::TextureAtlasBuilder> atlasBuilder;
    // Keeps the mesh alive so that its address is not reused while it is a key.
    std::unordered_map<const moxx::Mesh*, std::pair<std::shared_ptr<moxx::Mesh>, std::uint32_t>> meshProperties;
    moxx::NamePreparator::NamespaceInfoPtr meshNamespace;
    std::unique_ptr<util::Triangulator> triangulator;
    moxx::EncodeTasks* tasks = nullptr;
    moxx::BoundingBox boundingBox;
    bool boundingBoxValid = true;
    std::size_t memoryOfNewPrototypes = 0;
    std::size_t memoryOfAllInstances = 0;
    // The storage of consumed prepared leaves, emptied, for later preparations on any thread to
    // fill: freed on the request's thread it was a free into the preparing worker's heap (and a
    // merge of that heap's small free blocks) per building.
    std::vector<PreparedLeaf> takeRecycledLeaves() const;
    void recycleLeaves(std::vector<PreparedLeaf>& leaves) noexcept;
    mutable std::mutex recycledMutex;
    mutable std::vector<std::vector<PreparedLeaf>> recycledLeaves;
    // Leaves of one building share their materials and names: each is combined or interned once.
    CombinedMaterials combinedMaterials;
    std::uint32_t lastInitialShapeName = NO_INDEX;
    std::uint32_t lastRuleName = NO_INDEX;
};
