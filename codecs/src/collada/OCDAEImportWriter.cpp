/*
 * Receives the loader's callbacks over two passes and turns the scene into placed meshes. COLLECT
 * fills the root transform and the maps of visual scenes and library nodes; BUILD walks the scene
 * against those maps and lists the geometry instances. The maps hold plain pointers, so the
 * loader's objects must still exist during BUILD. buildGeometry comes last and joins the instances
 * with the converted geometries.
 */
#include "collada/OCDAEImportWriter.h"

#include "moxx/GeometryBuilder.h"
#include "moxx/LogFormatter.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "util/common/StringUtils.h"

#include <COLLADAFWFileInfo.h>
#include <COLLADAFWInstanceGeometry.h>
#include <COLLADAFWInstanceNode.h>
#include <COLLADAFWInstanceVisualScene.h>
#include <COLLADAFWLibraryNodes.h>
#include <COLLADAFWNode.h>
#include <COLLADAFWScene.h>
#include <COLLADAFWVisualScene.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace collada {

Transform Transform::of(const COLLADABU::Math::Matrix4& m) {
    Transform t;
    t.matrix = m;
    t.identity = m.isIdentiy();
    return t;
}

// The right operand acts first, so parent * local places a node within its parent. A product is
// marked as not the identity without a test, which at worst costs one more multiplication.
Transform Transform::operator*(const Transform& right) const {
    if (identity)
        return right;
    if (right.identity)
        return *this;
    Transform product;
    product.matrix = matrix.concatenate(right.matrix);
    product.identity = false;
    return product;
}

// Element (row, column) goes to column * 4 + row, so the x translation at row 0, column 3 lands at
// index 12.
std::vector<double> Transform::columnMajor() const {
    std::vector<double> out(16);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[column * 4 + row] = matrix.getElement(row, column);
    return out;
}

std::wstring uniqueIdText(const COLLADAFW::UniqueId& id) {
    return L"UniqueID(" + std::to_wstring(id.getClassId()) + L"," + std::to_wstring(id.getObjectId()) + L"," +
           std::to_wstring(id.getFileId()) + L")";
}

std::string nameOrId(const std::string& name, const std::string& id) {
    return name.empty() ? id : name;
}

std::wstring objectLabel(const std::string& name, const COLLADAFW::UniqueId& id) {
    return util::StringUtils::toOSWide(name) + L" (id: " + uniqueIdText(id) + L")";
}

OCDAEImportWriter::OCDAEImportWriter(std::wstring key_, const moxx::ResolveMap* resolveMap_, mox::Cache* cache_,
                                     std::string uriText_)
    : key(std::move(key_)), resolveMap(resolveMap_), cache(cache_), uriText(std::move(uriText_)) {}

OCDAEImportWriter::~OCDAEImportWriter() = default;

// Once a failure is kept no further step runs, so the first failure is the one reported, not a
// consequence of it.
bool OCDAEImportWriter::guarded(const std::function<void()>& step) {
    if (pendingFailure)
        return false;
    try {
        step();
        return true;
    } catch (...) {
        pendingFailure = std::current_exception();
        return false;
    }
}

void OCDAEImportWriter::rethrowPendingFailure() {
    // The exchange empties the member before throwing, so a second call returns quietly and
    // guarded accepts steps again.
    if (pendingFailure)
        std::rethrow_exception(std::exchange(pendingFailure, nullptr));
}

void OCDAEImportWriter::cancel(const COLLADAFW::String& errorMessage) {
    moxx::LogWarning("collada parser has been cancelled: '%s'") % errorMessage;
}

bool OCDAEImportWriter::writeGlobalAsset(const COLLADAFW::FileInfo* asset) {
    // Applied in one pass only; a second time would multiply the scale again, turning a unit of
    // 0.01 into 0.0001.
    if (pass != ImportPass::COLLECT)
        return true;
    // Set before the work, so the asset counts as seen even when applying it fails.
    globalAssetSeen = true;
    return guarded([&] { applyGlobalAsset(*asset); });
}

void OCDAEImportWriter::applyGlobalAsset(const COLLADAFW::FileInfo& asset) {
    double unit = asset.getUnit().getLinearUnitMeter();
    // A unit that is not a positive finite number would collapse or poison every vertex.
    if (!(std::isfinite(unit) && unit > 0.0)) {
        moxx::LogWarning("COLLADA decoder: ignored invalid unit %f") % unit;
        unit = 1.0;
    }
    if (unit != 1.0) {
        COLLADABU::Math::Matrix4 scale = COLLADABU::Math::Matrix4::IDENTITY;
        scale.setElement(0, 0, unit);
        scale.setElement(1, 1, unit);
        scale.setElement(2, 2, unit);
        Transform s;
        s.matrix = scale;
        s.identity = false;
        rootTransform = s * rootTransform;
    }
    switch (asset.getUpAxisType()) {
    // Thrown inside guarded, so it reaches the decoder through rethrowPendingFailure and not
    // through the loader.
    case COLLADAFW::FileInfo::X_UP: throw std::invalid_argument("COLLADA decoder: cannot handle x-up scenes");
    case COLLADAFW::FileInfo::Z_UP: {
        // (x, y, z) -> (x, z, -y)
        Transform r;
        // Row 1 picks z and row 2 picks -y, so (1, 2, 3) becomes (1, 3, -2). The two diagonal ones
        // of the identity have to be cleared, or y and z would be mixed in.
        r.matrix = COLLADABU::Math::Matrix4::IDENTITY;
        r.matrix.setElement(1, 1, 0);
        r.matrix.setElement(1, 2, 1);
        r.matrix.setElement(2, 1, -1);
        r.matrix.setElement(2, 2, 0);
        r.identity = false;
        rootTransform = r * rootTransform;
        break;
    }
    default: break;
    }
}

bool OCDAEImportWriter::writeVisualScene(const COLLADAFW::VisualScene* visualScene) {
    if (pass != ImportPass::COLLECT)
        return true;
    // Only remembered here. Walking it has to wait for BUILD, because its node instances may name
    // library nodes that have not arrived yet.
    return guarded([&] { visualScenes.emplace(visualScene->getUniqueId(), visualScene); });
}

bool OCDAEImportWriter::writeLibraryNodes(const COLLADAFW::LibraryNodes* libraryNodes) {
    if (pass != ImportPass::COLLECT)
        return true;
    // During COLLECT the walk does no more than fill `nodes`, as recording geometry and expanding
    // instances both return at once outside BUILD.
    return guarded([&] { processNodes(libraryNodes->getNodes(), Transform()); });
}

bool OCDAEImportWriter::writeScene(const COLLADAFW::Scene* scene) {
    if (pass != ImportPass::BUILD)
        return true;
    return guarded([&] {
        // A scene without a visual scene is accepted silently and yields no instances; only a
        // reference that cannot be resolved warns.
        const COLLADAFW::InstanceVisualScene* instance = scene->getInstanceVisualScene();
        if (!instance)
            return;
        const auto found = visualScenes.find(instance->getInstanciatedObjectId());
        if (found == visualScenes.end()) {
            warnings.raise(ImportWarnings::VISUAL_SCENE_UNRESOLVED);
            moxx::LogWarning("%1%") % ImportWarnings::text(ImportWarnings::VISUAL_SCENE_UNRESOLVED);
            return;
        }
        processNodes(found->second->getRootNodes(), Transform());
    });
}

namespace {

// One level of the native scene walk, refused beyond the limit.
class NodeLevel {
public:
    // Throws before counting. A constructor that throws gets no destructor call, so the depth
    // stays balanced.
    NodeLevel(std::size_t& depth, std::size_t limit, const std::string& uri) : depth(depth) {
        if (depth >= limit)
            throw std::runtime_error("COLLADA decoder: nodes nested deeper than " + std::to_string(limit) +
                                     " levels; uri = " + uri);
        ++depth;
    }
    ~NodeLevel() { --depth; }
    NodeLevel(const NodeLevel&) = delete;
    NodeLevel& operator=(const NodeLevel&) = delete;

private:
    std::size_t& depth;
};

} // namespace

// Places each node as parent * own matrix, then handles its geometry, its children and its node
// instances, in that order. An empty list returns before a level is taken, so leaves do not use up
// depth.
void OCDAEImportWriter::processNodes(const COLLADAFW::NodePointerArray& list, const Transform& parent) {
    if (list.getCount() == 0)
        return;
    const NodeLevel level(nodeDepth, MAX_NODE_DEPTH, uriText);
    for (std::size_t i = 0; i < list.getCount(); ++i) {
        // Counts visits, not distinct nodes: a node reached over ten instances counts ten times.
        // setPass resets the count, so each pass has the full allowance.
        if (++nodeVisits > MAX_NODE_VISITS)
            throw std::runtime_error("COLLADA decoder: too many node visits; uri = " + uriText);
        const COLLADAFW::Node& node = *list[i];
        // Assignment lets a later node with the same id replace the earlier one.
        if (pass == ImportPass::COLLECT)
            nodes[node.getUniqueId()] = &node;
        const Transform world = parent * Transform::of(node.getTransformationMatrix());
        recordGeometryInstances(node, world);
        processNodes(node.getChildNodes(), world);
        processInstanceNodes(node, world);
    }
}

void OCDAEImportWriter::recordGeometryInstances(const COLLADAFW::Node& node, const Transform& world) {
    if (pass != ImportPass::BUILD)
        return;
    const COLLADAFW::InstanceGeometryPointerArray& instances = node.getInstanceGeometries();
    for (std::size_t i = 0; i < instances.getCount(); ++i) {
        // Checked before the push, so exactly MAX_GEOMETRY_INSTANCES records are allowed.
        if (geometryInstances.size() >= MAX_GEOMETRY_INSTANCES)
            throw std::runtime_error("COLLADA decoder: too many geometry instances; uri = " + uriText);
        const COLLADAFW::InstanceGeometry& instance = *instances[i];
        // The record copies the transform and the bindings, so it does not depend on the walk's
        // local values.
        GeometryInstance record{instance.getInstanciatedObjectId(), world, {}};
        const COLLADAFW::MaterialBindingArray& bindings = instance.getMaterialBindings();
        for (std::size_t b = 0; b < bindings.getCount(); ++b) {
            const COLLADAFW::MaterialBinding& binding = bindings[b];
            MaterialBindingRecord entry{binding.getReferencedMaterial(), {}};
            const COLLADAFW::TextureCoordinateBindingArray& texcoords = binding.getTextureCoordinateBindingArray();
            for (std::size_t t = 0; t < texcoords.getCount(); ++t)
                entry.semanticToSet.emplace(texcoords[t].getSemantic(), texcoords[t].getSetIndex());
            // The first binding of a material id stays, as does the first set given for a semantic
            // above.
            record.bindings.emplace(binding.getMaterialId(), std::move(entry));
        }
        geometryInstances.push_back(std::move(record));
    }
}

// Expands each referenced library node as if it stood below this one, with its own matrix applied
// inside `world`.
void OCDAEImportWriter::processInstanceNodes(const COLLADAFW::Node& node, const Transform& world) {
    if (pass != ImportPass::BUILD)
        return;
    const COLLADAFW::InstanceNodePointerArray& instances = node.getInstanceNodes();
    for (std::size_t i = 0; i < instances.getCount(); ++i) {
        const COLLADAFW::UniqueId& target = instances[i]->getInstanciatedObjectId();
        const auto found = nodes.find(target);
        // A node already being expanded would expand forever.
        if (found == nodes.end() || std::find(expanding.begin(), expanding.end(), target) != expanding.end()) {
            warnings.raise(ImportWarnings::NODE_REFERENCE_UNRESOLVED);
            continue;
        }
        // The referenced node itself does not pass through processNodes, so its visit and its
        // level are counted here.
        if (++nodeVisits > MAX_NODE_VISITS)
            throw std::runtime_error("COLLADA decoder: too many node visits; uri = " + uriText);
        const COLLADAFW::Node& referenced = *found->second;
        const Transform placed = world * Transform::of(referenced.getTransformationMatrix());
        const NodeLevel level(nodeDepth, MAX_NODE_DEPTH, uriText);
        expanding.push_back(target);
        recordGeometryInstances(referenced, placed);
        processNodes(referenced.getChildNodes(), placed);
        processInstanceNodes(referenced, placed);
        expanding.pop_back();
    }
}

bool OCDAEImportWriter::writeGeometry(const COLLADAFW::Geometry* geometry) {
    if (pass != ImportPass::BUILD)
        return true;
    // Does not use guarded: a failed geometry must not stop the load. buildGeometry later finds no
    // entry for its id.
    try {
        convertGeometry(*geometry);
    } catch (...) {
        // A geometry that cannot be converted is left out; its instances are skipped.
    }
    return true;
}

// Call after both passes, when the instances, geometries and root transform are complete.
std::shared_ptr<moxx::GeometryBuilder> OCDAEImportWriter::buildGeometry() {
    moxx::MaterialBuilder defaults;
    const std::shared_ptr<moxx::Material> defaultMaterial = defaults.createSharedAndReset();
    auto builder = std::make_shared<moxx::GeometryBuilder>();
    for (const GeometryInstance& instance : geometryInstances) {
        const auto found = geometries.find(instance.geometryId);
        if (found == geometries.end())
            continue;
        // Unit and up axis are applied here, outermost; the transforms recorded by the walk are
        // still in the document's own units and axes.
        const Transform placed = rootTransform * instance.world;
        // Each instance gets its own builder made from the shared one, because placement and
        // materials differ between instances.
        moxx::MeshBuilder copy(*found->second.meshBuilder, placed.columnMajor());
        bindMaterials(copy, instance, found->second, defaultMaterial);
        // An instance that yields no mesh is left out, so the result can hold fewer meshes than
        // there are instances.
        if (const std::shared_ptr<moxx::Mesh> mesh = createInstanceMesh(copy))
            builder->addMesh(mesh);
    }
    return builder;
}

} // namespace collada
