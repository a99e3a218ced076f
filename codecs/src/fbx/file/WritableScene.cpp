/*
 * Builds up in memory the scene that is to be written. The scene creates objects and owns them,
 * handing out references that stay valid as its lists grow, and a manager owns scenes in the same
 * way. Links between objects are plain pointers, so the linking methods refuse objects of another
 * scene, whose lifetime may differ. A refused call reports it through its result and leaves the
 * links unchanged.
 */
#include "fbx/file/WritableScene.h"

#include <algorithm>

namespace fbx::out {

// Records the end only if a polygon is open and has corners beyond the previous end, so empty
// polygons leave no trace. polygonVertexIndices relies on this when it reads the corner before
// each end.
void Mesh::endPolygon() {
    const std::size_t start = polygonEnds.empty() ? 0 : polygonEnds.back();
    if (open && corners.size() > start)
        polygonEnds.push_back(corners.size());
    open = false;
}

// Swapping with empty vectors gives the memory back, which clear() would not promise to do.
void Mesh::releasePolygons() {
    std::vector<std::int32_t>().swap(corners);
    std::vector<std::size_t>().swap(polygonEnds);
    open = false;
}

std::vector<std::int32_t> Mesh::polygonVertexIndices() const {
    std::vector<std::int32_t> indices(corners);
    // The last corner of each polygon is stored as its complement, -(v + 1), which marks the end
    // even for vertex 0. Corners 0, 1, 2, 2, 1, 3 with ends 3 and 6 become 0, 1, -3, 2, 1, -4.
    for (const std::size_t end : polygonEnds)
        indices[end - 1] = ~indices[end - 1];
    return indices;
}

std::size_t Mesh::createLayer() {
    layers.push_back(std::make_unique<Layer>());
    return layers.size() - 1;
}

bool FileTexture::setFileName(const std::string& name) {
    if (name.empty())
        return false;
    file = name;
    return true;
}

bool FileTexture::setRelativeFileName(const std::string& name) {
    if (name.empty())
        return false;
    relative = name;
    return true;
}

// inputs and modes grow together, so one layer number indexes both. A texture can be an input only
// once, and it starts with OVER.
bool LayeredTexture::connectSrcObject(const FileTexture& texture) {
    if (&texture.scene() != &scene() || std::find(inputs.begin(), inputs.end(), &texture) != inputs.end())
        return false;
    inputs.push_back(&texture);
    modes.push_back(OVER);
    return true;
}

bool LayeredTexture::setTextureBlendMode(std::size_t layer, BlendMode mode) {
    if (layer >= modes.size())
        return false;
    modes[layer] = mode;
    return true;
}

// Repeated links are accepted: each call adds one, even for a channel that already has a texture.
bool SurfaceMaterial::connectSrcObject(Channel channel, const Texture& texture) {
    if (&texture.scene() != &scene())
        return false;
    links.push_back({channel, &texture});
    return true;
}

const char* SurfaceMaterial::channelProperty(Channel channel) {
    switch (channel) {
    case DIFFUSE: return "DiffuseColor";
    case SPECULAR: return "SpecularColor";
    case TRANSPARENT_COLOR: return "TransparentColor";
    case BUMP: return "Bump";
    case NORMAL_MAP: return "NormalMap";
    }
    // Reached only for a value outside the enumerators.
    return "DiffuseColor";
}

// A node can have one parent, and moving it to another is refused. Id 0 belongs to the root, which
// therefore cannot become a child.
bool Node::addChild(Node& child) {
    if (&child == this || child.parentNode != nullptr || &child.scene() != &scene() || child.uniqueId() == 0)
        return false;
    child.parentNode = this;
    childNodes.push_back(&child);
    return true;
}

// status is written only on failure. A mesh may be shared by several nodes, and users counts them.
bool Node::addNodeAttribute(Mesh& mesh, std::string& status) {
    if (&mesh.scene() != &scene()) {
        status = "the mesh belongs to another scene";
        return false;
    }
    if (attribute != nullptr) {
        status = "the node holds an attribute already";
        return false;
    }
    attribute = &mesh;
    ++mesh.users;
    return true;
}

// Returns the material's slot in this node, 0 for the first, or -1 on refusal. Adding a material
// twice gives it two slots.
int Node::addMaterial(const SurfaceMaterial& material) {
    if (&material.scene() != &scene())
        return -1;
    nodeMaterials.push_back(&material);
    return static_cast<int>(nodeMaterials.size() - 1);
}

bool AnimStack::addMember(const AnimLayer& layer) {
    if (&layer.scene() != &scene() || std::find(layers.begin(), layers.end(), &layer) != layers.end())
        return false;
    layers.push_back(&layer);
    return true;
}

// The root takes the fixed id 0 and is held outside allNodes.
Scene::Scene(std::string name) : sceneName(std::move(name)), root(std::make_unique<Node>(*this, 0, "RootNode")) {}

// The new node has no parent yet; it joins the hierarchy only through addChild.
Node& Scene::createNode(const std::string& name) {
    allNodes.push_back(std::make_unique<Node>(*this, nextId(), name));
    return *allNodes.back();
}

Mesh& Scene::createMesh(const std::string& name) {
    allMeshes.push_back(std::make_unique<Mesh>(*this, nextId(), name));
    return *allMeshes.back();
}

SurfaceMaterial& Scene::createMaterial(const std::string& name, SurfaceMaterial::Kind kind) {
    allMaterials.push_back(std::make_unique<SurfaceMaterial>(*this, nextId(), name, kind));
    return *allMaterials.back();
}

FileTexture& Scene::createFileTexture(const std::string& name) {
    allFileTextures.push_back(std::make_unique<FileTexture>(*this, nextId(), name));
    return *allFileTextures.back();
}

LayeredTexture& Scene::createLayeredTexture(const std::string& name) {
    allLayeredTextures.push_back(std::make_unique<LayeredTexture>(*this, nextId(), name));
    return *allLayeredTextures.back();
}

AnimStack& Scene::createAnimStack(const std::string& name) {
    allStacks.push_back(std::make_unique<AnimStack>(*this, nextId(), name));
    return *allStacks.back();
}

AnimLayer& Scene::createAnimLayer(const std::string& name) {
    allLayers.push_back(std::make_unique<AnimLayer>(*this, nextId(), name));
    return *allLayers.back();
}

Scene& Manager::createScene(const std::string& name) {
    scenes.push_back(std::make_unique<Scene>(name));
    return *scenes.back();
}

} // namespace fbx::out
