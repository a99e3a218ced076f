// The face filter of the offset builtin: the current shape keeps only its border or its inside
// faces, with the scope fitted to what it keeps.
#include "vm/Processor.h"

#include "builtins/comp/Component.h"
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <memory>
#include <string>
#include <utility>

void Processor::keepFaces(std::int32_t selector) {
    Shape& shape = *shapeStack.back();
    if (!shape.hasGeometryElements() || selector == 12) // all
        return;

    std::int32_t wanted = 0;
    if (selector == 13) // border
        wanted = Component::BORDER;
    else if (selector == 14) // inside
        wanted = Component::INSIDE;
    std::wstring rule;
    for (unsigned char c : getCurrentRuleName())
        rule.push_back(static_cast<wchar_t>(c));
    if (wanted == 0) {
        addError(L"Rule '" + rule + L"' : internal error in keepFaces, unknown selector.");
        return;
    }

    ComponentMeshList meshes;
    shape.getComponentMeshes(meshes);
    ComponentList faces;
    for (const auto& mesh : meshes)
        extractFaceComponents(*mesh, faces, true, false);
    ComponentList kept;
    for (auto& face : faces)
        if ((face->classes & wanted) != 0)
            kept.push_back(std::move(face));
    if (kept.empty()) {
        addWarning(L"Rule '" + rule + L"' : no face selected, ignoring operation.");
        return;
    }

    ComponentMeshList keptMeshes;
    createComponentMeshes(keptMeshes, kept);
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("from comp split", std::move(keptMeshes))));
    // The meshes are in the scope's axes, scaled by its size: the new scope spans their box,
    // moved along the scope's own axes; pivot and scope rotation stay.
    shape.adaptScopeToGeometry();
}
