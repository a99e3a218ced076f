// The material getters: each element comes from the shape's own material when the shape set it,
// else from the first mesh's material; the chosen material answers from its own values, then its
// fallback. A geometry without meshes reads the shape's own material throughout.
#include "vm/Processor.h"

#include "moxx/URI.h"
#include "resources/BuiltinAssets.h"
#include "shape/Shape.h"
#include "util/HexColor.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/MaterialContainer.h"
#include "util/materials/Shader.h"
#include "util/materials/Texture.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The getters of this group reach the shape through this check, so calling one with an empty stack
// throws and does not return a default.
const Shape& currentShape(const Processor& processor) {
    if (processor.shapeStack.empty())
        throw std::runtime_error("SPU: material getter without a current shape");
    return *processor.shapeStack.back();
}

// The first mesh's material, or the shape's own one when the geometry has no mesh.
const util::Material& meshMaterial(const Shape& shape) {
    // A missing geometry, an empty mesh list and a null first mesh all lead to the shape's own
    // material. Later meshes are not consulted, even when their materials differ.
    const CoreGeometry* geometry = shape.geometry.get();
    if (geometry != nullptr && !geometry->meshes.empty() && geometry->meshes.front() != nullptr)
        return geometry->meshes.front()->material;
    return shape.material;
}

// The row picks the key from coreShaderKeyIndexTable and the element picks a component under that
// key. The choice is made per element, so two components of one key may come from different
// materials.
const util::Material& sourceOf(const Shape& shape, std::size_t row, std::uint64_t element) {
    return shape.material.selectSourceForElement(meshMaterial(shape), util::coreShaderKeyIndexTable[row], element);
}

// The row and element must be the same in the choice of the source and in the read. Otherwise the
// value could be taken from a material that was chosen for another attribute.
double floatOf(const Processor& processor, std::size_t row, std::uint64_t element) {
    return sourceOf(currentShape(processor), row, element).floatElement(util::coreShaderKeyIndexTable[row], element);
}

// Returns a new shared string holding a copy, so a result already handed out does not change when
// the material is edited later.
vm::StringRef stringOf(const Processor& processor, std::size_t row) {
    const std::wstring& value =
        sourceOf(currentShape(processor), row, 0).stringElement(util::coreShaderKeyIndexTable[row], 0);
    return std::make_shared<const std::wstring>(value);
}

// The name the texture was set with; the substitute of a texture that did not resolve reads as
// its own URI.
vm::StringRef textureNameOf(const Processor& processor, std::size_t row, std::uint64_t element) {
    // Built once on first use and then shared by all calls, which hand out this same string for
    // every unresolved texture.
    static const vm::StringRef unknown =
        std::make_shared<const std::wstring>(BuiltinAssets::unknownTextureURI()->getWideString());
    const std::uint64_t key = util::coreShaderKeyIndexTable[row];
    const util::Material& source = sourceOf(currentShape(processor), row, element);
    // The texture is looked up only to recognise the substitute. If "wall.jpg" did not resolve,
    // the result is the substitute's URI and not "wall.jpg". In other cases, including a null
    // texture, the stored name is returned.
    const util::Material::TexturePtr texture = source.getMaterialTextureWithFallback(key, element);
    if (texture != nullptr && texture->getName() == *unknown)
        return unknown;
    return std::make_shared<const std::wstring>(source.stringElement(key, element));
}

} // namespace

double Processor::material$ambient$b() {
    // Colours occupy rows 7 to 10: ambient, color, emissive and specular. In each of them elements
    // 0, 1 and 2 are red, green and blue.
    return floatOf(*this, 7, 2);
}

double Processor::material$ambient$g() {
    return floatOf(*this, 7, 1);
}

double Processor::material$ambient$r() {
    return floatOf(*this, 7, 0);
}

double Processor::material$bumpValue() {
    // Rows 0 to 6 hold single numbers, so their getters always read element 0.
    return floatOf(*this, 0, 0);
}

double Processor::material$bumpmap$rw() {
    // Rows 11 to 20 hold five numbers per map: su, sv, tu, tv and rw as elements 0 to 4. The
    // methods are sorted by name, which is why rw, the last element, comes first.
    return floatOf(*this, 11, 4);
}

double Processor::material$bumpmap$su() {
    return floatOf(*this, 11, 0);
}

double Processor::material$bumpmap$sv() {
    return floatOf(*this, 11, 1);
}

double Processor::material$bumpmap$tu() {
    return floatOf(*this, 11, 2);
}

double Processor::material$bumpmap$tv() {
    return floatOf(*this, 11, 3);
}

double Processor::material$color$b() {
    // Row 8 gives the three channels that material$color$rgb joins into one text.
    return floatOf(*this, 8, 2);
}

double Processor::material$color$g() {
    return floatOf(*this, 8, 1);
}

double Processor::material$color$r() {
    return floatOf(*this, 8, 0);
}

double Processor::material$colormap$rw() {
    // The numbers of this map are in row 12, while its texture is in row 25. The two tables of
    // rows must not be mixed up when a getter is added.
    return floatOf(*this, 12, 4);
}

double Processor::material$colormap$su() {
    return floatOf(*this, 12, 0);
}

double Processor::material$colormap$sv() {
    return floatOf(*this, 12, 1);
}

double Processor::material$colormap$tu() {
    return floatOf(*this, 12, 2);
}

double Processor::material$colormap$tv() {
    return floatOf(*this, 12, 3);
}

double Processor::material$dirtmap$rw() {
    // The dirt map has a row of its own for its five numbers, but its texture is element 1 of the
    // row it shares with the color map.
    return floatOf(*this, 13, 4);
}

double Processor::material$dirtmap$su() {
    return floatOf(*this, 13, 0);
}

double Processor::material$dirtmap$sv() {
    return floatOf(*this, 13, 1);
}

double Processor::material$dirtmap$tu() {
    return floatOf(*this, 13, 2);
}

double Processor::material$dirtmap$tv() {
    return floatOf(*this, 13, 3);
}

double Processor::material$emissive$b() {
    // Row 9 is the colour and row 14 the numbers of the emissive map. They are looked up
    // separately, so one may come from the shape and the other from the mesh.
    return floatOf(*this, 9, 2);
}

double Processor::material$emissive$g() {
    return floatOf(*this, 9, 1);
}

double Processor::material$emissive$r() {
    return floatOf(*this, 9, 0);
}

double Processor::material$emissivemap$rw() {
    return floatOf(*this, 14, 4);
}

double Processor::material$emissivemap$su() {
    return floatOf(*this, 14, 0);
}

double Processor::material$emissivemap$sv() {
    return floatOf(*this, 14, 1);
}

double Processor::material$emissivemap$tu() {
    return floatOf(*this, 14, 2);
}

double Processor::material$emissivemap$tv() {
    return floatOf(*this, 14, 3);
}

double Processor::material$metallic() {
    // A single number in row 1, apart from the metallic map in row 15.
    return floatOf(*this, 1, 0);
}

double Processor::material$metallicmap$rw() {
    return floatOf(*this, 15, 4);
}

double Processor::material$metallicmap$su() {
    return floatOf(*this, 15, 0);
}

double Processor::material$metallicmap$sv() {
    return floatOf(*this, 15, 1);
}

double Processor::material$metallicmap$tu() {
    return floatOf(*this, 15, 2);
}

double Processor::material$metallicmap$tv() {
    return floatOf(*this, 15, 3);
}

double Processor::material$normalmap$rw() {
    // Row 16, with the same order of elements as the other maps.
    return floatOf(*this, 16, 4);
}

double Processor::material$normalmap$su() {
    return floatOf(*this, 16, 0);
}

double Processor::material$normalmap$sv() {
    return floatOf(*this, 16, 1);
}

double Processor::material$normalmap$tu() {
    return floatOf(*this, 16, 2);
}

double Processor::material$normalmap$tv() {
    return floatOf(*this, 16, 3);
}

double Processor::material$occlusionmap$rw() {
    // Row 17. There is no single number for occlusion among these getters, only the map.
    return floatOf(*this, 17, 4);
}

double Processor::material$occlusionmap$su() {
    return floatOf(*this, 17, 0);
}

double Processor::material$occlusionmap$sv() {
    return floatOf(*this, 17, 1);
}

double Processor::material$occlusionmap$tu() {
    return floatOf(*this, 17, 2);
}

double Processor::material$occlusionmap$tv() {
    return floatOf(*this, 17, 3);
}

double Processor::material$opacity() {
    // material$color$a reads the same row and element, so a change here must be made there too.
    return floatOf(*this, 2, 0);
}

double Processor::material$opacitymap$cutoff() {
    // The cutoff is a single number in row 3. It is not a sixth element of the opacity map's row
    // 18.
    return floatOf(*this, 3, 0);
}

double Processor::material$opacitymap$rw() {
    return floatOf(*this, 18, 4);
}

double Processor::material$opacitymap$su() {
    return floatOf(*this, 18, 0);
}

double Processor::material$opacitymap$sv() {
    return floatOf(*this, 18, 1);
}

double Processor::material$opacitymap$tu() {
    return floatOf(*this, 18, 2);
}

double Processor::material$opacitymap$tv() {
    return floatOf(*this, 18, 3);
}

double Processor::material$reflectivity() {
    // Reflectivity, roughness and shininess are the last of the single numbers, in rows 4, 5 and
    // 6.
    return floatOf(*this, 4, 0);
}

double Processor::material$roughness() {
    return floatOf(*this, 5, 0);
}

double Processor::material$roughnessmap$rw() {
    return floatOf(*this, 19, 4);
}

double Processor::material$roughnessmap$su() {
    return floatOf(*this, 19, 0);
}

double Processor::material$roughnessmap$sv() {
    return floatOf(*this, 19, 1);
}

double Processor::material$roughnessmap$tu() {
    return floatOf(*this, 19, 2);
}

double Processor::material$roughnessmap$tv() {
    return floatOf(*this, 19, 3);
}

double Processor::material$shininess() {
    return floatOf(*this, 6, 0);
}

double Processor::material$specular$b() {
    // Row 10 is the last of the colour rows. Row 11 already belongs to the bump map, so an element
    // index cannot run on from one group to the next.
    return floatOf(*this, 10, 2);
}

double Processor::material$specular$g() {
    return floatOf(*this, 10, 1);
}

double Processor::material$specular$r() {
    return floatOf(*this, 10, 0);
}

double Processor::material$specularmap$rw() {
    // Row 20 is the last of the map rows read as numbers. The rows read from 21 on are texts and
    // textures.
    return floatOf(*this, 20, 4);
}

double Processor::material$specularmap$su() {
    return floatOf(*this, 20, 0);
}

double Processor::material$specularmap$sv() {
    return floatOf(*this, 20, 1);
}

double Processor::material$specularmap$tu() {
    return floatOf(*this, 20, 2);
}

double Processor::material$specularmap$tv() {
    return floatOf(*this, 20, 3);
}

// The same value as material$opacity.
double Processor::material$color$a() {
    // Alpha is not a fourth element of color's row 8, where these getters read only elements 0 to
    // 2.
    return floatOf(*this, 2, 0);
}

vm::StringRef Processor::material$name() {
    // Rows 21 and 22 are plain texts read through stringOf, so the check for a substitute texture
    // does not apply to them.
    return stringOf(*this, 21);
}

vm::StringRef Processor::material$opacitymap$mode() {
    return stringOf(*this, 22);
}

vm::StringRef Processor::material$bumpmap() {
    // Textures are in rows 24 to 32. Row 23 is not read by these getters.
    return textureNameOf(*this, 24, 0);
}

vm::StringRef Processor::material$colormap() {
    // Color map and dirt map are two elements of one texture array in row 25. Processor::texture
    // writes element 0 of the same row.
    return textureNameOf(*this, 25, 0);
}

vm::StringRef Processor::material$dirtmap() {
    return textureNameOf(*this, 25, 1);
}

vm::StringRef Processor::material$emissivemap() {
    // From here on the texture row is the map's number row plus 12: 14 and 26 for emissive, up to
    // 20 and 32 for specular. Bump, color and dirt do not follow this.
    return textureNameOf(*this, 26, 0);
}

vm::StringRef Processor::material$metallicmap() {
    return textureNameOf(*this, 27, 0);
}

vm::StringRef Processor::material$normalmap() {
    return textureNameOf(*this, 28, 0);
}

vm::StringRef Processor::material$occlusionmap() {
    return textureNameOf(*this, 29, 0);
}

vm::StringRef Processor::material$opacitymap() {
    // Processor::texture sets or clears this entry together with the color map, so the result can
    // change without a direct edit of the opacity map.
    return textureNameOf(*this, 30, 0);
}

vm::StringRef Processor::material$roughnessmap() {
    return textureNameOf(*this, 31, 0);
}

vm::StringRef Processor::material$specularmap() {
    return textureNameOf(*this, 32, 0);
}

// The shape's own shader once it set one, else the first mesh's, fallbacks aside.
vm::StringRef Processor::material$shader() {
    const Shape& shape = currentShape(*this);
    // Decided once for the whole shader and only from own values, unlike the other getters, which
    // go through sourceOf. A geometry without meshes gives the shape's shader in either branch.
    const util::Material& source = shape.material.ownValues().isShaderSet() != 0 ? shape.material : meshMaterial(shape);
    return std::make_shared<const std::wstring>(source.ownValues().getShader().getName());
}

vm::StringRef Processor::material$color$rgb() {
    // Each channel goes through its own getter and may come from a different source. The helper
    // takes them in the order r, g, b, not in the order they are read here.
    const double b = material$color$b();
    const double g = material$color$g();
    const double r = material$color$r();
    return std::make_shared<const std::wstring>(util::toHexColorString(r, g, b));
}
