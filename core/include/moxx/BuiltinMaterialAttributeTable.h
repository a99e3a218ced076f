#pragma once

// The builtin material attributes, as one table from which the accessors, the setters, the name
// tables, the defaults and the key tables are generated. Each row calls the macro named after
// its kind; a user passes one macro per kind (an empty one to skip a kind):
//
//   SCALAR(accessor, name, keyRow, default)           a float key of one element
//   ELEMENT(accessor, name, keyRow, element, default)  one element of a colour or transform key
//   ALIAS(name, keyRow)                                 another name of a scalar key (no accessor)
//   URI(accessor, name, keyRow, element)                the URI text of one texture element
//   STRING(accessor, name, keyRow, default)             a string key
//   SHADER(accessor, name, keyRow)                      the name of the material's shader
//   RGB(name)                                           the colour as text (rule language only)
//   COLOR(accessor, keyRow)                             the three values of a colour key
//   TEXTURES(accessor, keyRow)                          the textures of a texture key
//
// keyRow is the row of MOXX_CORE_SHADER_KEYS. Float rows come first, then the string rows, each
// group in ascending code-unit order of the names; the vector and texture-list rows follow.
#define MOXX_BUILTIN_MATERIAL_ATTRIBUTES(SCALAR, ELEMENT, ALIAS, URI, STRING, SHADER, RGB, COLOR, TEXTURES)            \
    ELEMENT(ambient_b, "ambient.b", 7, 2, 0.0)                                                                         \
    ELEMENT(ambient_g, "ambient.g", 7, 1, 0.0)                                                                         \
    ELEMENT(ambient_r, "ambient.r", 7, 0, 0.0)                                                                         \
    SCALAR(bumpValue, "bumpValue", 0, 1.0)                                                                             \
    ELEMENT(bumpmap_rw, "bumpmap.rw", 11, 4, 0.0)                                                                      \
    ELEMENT(bumpmap_su, "bumpmap.su", 11, 0, 1.0)                                                                      \
    ELEMENT(bumpmap_sv, "bumpmap.sv", 11, 1, 1.0)                                                                      \
    ELEMENT(bumpmap_tu, "bumpmap.tu", 11, 2, 0.0)                                                                      \
    ELEMENT(bumpmap_tv, "bumpmap.tv", 11, 3, 0.0)                                                                      \
    ALIAS("color.a", 2)                                                                                                \
    ELEMENT(color_b, "color.b", 8, 2, 1.0)                                                                             \
    ELEMENT(color_g, "color.g", 8, 1, 1.0)                                                                             \
    ELEMENT(color_r, "color.r", 8, 0, 1.0)                                                                             \
    ELEMENT(colormap_rw, "colormap.rw", 12, 4, 0.0)                                                                    \
    ELEMENT(colormap_su, "colormap.su", 12, 0, 1.0)                                                                    \
    ELEMENT(colormap_sv, "colormap.sv", 12, 1, 1.0)                                                                    \
    ELEMENT(colormap_tu, "colormap.tu", 12, 2, 0.0)                                                                    \
    ELEMENT(colormap_tv, "colormap.tv", 12, 3, 0.0)                                                                    \
    ELEMENT(dirtmap_rw, "dirtmap.rw", 13, 4, 0.0)                                                                      \
    ELEMENT(dirtmap_su, "dirtmap.su", 13, 0, 1.0)                                                                      \
    ELEMENT(dirtmap_sv, "dirtmap.sv", 13, 1, 1.0)                                                                      \
    ELEMENT(dirtmap_tu, "dirtmap.tu", 13, 2, 0.0)                                                                      \
    ELEMENT(dirtmap_tv, "dirtmap.tv", 13, 3, 0.0)                                                                      \
    ELEMENT(emissive_b, "emissive.b", 9, 2, 0.0)                                                                       \
    ELEMENT(emissive_g, "emissive.g", 9, 1, 0.0)                                                                       \
    ELEMENT(emissive_r, "emissive.r", 9, 0, 0.0)                                                                       \
    ELEMENT(emissivemap_rw, "emissivemap.rw", 14, 4, 0.0)                                                              \
    ELEMENT(emissivemap_su, "emissivemap.su", 14, 0, 1.0)                                                              \
    ELEMENT(emissivemap_sv, "emissivemap.sv", 14, 1, 1.0)                                                              \
    ELEMENT(emissivemap_tu, "emissivemap.tu", 14, 2, 0.0)                                                              \
    ELEMENT(emissivemap_tv, "emissivemap.tv", 14, 3, 0.0)                                                              \
    SCALAR(metallic, "metallic", 1, 0.0)                                                                               \
    ELEMENT(metallicmap_rw, "metallicmap.rw", 15, 4, 0.0)                                                              \
    ELEMENT(metallicmap_su, "metallicmap.su", 15, 0, 1.0)                                                              \
    ELEMENT(metallicmap_sv, "metallicmap.sv", 15, 1, 1.0)                                                              \
    ELEMENT(metallicmap_tu, "metallicmap.tu", 15, 2, 0.0)                                                              \
    ELEMENT(metallicmap_tv, "metallicmap.tv", 15, 3, 0.0)                                                              \
    ELEMENT(normalmap_rw, "normalmap.rw", 16, 4, 0.0)                                                                  \
    ELEMENT(normalmap_su, "normalmap.su", 16, 0, 1.0)                                                                  \
    ELEMENT(normalmap_sv, "normalmap.sv", 16, 1, 1.0)                                                                  \
    ELEMENT(normalmap_tu, "normalmap.tu", 16, 2, 0.0)                                                                  \
    ELEMENT(normalmap_tv, "normalmap.tv", 16, 3, 0.0)                                                                  \
    ELEMENT(occlusionmap_rw, "occlusionmap.rw", 17, 4, 0.0)                                                            \
    ELEMENT(occlusionmap_su, "occlusionmap.su", 17, 0, 1.0)                                                            \
    ELEMENT(occlusionmap_sv, "occlusionmap.sv", 17, 1, 1.0)                                                            \
    ELEMENT(occlusionmap_tu, "occlusionmap.tu", 17, 2, 0.0)                                                            \
    ELEMENT(occlusionmap_tv, "occlusionmap.tv", 17, 3, 0.0)                                                            \
    SCALAR(opacity, "opacity", 2, 1.0)                                                                                 \
    SCALAR(opacitymap_cutoff, "opacitymap.cutoff", 3, 0.5)                                                             \
    ELEMENT(opacitymap_rw, "opacitymap.rw", 18, 4, 0.0)                                                                \
    ELEMENT(opacitymap_su, "opacitymap.su", 18, 0, 1.0)                                                                \
    ELEMENT(opacitymap_sv, "opacitymap.sv", 18, 1, 1.0)                                                                \
    ELEMENT(opacitymap_tu, "opacitymap.tu", 18, 2, 0.0)                                                                \
    ELEMENT(opacitymap_tv, "opacitymap.tv", 18, 3, 0.0)                                                                \
    SCALAR(reflectivity, "reflectivity", 4, 0.0)                                                                       \
    SCALAR(roughness, "roughness", 5, 1.0)                                                                             \
    ELEMENT(roughnessmap_rw, "roughnessmap.rw", 19, 4, 0.0)                                                            \
    ELEMENT(roughnessmap_su, "roughnessmap.su", 19, 0, 1.0)                                                            \
    ELEMENT(roughnessmap_sv, "roughnessmap.sv", 19, 1, 1.0)                                                            \
    ELEMENT(roughnessmap_tu, "roughnessmap.tu", 19, 2, 0.0)                                                            \
    ELEMENT(roughnessmap_tv, "roughnessmap.tv", 19, 3, 0.0)                                                            \
    SCALAR(shininess, "shininess", 6, 1.0)                                                                             \
    ELEMENT(specular_b, "specular.b", 10, 2, 0.0)                                                                      \
    ELEMENT(specular_g, "specular.g", 10, 1, 0.0)                                                                      \
    ELEMENT(specular_r, "specular.r", 10, 0, 0.0)                                                                      \
    ELEMENT(specularmap_rw, "specularmap.rw", 20, 4, 0.0)                                                              \
    ELEMENT(specularmap_su, "specularmap.su", 20, 0, 1.0)                                                              \
    ELEMENT(specularmap_sv, "specularmap.sv", 20, 1, 1.0)                                                              \
    ELEMENT(specularmap_tu, "specularmap.tu", 20, 2, 0.0)                                                              \
    ELEMENT(specularmap_tv, "specularmap.tv", 20, 3, 0.0)                                                              \
    URI(bumpmap, "bumpmap", 24, 0)                                                                                     \
    RGB("color.rgb")                                                                                                   \
    URI(colormap, "colormap", 25, 0)                                                                                   \
    URI(dirtmap, "dirtmap", 25, 1)                                                                                     \
    URI(emissivemap, "emissivemap", 26, 0)                                                                             \
    URI(metallicmap, "metallicmap", 27, 0)                                                                             \
    STRING(name, "name", 21, "TownforgeMaterial")                                                                      \
    URI(normalmap, "normalmap", 28, 0)                                                                                 \
    URI(occlusionmap, "occlusionmap", 29, 0)                                                                           \
    URI(opacitymap, "opacitymap", 30, 0)                                                                               \
    STRING(opacitymap_mode, "opacitymap.mode", 22, "blend")                                                            \
    URI(roughnessmap, "roughnessmap", 31, 0)                                                                           \
    SHADER(shader, "shader", 23)                                                                                       \
    URI(specularmap, "specularmap", 32, 0)                                                                             \
    COLOR(ambientColor, 7)                                                                                             \
    COLOR(diffuseColor, 8)                                                                                             \
    COLOR(emissiveColor, 9)                                                                                            \
    COLOR(specularColor, 10)                                                                                           \
    TEXTURES(bumpMap, 24)                                                                                              \
    TEXTURES(diffuseMap, 25)                                                                                           \
    TEXTURES(emissiveMap, 26)                                                                                          \
    TEXTURES(metallicMap, 27)                                                                                          \
    TEXTURES(normalMap, 28)                                                                                            \
    TEXTURES(occlusionMap, 29)                                                                                         \
    TEXTURES(opacityMap, 30)                                                                                           \
    TEXTURES(roughnessMap, 31)                                                                                         \
    TEXTURES(specularMap, 32)

// The keys of the core shader: KEY(row, name, kind, count) with the kind codes 0 shader name
// (no key), 3 float, 4 float array, 5 string, 7 texture array; count 0 for scalar kinds.
#define MOXX_CORE_SHADER_KEYS(KEY)                                                                                     \
    KEY(0, "bumpValue", 3, 0)                                                                                          \
    KEY(1, "metallic", 3, 0)                                                                                           \
    KEY(2, "opacity", 3, 0)                                                                                            \
    KEY(3, "opacityMap.cutoff", 3, 0)                                                                                  \
    KEY(4, "reflectivity", 3, 0)                                                                                       \
    KEY(5, "roughness", 3, 0)                                                                                          \
    KEY(6, "shininess", 3, 0)                                                                                          \
    KEY(7, "ambientColor", 4, 3)                                                                                       \
    KEY(8, "diffuseColor", 4, 3)                                                                                       \
    KEY(9, "emissiveColor", 4, 3)                                                                                      \
    KEY(10, "specularColor", 4, 3)                                                                                     \
    KEY(11, "bumpmapTrafo", 4, 5)                                                                                      \
    KEY(12, "colormapTrafo", 4, 5)                                                                                     \
    KEY(13, "dirtmapTrafo", 4, 5)                                                                                      \
    KEY(14, "emissivemapTrafo", 4, 5)                                                                                  \
    KEY(15, "metallicmapTrafo", 4, 5)                                                                                  \
    KEY(16, "normalmapTrafo", 4, 5)                                                                                    \
    KEY(17, "occlusionmapTrafo", 4, 5)                                                                                 \
    KEY(18, "opacitymapTrafo", 4, 5)                                                                                   \
    KEY(19, "roughnessmapTrafo", 4, 5)                                                                                 \
    KEY(20, "specularmapTrafo", 4, 5)                                                                                  \
    KEY(21, "name", 5, 0)                                                                                              \
    KEY(22, "opacityMap.mode", 5, 0)                                                                                   \
    KEY(23, "shader", 0, 0)                                                                                            \
    KEY(24, "bumpMap", 7, 1)                                                                                           \
    KEY(25, "diffuseMap", 7, 2)                                                                                        \
    KEY(26, "emissiveMap", 7, 1)                                                                                       \
    KEY(27, "metallicMap", 7, 1)                                                                                       \
    KEY(28, "normalMap", 7, 1)                                                                                         \
    KEY(29, "occlusionMap", 7, 1)                                                                                      \
    KEY(30, "opacityMap", 7, 1)                                                                                        \
    KEY(31, "roughnessMap", 7, 1)                                                                                      \
    KEY(32, "specularMap", 7, 1)

// A row macro that expands to nothing, for the kinds a user skips.
#define MOXX_BMA_SKIP(...)
