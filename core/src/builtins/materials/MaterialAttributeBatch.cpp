// setMaterial's batch: every write of the call goes into one private copy of the current
// material's own value set, which is interned once.
#include "builtins/materials/MaterialAttributeTables.h"
#include "builtins/materials/MaterialAttributeWriters.h"

#include "builtins/values/AssetResolution.h"
#include "core/moxx/materials/TextureImpl.h"
#include "resources/ParseNumber.h"
#include "shape/Shape.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/common/StringUtils.h"
#include "vm/Processor.h"

#include <algorithm>
#include <stdexcept>

namespace materials {

namespace {

using Container = util::detail::MaterialContainer;
using TexturePtr = util::Material::TexturePtr;

// Each write struct holds a key and a converted value, so the descriptor isn't needed again when
// the lists are applied.
struct ScalarWrite {
    std::uint64_t key;
    double value;
};
struct ElementWrite {
    std::uint64_t key;
    std::uint64_t element;
    double value;
};
struct StringWrite {
    std::uint64_t key;
    std::wstring value;
};
// The texture and its text travel together: the batch stores them under the same key and element,
// one in the texture map and one in the string map.
struct TextureWrite {
    std::uint64_t key;
    std::uint64_t element;
    TexturePtr texture;
    std::wstring uri;
};

// Fills the two placeholders from left to right. The format must hold two of them, because replace
// throws std::out_of_range when find comes back with npos.
std::wstring withValues(const std::wstring& format, const std::wstring& a, const std::wstring& b) {
    std::wstring text = format;
    text.replace(text.find(L"%s"), 2, a);
    text.replace(text.find(L"%s"), 2, b);
    return text;
}

// A key that the copy's map lacks takes all of the fallback's values, flagged 0, so that writing
// one element keeps the others reading as before; without a fallback run it gets the shader's
// element count of zero values (for textures the empty texture, not null).
template <typename V, typename Get>
void seedRun(Container& copy, const Container& fallback, std::uint64_t key, const V& zero, Get get) {
    // A run already in the copy stays as it is, which keeps the material's own values and makes
    // repeated seeding for the same key do nothing.
    if (get(copy).lookup(key) != nullptr)
        return;
    std::uint64_t count = 0;
    if (const V* values = get(fallback).lookup(key, &count)) {
        copy.addRun(key, values, count);
        return;
    }
    const std::vector<V> zeros(copy.shaderElementCount(key), zero);
    copy.addRun(key, zeros.data(), zeros.size());
}

const Container::FloatMap& floatsOf(const Container& c) {
    return c.getFloats();
}
const Container::StringMap& stringsOf(const Container& c) {
    return c.getStrings();
}
const Container::TextureMap& texturesOf(const Container& c) {
    return c.getTextures();
}

} // namespace

// The cast yields null both for a null result and for a texture of another class. Either case,
// like a TextureImpl holding no texture, ends in the empty texture.
std::shared_ptr<const util::Texture> resolveUtilTexture(Processor& processor, const std::wstring& name) {
    const std::shared_ptr<moxx::Texture> resolved = values::resolveTexture(processor, name);
    const auto* texture = dynamic_cast<const TextureImpl*>(resolved.get());
    return texture != nullptr && texture->getUtilTexture() != nullptr ? texture->getUtilTexture()
                                                                      : util::emptyTexture();
}

void setMaterialAttributeByName(Processor& processor, const std::vector<std::wstring>& names,
                                const std::vector<std::wstring>& values) {
    if (processor.shapeStack.empty())
        throw std::runtime_error("SPU: setMaterial without a current shape");
    util::Material& material = processor.shapeStack.back()->material;
    const auto& descriptors = materialAttributeDescriptors();
    const auto& forwarded = materialForwardedNames();

    // Writes are sorted by value type first and applied later, so number parsing and texture
    // resolution are over before the copy is taken. Within one list the call's order is kept, so
    // the last of two writes to the same attribute wins.
    std::vector<ScalarWrite> scalars;
    std::vector<ElementWrite> elements;
    std::vector<StringWrite> strings;
    std::vector<TextureWrite> textures;
    // Positions rather than values, since names[i] and values[i] are read again after the batch is
    // stored.
    std::vector<std::size_t> forwards;
    // The shorter list decides, so surplus names or values are ignored instead of being read out
    // of range.
    const std::size_t count = std::min(names.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring& name = names[i];
        const std::wstring& value = values[i];
        const auto found = descriptors.find(name);
        if (found == descriptors.end()) {
            if (forwarded.count(name) != 0)
                forwards.push_back(i);
            else
                processor.addWarning(L"Material attribute (material.)" + name + L" unknown, ignoring.");
            continue;
        }
        const MaterialAttributeDescriptor& d = found->second;
        switch (d.kind) {
        case util::MKK_FLOAT: scalars.push_back({d.keyIndex, resources::parseNumber(value)}); break;
        case util::MKK_FLOAT_ARRAY:
            elements.push_back({d.keyIndex, static_cast<std::uint64_t>(d.element), resources::parseNumber(value)});
            break;
        case util::MKK_STRING:
            if (!d.allowedValues.empty() &&
                std::find(d.allowedValues.begin(), d.allowedValues.end(), value) == d.allowedValues.end()) {
                // With "opacitymap.mode" set to "dither" this reports the error, and the break
                // skips only this one write; the rest of the call still takes effect.
                processor.addError(
                    withValues(L"Can not set material attribute %s to '%s' (illegal value)", name, value));
                break;
            }
            strings.push_back({d.keyIndex, value});
            break;
        case util::MKK_TEXTURE_ARRAY:
            textures.push_back(
                {d.keyIndex, static_cast<std::uint64_t>(d.element), resolveUtilTexture(processor, value), value});
            break;
        default: break;
        }
    }

    // One private copy; an exception before the end leaves the shape's material unchanged.
    Container copy = material.ownValues();
    const Container& fallback = material.fallbackValues();
    // A scalar key has one value, replaced whole, so it needs nothing from the fallback.
    for (const ScalarWrite& w : scalars)
        copy.setValues(w.key, &w.value, 1, 1);
    for (const ElementWrite& w : elements)
        seedRun(copy, fallback, w.key, 0.0, floatsOf);
    for (const ElementWrite& w : elements)
        copy.setItem(w.key, w.element, w.value);
    for (const StringWrite& w : strings)
        copy.setValues(w.key, &w.value, 1, 1);
    for (const TextureWrite& w : textures) {
        seedRun(copy, fallback, w.key, util::emptyTexture(), texturesOf);
        seedRun(copy, fallback, w.key, std::wstring(), stringsOf);
    }
    for (const TextureWrite& w : textures) {
        copy.setItem(w.key, w.element, w.texture);
        copy.setItem(w.key, w.element, w.uri);
    }
    // The batch's first change to the shape's material. The fallback values are handed on as they
    // were, so only the material's own set differs.
    material = util::Material(util::MaterialContainerFlyweight(copy), material.getFallbackValues());

    // Forwarded writes act on the shape's material directly, so they come after the assignment
    // above, which would otherwise overwrite them with the copy. A call that lists shader before
    // color.r thus still writes color.r first.
    for (std::size_t i : forwards) {
        try {
            processor.setMaterialStringAttribute(L"material." + names[i], values[i]);
        } catch (const std::exception& e) {
            // A failed forward is reported and the loop goes on; the batch stored above stays.
            processor.addError(withValues(L"Can not set material attribute %s to '%s' (", names[i], values[i]) +
                               util::StringUtils::toOSWide(e.what()) + L")");
        }
    }
}

} // namespace materials
