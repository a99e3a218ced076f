/*
 * Encodes initial shapes one at a time and writes the collected scene through the output callbacks
 * as objects, geometries, materials and textures. init reads the options and starts the work done
 * ahead, encode turns one shape into a VistelObject, and finish writes what was gathered, so they
 * have to run in that order. Geometry reaches encode either already fetched, with its names still
 * to be given, or through the shared preparator. Meshes and materials are pooled across shapes,
 * and the objects refer to them by name.
 */
#include "vistel/VistelObjectEncoder.h"

#include "common/EncodeFailure.h"
#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/LeafPreparation.h"
#include "mox/AttributeMap.h"
#include "mox/Extensions.h"
#include "moxx/GenerateContext.h"
#include "moxx/LogCapture.h"
#include "moxx/Geometry.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/StatusException.h"
#include "textures/TextureEncoderOptions.h"
#include "vistel/MaterialTransfomer.h"
#include "vistel/ObjectPreparation.h"
#include "vistel/VistelOptions.h"

#include <algorithm>
#include <array>

namespace o = common::options;
namespace v = VistelObjectOptions;

namespace {

// The face count is tested first because all_of is true for an empty list, which would let a mesh
// without faces pass as a triangle mesh.
bool isTriangleMesh(const moxx::Mesh& mesh) {
    if (mesh.getFaceCount() == 0)
        return false;
    const auto& counts = mesh.getFaceVertexCounts();
    return std::all_of(counts.begin(), counts.end(), [](std::uint32_t c) { return c == 3; });
}

std::shared_ptr<moxx::Geometry> geometryOf(const moxx::Geometry& source,
                                           const std::vector<std::shared_ptr<moxx::Mesh>>& meshes) {
    moxx::GeometryBuilder builder;
    builder.setURI(source.getURI());
    for (const auto& mesh : meshes)
        builder.addMesh(mesh);
    return builder.createSharedAndReset();
}

std::string fragmentHead(const char* indent, const std::wstring& key) {
    return std::string(indent) + "\"" + vistel::utf8(key) + "\" : ";
}

std::string fromWriter(const rapidjson::StringBuffer& buffer) {
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

// Compares the materials themselves, not their addresses, so separately made materials with equal
// content count as one. Both pointers are dereferenced and must not be null; encode tests for that
// before it inserts.
bool VistelObjectEncoder::MaterialContentLess::operator()(const std::shared_ptr<moxx::Material>& a,
                                                          const std::shared_ptr<moxx::Material>& b) const {
    return *a < *b;
}

VistelObjectEncoder::VistelObjectEncoder(const std::wstring& id, const mox::AttributeMap* options,
                                         mox::Callbacks* callbacks)
    : common::EncoderBase<VistelObjectEncoder>(id, options, callbacks), namePreparator(L"_", L"_") {}

VistelObjectEncoder::~VistelObjectEncoder() = default;

void VistelObjectEncoder::init(moxx::GenerateContext& context) {
    namespace t = TextureEncoderOptions;
    const mox::AttributeMap* options = getOptions();
    namePreparator.setDelimiter(
        common::readString(options, o::shapeNameDelimiterKey(), o::shapeNameDelimiterDefault()));
    namespaces[0] = namePreparator.newNamespace();
    namespaces[1] = namePreparator.newNamespace();
    // Without a transformer the leaves' materials are made on the workers that derive them, not at
    // each shape's turn; it is needed only when a shape has attributes it reads.
    bool transformed = false;
    for (std::size_t i = 0; i < context.getInitialShapeCount() && !transformed; ++i)
        transformed = MaterialTransfomer::reads(context.getInitialShape(i)->getAttributeMap());
    preparator = moxx::EncodePreparator::create(true, namePreparator, namespaces[1], namespaces[0],
                                                transformed ? &MaterialTransfomer::instance() : nullptr);
    preparator->setEncodeTasks(&context.getEncodeTasks());
    includeMaterials = common::readBool(options, o::includeMaterialsKey(), true);
    objectInteraction = common::readEnumOption(options, v::objectInteractionKey(), v::interactionModes(), v::PICKABLE);
    objectMetadata = common::readEnumOption(options, v::objectMetadataKey(), v::metadataModes(), v::METADATA_ALL);
    textureEnable = common::readEnumOption(options, v::textureEnableKey(), v::textureEncodings(), v::TEXTURES_REENCODE);
    // Values outside a range are pulled to its nearest end, not rejected: a compression of 12
    // becomes 9 and a quality of 0 becomes 0.1.
    textureMaxDimension = std::clamp(common::readInt(options, t::keyTextureMaxDimension(), 2048), 0, 16384);
    textureScalingFactor = std::clamp(common::readFloat(options, t::keyTextureScalingFactor(), 1.0), 0.1, 1.0);
    textureQuality = std::clamp(common::readFloat(options, t::keyTextureQuality(), 1.0), 0.1, 1.0);
    textureCompression = std::clamp(common::readInt(options, t::keyTextureCompression(), 6), 1, 9);
    vertexPrecision = std::clamp(common::readFloat(options, o::vertexPrecisionKey(), 0.001), 1e-5, 1.0);
    normalPrecision = std::clamp(common::readFloat(options, o::normalPrecisionKey(), 0.001), 1e-5, 1.0);
    texcoordPrecision = std::clamp(common::readFloat(options, o::texcoordPrecisionKey(), 0.0001), 1e-5, 1.0);
    // On this path only the leaves are prepared ahead. objectPreparation is not set, and encode
    // tests it to decide where its geometry comes from.
    if (transformed) {
        leafPreparation = common::prepareLeavesAhead(context, preparator);
        return;
    }
    // Without a transformer nothing of a self-contained shape's records depends on the shapes
    // before it but their names: it is fetched on the worker that derived it.
    std::vector<std::array<double, 3>> offsets(context.getInitialShapeCount());
    // One set of flags serves all the shapes, so it is built with a zero offset below and each
    // shape's own offset travels in this vector, found by shape index.
    for (std::size_t i = 0; i < offsets.size(); ++i)
        common::computeOffset(&context, i, 4, nullptr, offsets[i]);
    objectPreparation = std::make_shared<const vistel::ObjectPreparation>(preparator, fetchFlags({0.0, 0.0, 0.0}),
                                                                         std::move(offsets));
    context.prepareAhead(objectPreparation);
}

// Triangulation matters to encode, which drops a mesh with any other kind of face. The offset is
// negated to bring the geometry near the origin, and VistelObject adds it back to the extent: with
// an offset of 100, a vertex at 105 is stored at 5 and counts as 105 again. The clamped precisions
// serve as merge tolerances.
moxx::EncodePreparator::PreparationFlags VistelObjectEncoder::fetchFlags(const std::array<double, 3>& offset) const {
    moxx::EncodePreparator::PreparationFlags flags;
    flags.instancing(true)
        .mergeByMaterial(true)
        .triangulate(true)
        .mergeVertices(true)
        .mergeToleranceVertices(static_cast<float>(vertexPrecision))
        .mergeToleranceNormals(static_cast<float>(normalPrecision))
        .mergeToleranceUVs(static_cast<float>(texcoordPrecision))
        .cleanupVertexNormals(true)
        .cleanupUVs(true)
        .processVertexNormals(moxx::VertexNormalProcessor::SET_MISSING_TO_FACE_NORMALS)
        .offset(-offset[0], -offset[1], -offset[2]);
    return flags;
}

// Adopting in materialOrder comes first because that order decides the names. The second pass
// gives each non-null material of the instances an entry in renames, which encode relies on when
// it looks them up. The keys are plain addresses, so the instances have to stay alive as long as
// the map is used.
void VistelObjectEncoder::nameFetched(const vistel::PreparedObject& made, MaterialRenames& renames) {
    for (const auto& material : made.materialOrder)
        preparator->adoptMaterial(*material);
    // Now known to the preparator, each under the name it was given in that order.
    for (const auto& instance : made.instances)
        for (const auto& material : instance.getMaterials())
            if (material && renames.count(material.get()) == 0)
                renames.emplace(material.get(), preparator->adoptMaterial(*material));
}

bool VistelObjectEncoder::validate(moxx::GenerateContext& context, std::size_t initialShapeIndex) const {
    return common::EncoderBase<VistelObjectEncoder>::validate(context, initialShapeIndex);
}

// Values are stored as given, without the clamping done in init, so the caller has to keep to
// those ranges. A later init overwrites them.
void VistelObjectEncoder::setTextureSettings(std::int32_t mode, std::int32_t maxDimension, double scalingFactor,
                                             double quality, std::int32_t compression) {
    textureEnable = mode;
    textureMaxDimension = maxDimension;
    textureScalingFactor = scalingFactor;
    textureQuality = quality;
    textureCompression = compression;
}

VistelTextureSettings VistelObjectEncoder::textureSettings() const {
    return {textureEnable, textureMaxDimension, textureScalingFactor, textureQuality, textureCompression, 0};
}

// The cast yields null both for missing callbacks and for ones of another type, so either case
// ends in the same status.
mox::SimpleOutputCallbacks& VistelObjectEncoder::outputCallbacks() const {
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    return *callbacks;
}

// Call this only from within a catch block: the bare throw passes on the exception being handled,
// and without one it would end the program. It returns when the fallback is allowed, which is also
// the default when the option is absent.
void VistelObjectEncoder::requireErrorFallback() const {
    if (!common::readBool(getOptions(), o::errorFallbackKey(), true))
        throw;
}

void VistelObjectEncoder::encode(moxx::GenerateContext& context, std::size_t index) {
    const moxx::InitialShape* initialShape = context.getInitialShape(index);
    const mox::AttributeMap* attributes = initialShape->getAttributeMap();
    std::int32_t mode = v::RELATIVE_TO_GROUND;
    if (attributes != nullptr &&
        attributes->getType(v::objectElevationModeKey().c_str()) == mox::Attributable::PT_STRING) {
        // An unknown mode text gives a negative id and leaves the default in place.
        const std::int32_t id =
            v::elevationModes().getIdByValue(attributes->getString(v::objectElevationModeKey().c_str()));
        if (id >= 0)
            mode = id;
    }
    auto object = std::make_shared<VistelObject>(context, index, mode);
    const mox::AttributeMap* options = getOptions();
    if (options != nullptr && options->getType(v::objectPrefixKey().c_str()) == mox::Attributable::PT_STRING)
        object->assignName(common::readString(options, v::objectPrefixKey(), L""), objectNames);
    mox::SimpleOutputCallbacks& callbacks = outputCallbacks();
    // The order of the selectors fixes location as x, y, z, which writeEntry subtracts from the
    // offset by index.
    for (const auto selector : {mox::Callbacks::COORD_ORIGIN_OFFSET_X, mox::Callbacks::COORD_ORIGIN_OFFSET_Y,
                                mox::Callbacks::COORD_ORIGIN_OFFSET_Z})
        object->location.push_back(callbacks.lumoGetCoord(index, selector, 0.0, 0.0, 0.0, nullptr));

    bool added = false;
    std::shared_ptr<vistel::PreparedObject> made;
    try {
        // Geometry comes by one of several routes. Without an object preparation the leaves are
        // added here, using leaves prepared ahead if there are any. Otherwise the result is taken
        // over fully fetched, or as leaves still to be added, or, when it holds neither, the
        // leaves are added from scratch.
        if (!objectPreparation) {
            added = common::addLeaves(context, index, *preparator, leafPreparation.get());
        } else {
            made = std::static_pointer_cast<vistel::PreparedObject>(
                context.takePrepared(*objectPreparation, index));
            if (made->fetched) {
                // Messages recorded during the fetch are logged now, at this shape's turn.
                moxx::LogCapture::replay(made->messages);
                added = made->added;
            } else if (made->leaves) {
                added = preparator->addPrepared(context.getCache(), *made->leaves, attributes, nullptr);
            } else {
                added = common::addLeaves(context, index, *preparator, nullptr);
            }
        }
    } catch (...) {
        // This has to come first, as it may rethrow. After that the initial shape itself stands in
        // for the failed leaves. made is reset so that the code below takes the geometry from the
        // preparator and not from a fetched result left over from the failure.
        requireErrorFallback();
        common::reportEncodeException("VistelObjectEncoder::encode", index, getCallbacks());
        preparator->add(context.getCache(), initialShape, index);
        made.reset();
        added = true;
    }
    if (!added)
        return;
    try {
        const auto reporting = moxx::LumoReportIterator::create(context, index);
        while (const std::shared_ptr<moxx::Shape> shape = reporting->getNext())
            object->addReports(*shape);
    } catch (...) {
        // Reports are extra: what was collected stays.
    }

    std::array<double, 3> o3{0.0, 0.0, 0.0};
    common::computeOffset(&context, index, 4, preparator.get(), o3);
    std::vector<moxx::EncodePreparator::FinalizedInstance> instances;
    // A fetch ahead left the names to give here, in the order this preparator would have given them.
    MaterialRenames renames;
    const bool fetchedAhead = made && made->fetched;
    if (fetchedAhead) {
        nameFetched(*made, renames);
        instances = std::move(made->instances);
    } else {
        preparator->fetchFinalizedInstances(instances, fetchFlags(o3), nullptr);
    }
    made.reset();

    for (const auto& instance : instances) {
        const std::shared_ptr<moxx::Geometry>& geometry = instance.getGeometry();
        if (!geometry)
            continue;
        const auto& meshList = geometry->getMeshes();
        std::vector<std::shared_ptr<moxx::Mesh>> kept;
        std::vector<std::wstring> keptNames;
        std::vector<std::shared_ptr<moxx::Material>> keptMaterials;
        for (std::size_t m = 0; m < meshList.size(); ++m) {
            // The name is drawn before the triangle test, so a dropped mesh still uses up its
            // name. Moving the test up could change the names of the meshes after it.
            const std::wstring name = fetchedAhead ? namePreparator.legalizedAndUniquified(
                                                         meshList[m]->getName(), moxx::NamePreparator::ENTITY_MESH,
                                                         namespaces[1])
                                                   : meshList[m]->getName();
            if (!isTriangleMesh(*meshList[m]))
                continue;
            kept.push_back(meshList[m]);
            keptNames.push_back(name);
            std::shared_ptr<moxx::Material> material =
                m < instance.getMaterials().size() ? instance.getMaterials()[m] : std::shared_ptr<moxx::Material>();
            if (fetchedAhead && material)
                material = renames.at(material.get());
            keptMaterials.push_back(std::move(material));
        }
        if (kept.empty())
            continue;
        // An untouched geometry is shared; one that lost meshes is rebuilt, so that mesh, name and
        // material keep the same index. If the second of three meshes is dropped, the third moves
        // to index 1 in all three lists.
        object->geometries.push_back(kept.size() == meshList.size() ? geometry : geometryOf(*geometry, kept));
        object->meshNames.push_back(std::move(keptNames));
        object->transformations.push_back(instance.getTransformation());
        object->materials.push_back(keptMaterials);
    }
    // The throw comes before the shape adds to meshes, materialSet or objects, so an empty result
    // leaves no trace in the output.
    if (object->geometries.empty()) {
        moxx::LogWarning("JSON Encoder: generation result is empty, ignoring initial shape %1%") % index;
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED,
                                    "JSON Encoder: generation result is empty, ignoring initial shape");
    }
    // Each mesh is rebuilt with its materials reset, and the first material it then has replaces
    // the one chosen above. Number and order of the meshes stay the same, so meshNames still fits.
    if (!includeMaterials) {
        for (std::size_t g = 0; g < object->geometries.size(); ++g) {
            std::vector<std::shared_ptr<moxx::Mesh>> plain;
            std::vector<std::shared_ptr<moxx::Material>> plainMaterials;
            for (const auto& mesh : object->geometries[g]->getMeshes()) {
                moxx::MeshBuilder builder(*mesh);
                builder.resetMaterials();
                plain.push_back(builder.createSharedAndReset());
                plainMaterials.push_back(plain.back()->getMaterials().front());
            }
            object->geometries[g] = geometryOf(*object->geometries[g], plain);
            object->materials[g] = plainMaterials;
        }
    }
    // Collect only now, after any rebuilding, so that the pools hold the very meshes and materials
    // the object refers to.
    for (std::size_t g = 0; g < object->geometries.size(); ++g) {
        const auto& meshList = object->geometries[g]->getMeshes();
        for (std::size_t m = 0; m < meshList.size(); ++m)
            meshes.insert(meshList[m], object->meshNames[g][m]);
        for (const auto& material : object->materials[g])
            if (material)
                materialSet.insert(material);
    }
    // finish computes the extent and the translation from this offset, so it has to match the one
    // used to shift the geometry.
    object->offset.assign(o3.begin(), o3.end());
    // A shape that threw or returned early is in neither list, so finish does not write it or pass
    // its index to close.
    objects.push_back(object);
    encodedShapes.push_back(index);
}

void VistelObjectEncoder::writeFragments(mox::SimpleOutputCallbacks& callbacks, mox::ContentType type,
                                         const wchar_t* name, const std::vector<std::string>& fragments,
                                         bool logWriteFailure) const {
    // Starting from an error means that a callback which leaves the status untouched counts as a
    // failed open.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t handle = callbacks.open(getID().c_str(), type, name, mox::SimpleOutputCallbacks::SE_NATIVE,
                                                mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    if (status != mox::STATUS_OK)
        throw moxx::StatusException(status);
    for (const std::string& fragment : fragments) {
        const mox::Status written =
            callbacks.write(handle, reinterpret_cast<const std::uint8_t*>(fragment.data()), fragment.size());
        if (written == mox::STATUS_OK)
            continue;
        if (logWriteFailure) {
            std::wstring text;
            common::getStatusText(text, written);
            moxx::LogError("Received error '%1%' from callback while writing a Vistel object.") % text;
        }
        // The handle is closed before the throw so that it does not stay open. The result of this
        // close is ignored; the write's error is the one passed on.
        callbacks.close(handle, encodedShapes.data(), encodedShapes.size());
        throw moxx::StatusException(written);
    }
    const mox::Status closed = callbacks.close(handle, encodedShapes.data(), encodedShapes.size());
    if (closed != mox::STATUS_OK)
        throw moxx::StatusException(closed);
}

void VistelObjectEncoder::finish(moxx::GenerateContext&) {
    if (encodedShapes.empty()) {
        moxx::LogWarning("JSON Encoder: no scene objects have been generated (or all are empty).");
        return;
    }
    const mox::AttributeMap* options = getOptions();
    const std::wstring prefix = common::readString(options, v::objectPrefixKey(), L"");
    mox::SimpleOutputCallbacks& callbacks = outputCallbacks();

    const std::int32_t metadata =
        common::readEnumOption(options, v::objectMetadataKey(), v::metadataModes(), v::METADATA_ALL);
    std::vector<std::string> fragments;
    for (const auto& object : objects)
        fragments.push_back(object->writeRecord(callbacks, metadata));
    writeFragments(callbacks, mox::CT_GEOMETRY, L"objects", fragments, true);

    fragments.clear();
    // Key and entry are made apart: the entry is written without a key, and the prefix and stored
    // name go in front. This has to give the same text as the geometry name in writeEntry, or
    // objects would refer to a missing key.
    for (std::size_t m = 0; m < meshes.items().size(); ++m) {
        rapidjson::StringBuffer buffer;
        VistelWriter writer(buffer);
        writeVistelMesh(*meshes.items()[m], "", true, writer, false, nullptr);
        fragments.push_back(fragmentHead("", prefix + meshes.names()[m]) + fromWriter(buffer));
    }
    writeFragments(callbacks, mox::CT_GEOMETRY, L"geometries", fragments, false);

    const VistelTextureSettings settings = textureSettings();
    VistelTextureMap textures;
    UniqueNameRegistry textureNames;
    fragments.clear();
    for (const auto& material : materialSet) {
        // Textures get their ids before the material is written, because writeVistelMaterial
        // receives the map. The count test keeps a repeated texture from using up another name.
        // With the prefix p_, two textures with the base name brick become p_tex_brick and
        // p_tex_brick_1.
        if (textureEnable != v::TEXTURES_SKIP)
            for (const auto& texture : material->diffuseMap())
                if (texture && texture->isValid() && textures.count(texture) == 0)
                    textures.emplace(texture, prefix + L"tex_" +
                                                  textureNames.makeUnique(texture->getURI()->getBaseName(), L"_"));
        rapidjson::StringBuffer buffer;
        VistelWriter writer(buffer);
        writeVistelMaterial(settings, writer, *material, textures);
        fragments.push_back(fragmentHead("\t\t", prefix + material->name()) + fromWriter(buffer));
    }
    writeFragments(callbacks, mox::CT_MATERIAL, L"materials", fragments, false);

    // When textures are skipped the map is empty and no textures output is opened at all.
    if (textureEnable == v::TEXTURES_SKIP)
        return;
    fragments.clear();
    for (const auto& [texture, id] : textures) {
        rapidjson::StringBuffer buffer;
        VistelWriter writer(buffer);
        writeVistelTexture(settings, writer, texture);
        fragments.push_back(fragmentHead("\t\t", id) + fromWriter(buffer));
    }
    writeFragments(callbacks, mox::CT_TEXTURE, L"textures", fragments, false);
}
