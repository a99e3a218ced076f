// Component meshes: the scope-space copies that extraction works on, and the meshes that selected
// components become again.
#include "builtins/comp/Component.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/MeshMaterial.h"

#include <utility>

// Gives one transformed copy per geometry mesh, in geometry order. The list is emptied first, so a
// shape without geometry elements leaves it empty.
void Shape::getComponentMeshes(std::vector<std::unique_ptr<util::Mesh>>& out) const {
    out.clear();
    if (!hasGeometryElements())
        return;
    util::Matrix<float> m;
    util::Matrix<float>::multiply(m, getSizeMatrix(), geometry->getGeometryToScopeTrafo());
    out.reserve(geometry->meshes.size());
    for (const std::unique_ptr<util::Mesh>& mesh : geometry->meshes)
        out.push_back(std::make_unique<util::Mesh>(*mesh, m));
}

// Copies this component's polygon and its hole faces, then writes a hole group in the numbering of
// the new list. With two polygons already collected and a source group of 4, 7, 9, HOLE_END, face
// 4 becomes polygon 2, its holes become 3 and 4, and the new group reads 2, 3, 4, HOLE_END.
void SingleComponent::appendPolygonWithHoles(util::Mesh::PolygonList& polygons,
                                             util::Mesh::IndexList& holeTable) const {
    polygons.push_back(getPolygon());
    const auto n = static_cast<std::uint32_t>(polygons.size() - 1);
    // Hole groups name faces; a point or edge component has none.
    if (polygonIndex == OWN_POLYGON || mesh->holes.empty() || !mesh->points.empty() || !mesh->edges.empty())
        return;
    // Find the group that starts with this face; groups end at HOLE_END.
    const util::Mesh::IndexList& table = mesh->holes;
    std::size_t at = 0;
    // Only the first entry of a group is compared and the rest is skipped, because an index
    // further in names a hole. A face that occurs only as a hole therefore finds no group and
    // stays a plain polygon.
    while (at < table.size() && table[at] != polygonIndex) {
        while (at < table.size() && table[at] != util::Mesh::HOLE_END)
            ++at;
        ++at;
    }
    if (at >= table.size())
        return;
    std::size_t end = at + 1;
    while (end < table.size() && table[end] != util::Mesh::HOLE_END)
        ++end;
    // A group without holes adds nothing to the new table.
    if (end == at + 1)
        return;
    holeTable.push_back(n);
    for (std::size_t k = at + 1; k < end; ++k) {
        polygons.push_back(mesh->faces[table[k]]);
        holeTable.push_back(static_cast<std::uint32_t>(polygons.size() - 1));
    }
    holeTable.push_back(util::Mesh::HOLE_END);
}

namespace {

// Index of the material range that covers the face (the last range starting at or before it).
std::size_t rangeOfFace(const util::Mesh& mesh, std::uint32_t face) {
    // Relies on the starts being ascending. With starts 0, 4 and 9, face 5 passes 0 and 4, stops
    // at 9 and gives range 1. An empty list gives 0.
    std::size_t r = 0;
    for (std::size_t i = 0; i < mesh.faceRangeStarts.size() && mesh.faceRangeStarts[i] <= face; ++i)
        r = i;
    return r;
}

// The mesh made of the polygons P (and hole table H) collected from source mesh M, with the
// material range of each polygon when M has ranges.
std::unique_ptr<util::Mesh> buildComponentMesh(const util::Mesh& source, util::Mesh::PolygonList polygons,
                                               util::Mesh::IndexList holes, const std::vector<std::size_t>& ranges,
                                               bool withRanges) {
    std::unique_ptr<util::Mesh> out;
    // The first polygon decides the kind of the whole mesh, so the list must not be empty. The
    // caller ensures this, since each component appends its own polygon first.
    const std::size_t corners = polygons.front().vertexIndices.size();
    if (corners == 1) {
        out = std::make_unique<util::Mesh>(source.name, source.vertices, util::Mesh::PolygonList{},
                                           std::move(polygons), util::makeDefaultMeshMaterial());
    } else if (corners == 2) {
        out = std::make_unique<util::Mesh>(source.name, source.vertices, std::move(polygons),
                                           util::Mesh::PolygonList{}, util::makeDefaultMeshMaterial());
    } else {
        out = std::make_unique<util::Mesh>(source.name, source.vertices, source.normals, source.uvSets,
                                           std::move(polygons), source.material, std::move(holes));
        std::vector<util::Material> materials;
        util::Mesh::IndexList starts;
        if (withRanges) {
            // Polygon that opened the current material range. Neighbouring source ranges with
            // equal materials are merged: for ranges 0, 0, 2, 1 where 0 and 2 have equal
            // materials, the new starts are 0 and 3.
            std::size_t startedBy = 0;
            for (std::size_t u = 0; u < out->faces.size(); ++u) {
                const util::Material& m = source.faceRangeMaterials[ranges[u]];
                const bool otherRange = materials.empty() || ranges[u] != ranges[startedBy];
                if (otherRange && (materials.empty() || !util::haveEqualOwnValues(m, materials.back()))) {
                    materials.push_back(m);
                    starts.push_back(static_cast<std::uint32_t>(u));
                    startedBy = u;
                }
            }
        }
        // One material for all faces needs no ranges and becomes the mesh material. Without any
        // collected material the mesh keeps the source's own and both range lists end up empty.
        if (materials.size() == 1) {
            out->material = materials.front();
        } else {
            out->faceRangeMaterials = std::move(materials);
            out->faceRangeStarts = std::move(starts);
        }
    }
    // The constructors got the complete vertex list so that the copied polygon indices stayed
    // valid; only now can unreferenced vertices go.
    out->removeUnusedVertices();
    return out;
}

} // namespace

// Consumes the components and appends one mesh per distinct source mesh, ordered by the first
// component that uses it. Existing entries of the output list are kept.
void createComponentMeshes(ComponentMeshList& out, ComponentList& components) {
    ComponentList flat;
    for (std::unique_ptr<Component>& c : components) {
        // Slots are null once selectComponent has taken their component.
        if (!c)
            continue;
        if (auto* group = dynamic_cast<GroupedComponent*>(c.get()))
            group->flattenInto(flat);
        else
            flat.push_back(std::move(c));
    }
    components.clear();

    std::vector<bool> done(flat.size(), false);
    for (std::size_t i = 0; i < flat.size(); ++i) {
        if (done[i])
            continue;
        // The cast is unchecked, so flattening must leave no group in the list.
        const util::Mesh* source = static_cast<const SingleComponent&>(*flat[i]).mesh;
        util::Mesh::PolygonList polygons;
        util::Mesh::IndexList holes;
        std::vector<std::size_t> ranges;
        bool withRanges = false;
        for (std::size_t j = i; j < flat.size(); ++j) {
            const auto& c = static_cast<const SingleComponent&>(*flat[j]);
            if (done[j] || c.mesh != source)
                continue;
            c.appendPolygonWithHoles(polygons, holes);
            if (j == i)
                withRanges = polygons.front().vertexIndices.size() > 2 && !source->faceRangeStarts.empty();
            // Only the new entries are filled, so a face and its holes share the face's range. A
            // face with two holes that takes the list from three to six polygons adds three
            // copies.
            if (withRanges)
                ranges.resize(polygons.size(), rangeOfFace(*source, c.polygonIndex));
            done[j] = true;
        }
        out.push_back(buildComponentMesh(*source, std::move(polygons), std::move(holes), ranges, withRanges));
    }
}
