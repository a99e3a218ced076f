/*
 * Gathers the parts of an initial shape over several calls and then produces the shape. Geometry
 * comes either from the array setters, which fill one mesh and agree on its face count through
 * checkState, or from a resolved asset; starting one route drops what the other produced.
 * Attributes are kept apart, in a shape object made on first use, so they may be given before or
 * after the geometry. Creation needs both; the hand-over form then empties the builder, while the
 * copying form keeps the content for further shapes.
 */
#include "api/InitialShapeBuilderImpl.h"

#include "api/InitialShapeImpl.h"
#include "attributes/AttributableUtils.h"
#include "mox/AttributeMap.h"
#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "resources/BuiltinAssets.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/common/FiniteCoordinates.h"
#include "util/mesh/HoleListSanitizer.h"

#include <stdexcept>

namespace {

// Ends each group in the sanitized hole list; setGeometry stops reading a group at this value.
constexpr std::uint32_t SEPARATOR = 0xFFFFFFFFu;

// The resolver needs the extended interface. A null map stays null, and a host map that does not
// implement moxx::ResolveMap also becomes null, so resolving then goes on as if no map had been
// given.
const moxx::ResolveMap* extensionMap(const mox::ResolveMap* map) {
    return dynamic_cast<const moxx::ResolveMap*>(map);
}

// The sum of the face counts, or false when it exceeds available (the array would be over-read).
bool countsFit(const std::uint32_t* faceCounts, std::size_t faceCountsCount, std::size_t available,
               std::uint64_t& sum) {
    // The sum is 64 bits wide so that adding 32-bit counts does not wrap round to a small number
    // that would seem to fit. Counts 4 and 3 with 6 indices give 7, which is refused.
    sum = 0;
    for (std::size_t i = 0; i < faceCountsCount; ++i)
        sum += faceCounts[i];
    return sum <= available;
}

} // namespace

// Constructor and destructor are defined here, where MeshBuilder and InitialShapeImpl are complete
// types, as deleting the owned mesh and shape requires.
InitialShapeBuilderImpl::InitialShapeBuilderImpl() = default;
InitialShapeBuilderImpl::~InitialShapeBuilderImpl() = default;

mox::InitialShapeBuilder* mox::InitialShapeBuilder::create(mox::Status* status) {
    auto* builder = new InitialShapeBuilderImpl();
    if (status != nullptr)
        *status = mox::STATUS_OK;
    return builder;
}

// The text is fixed and says nothing about what the builder holds.
char* InitialShapeBuilderImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    return util::deliverString(std::string_view("<InitialShapeBuilder>\n</InitialShapeBuilder>"), buffer, capacity,
                               status, util::TruncationStatus::AlwaysOk);
}

// Creates the shape on first use. Creation later takes a null shape to mean that no attributes
// were set, so geometry setters must not call this.
InitialShapeImpl& InitialShapeBuilderImpl::shapeUnderConstruction() {
    if (!shape)
        shape = std::make_unique<InitialShapeImpl>();
    return *shape;
}

// Returns the builder to its state after construction. Unlike clearGeometry it also drops the
// attributes, the resolved geometry and the warnings.
void InitialShapeBuilderImpl::reset() {
    mesh.reset();
    faceCount = 0;
    materialCount = 0;
    setFlags.reset();
    warnings.clear();
    resolvedGeometry.reset();
    shape.reset();
}

// Forgets the mesh with its counts and flags together, so the next array setter starts a new mesh
// with its own face count. The attributes stay. The setters also call this after a failure, to
// avoid keeping a half-filled mesh.
mox::Status InitialShapeBuilderImpl::clearGeometry() {
    mesh.reset();
    faceCount = 0;
    materialCount = 0;
    setFlags.reset();
    return mox::STATUS_OK;
}

// Gate for the array setters: each kind of data, and each texture-coordinate set, is accepted once
// per mesh. The first accepted call creates the mesh and fixes its face count; later calls must
// bring the same count. After six faces from setGeometry, resolveTextures with five is refused,
// and since its flag is still clear it may be tried again with six.
mox::Status InitialShapeBuilderImpl::checkState(std::size_t kind, std::size_t count, std::size_t uvSet) {
    const std::size_t flag = kind + uvSet;
    // The flag number is the kind plus the set number. One past the end throws, and the calling
    // setter's handler then clears the geometry collected so far.
    if (flag >= FLAG_COUNT)
        throw std::out_of_range("invalid bitset position");
    if (setFlags.test(flag))
        return mox::STATUS_GEOMETRY_ALREADY_SET;
    // No flag set means no mesh data yet. The faces are added empty here because the setters
    // address them by index afterwards. Dropping the resolved geometry makes the newer array data
    // the one source of the shape.
    if (setFlags.none()) {
        mesh = std::make_unique<moxx::MeshBuilder>();
        materialCount = 0;
        for (std::size_t i = 0; i < count; ++i)
            mesh->addFace();
        faceCount = count;
        warnings.clear();
        resolvedGeometry.reset();
    } else if (count != faceCount) {
        moxx::LogError("faceCounts value %1% does not match existing value of %2%") % std::uint64_t(count) % faceCount;
        return mox::STATUS_ILLEGAL_VALUE;
    }
    // Set before the caller has stored its data, so a caller that fails halfway must clear the
    // geometry or the kind would count as given.
    setFlags.set(flag);
    return mox::STATUS_OK;
}

// Validates the arrays before copying them into the mesh. A refusal at that stage clears the whole
// mesh, including texture coordinates or materials given earlier, so these have to be set again
// too.
mox::Status InitialShapeBuilderImpl::setGeometry(const double* vertexCoords, std::size_t vertexCoordsCount,
                                                 const std::uint32_t* indices, std::size_t indicesCount,
                                                 const std::uint32_t* faceCounts, std::size_t faceCountsCount,
                                                 const std::uint32_t* holes, std::size_t holesCount) {
    try {
        const mox::Status state = checkState(GEOMETRY, faceCountsCount, 0);
        if (state != mox::STATUS_OK)
            return state;
        std::uint64_t sum = 0;
        // The null tests come first because countsFit reads faceCounts. Null indices count as zero
        // available, so they pass only if the face counts add up to 0.
        if ((faceCountsCount != 0 && faceCounts == nullptr) || (vertexCoordsCount != 0 && vertexCoords == nullptr) ||
            !countsFit(faceCounts, faceCountsCount, indices == nullptr ? 0 : indicesCount, sum)) {
            moxx::LogError("setGeometry: the face counts name %1% vertex indices, but only %2% were given") % sum %
                std::uint64_t(indices == nullptr ? 0 : indicesCount);
            clearGeometry();
            return mox::STATUS_ILLEGAL_VALUE;
        }
        // Coordinates arrive as double but have to fit a float: 1e39 is finite as a double, yet
        // lies beyond the float maximum of about 3.4e38.
        if (!util::allFiniteFloatCoordinates(vertexCoords, vertexCoordsCount)) {
            moxx::LogError("setGeometry: vertex coordinates must be finite numbers within the float range");
            clearGeometry();
            return mox::STATUS_ILLEGAL_GEOMETRY;
        }
        if (vertexCoordsCount != 0)
            mesh->addVertexCoords(vertexCoords, vertexCoordsCount);
        // One cursor runs through the indices of all faces: with counts 4 and 3, face 0 takes
        // entries 0 to 3 and face 1 entries 4 to 6. countsFit has already shown that it cannot
        // pass the end.
        std::size_t next = 0;
        for (std::size_t face = 0; face < faceCountsCount; ++face)
            for (std::uint32_t k = 0; k < faceCounts[face]; ++k)
                mesh->addFaceVertexIndex(face, indices[next++]);
        // Trouble with holes is not an error: it adds a warning, the unusable part is left out,
        // and the call still succeeds.
        if (holesCount != 0) {
            if (holes == nullptr) {
                warnings += L"initial shape creation: invalid holes pointer, ignoring holes.\n";
            } else {
                std::vector<std::uint32_t> groups;
                util::sanitizeHoleList(holes, holesCount, faceCountsCount, groups);
                if (groups.size() < holesCount)
                    warnings += L"initial shape creation: invalid holes structure, ignoring some holes.\n";
                // A group is a face, its hole faces, then SEPARATOR: 0, 2, 3, SEPARATOR gives face
                // 0 the holes 2 and 3. The inner loop has no other bound, so it relies on the
                // sanitizer ending each group with the separator.
                for (std::size_t i = 0; i < groups.size();) {
                    const std::uint32_t face = groups[i++];
                    for (; groups[i] != SEPARATOR; ++i)
                        mesh->addFaceHoleIndex(face, groups[i]);
                    ++i;
                }
            }
        }
        return mox::STATUS_OK;
    } catch (...) {
        clearGeometry();
        return util::translateException("InitialShapeBuilderImpl::setGeometry");
    }
}

mox::Status InitialShapeBuilderImpl::setUVs(const double* uvCoords, std::size_t uvCoordsCount,
                                            const std::uint32_t* uvIndices, std::size_t uvIndicesCount,
                                            const std::uint32_t* faceCounts, std::size_t faceCountsCount,
                                            std::uint32_t uvSet) {
    try {
        const mox::Status state = checkState(UV_SET_0, faceCountsCount, uvSet);
        if (state != mox::STATUS_OK)
            return state;
        std::uint64_t sum = 0;
        // Without uvIndices the face counts are not read at all, so they may be null; the
        // coordinates are then stored without being assigned to faces.
        if (uvIndices != nullptr && ((faceCountsCount != 0 && faceCounts == nullptr) ||
                                     !countsFit(faceCounts, faceCountsCount, uvIndicesCount, sum))) {
            moxx::LogError("setUVs: the face counts name %1% texture-coordinate indices, but only %2% were given") %
                sum % std::uint64_t(uvIndicesCount);
            clearGeometry();
            return mox::STATUS_ILLEGAL_VALUE;
        }
        if (uvCoords != nullptr && !util::allFiniteFloatCoordinates(uvCoords, uvCoordsCount)) {
            moxx::LogError("setUVs: texture coordinates must be finite numbers within the float range");
            clearGeometry();
            return mox::STATUS_ILLEGAL_GEOMETRY;
        }
        if (uvCoords != nullptr && uvCoordsCount != 0)
            mesh->addUVCoords(uvSet, uvCoords, uvCoordsCount);
        if (uvIndices != nullptr) {
            // The same running cursor as in setGeometry, here over the indices of this one
            // texture-coordinate set.
            std::size_t next = 0;
            for (std::size_t face = 0; face < faceCountsCount; ++face)
                for (std::uint32_t k = 0; k < faceCounts[face]; ++k)
                    mesh->addFaceUVIndex(face, uvSet, uvIndices[next++]);
        }
        return mox::STATUS_OK;
    } catch (...) {
        clearGeometry();
        return util::translateException("InitialShapeBuilderImpl::setUVs");
    }
}

// Makes one material per texture key and assigns the materials to the faces. A texture that cannot
// be resolved does not stop the call: a built-in placeholder takes its place, a warning names the
// key, and the result is STATUS_UNABLE_TO_RESOLVE although the materials are set.
mox::Status InitialShapeBuilderImpl::resolveTextures(const wchar_t* const* textureKeys, std::size_t textureKeysCount,
                                                     const std::uint32_t* faceTextureIndices, std::size_t count,
                                                     const mox::ResolveMap* resolveMap, mox::Cache* cache) {
    try {
        const mox::Status state = checkState(TEXTURES, count, 0);
        if (state != mox::STATUS_OK)
            return state;
        if (textureKeys == nullptr || textureKeysCount == 0)
            return mox::STATUS_ILLEGAL_VALUE;
        mox::Status result = mox::STATUS_OK;
        moxx::MaterialBuilder material;
        for (std::size_t i = 0; i < textureKeysCount; ++i) {
            const wchar_t* key = textureKeys[i];
            // A null or empty key still gets a material below, just without a texture. This keeps
            // material numbers equal to key positions: with keys "a", "" and "b", a face index of
            // 2 still means "b".
            if (key != nullptr && key[0] != L'\0') {
                std::shared_ptr<moxx::Texture> texture;
                try {
                    texture = moxx::DataBackend::resolveTexture(cache, key, extensionMap(resolveMap), nullptr);
                } catch (...) {
                    const auto placeholder = BuiltinAssets::unknownTextureURI();
                    texture = BuiltinAssets::getBuiltinTexture(placeholder);
                    warnings += L"initial shape creation: resolving texture '" + std::wstring(key) +
                                L"' failed, using '" + placeholder->getWideString() + L"'";
                    result = mox::STATUS_UNABLE_TO_RESOLVE;
                }
                material.setTextureArrayItem(L"diffuseMap", 0, texture, key);
            }
            mesh->addMaterial(material.createSharedAndReset());
            ++materialCount;
        }
        // Without face indices, each face uses the material of the first key.
        for (std::size_t face = 0; face < count; ++face)
            mesh->setFaceMaterialIndex(face, faceTextureIndices != nullptr ? faceTextureIndices[face] : 0);
        return result;
    } catch (...) {
        clearGeometry();
        return util::translateException("InitialShapeBuilderImpl::resolveTextures");
    }
}

mox::Status InitialShapeBuilderImpl::resolveGeometry(const wchar_t* key, const mox::ResolveMap* resolveMap,
                                                     mox::Cache* cache) {
    // Refused before anything is cleared, so a null key leaves earlier geometry in place.
    if (key == nullptr)
        return mox::STATUS_ILLEGAL_VALUE;
    try {
        // The old mesh and the old resolved geometry go before resolving, so a resolve that throws
        // leaves no geometry behind instead of stale data.
        clearGeometry();
        warnings.clear();
        resolvedGeometry.reset();
        resolvedGeometry = moxx::DataBackend::resolveGeometry(cache, key, extensionMap(resolveMap), &warnings);
        const char* problem = nullptr;
        const auto& meshes = resolvedGeometry->getMeshes();
        // The order of the tests matters: the later ones read mesh 0 and its face 0, which the
        // earlier ones have shown to exist. Other meshes and faces are not inspected.
        if (meshes.empty())
            problem = "Geometry '%s': no meshes found.";
        else if (meshes[0]->getFaceCount() == 0)
            problem = "Geometry '%s': no faces found.";
        else if (meshes[0]->getVertexCoords().empty())
            problem = "Geometry '%s': no vertices found.";
        else if (meshes[0]->getFaceVertexCount(0) == 0)
            problem = "Geometry '%s': no indices found.";
        if (problem != nullptr) {
            moxx::LogError(problem) % std::wstring(key);
            return mox::STATUS_ILLEGAL_GEOMETRY;
        }
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("InitialShapeBuilderImpl::resolveGeometry");
    }
}

mox::Status InitialShapeBuilderImpl::setAttributes(const wchar_t* ruleFile, const wchar_t* startRule,
                                                   std::int32_t randomSeed, const wchar_t* shapeName,
                                                   const mox::AttributeMap* attributes,
                                                   const mox::ResolveMap* resolveMap) {
    try {
        if (attributes == nullptr) {
            moxx::LogError("attributes must be non-null.");
            return mox::STATUS_ILLEGAL_VALUE;
        }
        // All arguments are checked before the shape is touched, so a refused call keeps the
        // attributes set earlier.
        if (ruleFile == nullptr || startRule == nullptr || shapeName == nullptr)
            return mox::STATUS_ILLEGAL_VALUE;
        InitialShapeImpl& s = shapeUnderConstruction();
        s.ruleFile = ruleFile;
        s.startRule = startRule;
        s.randomSeed = randomSeed;
        s.name = shapeName;
        s.resolveMap = resolveMap;
        // The host's map and the shape's own attributes exclude each other: this call clears the
        // own ones, and resolveAttributes clears the host's.
        s.hostAttributes = attributes;
        s.setOwnAttributes(nullptr);
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("InitialShapeBuilderImpl::setAttributes");
    }
}

mox::Status InitialShapeBuilderImpl::resolveAttributes(const wchar_t* key, const mox::ResolveMap* resolveMap,
                                                       mox::Cache* cache) {
    if (key == nullptr)
        return mox::STATUS_ILLEGAL_VALUE;
    try {
        InitialShapeImpl& s = shapeUnderConstruction();
        // The geometry is loaded just for the attributes attached to it; its meshes do not become
        // the geometry of the shape.
        const auto geometry = moxx::DataBackend::resolveGeometry(cache, key, extensionMap(resolveMap), &warnings);
        s.setOwnAttributes(AttributableUtils::attributableToAttributeMap(*geometry));
        s.hostAttributes = nullptr;
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("InitialShapeBuilderImpl::resolveAttributes");
    }
}

const mox::InitialShape* InitialShapeBuilderImpl::createInitialShapeAndReset(mox::Status* status) {
    return createInitialShapeInternal(Mode::HandOver, status);
}

const mox::InitialShape* InitialShapeBuilderImpl::createInitialShape(mox::Status* status) {
    return createInitialShapeInternal(Mode::Copy, status);
}

const mox::InitialShape* InitialShapeBuilderImpl::createInitialShapeInternal(Mode mode, mox::Status* status) {
    // A failed hand-over empties the builder as a successful one does, while a failed copy keeps
    // the content, so the missing part can be added and the call repeated.
    auto fail = [&](mox::Status code) -> const mox::InitialShape* {
        if (mode == Mode::HandOver)
            reset();
        if (status != nullptr)
            *status = code;
        return nullptr;
    };
    if (!shape)
        return fail(mox::STATUS_ATTRIBUTES_NOT_SET);
    if (!mesh && !resolvedGeometry)
        return fail(mox::STATUS_GEOMETRY_NOT_SET);
    try {
        if (!mesh) {
            shape->geometry = resolvedGeometry;
        } else {
            // The name is applied here, not in setGeometry, because the attributes may be set
            // after the geometry.
            mesh->setName(shape->name);
            if (!setFlags.test(TEXTURES)) {
                // One default material, kept for later shapes of this builder.
                if (materialCount == 0) {
                    mesh->addMaterial(moxx::MaterialBuilder().createSharedAndReset());
                    ++materialCount;
                }
                for (std::size_t face = 0; face < faceCount; ++face)
                    mesh->setFaceMaterialIndex(face, 0);
            }
            const std::shared_ptr<moxx::Mesh> finished = mesh->createShared(&warnings);
            moxx::GeometryBuilder geometry;
            geometry.addMesh(finished);
            shape->geometry = geometry.createSharedAndReset(&warnings);
        }
        shape->warnings = warnings;
        const InitialShapeImpl* result = nullptr;
        if (mode == Mode::HandOver) {
            // Ownership must leave the builder before reset, which would otherwise delete the
            // shape that is being returned.
            result = shape.release();
            reset();
        } else {
            // The caller gets its own copy; the builder's shape stays for the next call.
            result = new InitialShapeImpl(*shape);
        }
        if (status != nullptr)
            *status = mox::STATUS_OK;
        return result;
    } catch (...) {
        // Copy mode loses the geometry here but keeps the attributes. Whatever was thrown, the
        // host sees STATUS_ILLEGAL_GEOMETRY, as the result of translateException is not used.
        if (mode == Mode::HandOver)
            reset();
        else
            clearGeometry();
        util::translateException("InitialShapeBuilderImpl::createInitialShapeInternal");
        if (status != nullptr)
            *status = mox::STATUS_ILLEGAL_GEOMETRY;
        return nullptr;
    }
}
