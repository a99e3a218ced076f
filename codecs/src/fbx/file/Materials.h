#pragma once

#include "fbx/file/Matrix.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fbx {

class ObjectGraph;
struct Object;
class Scene;
class FileTexture;
class LayeredTexture;

// A property's values as written (numbers after the name, type, label and flags; or its text).
struct PropertyValue {
    std::vector<double> numbers;
    std::string text;

    Vec3 asDouble3() const;
    double asDouble() const { return numbers.empty() ? 0.0 : numbers[0]; }
    int asEnum() const { return static_cast<int>(asDouble()); }
    const std::string& asString() const { return text; }
};

// What materials and textures share: a graph object whose properties come from its own list,
// else its class template, and whose properties can have textures.
class SceneObject {
public:
    std::uint64_t uniqueId() const;
    const std::string& name() const;
    virtual std::optional<PropertyValue> findProperty(std::string_view property) const;
    // File and layered textures connected to the property, in connection order.
    std::vector<const FileTexture*> fileTextures(std::string_view property) const;
    std::vector<const LayeredTexture*> layeredTextures(std::string_view property) const;

protected:
    friend class SceneImport;
    virtual ~SceneObject() = default;

    const Scene* scene = nullptr;
    const ObjectGraph* graph = nullptr;
    const Object* object = nullptr;
};

class SurfaceMaterial : public SceneObject {
public:
    // "phong" and "lambert" in the ShadingModel, any case; otherwise plain.
    enum Kind { PLAIN, LAMBERT, PHONG };
    Kind kind() const { return materialKind; }
    // Lambert and Phong materials fall back to their class defaults; a Lambert has no specular
    // or reflection property; a plain material has only what it writes itself.
    std::optional<PropertyValue> findProperty(std::string_view property) const override;

private:
    friend class SceneImport;
    Kind materialKind = PLAIN;
};

class FileTexture : public SceneObject {
public:
    // FileName, else RelativeFilename; for embedded media the extraction folder + "/" + the
    // media's last name component.
    const std::string& fileName() const { return file; }

private:
    friend class SceneImport;
    std::string file;
};

class LayeredTexture : public SceneObject {
public:
    // The file textures connected to the layered texture, in connection order.
    std::vector<const FileTexture*> textures() const;
    // Its per-input entries (the written BlendModes).
    const std::vector<int>& blendModes() const { return inputs; }

private:
    friend class SceneImport;
    std::vector<int> inputs;
};

} // namespace fbx
