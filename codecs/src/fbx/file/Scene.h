#pragma once

#include "fbx/file/Materials.h"
#include "fbx/file/Matrix.h"
#include "fbx/file/Mesh.h"
#include "fbx/file/ObjectGraph.h"
#include "fbx/file/Records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The scene an FBX file describes: the node tree with transforms, meshes with layer elements,
// materials and textures. Animation, deformers, cameras and lights are not read.
namespace fbx {

class Scene;

struct NodeAttribute {
    enum Type { OTHER = 0, NULL_NODE = 1, MESH = 4, LOD_GROUP = 18 };
    Type type = OTHER;
    std::string typeName;       // "Mesh", "LodGroup", "Null" or the written subclass
    const Mesh* mesh = nullptr; // for MESH
};

class Node {
public:
    const std::string& name() const { return nodeName; }
    std::uint64_t uniqueId() const { return id; }
    const std::vector<NodeAttribute>& attributes() const { return nodeAttributes; }
    // The first attribute or null.
    const NodeAttribute* attribute() const { return nodeAttributes.empty() ? nullptr : &nodeAttributes[0]; }
    const std::vector<const Node*>& children() const { return nodeChildren; }
    const std::vector<const SurfaceMaterial*>& materials() const { return nodeMaterials; }
    // The scene's unit and axis conversion × parent × local; geometric transforms not included.
    Matrix globalTransform() const;
    // The node's geometric translation, rotation and scaling, for its attribute only.
    const Matrix& geometricTransform() const { return geometric; }

private:
    friend class SceneImport;
    const Scene* scene = nullptr;
    std::string nodeName;
    std::uint64_t id = 0;
    std::vector<NodeAttribute> nodeAttributes;
    std::vector<const Node*> nodeChildren;
    std::vector<const SurfaceMaterial*> nodeMaterials;
    Matrix global;
    Matrix geometric;
};

class Scene {
public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    // The root node (id 0, no attribute) whose children are the Models connected to the scene.
    const Node* root() const { return nodes.empty() ? nullptr : nodes.front().get(); }
    // Centimetres per file unit (1 when missing, non-positive or not finite).
    double unitScaleFactor() const { return unitScale; }
    // Put a uniform scale to metres in front of every global transform (none for metre files).
    void convertUnitsToMetres();
    // Put the rotation (a mirror for left-handed axis sets) from the file's axes to Y up, Z front
    // and X right in front of every global transform.
    void convertAxesToOpenGL();
    // The matrix the two conversions put in front.
    const Matrix& conversion() const { return front; }

    // Each mesh once, by id.
    const std::vector<std::unique_ptr<Mesh>>& meshes() const { return allMeshes; }
    // Notes of the import ("FBX decoder: ..."), each once.
    const std::vector<std::string>& warnings() const { return notes; }
    // The texture objects of an id, or null.
    const FileTexture* fileTexture(std::uint64_t id) const;
    const LayeredTexture* layeredTexture(std::uint64_t id) const;

private:
    friend class SceneImport;
    void updateConversion();

    std::unique_ptr<Document> document;
    std::unique_ptr<ObjectGraph> graph;
    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<std::unique_ptr<Mesh>> allMeshes;
    std::unordered_map<std::uint64_t, std::unique_ptr<SurfaceMaterial>> allMaterials;
    std::unordered_map<std::uint64_t, std::unique_ptr<FileTexture>> allFileTextures;
    std::unordered_map<std::uint64_t, std::unique_ptr<LayeredTexture>> allLayeredTextures;
    std::vector<std::string> notes;
    double unitScale = 1.0;
    int axes[3][2] = {{1, 1}, {2, 1}, {0, 1}}; // up, front, coord: axis and sign
    Matrix front;
    bool unitsConverted = false;
    bool axesConverted = false;
};

// Builds the scene from a document (taken over). Embedded media report their names inside
// extractionFolder (nothing is written). False with the reason (naming the object) when an
// array has the wrong kind.
bool importScene(Document document, const std::string& extractionFolder, Scene& scene, std::string& reason);

} // namespace fbx
