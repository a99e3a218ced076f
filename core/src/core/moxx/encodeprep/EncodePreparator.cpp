// The exported value types of encode preparation and the preparator's factory.
#include "moxx/EncodePreparator.h"

#include "core/moxx/encodeprep/EncodePreparatorImpl.h"
#include "moxx/Reports.h"

#include <utility>

namespace moxx {

MaterialTransformer::MaterialTransformer() = default;
MaterialTransformer::~MaterialTransformer() = default;

EncodePreparator::EncodePreparator() = default;
EncodePreparator::~EncodePreparator() = default;

// A 4x4 identity matrix, flattened to sixteen values; it reads the same by rows or by columns.
const std::vector<double> EncodePreparator::IDENTITY = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                                                        0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};

std::shared_ptr<EncodePreparator> EncodePreparator::create(bool removeTexturesWithoutUVs,
                                                           NamePreparator& namePreparator,
                                                           const NamePreparator::NamespaceInfoPtr& meshNamespace,
                                                           const NamePreparator::NamespaceInfoPtr& materialNamespace,
                                                           const MaterialTransformer* materialTransformer) {
    // The concrete type matters beyond this call: adoptMaterial casts the preparator back to
    // EncodePreparatorImpl by reference, which throws for any other subclass.
    return std::make_shared<EncodePreparatorImpl>(removeTexturesWithoutUVs, namePreparator, meshNamespace,
                                                  materialNamespace, materialTransformer);
}

std::uint32_t EncodePreparator::getInitialShapePseudoShapeId(std::uint64_t initialShapeIndex) {
    // Ids count down from the top of the 32-bit range: index 0 gives 4294967294 and index 5 gives
    // 4294967289. Starting one below 0xFFFFFFFF leaves NO_SHAPE_ID unused for indexes below
    // 4294967295. The index is cut to 32 bits first, so two indexes that are 2^32 apart share an
    // id.
    return static_cast<std::uint32_t>(4294967294u - static_cast<std::uint32_t>(initialShapeIndex));
}

// PreparationFlags

EncodePreparator::PreparationFlags::PreparationFlags()
    : instancingValue(false), mergeByMaterialValue(true), cutoutTexturesValue(false), createTextureAtlasesValue(false),
      atlasRepeatingTexturesValue(false), maxAtlasDimValue(11), atlasAddWrapBorderValue(true),
      forceAtlasingValue(false), maxTexSizeValue(0), triangulateValue(false), determineMeshPropertiesValue(false),
      mergeVerticesValue(true), cleanupVertexNormalsValue(true), cleanupUVsValue(true),
      processVertexNormalsValue(VertexNormalProcessor::PASS), processHolesValue(HoleProcessor::PASS),
      indexSharingValue(INDICES_SEPARATE), mergeToleranceVerticesValue(0.001f), mergeToleranceNormalsValue(0.001f),
      mergeToleranceUVsValue(0.0001f), geometryNamesValue(true), offsetValue{0.0, 0.0, 0.0} {}

EncodePreparator::PreparationFlags::PreparationFlags(const PreparationFlags& other) = default;
EncodePreparator::PreparationFlags::PreparationFlags(PreparationFlags&& other) noexcept = default;
EncodePreparator::PreparationFlags&
EncodePreparator::PreparationFlags::operator=(const PreparationFlags& other) = default;
EncodePreparator::PreparationFlags&
EncodePreparator::PreparationFlags::operator=(PreparationFlags&& other) noexcept = default;
EncodePreparator::PreparationFlags::~PreparationFlags() = default;

// Generates one setter per flag by pasting "Value" onto the name, so instancing writes
// instancingValue. A flag therefore needs a field named that way and a matching declaration in the
// class. The setters store the value as given, without a range check, and return the object so
// that calls can be chained.
#define MOX_FLAG_SETTER(name, type)                                                                                    \
    EncodePreparator::PreparationFlags& EncodePreparator::PreparationFlags::name(type value) {                         \
        name##Value = value;                                                                                           \
        return *this;                                                                                                  \
    }
MOX_FLAG_SETTER(instancing, bool)
MOX_FLAG_SETTER(mergeByMaterial, bool)
MOX_FLAG_SETTER(cutoutTextures, bool)
MOX_FLAG_SETTER(createTextureAtlases, bool)
MOX_FLAG_SETTER(atlasRepeatingTextures, bool)
MOX_FLAG_SETTER(maxAtlasDim, std::int32_t)
MOX_FLAG_SETTER(atlasAddWrapBorder, bool)
MOX_FLAG_SETTER(forceAtlasing, bool)
MOX_FLAG_SETTER(maxTexSize, std::uint32_t)
MOX_FLAG_SETTER(triangulate, bool)
MOX_FLAG_SETTER(determineMeshProperties, bool)
MOX_FLAG_SETTER(mergeVertices, bool)
MOX_FLAG_SETTER(cleanupVertexNormals, bool)
MOX_FLAG_SETTER(cleanupUVs, bool)
MOX_FLAG_SETTER(processVertexNormals, VertexNormalProcessor::Action)
MOX_FLAG_SETTER(processHoles, HoleProcessor::Action)
MOX_FLAG_SETTER(indexSharing, IndexSharing)
MOX_FLAG_SETTER(mergeToleranceVertices, float)
MOX_FLAG_SETTER(mergeToleranceNormals, float)
MOX_FLAG_SETTER(geometryNames, bool)
MOX_FLAG_SETTER(mergeToleranceUVs, float)
#undef MOX_FLAG_SETTER

EncodePreparator::PreparationFlags& EncodePreparator::PreparationFlags::offset(double x, double y, double z) {
    offsetValue[0] = x;
    offsetValue[1] = y;
    offsetValue[2] = z;
    return *this;
}

// Reads three consecutive doubles, so the pointer must reach at least that many.
EncodePreparator::PreparationFlags& EncodePreparator::PreparationFlags::offset(const double* values) {
    return offset(values[0], values[1], values[2]);
}

// FinalizedInstance

const std::uint32_t EncodePreparator::FinalizedInstance::NO_INITIAL_SHAPE_INDEX = 0xFFFFFFFFu;
// The same bit pattern as NO_INITIAL_SHAPE_INDEX; the two markers belong to different fields and
// are not told apart by value.
const std::uint32_t EncodePreparator::FinalizedInstance::NO_SHAPE_ID = 0xFFFFFFFFu;
// Signed, unlike the two markers above, so -1 can stand for "none" and 0 stays usable as an index.
const std::int32_t EncodePreparator::FinalizedInstance::NO_PROTOTYPE_INDEX = -1;

// The numeric fields start at their "none" markers, because 0 would read as a real index or id.
EncodePreparator::FinalizedInstance::FinalizedInstance() {
    initialShapeIndex = NO_INITIAL_SHAPE_INDEX;
    shapeId = NO_SHAPE_ID;
    prototypeIndex = NO_PROTOTYPE_INDEX;
}

EncodePreparator::FinalizedInstance::FinalizedInstance(const FinalizedInstance& other) = default;

// Being noexcept lets std::vector move instances when it grows; otherwise it would copy them along
// with their vectors.
EncodePreparator::FinalizedInstance::FinalizedInstance(FinalizedInstance&& other) noexcept
    : FinalizedInstanceBase(std::move(other.getBase())) {
    // Moved-from vectors are only unspecified; leave the source empty as documented.
    other.transformation.clear();
    other.materials.clear();
    other.meshProperties.clear();
}

EncodePreparator::FinalizedInstance& EncodePreparator::FinalizedInstance::operator=(const FinalizedInstance& other) {
    // The fields are assigned together through the base. The clearing lists in the two move
    // operations are written by hand, so a new vector field has to be added there as well.
    if (this != &other)
        getBase() = other.getBase();
    return *this;
}

EncodePreparator::FinalizedInstance&
EncodePreparator::FinalizedInstance::operator=(FinalizedInstance&& other) noexcept {
    // A self-move of the vectors would empty them.
    if (this != &other) {
        getBase() = std::move(other.getBase());
        // The source gives up its geometry, names and reports and empties its vectors, so it keeps
        // none of them alive. Its initial shape index, shape id and prototype index are not reset
        // here.
        other.geometry.reset();
        other.transformation.clear();
        other.materials.clear();
        other.initialShapeName.reset();
        other.shapeName.reset();
        other.meshProperties.clear();
        other.reports.reset();
    }
    return *this;
}

EncodePreparator::FinalizedInstance::~FinalizedInstance() = default;

namespace {
const std::wstring& emptyName() {
    // The getters below return references, so the fallback has to outlive the call; a local static
    // does, and it is built once, on first use.
    static const std::wstring empty;
    return empty;
}
} // namespace

const std::wstring& EncodePreparator::FinalizedInstance::getInitialShapeName() const {
    // An unset name reads as empty text, so callers cannot tell it from a name that was set to "".
    // A name that is set is returned by reference, which is valid only while that string exists.
    return initialShapeName ? *initialShapeName : emptyName();
}

const std::wstring& EncodePreparator::FinalizedInstance::getShapeName() const {
    return shapeName ? *shapeName : emptyName();
}

bool EncodePreparator::FinalizedInstance::allMeshFacesConvex(std::uint64_t meshIndex) const {
    // Bit 0 marks convex faces. The bounds test comes first, so a mesh without an entry gives
    // false, which means "not known to be convex" rather than "concave".
    return meshIndex < meshProperties.size() && (meshProperties[meshIndex] & 1u) != 0;
}

bool EncodePreparator::FinalizedInstance::allMeshFacesPlanar(std::uint64_t meshIndex) const {
    // Bit 1 marks planar faces, independently of bit 0: an entry of 3 answers true to both
    // queries, an entry of 2 only to this one. A missing entry again gives false.
    return meshIndex < meshProperties.size() && (meshProperties[meshIndex] & 2u) != 0;
}

} // namespace moxx
