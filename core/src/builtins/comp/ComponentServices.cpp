// Processor members around components: handing a selected component to a pattern child, the
// face components of the current shape for the geometry queries, and the rule name that
// builtins put into their messages.
#include "builtins/comp/Component.h"

#include "moxx/LogFormatter.h"
#include "rules/LBC.h"
#include "shape/Shape.h"
#include "util/common/StringUtils.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"
#include "vm/ShapePlacement.h"

#include <utility>

namespace {

// These selectors make SingleComponent::matches read the object normal; the street selectors 41 to
// 47 belong here because they test it as well. The list must stay in step with that method.
bool isObjectSelector(std::int32_t selector) {
    return (selector >= 19 && selector <= 29) || (selector >= 41 && selector <= 47);
}

// Directions 30 to 35 and bands 36 to 40 are the ones tested against the world normal.
bool isWorldSelector(std::int32_t selector) {
    return selector >= 30 && selector <= 40;
}

} // namespace

// Gives an empty string when there is no predecessor shape, no rule data or no matching method, so
// messages can be built in any state.
std::string Processor::getCurrentRuleName() const {
    if (predecessorShape == nullptr || lbc == nullptr)
        return std::string();
    const LBC::RuleMethod* method = ruleMethodOf(*lbc, predecessorShape->ruleIndex);
    if (method == nullptr)
        return std::string();
    return util::StringUtils::toASCII(method->name + method->descriptor);
}

bool Processor::selectComponent(Shape& currentShape, ComponentList& components, std::size_t index, bool merge,
                                ComponentList& mergeList, std::vector<std::unique_ptr<Shape>>& successors,
                                std::int32_t selector, const std::shared_ptr<FaceTrimPlaneInputs>& trimPlaneInputs,
                                const PiecePlacement* placement) {
    // Moving the component out leaves a null slot, so a component is handed on at most once; a
    // second selection of the same index returns false.
    std::unique_ptr<Component> component = std::move(components[index]);
    if (!component)
        return false;
    // Merged components are only queued here. No successor is created and the placement is not
    // used.
    if (merge) {
        mergeList.push_back(std::move(component));
        return true;
    }
    std::unique_ptr<Shape> successor = component->createShape(currentShape, trimPlaneInputs, placement);
    // The component has already left its slot and is destroyed on return, so a failed one cannot
    // be selected again.
    if (!successor) {
        moxx::LogWarning("Rule '%s' InitialShape '%s': illegal component geometry, no shape created.") %
            getCurrentRuleName() % "<?>";
        return false;
    }
    successor->compSel = selector;
    successors.push_back(std::move(successor));
    return true;
}

// Appends to the components but refills the meshes. The components point into those meshes, which
// must therefore outlive them and must not be refilled while they are in use.
void Processor::collectFaceComponents(std::int32_t selector, ComponentList& out, ComponentMeshList& meshes,
                                      bool withNonFaces) {
    const Shape& shape = *shapeStack.back();
    if (!shape.hasGeometryElements())
        return;
    shape.getComponentMeshes(meshes);
    // Components that were in the list before this call keep their normals.
    const std::size_t first = out.size();
    for (const std::unique_ptr<util::Mesh>& mesh : meshes)
        extractFaceComponents(*mesh, out, false, withNonFaces);
    // Only the normal that the selector family reads is computed. Scope selectors such as 1 to 11
    // use the polygon's own normal and need neither matrix.
    if (isObjectSelector(selector)) {
        const util::Matrix<float> n = makeObjectNormalMatrix(shape);
        for (std::size_t i = first; i < out.size(); ++i)
            out[i]->setObjectNormal(n);
    } else if (isWorldSelector(selector)) {
        const util::Matrix<float> n = makeWorldNormalMatrix(shape, derivationContext->initialShapeRotationMatrix);
        for (std::size_t i = first; i < out.size(); ++i)
            out[i]->setWorldNormal(n);
    }
}

// Sums the matching faces net of their holes, measured on the scope-space copies: a face of 12
// with holes of 2 and 1 counts as 9.
double Processor::componentArea(std::int32_t selector) {
    ComponentMeshList meshes;
    ComponentList components; // destroyed before the meshes it points into
    collectFaceComponents(selector, components, meshes, false);
    double area = 0.0;
    for (const std::unique_ptr<Component>& c : components) {
        if (!c || !c->matches(*this, selector))
            continue;
        const auto& single = static_cast<const SingleComponent&>(*c);
        const util::Mesh& mesh = *single.mesh;
        const util::Mesh::Polygon& face = single.getPolygon();
        area += util::Mesh::computeFaceArea(mesh.vertices, face, face.normal);
        if (mesh.holes.empty())
            continue;
        const std::size_t holes = mesh.getFaceHoleCount(single.polygonIndex);
        for (std::uint32_t j = 0; j < holes; ++j) {
            const util::Mesh::Polygon& hole = mesh.faces[mesh.getFaceHoleIndex(single.polygonIndex, j)];
            area -= util::Mesh::computeFaceArea(mesh.vertices, hole, hole.normal);
        }
    }
    return area;
}

// Unlike the area query this one also asks for non-face components, and it stops at the first
// match.
bool Processor::anyComponentMatches(std::int32_t selector) {
    ComponentMeshList meshes;
    // Declared after the meshes so that it is destroyed before them.
    ComponentList components;
    collectFaceComponents(selector, components, meshes, true);
    for (const std::unique_ptr<Component>& c : components)
        if (c && c->matches(*this, selector))
            return true;
    return false;
}
