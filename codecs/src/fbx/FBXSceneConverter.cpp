/*
 * Turns an FBX scene into one core geometry in two passes. convertScene walks the node tree,
 * converts each distinct mesh at most once into a builder record, and notes an instance with
 * transform and material ids for each node that places it. buildGeometry then gives every instance
 * its own transformed mesh and materials, so it has to run after the walk. Faces, normals and UVs
 * are written by separate methods that share one numbering: builder face j is polygon j.
 */
#include "fbx/FBXSceneConverter.h"

#include "moxx/Geometry.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/LogFormatter.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "util/common/StringUtils.h"

#include <stdexcept>

namespace {

using util::StringUtils::toOSWide;

// The UV slots of the core's mesh model that texture channels feed.
constexpr std::size_t COLOR_SLOT = 0, BUMP_SLOT = 1, DIRT_SLOT = 2, SPECULAR_SLOT = 3, NORMAL_SLOT = 5;

const char* const NO_DIRECT_ARRAY = "FbxLayerElementArrayTemplate - mDirectArray is NULL";

// For an element mapped by control point: one value per control point (through its index array
// when it has one) into values, and true. Throws for an element without values.
bool perControlPoint(const fbx::LayerElement& element, std::size_t points, std::vector<double>& values) {
    // Tested before the mapping, so an element without values throws even if it would be read per
    // corner. convertScene catches this: the mesh being converted is not stored and the nodes not
    // yet visited are skipped.
    if (element.direct.empty())
        throw std::runtime_error(NO_DIRECT_ARRAY);
    if (element.mapping != fbx::LayerElement::BY_CONTROL_POINT)
        return false;
    // Point i owns the doubles from width * i on: with width 2, point 3 fills values 6 and 7.
    // addFaces relies on this order when it uses the control point's number as normal or UV index.
    values.resize(points * element.width);
    const bool indexed = element.reference == fbx::LayerElement::INDEX_TO_DIRECT;
    for (std::size_t i = 0; i < points; ++i) {
        const std::int64_t at = indexed ? element.indexAt(i) : static_cast<std::int64_t>(i);
        element.directAt(at < 0 ? SIZE_MAX : static_cast<std::size_t>(at), &values[element.width * i]);
    }
    return true;
}

} // namespace

FBXSceneConverter::FBXSceneConverter(const std::wstring& key, const moxx::ResolveMap* resolveMap, mox::Cache* cache)
    : key(key), uri(moxx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key)), resolveMap(resolveMap),
      cache(cache) {
    moxx::MaterialBuilder untouched;
    defaultMaterial = untouched.createSharedAndReset();
}

void FBXSceneConverter::addWarning(const std::wstring& warning) {
    warnings.push_back(warning);
}

// The result of handleNode is ignored: a walk that stopped early leaves a warning and the
// instances found up to then.
void FBXSceneConverter::convertScene(const fbx::Scene& scene) {
    const fbx::Node* root = scene.root();
    if (root == nullptr)
        return;
    try {
        handleNode(*root);
    } catch (const std::exception& e) {
        const std::wstring text = toOSWide(e.what());
        addWarning(L"caught exception while processing the scene: " + text);
        moxx::LogWarning("FBX decoder: caught exception while processing the scene: '%1%'") % text;
    } catch (...) {
        addWarning(L"caught unknown exception while processing the scene.");
        moxx::LogWarning("FBX decoder: caught unknown exception while processing the scene.");
    }
}

// The tree is bounded by the scene model (each node once, at most 1,024 levels), so the
// recursion is too.
bool FBXSceneConverter::handleNode(const fbx::Node& node) {
    moxx::LogDebug("Handling node %1%.") % node.name();
    if (node.attributes().size() > 1) {
        addWarning(L"Found node that contains more than one node attribute. Only first imported.");
        moxx::LogWarning("Found node that contains more than one node attribute.");
    }
    // A failed mesh does not keep its own children from being visited, but the false returned at
    // the end makes the ancestors drop the siblings that follow. If B fails among the children A,
    // B and C, then A and B's subtree are handled and C is not.
    bool result = true;
    if (const fbx::NodeAttribute* attribute = node.attribute()) {
        if (attribute->type == fbx::NodeAttribute::MESH) {
            result = loadMesh(node);
        } else if (attribute->type == fbx::NodeAttribute::LOD_GROUP) {
            moxx::LogInfo("Found Level of Detail node.");
            // Follows just the first child, so the alternative levels do not end up on top of each
            // other in the result.
            return node.children().empty() || handleNode(*node.children()[0]);
        } else {
            moxx::LogInfo("Found unsupported node of type %1%.") % attribute->typeName;
        }
    }
    for (const fbx::Node* child : node.children())
        if (!handleNode(*child))
            return false;
    return result;
}

// Converts the mesh if its id is new, then records an instance. A mesh without polygons counts as
// success but leaves no instance; polygons without control points count as failure, which ends the
// walk.
bool FBXSceneConverter::loadMesh(const fbx::Node& node) {
    const fbx::Mesh* mesh = node.attribute()->mesh;
    if (mesh == nullptr)
        return true;
    // The geometric transform affects this node's own mesh and is not inherited by child nodes, so
    // it is multiplied in here instead of being passed down the tree.
    const fbx::Matrix global = node.globalTransform() * node.geometricTransform();
    moxx::LogInfo("Loading Mesh %1%.") % mesh->uniqueId();
    if (meshes.count(mesh->uniqueId()) == 0) {
        if (mesh->polygonCount() == 0) {
            moxx::LogInfo("  Mesh has no faces");
            return true;
        }
        if (mesh->controlPointCount() == 0) {
            moxx::LogWarning("  Detected zero vertices in geometry %1% while having %2% polygons.") %
                toOSWide(mesh->name()) % mesh->polygonCount();
            addWarning(L"Detected zero vertices in geometry.");
            return false;
        }
        convertMesh(*mesh);
    }
    MeshInstance instance;
    instance.meshId = mesh->uniqueId();
    instance.transform.assign(global.m.begin(), global.m.end());
    for (std::size_t i = 0; i < node.materials().size(); ++i) {
        convertMaterial(*node.materials()[i]);
        instance.materialIds[static_cast<std::int32_t>(i)] = node.materials()[i]->uniqueId();
    }
    instances.push_back(std::move(instance));
    return true;
}

// The record is stored as the last step, so an exception on the way leaves no half-built entry in
// meshes. addFaces has to come before addNormals and addUVs, which add indices to the faces it
// created.
void FBXSceneConverter::convertMesh(const fbx::Mesh& mesh) {
    MeshRecord record;
    // Material count and UV slots come from the mesh's first node, even if another node led here.
    // Other instances may have a different number of materials, which assignMaterials handles.
    const fbx::Node* first = mesh.firstNode();
    record.materialCount = first != nullptr ? static_cast<std::int32_t>(first->materials().size()) : 0;
    const SlotTable slots = mapUVSetsToSlots(mesh.uvSetNames(), first);
    record.builder = std::make_shared<moxx::MeshBuilder>();
    moxx::MeshBuilder& builder = *record.builder;
    builder.setName(mesh.name().empty() ? uri->getBaseName() : toOSWide(mesh.name()));
    // Adds one placeholder more than there are materials: with 3 materials, indices 0 to 2 stand
    // for them and 3 serves faces without one. assignMaterials replaces the list for each
    // instance.
    if (record.materialCount > 0)
        for (std::int32_t i = 0; i <= record.materialCount; ++i)
            builder.addMaterial(defaultMaterial);
    builder.addVertexCoords(mesh.controlPoints());
    moxx::LogDebug("    Vertex import finished.");
    addFaces(mesh, record, slots);
    if (!mesh.normals().empty() && mesh.normals()[0].mapping != fbx::LayerElement::NONE)
        addNormals(mesh, builder);
    if (!mesh.uvs().empty())
        addUVs(mesh, builder, slots);
    meshes.emplace(mesh.uniqueId(), std::move(record));
}

FBXSceneConverter::SlotTable FBXSceneConverter::mapUVSetsToSlots(const std::vector<std::string>& names,
                                                                 const fbx::Node* node) const {
    SlotTable table(names.size());
    if (node != nullptr) {
        const std::vector<const fbx::SurfaceMaterial*>& list = node->materials();
        // Within one material, the first diffuse texture that matches a UV set feeds the colour
        // slot and later matches feed the dirt slot. The other properties use a single slot each.
        collectUVSetSlots(names, list, "DiffuseColor", COLOR_SLOT, DIRT_SLOT, table);
        collectUVSetSlots(names, list, "SpecularColor", SPECULAR_SLOT, SPECULAR_SLOT, table);
        collectUVSetSlots(names, list, "Bump", BUMP_SLOT, BUMP_SLOT, table);
        collectUVSetSlots(names, list, "NormalMap", NORMAL_SLOT, NORMAL_SLOT, table);
    }
    const auto feeds = [&](std::size_t slot) {
        for (const std::set<std::size_t>& set : table)
            if (set.count(slot) != 0)
                return true;
        return false;
    };
    // Slots that no texture claimed are filled by position. With two sets that no texture names,
    // set 0 feeds slot 0 and set 1 feeds slot 2.
    if (!feeds(COLOR_SLOT) && !table.empty())
        table[0].insert(COLOR_SLOT);
    if (!feeds(DIRT_SLOT) && table.size() >= 2)
        table[1].insert(DIRT_SLOT);
    return table;
}

void FBXSceneConverter::collectUVSetSlots(const std::vector<std::string>& names,
                                          const std::vector<const fbx::SurfaceMaterial*>& list, const char* property,
                                          std::size_t firstSlot, std::size_t nextSlot, SlotTable& table) const {
    for (const fbx::SurfaceMaterial* material : list) {
        if (!material->findProperty(property))
            continue;
        std::vector<const fbx::FileTexture*> textures = material->fileTextures(property);
        for (const fbx::LayeredTexture* layered : material->layeredTextures(property))
            for (const fbx::FileTexture* t : layered->textures())
                textures.push_back(t);
        bool first = true;
        for (const fbx::FileTexture* texture : textures) {
            const std::optional<fbx::PropertyValue> set = texture->findProperty("UVSet");
            const std::string setName = set ? set->asString() : std::string();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == setName) {
                    // Only a match uses up the first slot. If diffuse textures name the sets "x",
                    // "map1" and "map2" and the mesh has just the last two, map1 feeds slot 0 and
                    // map2 slot 2.
                    table[i].insert(first ? firstSlot : nextSlot);
                    first = false;
                }
        }
    }
}

// Creates a face for every polygon, in order and without gaps, because addNormals, addUVs and the
// hole indices use the polygon number as face number.
void FBXSceneConverter::addFaces(const fbx::Mesh& mesh, MeshRecord& record, const SlotTable& slots) {
    moxx::MeshBuilder& builder = *record.builder;
    const fbx::LayerElement* materialElement = mesh.materials().empty() ? nullptr : &mesh.materials()[0];
    // Values mapped by control point share the vertex index, so their indices are written here
    // beside it. Other mappings need a running index per corner, which addNormals and addUVs write
    // themselves.
    const bool normalsByPoint =
        !mesh.normals().empty() && mesh.normals()[0].mapping == fbx::LayerElement::BY_CONTROL_POINT;
    std::vector<std::size_t> pointUVSets;
    for (std::size_t a = 0; a < slots.size() && a < mesh.uvs().size(); ++a)
        if (!slots[a].empty() && mesh.uvs()[a].mapping == fbx::LayerElement::BY_CONTROL_POINT)
            pointUVSets.push_back(a);
    const fbx::LayerElement* holes = mesh.holes().empty() ? nullptr : &mesh.holes()[0];
    // For any other layout the flag below stays 0 and all polygons become ordinary faces.
    const bool holesUsable = holes != nullptr && holes->mapping == fbx::LayerElement::BY_POLYGON &&
                             holes->reference == fbx::LayerElement::DIRECT;
    const std::size_t points = mesh.controlPointCount();

    std::int64_t outer = -1;
    for (std::size_t j = 0; j < mesh.polygonCount(); ++j) {
        const std::size_t face = builder.addFace();
        if (materialElement != nullptr) {
            // One entry serves every polygon when the element says so.
            const bool allSame = materialElement->mapping == fbx::LayerElement::ALL_SAME;
            const std::int64_t index = materialElement->indexAt(allSame ? 0 : j);
            if (index < 0) {
                // The index just past the node's materials, such as 3 when there are 3. The flag
                // tells assignMaterials to put the default material there.
                builder.setFaceMaterialIndex(face, static_cast<std::uint32_t>(record.materialCount));
                record.fallbackUsed = true;
            } else {
                // Clamped because a plain cast would wrap a large index onto a low one: 4294967296
                // would become 0.
                builder.setFaceMaterialIndex(face,
                                             static_cast<std::uint32_t>(std::min<std::int64_t>(index, UINT32_MAX)));
            }
        }
        for (std::size_t k = 0; k < mesh.polygonSize(j); ++k) {
            const std::int64_t v = mesh.polygonVertex(j, k);
            // A corner outside the control points would wrap into another point.
            if (v < 0 || static_cast<std::uint64_t>(v) >= points)
                continue;
            const auto index = static_cast<std::uint32_t>(v);
            builder.addFaceVertexIndex(face, index);
            if (normalsByPoint)
                builder.addFaceNormalIndex(face, index);
            for (std::size_t a : pointUVSets)
                for (std::size_t slot : slots[a])
                    builder.addFaceUVIndex(face, slot, index);
        }
        double flag = 0.0;
        if (holesUsable)
            holes->directAt(j, &flag);
        // A hole belongs to the latest polygon that is not a hole. Flags 0, 1, 1, 0 make polygons
        // 1 and 2 holes of face 0, and polygon 3 the next outer face. Until an ordinary polygon is
        // met outer stays -1, so each hole before it gives a warning.
        if (flag != 0.0) {
            if (outer < 0) {
                // Stays an ordinary face.
                addWarning(L"Detected a hole as the first face. This is not possible. Hole information is not set.");
            } else {
                builder.addFaceHoleIndex(static_cast<std::size_t>(outer), static_cast<std::uint32_t>(j));
            }
        } else {
            outer = static_cast<std::int64_t>(j);
        }
    }
}

void FBXSceneConverter::addNormals(const fbx::Mesh& mesh, moxx::MeshBuilder& builder) const {
    std::vector<double> coords;
    if (!perControlPoint(mesh.normals()[0], mesh.controlPointCount(), coords)) {
        std::uint32_t running = 0;
        for (std::size_t j = 0; j < mesh.polygonCount(); ++j) {
            const std::size_t face = j;
            for (std::size_t k = 0; k < mesh.polygonSize(j); ++k) {
                // A normal is stored and counted for every corner, even one that addFaces dropped;
                // only its index is left out. A triangle whose middle corner is out of range
                // stores three normals but gets indices 0 and 2, in step with its two vertex
                // indices.
                double n[3] = {0, 0, 0};
                mesh.polygonVertexNormal(j, k, n);
                coords.insert(coords.end(), n, n + 3);
                const std::int64_t v = mesh.polygonVertex(j, k);
                if (v >= 0 && static_cast<std::uint64_t>(v) < mesh.controlPointCount())
                    builder.addFaceNormalIndex(face, running);
                ++running;
            }
        }
    }
    builder.addNormalCoords(coords);
}

void FBXSceneConverter::addUVs(const fbx::Mesh& mesh, moxx::MeshBuilder& builder, const SlotTable& slots) const {
    const std::vector<std::string> names = mesh.uvSetNames();
    for (std::size_t a = 0; a < slots.size() && a < mesh.uvs().size(); ++a) {
        if (slots[a].empty())
            continue;
        std::vector<double> coords;
        if (!perControlPoint(mesh.uvs()[a], mesh.controlPointCount(), coords)) {
            std::uint32_t running = 0;
            for (std::size_t j = 0; j < mesh.polygonCount(); ++j)
                for (std::size_t k = 0; k < mesh.polygonSize(j); ++k) {
                    double uv[2];
                    bool unmapped = false;
                    const std::int64_t v = mesh.polygonVertex(j, k);
                    // Unlike in addNormals, a skipped corner stores nothing and leaves running
                    // alone, so running equals the number of UV pairs stored so far. A first
                    // triangle with its middle corner unmapped stores two pairs and gets indices 0
                    // and 1.
                    if (v < 0 || static_cast<std::uint64_t>(v) >= mesh.controlPointCount() ||
                        !mesh.polygonVertexUV(j, k, names[a], uv, unmapped))
                        continue; // unmapped: the face gets fewer UV indices than corners
                    coords.insert(coords.end(), uv, uv + 2);
                    for (std::size_t slot : slots[a])
                        builder.addFaceUVIndex(j, slot, running);
                    ++running;
                }
        }
        for (std::size_t slot : slots[a])
            builder.addUVCoords(slot, coords);
    }
}

void FBXSceneConverter::buildGeometry(std::vector<std::shared_ptr<moxx::Content>>& results) {
    moxx::LogInfo("Compiling assets");
    moxx::GeometryBuilder geometry;
    geometry.setURI(uri);
    for (const MeshInstance& instance : instances) {
        const auto record = meshes.find(instance.meshId);
        if (record == meshes.end()) {
            moxx::LogWarning("    WARNING! could not resolve mesh reference: %1%") % instance.meshId;
            continue;
        }
        std::wstring discarded;
        // The record's builder is used again by every instance of this mesh, so the transform and
        // materials of one instance go into a separate builder. Materials must be assigned before
        // that builder creates its mesh.
        const std::shared_ptr<moxx::Mesh> untransformed = record->second.builder->createShared(&discarded);
        moxx::MeshBuilder placed(*untransformed, instance.transform);
        assignMaterials(placed, instance, record->second);
        std::wstring report;
        geometry.addMesh(placed.createShared(&report));
        if (!report.empty())
            addWarning(report);
    }
    std::wstring report;
    results.push_back(geometry.createShared(&report));
    if (!report.empty())
        addWarning(report);
}

void FBXSceneConverter::assignMaterials(moxx::MeshBuilder& builder, const MeshInstance& instance,
                                        const MeshRecord& record) {
    builder.resetMaterials();
    // The count comes from the record, not the instance. If the mesh's first node had 3 materials
    // and this one has 1, positions 1 and 2 get the default and a warning each; leaving them out
    // would shift later materials away from their face indices.
    for (std::int32_t i = 0; i < record.materialCount; ++i) {
        const auto id = instance.materialIds.find(i);
        if (id == instance.materialIds.end()) {
            addWarning(L"detected face material inconsistency. Expected material id that was not present");
            moxx::LogWarning("detected face material inconsistency. Expected material with id %1% but none present.") %
                i;
            builder.addMaterial(defaultMaterial);
            continue;
        }
        const auto material = materials.find(id->second);
        builder.addMaterial(material != materials.end() ? material->second : defaultMaterial);
    }
    // Has to be added last to land at index materialCount, which addFaces gave to faces with a
    // negative material index.
    if (record.fallbackUsed)
        builder.addMaterial(defaultMaterial);
}
