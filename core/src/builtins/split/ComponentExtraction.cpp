/*
 * Turns component meshes into one flat list of components of a requested kind, from which the
 * component split's selectors then pick. Most kinds are extracted mesh by mesh, so the list
 * follows mesh order. Materials instead take a single pass over all meshes, because one group may
 * gather faces from several of them. Components can point into the meshes, so the caller must keep
 * those alive longer than the list.
 */
#include "builtins/split/ComponentExtraction.h"

#include "builtins/comp/Component.h"
#include "util/materials/Material.h"
#include "util/mesh/Mesh.h"
#include "util/RuntimeErrorST.h"

#include <map>
#include <memory>
#include <utility>

namespace split {

const char* compKindName(std::int32_t kind) {
    // Indexed by the kind's value, so the order must follow CompKind: 3 gives "f".
    static const char* const NAMES[] = {"v", "e", "fe", "f", "g", "m", "h"};
    return kind >= 0 && kind <= COMP_HOLES ? NAMES[kind] : nullptr;
}

namespace {

// Material groups are told apart by the order of their own value sets, not by name: two
// materials of one name with different values make two groups.
struct MaterialValuesLess {
    bool operator()(const util::detail::MaterialContainer* a, const util::detail::MaterialContainer* b) const {
        return *a < *b;
    }
};

// Only a single component with a polygon index has a face to look up; others take the mesh-wide
// material.
const util::Material& materialOf(const util::Mesh& mesh, const Component& component) {
    const auto* single = dynamic_cast<const SingleComponent*>(&component);
    if (single == nullptr || single->polygonIndex == SingleComponent::OWN_POLYGON)
        return mesh.material;
    return mesh.getFaceMaterial(single->polygonIndex);
}

// The map only borrows the groups that out owns; their addresses hold while out grows. Faces with
// materials A, B, A give two groups, A first with two members.
void groupByMaterial(ComponentMeshList& meshes, ComponentList& out, bool classify) {
    std::map<const util::detail::MaterialContainer*, GroupedComponent*, MaterialValuesLess> groups;
    for (const auto& mesh : meshes) {
        ComponentList faces;
        extractFaceComponents(*mesh, faces, classify, true);
        for (auto& face : faces) {
            // Read before the face is moved into its group below.
            const util::detail::MaterialContainer* key = &materialOf(*mesh, *face).ownValues();
            auto found = groups.find(key);
            if (found == groups.end()) {
                auto group = std::make_unique<GroupedComponent>();
                found = groups.emplace(key, group.get()).first;
                out.push_back(std::move(group));
            }
            found->second->addMember(std::move(face));
        }
    }
}

} // namespace

void extractComponents(std::int32_t kind, ComponentMeshList& meshes, ComponentList& out, bool classify,
                       bool roofEdges) {
    out.clear();
    if (meshes.empty())
        return;
    // Past this check, and with materials returning early, the switch's default can only mean
    // holes.
    if (kind < COMP_VERTICES || kind > COMP_HOLES)
        throw util::RuntimeErrorST("Unknown comp set selector.");
    if (kind == COMP_MATERIALS) {
        groupByMaterial(meshes, out, classify);
        return;
    }
    for (const auto& mesh : meshes) {
        switch (kind) {
        case COMP_VERTICES: extractVertexComponents(*mesh, out, classify); break;
        case COMP_EDGES: extractEdgeComponents(*mesh, out, roofEdges); break;
        case COMP_FACE_EDGES: extractFaceEdgeComponents(*mesh, out, classify); break;
        case COMP_FACES: extractFaceComponents(*mesh, out, classify, false); break;
        case COMP_MESHES: {
            ComponentList members;
            extractFaceComponents(*mesh, members, classify, true);
            auto group = std::make_unique<GroupedComponent>();
            for (auto& member : members)
                group->addMember(std::move(member));
            // Pushed even without members, so a component's index equals its mesh's index.
            out.push_back(std::move(group));
            break;
        }
        default: // COMP_HOLES: holes come out with the reversed orientation of their stored loops
            mesh->invertFaces();
            extractHoleComponents(*mesh, out);
            break;
        }
    }
}

} // namespace split
