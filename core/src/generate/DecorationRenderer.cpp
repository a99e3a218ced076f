/*
 * Draws the helper graphics for the selected shapes: scope boxes, pivot axes, trim planes,
 * geometry, the origin and local edit highlights. addShapesToRenderer collects the shapes, builds
 * the shared meshes and materials once, then runs one block for each flag set in the request. Each
 * block hands meshes to request.addMesh with a material and a matrix that ends in the renderer's
 * frame. Trim plane meshes are the exception: they are transformed while being built and go out
 * with the identity.
 */
#include "generate/HostRequests.h"
#include "generate/RenderMaterial.h"
#include "generate/ShapeTree.h"
#include "shape/Shape.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/Shader.h"
#include "util/mesh/BasicCubeMesh.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CubeMesh.h"
#include "util/mesh/TrimPlane.h"

#include <memory>
#include <vector>

namespace {

// Wraps the out-parameter multiply so that products can be nested. The right factor acts first,
// which is why the renderer frame stands on the left.
util::Matrix<float> product(const util::Matrix<float>& a, const util::Matrix<float>& b) {
    util::Matrix<float> out;
    util::Matrix<float>::multiply(out, a, b);
    return out;
}

// With withColor false the r, g and b arguments are ignored and the material gets no diffuse
// colour of its own.
util::Material decorationMaterial(const wchar_t* name, double r, double g, double b, bool withColor = true) {
    util::Material material(util::Shader::getEmptyShader());
    const auto& keys = util::getCoreShaderKeyIndices(material.ownValues());
    material.setString(keys.name, name);
    if (withColor)
        setDiffuseColor(material, r, g, b);
    return material;
}

// In the arrays the index is the axis: red for x, green for y and blue for z. The drawing loops
// rely on this by using the same k for mesh and material.
struct DecorationMaterials {
    util::Material scope = decorationMaterial(L"/tf/decoration/scope", 1, 0.65, 0);
    util::Material pivot[3] = {decorationMaterial(L"/tf/decoration/pivot", 1, 0, 0),
                               decorationMaterial(L"/tf/decoration/pivot", 0, 1, 0),
                               decorationMaterial(L"/tf/decoration/pivot", 0, 0, 1)};
    // Built in a lambda because the opacity has to be added after the material exists.
    util::Material trimPlane = [] {
        util::Material m = decorationMaterial(L"/tf/decoration/trimPlane", 0, 1, 0);
        m.setFloat(util::getCoreShaderKeyIndices(m.ownValues()).opacity, 0.7);
        return m;
    }();
    // Widening the float 0.7f gives about 0.69999999, not the double 0.7, so the cast changes the
    // stored green value slightly.
    util::Material trimPlaneBorder =
        decorationMaterial(L"/tf/decoration/trimPlaneBorder", 0, static_cast<double>(0.7f), 0);
    util::Material origin[3] = {decorationMaterial(L"/tf/decoration/origin", 1, 0, 0),
                                decorationMaterial(L"/tf/decoration/origin", 0, 1, 0),
                                decorationMaterial(L"/tf/decoration/origin", 0, 0, 1)};
    util::Material localEdits = decorationMaterial(L"/tf/decoration/localEditsHighlightBorder", 0, 0, 0, false);
};

// Two vertices and the one face (0, 1, 0).
std::unique_ptr<util::Mesh> lineMesh(const util::Vector3<float>& to) {
    util::Mesh::VertexList vertices = {{0.f, 0.f, 0.f}, to};
    util::Mesh::PolygonList faces(1);
    // Going out and back makes a polygon without area, which lets a mesh of faces carry a single
    // segment.
    faces[0].vertexIndices = {0, 1, 0};
    return std::make_unique<util::Mesh>("line", vertices, faces);
}

// A square pyramid without base on axis k: tip at a, base square at 0.85a, half-width 0.04a.
std::unique_ptr<util::Mesh> arrowheadMesh(int k, float a) {
    // The other two axes follow k cyclically: k = 1 gives u = 2 and v = 0. This keeps u, v and k
    // right-handed for every axis, so one set of face indices faces outwards on all three
    // arrowheads.
    const int u = (k + 1) % 3, v = (k + 2) % 3;
    auto point = [&](float along, float du, float dv) {
        util::Vector3<float> p{0.f, 0.f, 0.f};
        float* c[3] = {&p.x, &p.y, &p.z};
        *c[k] = along;
        *c[u] = du;
        *c[v] = dv;
        return p;
    };
    // Half of the base width 0.08a: for a = 2, h is 0.08, the base lies at 1.7 and the tip at 2.
    const float h = 0.08f * a * 0.5f;
    util::Mesh::VertexList vertices = {point(a, 0, 0), point(0.85f * a, -h, -h), point(0.85f * a, h, -h),
                                       point(0.85f * a, h, h), point(0.85f * a, -h, h)};
    util::Mesh::PolygonList faces;
    for (const util::Mesh::IndexList& f : {util::Mesh::IndexList{1, 2, 0}, util::Mesh::IndexList{2, 3, 0},
                                           util::Mesh::IndexList{3, 4, 0}, util::Mesh::IndexList{4, 1, 0}})
        faces.emplace_back(f);
    auto mesh = std::make_unique<util::Mesh>("arrowhead", vertices, faces);
    mesh->updateFaceNormals();
    return mesh;
}

std::unique_ptr<util::Mesh> scaledCube(const char* name, float scale, float shift) {
    auto cube = std::make_unique<util::CubeMeshNoTex>(name);
    for (auto& v : cube->vertices)
        v = {v.x * scale + shift, v.y * scale + shift, v.z * scale + shift};
    // The vertices were changed in place, so anything the mesh cached from the old positions has
    // to be dropped.
    cube->invalidateCaches();
    return cube;
}

// Which of the shape's trim planes are drawn, in the circle that starts at the first plane that
// is not limited.
std::vector<const util::TrimPlane*> selectTrimPlanes(const Shape& shape) {
    // The pointers are borrowed from the shape's own list and hold only as long as that list does.
    std::vector<const util::TrimPlane*> drawn;
    const auto& planes = shape.trimPlanes;
    if (planes.empty())
        return drawn;
    // The list's size serves as the mark for "no unlimited plane found".
    std::size_t start = planes.size();
    for (std::size_t i = 0; i < planes.size(); ++i)
        if (planes[i] != nullptr && !planes[i]->limited) {
            start = i;
            break;
        }
    // With no unlimited plane to start from, the planes are drawn together or not at all, and
    // drawing them takes both trim flags.
    if (start == planes.size()) {
        if (shape.trimHorizontal && shape.trimVertical)
            for (const auto& plane : planes)
                if (plane != nullptr)
                    drawn.push_back(plane.get());
        return drawn;
    }
    // A limited plane takes over the decision made for the last unlimited plane before it. For
    // limited, horizontal, limited, vertical with just trimHorizontal set, the walk starts at
    // index 1: planes 1 and 2 are drawn, 3 is not, and 0, reached last, follows 3 and is left out.
    bool lastDrawn = false;
    for (std::size_t n = 0; n < planes.size(); ++n) {
        // Wraps past the end, so with 4 planes and start 3 the order is 3, 0, 1, 2.
        const util::TrimPlane* plane = planes[(start + n) % planes.size()].get();
        if (plane == nullptr)
            continue;
        if (!plane->limited)
            lastDrawn = (shape.trimHorizontal && plane->horizontal) || (shape.trimVertical && plane->vertical);
        if (lastDrawn)
            drawn.push_back(plane);
    }
    return drawn;
}

// The plane's mesh through m, plus four quads along its base edge a-b: with edge direction e and
// the direction c across the edge in the plane, strips [a - s e, b + s e] x [0, +-s c], each in
// both windings.
std::unique_ptr<util::Mesh> trimPlaneMesh(const util::TrimPlane& plane, const util::Matrix<float>& m, float s) {
    auto mesh = std::make_unique<util::Mesh>(plane.mesh(), m);
    const util::Vector3<float> a = m.transformPoint(plane.edgeStart);
    const util::Vector3<float> b = m.transformPoint(plane.edgeEnd);
    util::Vector3<float> e = b - a;
    e.normalize();
    util::Vector3<float> normal = plane.normal();
    // Normals go through the cofactor matrix because the plain matrix would tilt them off the
    // plane under uneven scaling.
    normal = m.cofactorMatrix().transformDirection(normal);
    normal.normalize();
    util::Vector3<float> c = util::Vector3<float>::cross(e, normal);
    c.normalize();
    // Lengthens the edge by s at both ends: an edge from 0 to 10 along x with s = 1 gives strips
    // from -1 to 11.
    const util::Vector3<float> a0 = a - e * s, b0 = b + e * s;
    for (const float side : {1.f, -1.f}) {
        // Taken before the pushes, so the face indices point at this strip's four vertices: a mesh
        // that had 4 uses 4 to 7 for the first strip and 8 to 11 for the second.
        const auto first = static_cast<std::uint32_t>(mesh->vertices.size());
        mesh->vertices.push_back(a0);
        mesh->vertices.push_back(b0);
        mesh->vertices.push_back(b0 + c * (side * s));
        mesh->vertices.push_back(a0 + c * (side * s));
        util::Mesh::Polygon front(util::Mesh::IndexList{first, first + 1, first + 2, first + 3});
        util::Mesh::Polygon back(util::Mesh::IndexList{first + 3, first + 2, first + 1, first});
        mesh->faces.push_back(std::move(front));
        mesh->faces.push_back(std::move(back));
    }
    // The strips went straight into the vertex and face lists, so UV sets, normals and caches are
    // brought up to date once both are in.
    mesh->allocateUVSets();
    mesh->updateFaceNormals();
    mesh->invalidateCaches();
    return mesh;
}

} // namespace

void addShapesToRenderer(const ShapeTree& tree, DecorationRenderRequest& request) {
    std::vector<Shape*> shapes;
    CollectSelectedShapesVisitor collect(&shapes);
    // Stands in for a null selectedIds, since the visit needs a list to refer to; what an empty
    // selection covers is up to the tree.
    static const std::vector<std::int32_t> none;
    tree.visitSelectedShapes(collect, request.selectedIds != nullptr ? *request.selectedIds : none, shapes);
    const util::Matrix<float> frame = rendererFrame(tree, request.rendererOrigin);

    // Coordinate 0 moves to -0.00005 and 1 to 1.00005, while the inner cube gets 0.00005 and
    // 0.99995. Both keep 0.5 fixed, so the two boxes lie just outside and just inside the scope's
    // faces.
    const auto outer = scaledCube("outerscopemesh", 1.0001f, -0.00005f);
    const auto inner = scaledCube("innerscopemesh", 0.9999f, 0.00005f);
    const DecorationMaterials materials;
    const float a = request.axisLength;
    // The unit lines are stretched by the scope matrix to the scope's edges; the axis lines have
    // the requested length instead and are used for pivots and the origin.
    const std::unique_ptr<util::Mesh> unitLines[3] = {lineMesh({1, 0, 0}), lineMesh({0, 1, 0}), lineMesh({0, 0, 1})};
    const std::unique_ptr<util::Mesh> axisLines[3] = {lineMesh({a, 0, 0}), lineMesh({0, a, 0}), lineMesh({0, 0, a})};
    const util::Matrix<float> identity;
    const std::uint32_t flags = request.flags;

    if (flags & DecorationRenderRequest::SCOPE)
        for (const Shape* shape : shapes) {
            const util::Matrix<float> t = product(frame, shape->getPivotScopeMatrix());
            request.addMesh(*outer, materials.scope, t.m);
            request.addMesh(*inner, materials.scope, t.m);
            for (int k = 0; k < 3; ++k)
                request.addMesh(*unitLines[k], materials.pivot[k], t.m);
        }
    if (flags & DecorationRenderRequest::PIVOT)
        for (const Shape* shape : shapes) {
            const util::Matrix<float> t = product(frame, shape->getPivotMatrix());
            for (int k = 0; k < 3; ++k)
                request.addMesh(*axisLines[k], materials.pivot[k], t.m);
        }
    if (flags & DecorationRenderRequest::TRIM_PLANES)
        for (const Shape* shape : shapes) {
            const util::Matrix<float> t = product(frame, shape->getPivotMatrix());
            for (const util::TrimPlane* plane : selectTrimPlanes(*shape)) {
                // This mesh is freed at the end of each pass, so addMesh must be done with it when
                // it returns. It goes out twice, once for the fill and once for the border
                // material.
                const auto mesh = trimPlaneMesh(*plane, t, request.trimPlaneSize);
                request.addMesh(*mesh, materials.trimPlane, identity.m);
                request.addMesh(*mesh, materials.trimPlaneBorder, identity.m);
            }
        }
    if (flags & DecorationRenderRequest::GEOMETRY) {
        // Shared by all shapes of this block, so render materials can be reused from one mesh to
        // the next.
        RenderMaterialCache cache;
        for (const Shape* shape : shapes) {
            const CoreGeometry* g = shape->geometry.get();
            if (g == nullptr)
                continue;
            // Read from right to left: geometry to scope, scope to the tree's space, then into the
            // renderer's frame.
            const util::Matrix<float> t =
                product(product(frame, shape->getPivotScopeMatrix()), g->getGeometryToScopeTrafo());
            for (const auto& mesh : g->meshes)
                if (!mesh->faces.empty())
                    request.addMesh(*mesh, getRenderMaterial(*mesh, shape->material, cache, false), t.m);
        }
    }
    if (flags & DecorationRenderRequest::ORIGIN) {
        // Needs no shape, so the origin is drawn once even when nothing is selected. The lines
        // borrow the pivot materials; the arrowheads have their own.
        for (int k = 0; k < 3; ++k)
            request.addMesh(*axisLines[k], materials.pivot[k], frame.m);
        for (int k = 0; k < 3; ++k) {
            const auto head = arrowheadMesh(k, a);
            request.addMesh(*head, materials.origin[k], frame.m);
        }
    }
    if (flags & DecorationRenderRequest::LOCAL_EDITS)
        for (const Shape* shape : shapes) {
            const CoreGeometry* g = shape->geometry.get();
            if (g == nullptr)
                continue;
            const util::Matrix<float> t =
                product(product(frame, shape->getPivotScopeMatrix()), g->getGeometryToScopeTrafo());
            // Repeats the geometry with one highlight material in place of the shape's own, under
            // the same matrix, so the highlight lies exactly on the drawn shape.
            for (const auto& mesh : g->meshes)
                if (!mesh->faces.empty())
                    request.addMesh(*mesh, materials.localEdits, t.m);
        }
}
