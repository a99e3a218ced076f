/*
 * Collects the leaf shapes of initial shapes and turns them into glTF documents. An export starts
 * with init or beginExport, which build a fresh State; encode adds leaves and may write a
 * document, and finish writes what is left and drops the State. Writing follows a fixed path:
 * finalized instances are fetched from the preparator, materials are translated, nodes and meshes
 * are laid out, vertex bytes are filled in, and then buffers, reports and the document itself are
 * output. The options, name preparator and file count last for the whole export, while the
 * material, prototype and texture maps are emptied after each document.
 */
#include "gltf/GLTFEncoder.h"

#include "common/EncodeFailure.h"
#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/LeafPreparation.h"
#include "common/OptionRows.h"
#include "common/ReleasedInPieces.h"
#include "common/SimpleOutputCallbacksCast.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeTasks.h"
#include "moxx/GenerateContext.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "util/common/StringUtils.h"

namespace o = common::options;

namespace {

// Null entries in the mesh list are tolerated here and count as having no faces.
bool hasFaces(const moxx::Geometry& geometry) {
    for (const auto& mesh : geometry.getMeshes())
        if (mesh && mesh->getFaceCount() > 0)
            return true;
    return false;
}

// One material per mesh of the instance: a mesh beyond the instance's list has none.
std::vector<std::shared_ptr<moxx::Material>> meshMaterials(const moxx::EncodePreparator::FinalizedInstance& instance) {
    std::vector<std::shared_ptr<moxx::Material>> materials = instance.getMaterials();
    const std::size_t meshes = instance.getGeometry() ? instance.getGeometry()->getMeshes().size() : 0;
    // The padding is made of null pointers, so callers can index the result by mesh without a
    // bounds check. The material map treats all nulls as one key, so such meshes share one
    // translated material.
    if (materials.size() < meshes)
        materials.resize(meshes);
    return materials;
}

// Returns a reference, so the fallback has to be a static string that outlives the call.
const std::wstring& materialName(const std::shared_ptr<moxx::Material>& material) {
    static const std::wstring none;
    return material ? material->name() : none;
}

} // namespace

GLTFEncoder::GLTFEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : common::EncoderBase<GLTFEncoder>(id, options, callbacks) {}

GLTFEncoder::~GLTFEncoder() = default;

// beginExport sets the calling thread as the task runner and creates the preparator; the context's
// runner then replaces it. The leaf preparation comes last because it needs that finished
// preparator.
void GLTFEncoder::init(moxx::GenerateContext& context) {
    beginExport();
    exportState->tasks = &context.getEncodeTasks();
    exportState->preparator->setEncodeTasks(exportState->tasks);
    exportState->leafPreparation = common::prepareLeavesAhead(context, exportState->preparator);
}

// The old State goes first, so nothing collected by an earlier, unfinished export reaches the new
// one.
void GLTFEncoder::beginExport() {
    exportState.reset();
    exportState = std::make_unique<State>();
    exportState->tasks = &moxx::EncodeTasks::onCallingThread();
    readOptions();
}

mox::SimpleOutputCallbacks& GLTFEncoder::output() {
    return exportState->output != nullptr ? *exportState->output : common::toSimpleOutputCallbacks(getCallbacks());
}

// The order matters: the delimiter and the namespaces come from the name preparator and must be
// set before the encode preparator is created, which takes that preparator and two of the
// namespaces.
void GLTFEncoder::readOptions() {
    State& s = *exportState;
    s.options = GLTFEncoderOptions::readOptions(getOptions());
    s.names.setDelimiter(s.options.shapeNameDelimiter);
    for (auto& ns : s.namespaces)
        ns = s.names.newNamespace();
    s.preparator = moxx::EncodePreparator::create(true, s.names, s.namespaces[State::NS_MESHES],
                                                  s.namespaces[State::NS_MATERIALS], nullptr);
    s.nothingPending = true;
    s.fileCount = 0;
}

// Adds one initial shape's leaves and writes a document when it is due. With START_SHAPE
// granularity that is after each shape that added something; otherwise shapes gather until the
// memory estimate reaches the budget, and the document then carries the name of the shape that
// reached it.
void GLTFEncoder::encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) {
    State& s = *exportState;
    const moxx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    bool added = false;
    try {
        added = common::addLeaves(context, initialShapeIndex, *s.preparator, s.leafPreparation.get());
    } catch (...) {
        // "errorFallback" false lets the failure leave; otherwise the host hears of it and the
        // footprint joins whatever leaves came before the failure.
        if (!common::readBool(getOptions(), o::errorFallbackKey(), true))
            throw;
        common::reportEncodeException("GLTFEncoder::encode", initialShapeIndex, getCallbacks());
        s.preparator->add(context.getCache(), initialShape, initialShapeIndex);
        added = true;
    }
    // A shape without leaves leaves the pending state untouched, so it causes no document of its
    // own.
    if (!added)
        return;

    s.pendingIndices.push_back(initialShapeIndex);
    s.nothingPending = false;
    if (s.options.fileGranularity != o::START_SHAPE &&
        !common::memoryBudgetReached(s.preparator->getMemoryEstimate(false), s.options.memoryBudget))
        return;
    try {
        const wchar_t* name = initialShape->getName();
        const std::wstring shapeName = name != nullptr ? name : L"";
        writeDocument(&shapeName);
    } catch (...) {
        // Drops the collected leaves and the half-built document before rethrowing, so that a
        // later encode does not start on top of them.
        clearCollection();
        throw;
    }
}

// Does nothing when no export was begun. Afterwards the State is gone, so another init or
// beginExport must come before the next encode.
void GLTFEncoder::finish(moxx::GenerateContext&) {
    if (!exportState)
        return;
    if (!exportState->nothingPending)
        writeDocument(nullptr);
    exportState.reset();
}

void GLTFEncoder::clearCollection() {
    State& s = *exportState;
    s.preparator->clear();
    s.nothingPending = true;
    endDocument();
}

// Clears only what belongs to a single document. The preparator, the names and the file count
// stay, which keeps later documents of the same export uniquely named.
void GLTFEncoder::endDocument() {
    State& s = *exportState;
    s.pendingIndices.clear();
    s.materials.clear();
    s.prototypes.clear();
    s.textures.clear();
    s.output = nullptr;
    s.initialShapeName.reset();
    s.statistics.reset();
    s.streams.reset();
}

// Takes the stored shape name, not a parameter, so writeDocument must set or reset it before any
// name is requested.
std::wstring GLTFEncoder::documentName(const std::wstring& suffix, const moxx::NamePreparator::NamespaceInfoPtr& ns) {
    State& s = *exportState;
    std::wstring name;
    const std::wstring* shapeName = s.initialShapeName ? &*s.initialShapeName : nullptr;
    common::makeUniqueName(name, s.options.baseName, suffix.empty() ? nullptr : &suffix, s.options.fileGranularity,
                           s.fileCount, shapeName, s.names, ns);
    return name;
}

void GLTFEncoder::writeDocument(const std::wstring* initialShapeName) {
    State& s = *exportState;
    const GLTFExportOptions& opt = s.options;
    s.output = &common::toSimpleOutputCallbacks(getCallbacks());
    if (initialShapeName != nullptr)
        s.initialShapeName = *initialShapeName;
    else
        s.initialShapeName.reset();

    const bool instanced = opt.meshGranularity == o::INSTANCED;
    moxx::EncodePreparator::PreparationFlags flags;
    // Triangulation is required, not a preference: the vertex streams read exactly three corners
    // per face.
    flags.instancing(instanced)
        .mergeByMaterial(opt.meshGranularity == o::PER_MATERIAL || instanced)
        .triangulate(true)
        .offset(opt.globalOffset.data())
        .mergeVertices(false)
        .cleanupVertexNormals(false)
        .cleanupUVs(false);
    std::vector<moxx::EncodePreparator::FinalizedInstance> instances;
    s.preparator->fetchFinalizedInstances(instances, flags, opt.writeLog ? s.output : nullptr);
    // The instances now live in the local list, so finish has nothing more to write for them even
    // if this document is skipped.
    s.nothingPending = true;

    const bool isGLB = opt.outputFormat == GLTF_GLB_WITH_SINGLE_BUFFER;
    bool anyFace = false;
    for (const auto& instance : instances)
        anyFace = anyFace || (instance.getGeometry() && hasFaces(*instance.getGeometry()));
    if (!anyFace) {
        // Without a single triangle buffer 0 would stay empty, which no glTF file may hold.
        const std::wstring name = documentName(isGLB ? L".glb" : L".gltf", s.namespaces[State::NS_DOCUMENTS]);
        moxx::LogWarning("Encoder '%s' : no geometry, skipping write operation of '%s'.") % getID() % name;
        endDocument();
        // A skipped document still counts, so the numbering handed to later names moves on as if
        // it had been written.
        ++s.fileCount;
        return;
    }

    fx::gltf::Document document;
    document.asset.generator = util::StringUtils::toUTF8(opt.applicationString);
    document.scenes.emplace_back();
    document.scene = 0;
    s.statistics = std::make_unique<GLTFExportStatistics>(opt.writeLog, opt.includeMaterials, instanced);
    s.streams = std::make_unique<GLTFVertexStreams>();

    // Materials come before nodes because addMeshNode looks up their indices. The vertex streams
    // also fix their start offset at the first mesh, so whatever belongs ahead of them in the
    // buffer has to be there by then.
    translateMaterials(instances, document);
    for (const auto& instance : instances)
        addInstanceNodes(instance, document);
    // The streams hold pointers to the meshes, so the instances must stay alive until this call
    // has finished.
    s.streams->write(*s.tasks, document);

    writeBufferFiles(document, isGLB);
    const GLTFExportStatistics::MapPtr geometryReport = s.statistics->createGeometryReport();
    const GLTFExportStatistics::MapPtr materialReport = s.statistics->createMaterialReport();
    writeDocumentFile(document, geometryReport.get(), materialReport.get(), isGLB);
    // Buffer 0's block goes on the workers, as the instances below do.
    if (s.tasks != nullptr)
        s.tasks->releaseLater(std::move(s.streams));
    // The instances' geometry is released after this, since the prototype map is keyed by geometry
    // address and must be empty first.
    endDocument();
    ++s.fileCount;
    common::releaseInPiecesLater(s.tasks, instances);
}

void GLTFEncoder::translateMaterials(const std::vector<moxx::EncodePreparator::FinalizedInstance>& instances,
                                     fx::gltf::Document& document) {
    State& s = *exportState;
    if (s.options.includeMaterials) {
        // Materials with equal content share a map key, so only the first of them is translated
        // and counted in the statistics.
        for (const auto& instance : instances)
            for (const auto& material : meshMaterials(instance)) {
                if (s.materials.count(material) != 0)
                    continue;
                s.statistics->addMaterial(materialName(material));
                const std::int32_t index = addMaterial(material, document);
                s.materials.emplace(material, index);
            }
    } else {
        // Without materials the document gets this single default one, and each primitive refers
        // to it as index 0.
        addMaterial(moxx::MaterialBuilder().createShared(), document);
    }
}

void GLTFEncoder::addInstanceNodes(const moxx::EncodePreparator::FinalizedInstance& instance,
                                   fx::gltf::Document& document) {
    State& s = *exportState;
    const bool instanced = s.options.meshGranularity == o::INSTANCED;
    const std::shared_ptr<moxx::Geometry>& geometry = instance.getGeometry();
    if (!geometry || !hasFaces(*geometry))
        return;
    const auto& meshes = geometry->getMeshes();
    const std::vector<std::shared_ptr<moxx::Material>> materials = meshMaterials(instance);
    auto materialOf = [&](std::size_t i) { return materials[i]; };
    // Kept as an index, not a reference, because document.nodes grows below and may move its
    // elements.
    const auto v = static_cast<std::int32_t>(document.nodes.size());
    document.nodes.emplace_back();
    document.scenes[0].nodes.push_back(static_cast<std::uint32_t>(v));
    Prototype* prototype = nullptr;
    if (instanced) {
        const std::vector<double>& m = instance.getTransformation();
        for (std::size_t k = 0; k < 16 && k < m.size(); ++k)
            document.nodes[v].matrix[k] = static_cast<float>(m[k]);
        if (instance.getPrototypeIndex() != moxx::EncodePreparator::FinalizedInstance::NO_PROTOTYPE_INDEX) {
            const auto found = s.prototypes.find(geometry.get());
            // The geometry has been written before in this document, so its child nodes are
            // repeated without new vertex data. For a geometry of two meshes where the second has
            // no faces, childOfMesh might be {5, -1}: only node 5 is repeated.
            if (found != s.prototypes.end()) {
                const Prototype& p = found->second;
                for (std::size_t i = 0; i < meshes.size() && i < p.childOfMesh.size(); ++i) {
                    const std::int32_t child = p.childOfMesh[i];
                    if (child < 0)
                        continue;
                    s.statistics->addOccurrence(p.rowOfMesh[i], materialName(materialOf(i)));
                    std::int32_t mesh = document.nodes[child].mesh;
                    if (s.options.includeMaterials) {
                        // The copy keeps the accessor indices of the first occurrence and so
                        // shares its vertex data; only the material differs. It is a copy by value
                        // because push_back may move the meshes.
                        fx::gltf::Mesh copy = document.meshes[mesh];
                        if (!copy.primitives.empty())
                            copy.primitives[0].material = s.materials.at(materialOf(i));
                        mesh = static_cast<std::int32_t>(document.meshes.size());
                        document.meshes.push_back(std::move(copy));
                    }
                    fx::gltf::Node node;
                    node.mesh = mesh;
                    document.nodes[v].children.push_back(static_cast<std::int32_t>(document.nodes.size()));
                    document.nodes.push_back(std::move(node));
                }
                return;
            }
            // First occurrence: the entry is filled by the loop below. The pointer stays valid, as
            // std::map does not move its elements. Holding the shared geometry keeps its address
            // from being reused by another one while it serves as a key.
            prototype = &s.prototypes[geometry.get()];
            prototype->geometry = geometry;
            prototype->node = v;
        }
    }
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const moxx::Mesh& mesh = *meshes[i];
        std::int32_t child = -1;
        std::size_t row = 0;
        if (mesh.getFaceCount() > 0) {
            row = s.statistics->addMeshRow(mesh.getName(), static_cast<std::int32_t>(mesh.getFaceCount()),
                                           materialName(materialOf(i)));
            child = addMeshNode(mesh, materialOf(i), document);
            document.nodes[v].children.push_back(child);
        }
        // Both lists get an entry for each mesh, faces or not, to stay parallel to the geometry's
        // mesh list. A mesh without faces stores child -1, and its row value is then never read.
        if (prototype != nullptr) {
            prototype->childOfMesh.push_back(child);
            prototype->rowOfMesh.push_back(row);
        }
    }
}

// Appends one node, one mesh and one triangle primitive, and returns the node's index. With
// materials included, the material must already be in the map, or at() throws.
std::int32_t GLTFEncoder::addMeshNode(const moxx::Mesh& mesh, const std::shared_ptr<moxx::Material>& material,
                                      fx::gltf::Document& document) {
    State& s = *exportState;
    const auto nodeIndex = static_cast<std::int32_t>(document.nodes.size());
    document.nodes.emplace_back();
    document.nodes.back().mesh = static_cast<std::int32_t>(document.meshes.size());
    document.meshes.emplace_back();
    fx::gltf::Mesh& gltfMesh = document.meshes.back();
    gltfMesh.name = util::StringUtils::toUTF8(mesh.getName());
    gltfMesh.primitives.emplace_back();
    fx::gltf::Primitive& primitive = gltfMesh.primitives.back();
    primitive.mode = fx::gltf::Primitive::Mode::Triangles;
    primitive.material = s.options.includeMaterials ? s.materials.at(material) : 0;
    // All meshes of the document go into one buffer, created here for the first mesh if nothing
    // made it earlier. The streams append to the last buffer, so one must exist before add.
    if (document.buffers.empty())
        document.buffers.emplace_back();
    s.streams->add(mesh, document, primitive);
    return nodeIndex;
}
