// Colour, material and report builtins. color, texture and setMaterial write through the cached
// material edits; resetMaterial goes back to the root shape's material as the derivation began. Each report appends
// (name, value) to the processor's list of the value's type, in call order; equal names are kept side by side. The
// float report takes its value unchecked, so NaN and infinities are recorded as they are.
#include "vm/Processor.h"

#include "builtins/materials/MaterialAttributeWriters.h"
#include "shape/Shape.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/MaterialListing.h"
#include "util/materials/Shader.h"
#include "util/materials/Texture.h"
#include "util/materials/TextureAtlasLayers.h"
#include "util/materials/TextureHeader.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "values/Array.h"
#include "values/SharedValues.h"
#include "vm/DerivationContext.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

// Gives 0 to 15, or -1 for anything else, so callers test the sign. Both 'b' and 'B' give 11.
int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Written as a negation so that NaN, for which both comparisons are false, counts as outside and
// triggers the warning.
bool outsideUnit(double x) {
    return !(x >= 0.0 && x <= 1.0);
}

double clampUnit(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// The same rows that material$colormap and material$opacitymap read, so what texture writes is
// what those getters return.
constexpr std::size_t DIFFUSE_MAP_ROW = 25, OPACITY_MAP_ROW = 30;

Shape& currentShape(Processor& processor) {
    if (processor.shapeStack.empty())
        throw std::runtime_error("SPU: material builtin without a current shape");
    return *processor.shapeStack.back();
}

// Whether the texture has pixels of four bytes each (RGBA8, FLOAT32): its alpha then drives the
// opacity.
bool hasFourBytePixels(const util::Material::TexturePtr& texture) {
    // A missing texture, missing or empty pixel data and an unreadable header all answer false, so
    // callers need no checks of their own.
    if (texture == nullptr)
        return false;
    const std::shared_ptr<util::Datablock> pixels = texture->getPixelData();
    util::TextureHeader header;
    if (pixels == nullptr || pixels->getSize() == 0 || !util::readTextureHeader(*texture, header))
        return false;
    // A format without a known size per pixel is reported by an exception. Here it only means that
    // the answer is no.
    try {
        return util::pixelFormatBytesPerPixel(header.format) == 4;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

std::wstring sixDecimals(double x) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%f", x);
    return text;
}

} // namespace

void Processor::color(const vm::StringRef& textRef) {
    const std::wstring& text = values::textOf(textRef);
    // "#rrggbb" or "#rrggbbaa", hexadecimal digits in either case.
    int d[6] = {};
    // The length is tested first, so reading text[0] and the six digits after it stays within the
    // string.
    bool valid = (text.size() == 7 || text.size() == 9) && text[0] == L'#';
    // The loop stops at the first bad character. Nothing has been written to the material by then,
    // so an invalid text changes nothing.
    for (int i = 0; valid && i < 6; ++i)
        valid = (d[i] = hexDigit(text[1 + i])) >= 0;
    if (!valid) {
        addWarning(L"Color with invalid argument '" + text + L"', ignoring operation.");
        return;
    }
    // Two digits form a byte that is scaled to 0 to 1: "#ff8000" gives 1, 128/255 or about 0.502,
    // and 0.
    setMaterialColor((16 * d[0] + d[1]) / 255.0, (16 * d[2] + d[3]) / 255.0, (16 * d[4] + d[5]) / 255.0);
    if (text.size() == 9) {
        // The colour is already set here, so a text like "#ff8000zz" keeps its colour and loses
        // only the alpha. With seven characters the opacity is not touched.
        const int a = hexDigit(text[7]), b = hexDigit(text[8]);
        if (a < 0 || b < 0)
            addWarning(L"Color with invalid alpha argument '" + text + L"', ignoring alpha.");
        else
            setMaterialOpacity((16 * a + b) / 255.0);
    }
}

void Processor::color(double r, double g, double b) {
    // The warning shows the values as given. The operation still goes ahead, so a red of 1.5 is
    // applied as 1.
    if (outsideUnit(r) || outsideUnit(g) || outsideUnit(b))
        addWarning(L"Color with invalid arguments '" + sixDecimals(r) + L", " + sixDecimals(g) + L", " +
                   sixDecimals(b) + L"', value will be clamped to [0.0,1.0].");
    setMaterialColor(clampUnit(r), clampUnit(g), clampUnit(b));
}

void Processor::color(double r, double g, double b, double a) {
    if (outsideUnit(r) || outsideUnit(g) || outsideUnit(b) || outsideUnit(a))
        addWarning(L"Color with invalid arguments '" + sixDecimals(r) + L", " + sixDecimals(g) + L", " +
                   sixDecimals(b) + L", " + sixDecimals(a) + L"', value will be clamped to [0.0,1.0].");
    setMaterialColor(clampUnit(r), clampUnit(g), clampUnit(b));
    // Opacity is a separate attribute, so this overload makes two edits where the one with three
    // numbers makes one.
    setMaterialOpacity(clampUnit(a));
}

void Processor::report(const vm::StringRef& name, bool value) {
    boolReports.emplace_back(name, value);
}

void Processor::report(const vm::StringRef& name, const vm::StringRef& value) {
    stringReports.emplace_back(name, value);
}

void Processor::report(const vm::StringRef& name, double value) {
    floatReports.emplace_back(name, value);
}

void Processor::setMaterial(const vm::StringArrayRef& pairs) {
    // Stands in for a null array, which is then handled like an empty list of attributes.
    static const std::vector<vm::StringRef> none;
    setMaterialAttributes(pairs != nullptr ? pairs->getData() : none);
}

void Processor::resetMaterial() {
    // The whole material is replaced, so edits made to this shape beforehand are dropped together
    // and not one by one.
    currentShape(*this).material = derivationContext->rootShape->material;
}

void Processor::texture(const vm::StringRef& keyRef) {
    const std::wstring& key = values::textOf(keyRef);
    const std::uint64_t diffuseMap = util::coreShaderKeyIndexTable[DIFFUSE_MAP_ROW];
    const std::uint64_t opacityMap = util::coreShaderKeyIndexTable[OPACITY_MAP_ROW];
    // Builds the writer that editMaterialTexture calls with the texture and its URI. The key is
    // captured by value because the returned function outlives this call.
    const auto setMap = [](std::uint64_t mapKey) {
        return [mapKey](util::Material& material, const util::Material::TexturePtr& texture, const std::wstring& uri) {
            material.setTextureArrayItem(mapKey, 0, texture, uri);
        };
    };
    // The color map must be set first: the choice for the opacity map depends on the texture that
    // this edit stores in the material.
    editMaterialTexture(L"material.colormap", key, setMap(diffuseMap));
    util::Material& material = currentShape(*this).material;
    // The result is null when the material has no array under this key. That case ends in the
    // branch that clears the opacity map.
    const util::Material::TexturePtr* diffuse = material.findTextureArray(diffuseMap);
    if (diffuse != nullptr && hasFourBytePixels(diffuse[0]))
        editMaterialTexture(L"material.opacitymap", key, setMap(opacityMap));
    else
        // The empty key resolves to the empty texture: the opacity map is cleared.
        editMaterialTexture(L"material.opacitymap", std::wstring(), setMap(opacityMap));
}

vm::StringArrayRef Processor::getMaterial(std::int32_t selector, std::int32_t mode) {
    enum { USED = 0, SHAPE = 1, GEOMETRY = 2 };
    constexpr std::int32_t CHANGED = 0;
    const Shape& shape = currentShape(*this);
    const CoreGeometry* geometry = shape.geometry.get();
    // The first mesh stands for the whole geometry, as it does in the material getters.
    const util::Mesh* mesh =
        geometry != nullptr && !geometry->meshes.empty() ? geometry->meshes.front().get() : nullptr;
    // Filled by the switch. The default branch returns early, so it holds a material whenever the
    // code after the switch runs.
    std::optional<util::Material> chosen;
    switch (selector) {
    case USED:
        // Without a mesh the shape's material is the one in use.
        chosen = mesh != nullptr ? mesh->material.applyValues(shape.material.getOwnValues()) : shape.material;
        break;
    // Lists the shape's material alone, without the mesh's values that the first selector puts
    // underneath.
    case SHAPE: chosen = shape.material; break;
    // Without a mesh there is no geometry material, so one with the empty shader is listed instead
    // of the shape's.
    case GEOMETRY: chosen = mesh != nullptr ? mesh->material : util::Material(util::Shader::getEmptyShader()); break;
    default: return RX::StringArray::emptyArray();
    }
    auto pairs = std::make_shared<RX::StringArray::Data>();
    // Mode 0 asks for the changed attributes only. Any other mode passes false.
    chosen->listAttributes(mode == CHANGED, *pairs);
    if (pairs->empty())
        return RX::StringArray::emptyArray();
    // Names and values alternate in one flat list, so six strings make three rows. The count must
    // be taken before the next line moves pairs away and leaves it null.
    const std::uint64_t rows = pairs->size() / 2;
    return std::make_shared<const RX::StringArray>(std::move(pairs), rows);
}
