#pragma once

#include "fbx/file/Matrix.h"
#include "fbx/file/PackedBytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The writing side's scene model: objects made through their scene, linked by the calls that
// attach nodes, attributes, materials and textures. The writers turn it into a record tree (see
// SceneDocument.h). Names are UTF-8.
namespace fbx::out {

class Scene;

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    std::uint64_t uniqueId() const { return id; }
    const std::string& name() const { return objectName; }
    const Scene& scene() const { return *owner; }

protected:
    Object(Scene& scene, std::uint64_t id, std::string name) : owner(&scene), id(id), objectName(std::move(name)) {}

private:
    Scene* owner;
    std::uint64_t id;
    std::string objectName;
};

// One layer element: its mapping onto the mesh, its reference mode and its arrays.
struct LayerElement {
    enum Mapping { BY_CONTROL_POINT, BY_POLYGON_VERTEX, BY_POLYGON, ALL_SAME };
    enum Reference { DIRECT, INDEX_TO_DIRECT };

    std::string name;
    Mapping mapping = BY_POLYGON_VERTEX;
    Reference reference = DIRECT;
    std::vector<double> direct; // 3 values per normal, 2 per UV, 1 per hole flag
    std::vector<std::int32_t> index;
    // The binary writer's streams of direct and index, when made with them (packAhead).
    std::shared_ptr<const PackedBytes> directPacked, indexPacked;
};

// What one layer of a mesh holds; absent elements are null.
struct Layer {
    std::unique_ptr<LayerElement> materials;
    std::unique_ptr<LayerElement> normals;
    std::unique_ptr<LayerElement> uvs;
    std::unique_ptr<LayerElement> holes;
};

class Mesh final : public Object {
public:
    Mesh(Scene& scene, std::uint64_t id, std::string name) : Object(scene, id, std::move(name)) {}

    // count control points at the origin, as x, y, z triples.
    void initControlPoints(std::size_t count) { points.assign(3 * count, 0.0); }
    std::vector<double>& controlPoints() { return points; }
    const std::vector<double>& controlPoints() const { return points; }

    // Room for that many more polygons and corners.
    void reservePolygons(std::size_t polygons, std::size_t cornerCount) {
        polygonEnds.reserve(polygonEnds.size() + polygons);
        corners.reserve(corners.size() + cornerCount);
    }
    void beginPolygon() { open = true; }
    void addPolygon(std::int32_t controlPoint) { corners.push_back(controlPoint); }
    // Marks the last corner as the polygon's end (written as -(index + 1)).
    void endPolygon();
    std::size_t polygonCount() const { return polygonEnds.size(); }
    // Corner lists of all polygons in order; the polygon ends in polygonEnds.
    const std::vector<std::int32_t>& polygonCorners() const { return corners; }
    const std::vector<std::size_t>& polygonEndOffsets() const { return polygonEnds; }
    // Frees the corner lists: the mesh has no polygons after it.
    void releasePolygons();
    // The polygon vertex indices as written: the corners with each polygon's last as -(index + 1).
    std::vector<std::int32_t> polygonVertexIndices() const;

    // The binary writer's streams of the control points and of the polygon vertex indices, when
    // made with them (packAhead).
    std::shared_ptr<const PackedBytes> pointsPacked, cornersPacked;

    // The layer of that index, or null.
    Layer* layer(std::size_t index) { return index < layers.size() ? layers[index].get() : nullptr; }
    const std::vector<std::unique_ptr<Layer>>& allLayers() const { return layers; }
    // Appends a layer and answers its index.
    std::size_t createLayer();

    // Shared by several nodes when several attach it.
    std::size_t nodeCount() const { return users; }

private:
    friend class Node;
    std::vector<double> points;
    std::vector<std::int32_t> corners;
    std::vector<std::size_t> polygonEnds;
    std::vector<std::unique_ptr<Layer>> layers;
    bool open = false;
    std::size_t users = 0;
};

class Texture : public Object {
protected:
    using Object::Object;
};

class FileTexture final : public Texture {
public:
    enum TextureUse { STANDARD = 0, BUMP_NORMAL_MAP = 6 };
    enum MappingType { UV = 0 };
    enum MaterialUse { MODEL_MATERIAL = 0 };
    enum AlphaSource { ALPHA_NONE = 0, RGB_INTENSITY = 1, BLACK = 2 };

    FileTexture(Scene& scene, std::uint64_t id, std::string name) : Texture(scene, id, std::move(name)) {}

    // False for an empty name.
    bool setFileName(const std::string& name);
    bool setRelativeFileName(const std::string& name);
    const std::string& fileName() const { return file; }
    const std::string& relativeFileName() const { return relative; }

    TextureUse textureUse = STANDARD;
    MappingType mappingType = UV;
    MaterialUse materialUse = MODEL_MATERIAL;
    bool swapUV = false;
    AlphaSource alphaSource = ALPHA_NONE;
    Vec3 translation{0, 0, 0};
    Vec3 rotation{0, 0, 0};
    Vec3 scaling{1, 1, 1};
    std::string uvSet = "default";

private:
    std::string file;
    std::string relative;
};

class LayeredTexture final : public Texture {
public:
    enum BlendMode { TRANSLUCENT = 0, ADDITIVE = 1, MODULATE = 2, MODULATE2 = 3, OVER = 4 };

    LayeredTexture(Scene& scene, std::uint64_t id, std::string name) : Texture(scene, id, std::move(name)) {}

    // Appends the texture as the next layer (blend mode OVER, alpha 1); false for a texture of
    // another scene or one already connected.
    bool connectSrcObject(const FileTexture& texture);
    // False for a layer index without a texture.
    bool setTextureBlendMode(std::size_t layer, BlendMode mode);

    const std::vector<const FileTexture*>& layers() const { return inputs; }
    const std::vector<BlendMode>& blendModes() const { return modes; }

private:
    std::vector<const FileTexture*> inputs;
    std::vector<BlendMode> modes;
};

class SurfaceMaterial final : public Object {
public:
    enum Kind { LAMBERT, PHONG };
    // The connectable properties, by the names the file gives them.
    enum Channel { DIFFUSE, SPECULAR, TRANSPARENT_COLOR, BUMP, NORMAL_MAP };

    SurfaceMaterial(Scene& scene, std::uint64_t id, std::string name, Kind kind)
        : Object(scene, id, std::move(name)), materialKind(kind) {}

    Kind kind() const { return materialKind; }
    // "Lambert" or "Phong" as set; written in lower case.
    std::string shadingModel;
    Vec3 ambient{0.2, 0.2, 0.2};
    Vec3 diffuse{0.8, 0.8, 0.8};
    Vec3 transparentColor{0, 0, 0};
    double transparencyFactor = 0.0;
    double bumpFactor = 1.0;
    // Phong only.
    Vec3 specular{0.2, 0.2, 0.2};
    double shininess = 20.0;
    Vec3 reflection{0, 0, 0};
    double reflectionFactor = 1.0;

    // Connects the texture to the property; false for a texture of another scene.
    bool connectSrcObject(Channel channel, const Texture& texture);
    struct TextureLink {
        Channel channel;
        const Texture* texture;
    };
    const std::vector<TextureLink>& textures() const { return links; }

    static const char* channelProperty(Channel channel);

private:
    Kind materialKind;
    std::vector<TextureLink> links;
};

class Node final : public Object {
public:
    enum ShadingMode { HARD_SHADING, WIRE_FRAME, FLAT_SHADING, LIGHT_SHADING, TEXTURE_SHADING, FULL_SHADING };

    Node(Scene& scene, std::uint64_t id, std::string name) : Object(scene, id, std::move(name)) {}

    // False when the child is this node, has a parent already, or belongs to another scene.
    bool addChild(Node& child);
    // False with the reason when the mesh belongs to another scene or the node holds one
    // already.
    bool addNodeAttribute(Mesh& mesh, std::string& status);
    // The material's index on the node; -1 for a material of another scene.
    int addMaterial(const SurfaceMaterial& material);
    void setShadingMode(ShadingMode mode) { shading = mode; }

    Vec3 lclTranslation{0, 0, 0};
    Vec3 lclRotation{0, 0, 0}; // Euler angles in degrees, XYZ
    Vec3 lclScaling{1, 1, 1};

    const Node* parent() const { return parentNode; }
    const std::vector<Node*>& children() const { return childNodes; }
    const Mesh* mesh() const { return attribute; }
    const std::vector<const SurfaceMaterial*>& materials() const { return nodeMaterials; }
    ShadingMode shadingMode() const { return shading; }

private:
    Node* parentNode = nullptr;
    std::vector<Node*> childNodes;
    Mesh* attribute = nullptr;
    std::vector<const SurfaceMaterial*> nodeMaterials;
    ShadingMode shading = HARD_SHADING;
};

class AnimLayer final : public Object {
public:
    AnimLayer(Scene& scene, std::uint64_t id, std::string name) : Object(scene, id, std::move(name)) {}
};

class AnimStack final : public Object {
public:
    AnimStack(Scene& scene, std::uint64_t id, std::string name) : Object(scene, id, std::move(name)) {}
    // False for a layer of another scene or one already a member.
    bool addMember(const AnimLayer& layer);
    const std::vector<const AnimLayer*>& members() const { return layers; }

private:
    std::vector<const AnimLayer*> layers;
};

// The scene's document information; empty texts are not written.
struct DocumentInfo {
    std::string title;
    std::string subject;
    std::string author;
    std::string originalApplicationVendor;
    std::string originalApplicationName;
    std::string originalApplicationVersion;
};

class Scene {
public:
    explicit Scene(std::string name);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return sceneName; }
    Node& rootNode() { return *root; }
    const Node& rootNode() const { return *root; }
    DocumentInfo& sceneInfo() { return info; }
    const DocumentInfo& sceneInfo() const { return info; }
    // Centimetres per unit of the file (100 for metres).
    void setSystemUnit(double centimetresPerUnit) { unitScale = centimetresPerUnit; }
    double systemUnit() const { return unitScale; }

    Node& createNode(const std::string& name);
    Mesh& createMesh(const std::string& name);
    SurfaceMaterial& createMaterial(const std::string& name, SurfaceMaterial::Kind kind);
    FileTexture& createFileTexture(const std::string& name);
    LayeredTexture& createLayeredTexture(const std::string& name);
    AnimStack& createAnimStack(const std::string& name);
    AnimLayer& createAnimLayer(const std::string& name);

    // Every object in creation order, by kind.
    const std::vector<std::unique_ptr<Node>>& nodes() const { return allNodes; }
    const std::vector<std::unique_ptr<Mesh>>& meshes() const { return allMeshes; }
    const std::vector<std::unique_ptr<SurfaceMaterial>>& materials() const { return allMaterials; }
    const std::vector<std::unique_ptr<FileTexture>>& fileTextures() const { return allFileTextures; }
    const std::vector<std::unique_ptr<LayeredTexture>>& layeredTextures() const { return allLayeredTextures; }
    const std::vector<std::unique_ptr<AnimStack>>& animStacks() const { return allStacks; }
    const std::vector<std::unique_ptr<AnimLayer>>& animLayers() const { return allLayers; }

private:
    std::uint64_t nextId() { return ++lastId; }

    std::string sceneName;
    std::uint64_t lastId = 1000000;
    std::unique_ptr<Node> root;
    DocumentInfo info;
    double unitScale = 1.0;
    std::vector<std::unique_ptr<Node>> allNodes;
    std::vector<std::unique_ptr<Mesh>> allMeshes;
    std::vector<std::unique_ptr<SurfaceMaterial>> allMaterials;
    std::vector<std::unique_ptr<FileTexture>> allFileTextures;
    std::vector<std::unique_ptr<LayeredTexture>> allLayeredTextures;
    std::vector<std::unique_ptr<AnimStack>> allStacks;
    std::vector<std::unique_ptr<AnimLayer>> allLayers;
};

// Owns the scenes made through it; destroying it destroys every object of them.
class Manager {
public:
    Scene& createScene(const std::string& name);

private:
    std::vector<std::unique_ptr<Scene>> scenes;
};

} // namespace fbx::out
