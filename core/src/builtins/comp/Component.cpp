// The component objects: polygons referenced or owned, groups, their normals in object and world
// space and the successor shapes they become.
#include "builtins/comp/Component.h"

#include "shape/Shape.h"
#include "util/RecycledBlocks.h"
#include "util/mesh/CoreGeometry.h"

#include <cmath>
#include <utility>

namespace {

// Written during static initialisation of the library, before any rule runs.
const AngleTolerances angleTolerances{
    static_cast<float>(std::cos(3.14159265358979323846 / 16.0)),
    static_cast<float>(std::cos(7.0 * 3.14159265358979323846 / 16.0)),
    static_cast<float>(std::cos(9.0 * 3.14159265358979323846 / 16.0)),
    static_cast<float>(std::cos(15.0 * 3.14159265358979323846 / 16.0)),
};

util::Vector3<float> carryNormal(const util::Matrix<float>& normalMatrix, const util::Vector3<float>& n) {
    util::Vector3<float> v = normalMatrix.transformDirection(n);
    v.normalize();
    return v;
}

} // namespace

const AngleTolerances& getAngleTolerances() {
    return angleTolerances;
}

Component::~Component() = default;

void* Component::operator new(std::size_t size) {
    return util::recycledblocks::take(size);
}

void Component::operator delete(void* block, std::size_t size) noexcept {
    util::recycledblocks::give(block, size);
}

SingleComponent::SingleComponent(const util::Mesh& mesh, std::unique_ptr<util::Mesh::Polygon> polygon,
                                 std::int32_t classes)
    : Component(classes), polygon(std::move(polygon)), mesh(&mesh), polygonIndex(OWN_POLYGON) {}

SingleComponent::SingleComponent(std::int32_t classes, const util::Mesh& mesh, std::uint32_t index)
    : Component(classes), mesh(&mesh), polygonIndex(index) {}

// The index refers to the list extraction took it from: points if the mesh has any, else edges,
// else faces. (Looking in the faces first would read a face, or past the face list, for the point
// or edge of a mesh that holds faces as well.)
const util::Mesh::Polygon& SingleComponent::getPolygon() const {
    if (polygon)
        return *polygon;
    return mesh->getPrimaryPolygons()[polygonIndex];
}

util::Mesh::Polygon& SingleComponent::editPolygon() {
    if (!polygon)
        polygon = std::make_shared<util::Mesh::Polygon>(getPolygon());
    return *polygon;
}

std::unique_ptr<Shape> SingleComponent::createShape(Shape& currentShape,
                                                    const std::shared_ptr<FaceTrimPlaneInputs>& trimPlaneInputs,
                                                    const PiecePlacement* placement) {
    return currentShape.polyToShape(*mesh, getPolygon(), polygonIndex, trimPlaneInputs, placement);
}

void SingleComponent::setObjectNormal(const util::Matrix<float>& normalMatrix) {
    objectNormal = carryNormal(normalMatrix, getPolygon().normal);
}

void SingleComponent::setWorldNormal(const util::Matrix<float>& normalMatrix) {
    worldNormal = carryNormal(normalMatrix, getPolygon().normal);
}

void GroupedComponent::addMember(std::unique_ptr<Component> member) {
    classes |= member->classes;
    members.push_back(std::move(member));
}

bool GroupedComponent::flattenInto(ComponentList& out) {
    for (std::unique_ptr<Component>& member : members) {
        if (!member)
            continue;
        if (auto* group = dynamic_cast<GroupedComponent*>(member.get()))
            group->flattenInto(out);
        else
            out.push_back(std::move(member));
    }
    members.clear();
    return true;
}

std::unique_ptr<Shape> GroupedComponent::createShape(Shape& currentShape, const std::shared_ptr<FaceTrimPlaneInputs>&,
                                                     const PiecePlacement*) {
    auto shape = std::make_unique<Shape>(currentShape, true);
    shape->trimPlanes.clear();
    ComponentMeshList meshes;
    createComponentMeshes(meshes, members);
    setComponentGeometry(*shape, std::move(meshes));
    return shape;
}

void GroupedComponent::setObjectNormal(const util::Matrix<float>& normalMatrix) {
    for (std::unique_ptr<Component>& member : members)
        if (member)
            member->setObjectNormal(normalMatrix);
}

void GroupedComponent::setWorldNormal(const util::Matrix<float>& normalMatrix) {
    for (std::unique_ptr<Component>& member : members)
        if (member)
            member->setWorldNormal(normalMatrix);
}

bool GroupedComponent::matches(Processor& processor, std::int32_t selector) const {
    for (const std::unique_ptr<Component>& member : members)
        if (member && member->matches(processor, selector))
            return true;
    return false;
}

util::Matrix<float> makeObjectNormalMatrix(const Shape& shape) {
    util::Matrix<float> t;
    util::Matrix<float>::multiply(t, shape.getPivotMatrix(), shape.getScopePlacement());
    return t.cofactorMatrix();
}

util::Matrix<float> makeWorldNormalMatrix(const Shape& shape, const util::Matrix<float>& objectToWorld) {
    util::Matrix<float> t;
    util::Matrix<float>::multiply(t, shape.getPivotMatrix(), shape.getScopePlacement());
    util::Matrix<float>::multiply(t, objectToWorld, t);
    return t.cofactorMatrix();
}

void setComponentObjectNormals(ComponentList& components, const util::Matrix<float>& normalMatrix) {
    for (std::unique_ptr<Component>& c : components)
        if (c)
            c->setObjectNormal(normalMatrix);
}

void setComponentWorldNormals(ComponentList& components, const util::Matrix<float>& normalMatrix) {
    for (std::unique_ptr<Component>& c : components)
        if (c)
            c->setWorldNormal(normalMatrix);
}

void setComponentGeometry(Shape& shape, ComponentMeshList meshes) {
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("from comp split", std::move(meshes))));
    // Without any face, edge or point the box is empty (infinite extents): fitting the scope to it
    // would hand the rule an unusable scope, so the shape keeps its scope and pivot.
    if (!shape.hasGeometryElements())
        return;
    shape.adaptScopeToGeometry();
    shape.alignScopeToGeometry(2, 0, 0, 0, util::Matrix<float>(), true);
}
