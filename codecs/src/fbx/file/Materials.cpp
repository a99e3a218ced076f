/*
 * Answers questions about a material's properties and the textures connected to them, on top of
 * the object graph and the scene. A property is looked up in what the file holds first and, for
 * Lambert and Phong materials, then in built-in default tables. Texture queries follow the graph's
 * connections and keep the objects that the scene knows as the wanted kind of texture. The lists
 * returned hold pointers into the scene, not copies.
 */
#include "fbx/file/Materials.h"

#include "fbx/file/ObjectGraph.h"
#include "fbx/file/Scene.h"

#include <array>

namespace fbx {

namespace {

struct Default {
    std::string_view name;
    std::vector<double> values;
};

// Built on the first call and kept until the program ends, so the reference stays valid.
const std::vector<Default>& lambertDefaults() {
    static const std::vector<Default> defaults{{"AmbientColor", {0.2, 0.2, 0.2}},
                                               {"DiffuseColor", {0.8, 0.8, 0.8}},
                                               {"TransparentColor", {0, 0, 0}},
                                               {"AmbientFactor", {1}},
                                               {"DiffuseFactor", {1}},
                                               {"BumpFactor", {1}},
                                               {"TransparencyFactor", {0}}};
    return defaults;
}

const std::vector<Default>& phongOnlyDefaults() {
    static const std::vector<Default> defaults{{"SpecularColor", {0.2, 0.2, 0.2}},
                                               {"SpecularFactor", {1}},
                                               {"ShininessExponent", {20}},
                                               {"ReflectionColor", {0, 0, 0}},
                                               {"ReflectionFactor", {1}}};
    return defaults;
}

// Compares names exactly, case included. The value found has numbers but an empty text.
std::optional<PropertyValue> lookUp(const std::vector<Default>& defaults, std::string_view name) {
    for (const Default& d : defaults)
        if (d.name == name)
            return PropertyValue{d.values, {}};
    return std::nullopt;
}

// "Shininess" and "Reflectivity" have no default in the table, so they are named here to keep them
// from a Lambert material as well.
bool isPhongOnly(std::string_view name) {
    return lookUp(phongOnlyDefaults(), name).has_value() || name == "Shininess" || name == "Reflectivity";
}

} // namespace

// Missing numbers become 0 and those past the third are ignored: a single 0.5 gives 0.5, 0, 0.
Vec3 PropertyValue::asDouble3() const {
    Vec3 out{};
    for (std::size_t i = 0; i < 3 && i < numbers.size(); ++i)
        out[i] = numbers[i];
    return out;
}

std::uint64_t SceneObject::uniqueId() const {
    return object->id;
}

const std::string& SceneObject::name() const {
    return object->name;
}

std::optional<PropertyValue> SceneObject::findProperty(std::string_view property) const {
    if (const Record* p = graph->findProperty(*object, property))
        return PropertyValue{propertyNumbers(*p), propertyText(*p)};
    return std::nullopt;
}

// A source may be something other than a file texture, such as a layered one; the lookup then
// gives null and it is left out. The order is that of the graph.
std::vector<const FileTexture*> SceneObject::fileTextures(std::string_view property) const {
    std::vector<const FileTexture*> out;
    for (const Object* o : graph->propertySources(object->id, property))
        if (const FileTexture* t = scene->fileTexture(o->id))
            out.push_back(t);
    return out;
}

std::vector<const LayeredTexture*> SceneObject::layeredTextures(std::string_view property) const {
    std::vector<const LayeredTexture*> out;
    for (const Object* o : graph->propertySources(object->id, property))
        if (const LayeredTexture* t = scene->layeredTexture(o->id))
            out.push_back(t);
    return out;
}

// The kind decides how far the search goes. "SpecularColor" on a Lambert material gives nothing
// even if the file has it; on a Phong material without a value of its own it gives 0.2, 0.2, 0.2.
// An unset "BumpFactor" gives 1 for both.
std::optional<PropertyValue> SurfaceMaterial::findProperty(std::string_view property) const {
    if (materialKind == LAMBERT && isPhongOnly(property))
        return std::nullopt;
    if (materialKind == PLAIN) {
        // Only what the material writes itself; the class template describes another class.
        if (const Record* p = findPropertyIn(object->record->child("Properties70"), property))
            return PropertyValue{propertyNumbers(*p), propertyText(*p)};
        return std::nullopt;
    }
    // Must come before the tables, or a default would hide the value from the file.
    if (std::optional<PropertyValue> written = SceneObject::findProperty(property))
        return written;
    if (std::optional<PropertyValue> lambert = lookUp(lambertDefaults(), property))
        return lambert;
    // Lambert materials have been refused these names at the top, so only Phong gets an answer
    // from the second table.
    return materialKind == PHONG ? lookUp(phongOnlyDefaults(), property) : std::nullopt;
}

// The layers are the objects connected to the texture as a whole, not to one of its properties,
// hence children and not propertySources.
std::vector<const FileTexture*> LayeredTexture::textures() const {
    std::vector<const FileTexture*> out;
    for (const Object* o : graph->children(object->id))
        if (const FileTexture* t = scene->fileTexture(o->id))
            out.push_back(t);
    return out;
}

} // namespace fbx
