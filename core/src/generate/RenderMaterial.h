#pragma once

#include "util/materials/Material.h"
#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

#include <map>
#include <utility>

class ShapeTree;

// Combined render materials by shape material, then by mesh material, both compared by value
// (interned value sets have one address per value).
using MaterialValueKey = std::pair<const void*, const void*>;
using RenderMaterialCache = std::map<MaterialValueKey, std::map<MaterialValueKey, util::Material>>;

MaterialValueKey materialValueKey(const util::Material& material);

// The mesh's material with the shape material's own values over it, combined once per cache;
// textures the mesh cannot map are cleared; with highlight the name becomes "/tf/specialAlpha".
util::Material getRenderMaterial(const util::Mesh& mesh, const util::Material& shapeMaterial,
                                 RenderMaterialCache& cache, bool highlight);
// Sets the builtin key "diffuseColor" to the three values.
void setDiffuseColor(util::Material& material, double r, double g, double b);

// T(initial-shape origin - renderer origin) * the initial-shape rotation.
util::Matrix<float> rendererFrame(const ShapeTree& tree, const double* rendererOrigin);
