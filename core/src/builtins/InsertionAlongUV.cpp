// "insertAlongUV": the current shape's faces covered with copies of an asset, one per texture
// cell of a set, bent onto the faces (util/uv/AssetAlongUV.h). The shape keeps its geometry
// unless a new one comes out.
#include "vm/Processor.h"

#include "builtins/values/AssetResolution.h"
#include "shape/Shape.h"
#include "util/math/NumberConversions.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/uv/AssetAlongUV.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Only the value 1 switches these behaviours on. Any other direction or alignment, such as the 0
// passed by the short overload, counts as off.
constexpr std::int32_t ALONG_VERTEX_NORMAL = 1;
constexpr std::int32_t KEEP_POSITION = 1;
const std::wstring PREFIX = L"insertAlongUV operation: ";
const std::wstring KEEPING = L" Keeping original geometry.";

// The first reason the shape's meshes cannot take the insertion, or empty.
std::wstring refusalOf(const CoreGeometry& geometry, std::size_t set) {
    // The meshes are checked before the ranges, and the first problem found wins. The index in the
    // message is the position in the shape's own mesh list, which is why this runs before the
    // meshes are merged.
    for (std::size_t i = 0; i < geometry.meshes.size(); ++i) {
        const util::Mesh& mesh = *geometry.meshes[i];
        if (set >= mesh.uvSets.size() || mesh.uvSets[set].empty())
            return L"Mesh " + std::to_wstring(i) + L" has no texture coordinates on uv set " + std::to_wstring(set) +
                   L"!";
        if (!mesh.edges.empty())
            return L"Not supported on edges.";
        if (!mesh.points.empty())
            return L"Not supported on vertices.";
    }
    for (int axis = 0; axis < 2; ++axis) {
        // The inverted start values leave lo above hi when no coordinate narrows them. Equal
        // bounds are refused too: a set whose u is 0.5 everywhere has no width to lay cells along.
        float lo = FLT_MAX, hi = -FLT_MAX;
        geometry.getUVBounds(set, axis, lo, hi);
        if (lo >= hi)
            return axis == 0 ? L"No u coordinates found!" : L"No v coordinates found!";
    }
    return {};
}

// The bits are gathered over all asset meshes, so each kind of problem gives at most one warning
// per insertion.
void reportProblems(Processor& processor, std::uint32_t problems) {
    const struct {
        util::AlongUVProblem bit;
        const wchar_t* text;
    } messages[] = {
        {util::ALONG_UV_NO_RANGE, L"Found no uv range in some shape faces."},
        {util::ALONG_UV_TOO_MANY_RANGES, L"Found too many uv ranges in some shape faces."},
        {util::ALONG_UV_NOT_TRI_OR_QUAD, L"Some shape faces are neither triangles nor quads."},
        {util::ALONG_UV_MAPPING_ERROR, L"Mapping error for some shape faces."},
    };
    for (const auto& m : messages)
        if ((problems & m.bit) != 0)
            processor.addWarning(PREFIX + m.text);
}

} // namespace

void Processor::insertAlongUV(double uvSet, const vm::StringRef& name, double height) {
    insertAlongUV(uvSet, name, height, 0, 0);
}

void Processor::insertAlongUV(double uvSet, const vm::StringRef& name, double height, std::int32_t direction,
                              std::int32_t alignment) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: insertAlongUV without a current shape");
    Shape& shape = *shapeStack.back();
    // Rounded first, then converted: 0.6 selects set 1. The range is tested while the value is
    // still signed, since -1 cast to size_t would become a huge index.
    const std::int32_t rounded = vm::d2i(std::nearbyint(uvSet));
    if (rounded < 0 || rounded >= static_cast<std::int32_t>(util::Mesh::UV_SET_COUNT)) {
        addWarning(PREFIX + L"Illegal uvset " + std::to_wstring(rounded) + L"!" + KEEPING);
        return;
    }
    const auto set = static_cast<std::size_t>(rounded);
    // A shape without elements is left alone without a warning. The test must come before
    // refusalOf, which dereferences the geometry.
    if (!shape.hasGeometryElements())
        return;
    const std::wstring refusal = refusalOf(*shape.geometry, set);
    if (!refusal.empty()) {
        addWarning(PREFIX + refusal + KEEPING);
        return;
    }

    // Merging works on a copy, so the shape's geometry is still intact if the operation gives up
    // further down.
    CoreGeometryRef merged(new CoreGeometry(*shape.geometry));
    CoreGeometry::mergeMeshes(merged);
    util::Matrix<float> working;
    // The transformation is taken from the merged geometry, as that is the one mapped below, and
    // is combined with the shape's size.
    util::Matrix<float>::multiply(working, shape.getSizeMatrix(), merged->getGeometryToScopeTrafo());

    const CoreGeometryRef asset = values::resolveGeometryAsset(*this, *name);
    util::Matrix<float> normalization = asset->getGeometryToScopeTrafo();
    // Shifts by the asset's lowest y. An asset whose box starts at y 0 therefore comes out the
    // same with either alignment.
    if (alignment == KEEP_POSITION)
        normalization.translate(0.f, asset->getBoundingBox().min.y, 0.f);

    std::uint32_t problems = 0;
    CoreGeometry::MeshList meshes;
    // Each asset mesh is mapped on its own against the single merged mesh. Meshes that give no
    // result are dropped, and the rest become separate meshes of the new geometry.
    for (const std::unique_ptr<util::Mesh>& mesh : asset->meshes) {
        std::unique_ptr<util::Mesh> out =
            util::mapAssetMeshAlongUV(*mesh, normalization, set, *merged->meshes.front(), working, height,
                                      direction == ALONG_VERTEX_NORMAL, problems);
        if (out)
            meshes.push_back(std::move(out));
    }
    // Reported before the test for an empty result, so the causes are also named when the shape
    // keeps its geometry.
    reportProblems(*this, problems);
    if (meshes.empty()) {
        addWarning(PREFIX + L"Resulted in empty geometry!" + KEEPING);
        return;
    }
    // The only place where the shape's geometry changes. The scope is fitted afterwards because it
    // has to follow the new geometry.
    shape.geometry.assign(CoreGeometryRef(new CoreGeometry("InsertAlongUVMesh", std::move(meshes))));
    shape.adaptScopeToGeometry();
}
