// One mesh per distinct material of a mesh's face-range material table.
#include "util/mesh/Mesh.h"
#include "util/RuntimeErrorST.h"

#include <map>
#include <string>

namespace util {

// Appends to out and leaves this mesh unchanged. Without a range table nothing is appended. If an
// illegal hole index throws, the parts finished before it remain in out.
void Mesh::splitByMaterial(std::vector<std::unique_ptr<Mesh>>& out) const {
    if (faceRangeMaterials.empty())
        return;
    // Groups in the order of the own value sets; ranges keep table order within a group.
    struct Group {
        // Points into this mesh, which does not change during the call. The first range of a group
        // supplies the material.
        const Material* material;
        IndexList faces;
    };
    std::map<MaterialContainerFlyweight, Group> groups;
    // Faces before the first range carry the default material; they would be lost otherwise.
    if (!faceRangeStarts.empty() && faceRangeStarts[0] > 0) {
        Group& leading = groups.try_emplace(material.getOwnValues(), Group{&material, {}}).first->second;
        for (std::uint32_t f = 0; f < faceRangeStarts[0] && f < faces.size(); ++f)
            leading.faces.push_back(f);
    }
    for (std::size_t j = 0; j < faceRangeMaterials.size(); ++j) {
        // A range ends where the next begins, and the last one runs to the final face: starts 0
        // and 4 with 10 faces give 0-3 and 4-9. A material without a start gets an empty range.
        const std::size_t first = j < faceRangeStarts.size() ? faceRangeStarts[j] : faces.size();
        const std::size_t end = j + 1 < faceRangeStarts.size() ? faceRangeStarts[j + 1] : faces.size();
        auto [it, added] = groups.try_emplace(faceRangeMaterials[j].getOwnValues(), Group{&faceRangeMaterials[j], {}});
        for (std::size_t f = first; f < end && f < faces.size(); ++f)
            it->second.faces.push_back(static_cast<std::uint32_t>(f));
    }

    const HoleMap holeMap(holes);
    out.reserve(out.size() + groups.size());
    std::size_t number = 0;
    for (const auto& entry : groups) {
        const Group& group = entry.second;
        ++number;
        // Maps old face numbers to positions in the part, so faces 4, 7, 9 become 0, 1, 2.
        std::map<std::uint32_t, std::uint32_t> newIndex;
        for (std::uint32_t f : group.faces)
            newIndex.emplace(f, static_cast<std::uint32_t>(newIndex.size()));

        PolygonList groupFaces;
        groupFaces.reserve(group.faces.size());
        IndexList groupHoles;
        for (std::uint32_t f : group.faces) {
            groupFaces.push_back(faces[f]);
            const auto holesOf = holeMap.holesOfFace.find(f);
            if (holesOf == holeMap.holesOfFace.end() || holesOf->second.empty())
                continue;
            // Each entry is the outer face, its holes, then HOLE_END. If face 9 is a hole of face
            // 4 in the example, the part gets 0, 2, HOLE_END.
            groupHoles.push_back(newIndex.at(f));
            for (std::uint32_t h : holesOf->second) {
                if (h >= faces.size())
                    throw RuntimeErrorST("illegal hole index.");
                // A hole outside the group's ranges is left out.
                const auto inGroup = newIndex.find(h);
                if (inGroup != newIndex.end())
                    groupHoles.push_back(inGroup->second);
            }
            groupHoles.push_back(HOLE_END);
        }

        // A lone group keeps the plain name; otherwise the parts are numbered from 1 in map order.
        std::string partName = name;
        if (groups.size() > 1)
            partName += "_" + std::to_string(number);
        // The part starts with the full vertex, normal and UV arrays, so the copied faces' indices
        // stay valid. The cleanup below then trims what its faces do not use.
        auto part =
            std::make_unique<Mesh>(partName, vertices, normals, uvSets, groupFaces, *group.material, groupHoles);
        part->allocateUVSets();
        // Taken before the move empties part; the mesh itself stays where it is on the heap.
        Mesh& added = *part;
        out.push_back(std::move(part));
        added.removeUnusedVertices();
        added.removeUnusedNormals();
        for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
            added.removeUnusedUVs(s);
    }
}

} // namespace util
