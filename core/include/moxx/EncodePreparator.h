#pragma once

#include "mox/API.h"
#include "moxx/NamePreparator.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EncodePreparatorImpl;

namespace mox {
class AttributeMap;
class Cache;
class SimpleOutputCallbacks;
} // namespace mox

namespace moxx {

class BoundingBox;
class EncodeTasks;
class Geometry;
class InitialShape;
class LeafIterator;
class Material;
class MaterialBuilder;
class Reports;
class Shape;

// What finalisation does with the vertex normals of each prepared mesh.
class MOX_CORE_API VertexNormalProcessor {
public:
    enum Action : std::int32_t {
        PASS = 0,
        // The normal list and every polygon's normal indices are emptied.
        DELETE = 1,
        // Every polygon without normal indices gets its face normal at all corners.
        SET_MISSING_TO_FACE_NORMALS = 2,
        // DELETE, then SET_MISSING_TO_FACE_NORMALS.
        SET_ALL_TO_FACE_NORMALS = 3,
    };
};

// What finalisation does with the holes of a mesh when it does not triangulate.
class MOX_CORE_API HoleProcessor {
public:
    enum Action : std::int32_t {
        PASS = 0,
        TRIANGULATE_FACES_WITH_HOLES = 1,
        DISCARD_HOLES = 2,
        CONVERT_HOLES_TO_FACES = 3,
    };
};

// An encoder's hook on every mesh material of every added shape: it edits the builder, which
// starts from a default material; the built material's own values are applied over the
// prepared one.
class MOX_CORE_API MaterialTransformer {
public:
    virtual ~MaterialTransformer();
    virtual void transform(const mox::AttributeMap* attributes, const std::shared_ptr<Material>& material,
                           MaterialBuilder& builder) const = 0;

protected:
    MaterialTransformer();
    MaterialTransformer(const MaterialTransformer&) = default;
    MaterialTransformer& operator=(const MaterialTransformer&) = default;
};

// Turns the shapes an encoder walks into output-ready records: asset geometry shared as
// prototypes, the rest merged per material, cleaned, triangulated and named. One encoder thread
// uses a preparator.
class MOX_CORE_API EncodePreparator {
public:
    // How to prepare; every setter returns the object so that calls chain.
    class MOX_CORE_API PreparationFlags {
    public:
        // Bits: 1 normals share the position index, 2 the first texture-coordinate set does; 2
        // and 4 together share every index.
        enum IndexSharing : std::int32_t {
            INDICES_SEPARATE = 0,
            INDICES_SHARED_NORMALS = 1,
            INDICES_SHARED_FIRST_UVS = 2,
            INDICES_SHARED_NORMALS_AND_FIRST_UVS = 3,
            INDICES_SHARED_ALL = 6,
        };

        PreparationFlags();
        PreparationFlags(const PreparationFlags& other);
        PreparationFlags(PreparationFlags&& other) noexcept;
        PreparationFlags& operator=(const PreparationFlags& other);
        PreparationFlags& operator=(PreparationFlags&& other) noexcept;
        ~PreparationFlags();

        PreparationFlags& instancing(bool value);
        bool instancing() const { return instancingValue; }
        PreparationFlags& mergeByMaterial(bool value);
        bool mergeByMaterial() const { return mergeByMaterialValue; }
        PreparationFlags& cutoutTextures(bool value);
        bool cutoutTextures() const { return cutoutTexturesValue; }
        PreparationFlags& createTextureAtlases(bool value);
        bool createTextureAtlases() const { return createTextureAtlasesValue; }
        PreparationFlags& atlasRepeatingTextures(bool value);
        bool atlasRepeatingTextures() const { return atlasRepeatingTexturesValue; }
        PreparationFlags& maxAtlasDim(std::int32_t value);
        std::int32_t maxAtlasDim() const { return maxAtlasDimValue; }
        PreparationFlags& atlasAddWrapBorder(bool value);
        bool atlasAddWrapBorder() const { return atlasAddWrapBorderValue; }
        PreparationFlags& forceAtlasing(bool value);
        bool forceAtlasing() const { return forceAtlasingValue; }
        PreparationFlags& maxTexSize(std::uint32_t value);
        std::uint32_t maxTexSize() const { return maxTexSizeValue; }
        PreparationFlags& triangulate(bool value);
        bool triangulate() const { return triangulateValue; }
        PreparationFlags& determineMeshProperties(bool value);
        bool determineMeshProperties() const { return determineMeshPropertiesValue; }
        PreparationFlags& mergeVertices(bool value);
        bool mergeVertices() const { return mergeVerticesValue; }
        PreparationFlags& cleanupVertexNormals(bool value);
        bool cleanupVertexNormals() const { return cleanupVertexNormalsValue; }
        PreparationFlags& cleanupUVs(bool value);
        bool cleanupUVs() const { return cleanupUVsValue; }
        PreparationFlags& processVertexNormals(VertexNormalProcessor::Action value);
        VertexNormalProcessor::Action processVertexNormals() const { return processVertexNormalsValue; }
        PreparationFlags& processHoles(HoleProcessor::Action value);
        HoleProcessor::Action processHoles() const { return processHolesValue; }
        PreparationFlags& indexSharing(IndexSharing value);
        IndexSharing indexSharing() const { return indexSharingValue; }
        PreparationFlags& mergeToleranceVertices(float value);
        float mergeToleranceVertices() const { return mergeToleranceVerticesValue; }
        PreparationFlags& mergeToleranceNormals(float value);
        float mergeToleranceNormals() const { return mergeToleranceNormalsValue; }
        PreparationFlags& mergeToleranceUVs(float value);
        float mergeToleranceUVs() const { return mergeToleranceUVsValue; }
        // False: a merged mesh's geometry takes the mesh's name as its URI only when the name holds
        // a ':' (without one it never parses as a valid URI), for an encoder that reads no names.
        PreparationFlags& geometryNames(bool value);
        bool geometryNames() const { return geometryNamesValue; }
        PreparationFlags& offset(double x, double y, double z);
        // Reads three consecutive doubles.
        PreparationFlags& offset(const double* values);
        const double* offset() const { return offsetValue; }

    private:
        bool instancingValue;
        bool mergeByMaterialValue;
        bool cutoutTexturesValue;
        bool createTextureAtlasesValue;
        bool atlasRepeatingTexturesValue;
        std::int32_t maxAtlasDimValue;
        bool atlasAddWrapBorderValue;
        bool forceAtlasingValue;
        std::uint32_t maxTexSizeValue;
        bool triangulateValue;
        bool determineMeshPropertiesValue;
        bool mergeVerticesValue;
        bool cleanupVertexNormalsValue;
        bool cleanupUVsValue;
        VertexNormalProcessor::Action processVertexNormalsValue;
        HoleProcessor::Action processHolesValue;
        IndexSharing indexSharingValue;
        float mergeToleranceVerticesValue;
        float mergeToleranceNormalsValue;
        float mergeToleranceUVsValue;
        bool geometryNamesValue;
        double offsetValue[3];
    };

    // The data of one finalised record.
    class MOX_CORE_API FinalizedInstanceBase {
    public:
        std::shared_ptr<Geometry> geometry;
        std::vector<double> transformation;
        std::vector<std::shared_ptr<Material>> materials;
        std::shared_ptr<const std::wstring> initialShapeName;
        std::shared_ptr<const std::wstring> shapeName;
        std::uint32_t initialShapeIndex;
        std::uint32_t shapeId;
        std::vector<std::uint32_t> meshProperties;
        std::int32_t prototypeIndex;
        std::shared_ptr<Reports> reports;
    };

    // One prepared geometry with its transformation, one material per mesh, names, ids and
    // reports. Copies share geometry, names, materials and reports.
    class MOX_CORE_API FinalizedInstance : private FinalizedInstanceBase {
    public:
        static const std::uint32_t NO_INITIAL_SHAPE_INDEX;
        static const std::uint32_t NO_SHAPE_ID;
        static const std::int32_t NO_PROTOTYPE_INDEX;

        // No geometry, names or reports; the three numbers are their NO_* values.
        FinalizedInstance();
        FinalizedInstance(const FinalizedInstance& other);
        // The source keeps its numbers and is left without geometry, names, lists and reports.
        FinalizedInstance(FinalizedInstance&& other) noexcept;
        FinalizedInstance& operator=(const FinalizedInstance& other);
        FinalizedInstance& operator=(FinalizedInstance&& other) noexcept;
        ~FinalizedInstance();

        const std::shared_ptr<Geometry>& getGeometry() const { return geometry; }
        const std::vector<double>& getTransformation() const { return transformation; }
        const std::vector<std::shared_ptr<Material>>& getMaterials() const { return materials; }
        // The stored name, or a process-wide empty string.
        const std::wstring& getInitialShapeName() const;
        const std::wstring& getShapeName() const;
        std::uint32_t getInitialShapeIndex() const { return initialShapeIndex; }
        std::uint32_t getShapeId() const { return shapeId; }
        std::int32_t getPrototypeIndex() const { return prototypeIndex; }
        // Bit 0 (bit 1) of the mesh's properties; false without an entry for the mesh.
        bool allMeshFacesConvex(std::uint64_t meshIndex) const;
        bool allMeshFacesPlanar(std::uint64_t meshIndex) const;
        const std::shared_ptr<Reports>& getReports() const { return reports; }

    private:
        friend class ::EncodePreparatorImpl;
        FinalizedInstanceBase& getBase() { return *this; }
        const FinalizedInstanceBase& getBase() const { return *this; }
    };

    // The 4 x 4 identity in column-major order.
    static const std::vector<double> IDENTITY;

    // removeTexturesWithoutUVs drops every texture a mesh gives no coordinates to. The name
    // preparator and the transformer are borrowed and must outlive the preparator.
    static std::shared_ptr<EncodePreparator> create(bool removeTexturesWithoutUVs, NamePreparator& namePreparator,
                                                    const NamePreparator::NamespaceInfoPtr& meshNamespace,
                                                    const NamePreparator::NamespaceInfoPtr& materialNamespace,
                                                    const MaterialTransformer* materialTransformer);
    // 4294967294 - index, in 32 bits.
    static std::uint32_t getInitialShapePseudoShapeId(std::uint64_t initialShapeIndex);

    virtual ~EncodePreparator();
    // The initial shape's own geometry (for an initial shape whose generation failed).
    virtual void add(mox::Cache* cache, const InitialShape* initialShape, std::size_t initialShapeIndex) = 0;
    virtual void add(mox::Cache* cache, const std::shared_ptr<Shape>& shape, const mox::AttributeMap* attributes,
                     const std::shared_ptr<Reports>& reports) = 0;
    // What add(cache, leaf, ...) works out of each leaf of one initial shape that depends on
    // nothing added before: made on any thread while the preparator is used elsewhere (for
    // example in a ShapePreparation), then added at the shape's turn with the same records as
    // adding the leaves one by one (addPrepared takes them over). A failure while walking the leaves is kept:
    // addPrepared adds the leaves before it, then throws it. addPrepared says whether it added a leaf.
    class PreparedLeaves;
    virtual std::shared_ptr<PreparedLeaves> prepareLeaves(LeafIterator& leaves) const = 0;
    virtual bool addPrepared(mox::Cache* cache, PreparedLeaves& leaves, const mox::AttributeMap* attributes,
                             const std::shared_ptr<Reports>& reports) = 0;
    // True when the leaves have no failure, no asset and no texture: their records then depend on
    // nothing added before but for the names, so a preparator of their own may add and fetch them
    // in place of this one (without a cache or attributes: no leaf reads them).
    static bool isSelfContained(const PreparedLeaves& leaves);
    // The materials of such leaves as they give them, each once, in the order a fetch of them
    // makes (and names) its materials.
    static std::vector<std::shared_ptr<Material>> materialsInOrder(const PreparedLeaves& leaves);
    // This preparator's material for one of materialsInOrder, or for one that a preparator of its
    // own fetched with names left as the leaves gave them: the same material as before, or a new
    // one legalised and uniquified as fetching the leaves here would have made it.
    std::shared_ptr<Material> adoptMaterial(const Material& fetched);
    // Appends the prepared records of everything added since the last fetch or clear.
    virtual void fetchFinalizedInstances(std::vector<FinalizedInstance>& out, const PreparationFlags& flags,
                                         mox::SimpleOutputCallbacks* callbacks) = 0;
    virtual void computeBoundingBox(BoundingBox& box) = 0;
    // Where the fetch runs the merging and finalisation of its meshes as pieces (the generate
    // context's, see GenerateContext::getEncodeTasks); null, the default: on the calling thread.
    // The records are the same either way.
    virtual void setEncodeTasks(EncodeTasks* tasks) = 0;
    // Bytes of mesh data added; false counts each asset prototype once.
    virtual std::size_t getMemoryEstimate(bool countEveryInstance) const = 0;
    virtual void clear() = 0;

protected:
    EncodePreparator();
    EncodePreparator(const EncodePreparator&) = delete;
    EncodePreparator& operator=(const EncodePreparator&) = delete;
};

} // namespace moxx
