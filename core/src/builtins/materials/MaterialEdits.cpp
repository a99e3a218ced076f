// The processor's material writers: the single-attribute writer of string and texture
// attributes, and the cached edits behind color, texture and setMaterial. A cached edit fills
// the current key of its cache (the material before the edit, a name, the value); a hit hands
// the remembered interned material to the shape, a miss edits, interns and remembers.
#include "vm/Processor.h"

#include "builtins/materials/MaterialAttributeTables.h"
#include "builtins/materials/MaterialAttributeWriters.h"
#include "shape/Shape.h"
#include "util/materials/BuiltinMaterial.h"

#include <stdexcept>

namespace {

util::Material& currentMaterial(std::deque<std::unique_ptr<Shape>>& stack) {
    if (stack.empty())
        throw std::runtime_error("SPU: material edit without a current shape");
    return stack.back()->material;
}

} // namespace

bool Processor::setMaterialStringAttribute(const std::wstring& fullName, const std::wstring& value) {
    util::Material& material = currentMaterial(shapeStack);
    const auto& textures = materials::materialTextureSetters();
    if (const auto found = textures.find(fullName); found != textures.end()) {
        // The element keeps the name as written as its URI text, not the resolved texture's URI.
        found->second(material, materials::resolveUtilTexture(*this, value), value);
        return true;
    }
    const auto& strings = materials::materialStringSetters();
    if (const auto found = strings.find(fullName); found != strings.end()) {
        found->second(material, value);
        return true;
    }
    return false;
}

void Processor::setMaterialColor(double r, double g, double b) {
    util::Material& material = currentMaterial(shapeStack);
    VectorEditCache& edits = scratch->materialEdits.vector;
    static const std::wstring key = L"material.color";
    const std::vector<double>& rgb = edits.assignNumbers(material, key, {r, g, b});
    if (const util::Material* cached = edits.find()) {
        material = *cached;
        return;
    }
    material.setDiffuseColor(rgb);
    edits.insert(material);
}

void Processor::setMaterialOpacity(double opacity) {
    util::Material& material = currentMaterial(shapeStack);
    NumberEditCache& edits = scratch->materialEdits.number;
    static const std::wstring key = L"material.opacity";
    edits.assign(material, key, opacity);
    if (const util::Material* cached = edits.find()) {
        material = *cached;
        return;
    }
    material.setFloat(util::coreShaderKeyIndexTable[2], opacity);
    edits.insert(material);
}

void Processor::editMaterialTexture(
    const std::wstring& key, const std::wstring& value,
    const std::function<void(util::Material&, const std::shared_ptr<const util::Texture>&, const std::wstring&)>&
        apply) {
    util::Material& material = currentMaterial(shapeStack);
    TextEditCache& edits = scratch->materialEdits.text;
    edits.assign(material, key, value);
    if (const util::Material* cached = edits.find()) {
        material = *cached;
        return;
    }
    apply(material, materials::resolveUtilTexture(*this, value), value);
    edits.insert(material);
}

void Processor::setMaterialAttributes(const std::vector<vm::StringRef>& pairs) {
    util::Material& material = currentMaterial(shapeStack);
    TextEditCache& edits = scratch->materialEdits.array;
    edits.setArrayKey(material, pairs);
    if (const util::Material* cached = edits.find()) {
        material = *cached;
        return;
    }
    if (pairs.size() % 2 != 0)
        addWarning(L"material has illegal size " + std::to_wstring(pairs.size()) +
                   L", should be multiple of 2 - ignoring last entry.");
    std::vector<std::wstring> names, values;
    const auto text = [](const vm::StringRef& s) { return s != nullptr ? *s : std::wstring(); };
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        names.push_back(text(pairs[i]));
        values.push_back(text(pairs[i + 1]));
    }
    materials::setMaterialAttributeByName(*this, names, values);
    // The batch may have replaced the shape's material: cache what the shape holds now.
    edits.insert(currentMaterial(shapeStack));
}
