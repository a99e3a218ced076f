#pragma once

#include "util/math/Matrix.h"
#include "util/math/Vector.h"
#include "util/mesh/Mesh.h"
#include "vm/ComponentTypes.h"

#include <cstdint>
#include <memory>

class InitialShapeSelectors;
class Processor;
class Shape;
struct PiecePlacement;

// Values of the rule language's Comp enumeration (component selectors); "$" in a selector's
// name is "_" here.
enum class Comp : std::int32_t {
    idx = 0,
    front = 1,
    back = 2,
    left = 3,
    right = 4,
    top = 5,
    bottom = 6,
    vertical = 7,
    horizontal = 8,
    aslant = 9,
    nutant = 10,
    side = 11,
    all = 12,
    border = 13,
    inside = 14,
    eave = 15,
    hip = 16,
    valley = 17,
    ridge = 18,
    object_front = 19,
    object_back = 20,
    object_left = 21,
    object_right = 22,
    object_top = 23,
    object_bottom = 24,
    object_vertical = 25,
    object_horizontal = 26,
    object_aslant = 27,
    object_nutant = 28,
    object_side = 29,
    world_north = 30,
    world_south = 31,
    world_east = 32,
    world_west = 33,
    world_up = 34,
    world_down = 35,
    world_vertical = 36,
    world_horizontal = 37,
    world_aslant = 38,
    world_nutant = 39,
    world_side = 40,
    streetSide = 41,
    noStreetSide = 42,
    street_front = 43,
    street_back = 44,
    street_left = 45,
    street_right = 46,
    street_side = 47,
};

// The angle tolerance table: cosines of 11.25, 78.75, 101.25 and 168.75 degrees, computed in
// double and rounded to float once at library start. Also read by the street selectors.
struct AngleTolerances {
    float c11;
    float c78;
    float c101;
    float c168;
};
const AngleTolerances& getAngleTolerances();

// One piece of a shape's geometry taken apart by the component split: a face, edge, face edge,
// vertex or hole (SingleComponent), or a group of them (GroupedComponent).
class Component {
public:
    // Class bits found by the extraction.
    static constexpr std::int32_t BORDER = 1;
    static constexpr std::int32_t INSIDE = 2;
    static constexpr std::int32_t EAVE = 4;
    static constexpr std::int32_t HIP = 8;
    static constexpr std::int32_t VALLEY = 16;
    static constexpr std::int32_t RIDGE = 32;

    explicit Component(std::int32_t classes) : classes(classes) {}
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();
    // From the thread's recycled blocks: a split makes a component per face.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // The successor shape of the component on the current shape, or null when its geometry is
    // illegal (a single component; a group never fails and hands its members over). placement,
    // when given, is the current shape's piecePlacement().
    virtual std::unique_ptr<Shape> createShape(Shape& currentShape,
                                               const std::shared_ptr<FaceTrimPlaneInputs>& trimPlaneInputs,
                                               const PiecePlacement* placement = nullptr) = 0;
    // Carry the polygon normal by the cofactor matrix of the object (world) transformation.
    virtual void setObjectNormal(const util::Matrix<float>& normalMatrix) = 0;
    virtual void setWorldNormal(const util::Matrix<float>& normalMatrix) = 0;
    // Whether the component matches a Comp selector value; std::runtime_error for an unknown one.
    virtual bool matches(Processor& processor, std::int32_t selector) const = 0;

    std::int32_t classes; // bit set of BORDER ... RIDGE, 0 when not classified
};

// A single polygon of a component mesh, referenced by index or owned.
class SingleComponent : public Component {
public:
    static constexpr std::uint32_t OWN_POLYGON = 0xFFFFFFFFu;

    // Owns the given polygon (polygonIndex becomes OWN_POLYGON).
    SingleComponent(const util::Mesh& mesh, std::unique_ptr<util::Mesh::Polygon> polygon, std::int32_t classes);
    // Refers to polygon `index` of the mesh's primary list (points, else edges, else faces).
    SingleComponent(std::int32_t classes, const util::Mesh& mesh, std::uint32_t index);

    // The own polygon, else the referenced one.
    const util::Mesh::Polygon& getPolygon() const;
    // Write access; a referencing component first takes an own copy of its polygon.
    util::Mesh::Polygon& editPolygon();
    // Appends a copy of the polygon and, for an outer face with holes in its mesh, copies of its
    // holes with their hole-table group (renumbered to the new positions).
    void appendPolygonWithHoles(util::Mesh::PolygonList& polygons, util::Mesh::IndexList& holeTable) const;

    std::unique_ptr<Shape> createShape(Shape& currentShape, const std::shared_ptr<FaceTrimPlaneInputs>& trimPlaneInputs,
                                       const PiecePlacement* placement = nullptr) override;
    void setObjectNormal(const util::Matrix<float>& normalMatrix) override;
    void setWorldNormal(const util::Matrix<float>& normalMatrix) override;
    bool matches(Processor& processor, std::int32_t selector) const override;

    std::shared_ptr<util::Mesh::Polygon> polygon; // own polygon, or empty
    const util::Mesh* mesh;                       // the component mesh; not owned
    util::Vector3<float> objectNormal{0.f, 0.f, 0.f};
    util::Vector3<float> worldNormal{0.f, 0.f, 0.f};
    std::uint32_t polygonIndex;
};

// Components taken together (a mesh group or a material group); classes is the union of the
// members' classes.
class GroupedComponent : public Component {
public:
    GroupedComponent() : Component(0) {}

    // Takes the member over and adds its classes.
    void addMember(std::unique_ptr<Component> member);
    // Moves the members, nested groups flattened depth first, to the end of out; the group is
    // left empty. Always true.
    bool flattenInto(ComponentList& out);

    // A new successor holding the members merged into meshes (the member list is emptied),
    // aligned to its geometry; never null.
    std::unique_ptr<Shape> createShape(Shape& currentShape, const std::shared_ptr<FaceTrimPlaneInputs>& trimPlaneInputs,
                                       const PiecePlacement* placement = nullptr) override;
    void setObjectNormal(const util::Matrix<float>& normalMatrix) override;
    void setWorldNormal(const util::Matrix<float>& normalMatrix) override;
    // True when a member matches, tested in order.
    bool matches(Processor& processor, std::int32_t selector) const override;

    ComponentList members;
};

// Extraction from one component mesh; each appends to out and never clears it.
void extractFaceComponents(const util::Mesh& mesh, ComponentList& out, bool classify, bool withNonFaces);
void extractEdgeComponents(const util::Mesh& mesh, ComponentList& out, bool roofEdges);
void extractFaceEdgeComponents(const util::Mesh& mesh, ComponentList& out, bool classify);
void extractVertexComponents(const util::Mesh& mesh, ComponentList& out, bool classify);
void extractHoleComponents(const util::Mesh& mesh, ComponentList& out);

// The cofactor matrices that carry component normals into object and world space:
// T = pivot translation and rotation, then scope translation and rotation of the shape; world is
// the derivation's object-to-world matrix.
util::Matrix<float> makeObjectNormalMatrix(const Shape& shape);
// The street information of the running rule's namespace (its method name up to the first "$"),
// or null when the initial shape has none (ComponentSelectors.cpp).
InitialShapeSelectors* streetSelectorsOf(Processor& processor);
util::Matrix<float> makeWorldNormalMatrix(const Shape& shape, const util::Matrix<float>& objectToWorld);
// Applies the matrix to every non-empty slot in order.
void setComponentObjectNormals(ComponentList& components, const util::Matrix<float>& normalMatrix);
void setComponentWorldNormals(ComponentList& components, const util::Matrix<float>& normalMatrix);

// Consumes the components (groups flattened; the list is left empty) and appends one mesh per
// distinct source mesh, in order of first appearance, with the polygons in component order, each
// outer face followed by its holes, and the face materials kept as ranges.
void createComponentMeshes(ComponentMeshList& out, ComponentList& components);

// Gives the shape a new geometry "from comp split" holding the meshes, fits the scope to it and
// aligns the scope to it (z up, face 0, identity world matrix), as every group or merged
// successor of the component split is placed.
void setComponentGeometry(Shape& shape, ComponentMeshList meshes);
