#pragma once

#include "shape/FaceTrimPlaneInputs.h"
#include "shape/Shape.h"
#include "util/math/Matrix.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/TrimPlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace shapetest {

using util::Matrix;
using util::Mesh;
using V3 = util::Vector3<float>;

inline Mesh::Polygon face(std::initializer_list<std::uint32_t> corners) {
    return Mesh::Polygon(Mesh::IndexList(corners));
}

// A mesh of the given faces with current face normals.
inline std::unique_ptr<Mesh> meshOf(const Mesh::VertexList& vertices, const Mesh::PolygonList& faces,
                                    const Mesh::IndexList& holes = {}) {
    auto mesh = std::make_unique<Mesh>("m", vertices, faces, holes);
    mesh->updateFaceNormals();
    return mesh;
}

// The axis-aligned box [lo, hi] with outward faces sharing its eight corners.
inline std::unique_ptr<Mesh> box(const V3& lo, const V3& hi) {
    const Mesh::VertexList v{{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                             {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    return meshOf(v, {face({0, 1, 2, 3}), face({7, 6, 5, 4}), face({3, 2, 6, 7}), face({2, 1, 5, 6}),
                      face({1, 0, 4, 5}), face({0, 3, 7, 4})});
}

// The trim plane inputs of a component split of the one mesh, planes of the given size.
inline std::shared_ptr<FaceTrimPlaneInputs> trimPlaneInputsOf(std::unique_ptr<Mesh> mesh, double size) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(std::move(mesh));
    return std::make_shared<FaceTrimPlaneInputs>(std::move(meshes), size);
}

inline CoreGeometryRef geometryOf(std::unique_ptr<Mesh> mesh, GeometryName name = "g") {
    return CoreGeometryRef(new CoreGeometry(std::move(name), std::move(mesh)));
}

inline CoreGeometryRef geometryOf(CoreGeometry::MeshList meshes, GeometryName name = "g") {
    return CoreGeometryRef(new CoreGeometry(std::move(name), std::move(meshes)));
}

// Object transform of a shape: pivot * scope * geometry-to-scope.
inline Matrix<float> objectTransform(const Shape& shape) {
    Matrix<float> x = shape.getPivotScopeMatrix();
    x *= shape.geometry->getGeometryToScopeTrafo();
    return x;
}

// Every vertex of every mesh in object space, in mesh and vertex order.
inline std::vector<V3> objectPositions(const Shape& shape) {
    const Matrix<float> x = objectTransform(shape);
    std::vector<V3> out;
    for (const auto& mesh : shape.geometry->meshes)
        for (const V3& v : mesh->vertices)
            out.push_back(x.transformPoint(v));
    return out;
}

inline void expectNear(const V3& actual, const V3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The largest distance between matching positions; infinity when the counts differ.
inline float largestMove(const std::vector<V3>& before, const std::vector<V3>& after) {
    if (before.size() != after.size())
        return INFINITY;
    float worst = 0.f;
    for (std::size_t i = 0; i < before.size(); ++i)
        worst = std::max(worst, (before[i] - after[i]).length());
    return worst;
}

// The trim planes' edge points and first corners in object space.
inline std::vector<V3> trimPlanePositions(const Shape& shape) {
    const Matrix<float> p = shape.getPivotMatrix();
    std::vector<V3> out;
    for (const Shape::TrimPlanePtr& plane : shape.trimPlanes) {
        out.push_back(p.transformPoint(plane->edgeStart));
        out.push_back(p.transformPoint(plane->edgeEnd));
        out.push_back(p.transformPoint(plane->mesh().vertices[0]));
    }
    return out;
}

// The columns of the rotation of three angles.
inline V3 axisOf(const V3& angles, int axis) {
    V3 unit;
    unit[axis] = 1.f;
    return Matrix<float>::makeRotation(angles).transformDirection(unit);
}

inline float uniform(std::mt19937& rng, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

inline V3 randomVector(std::mt19937& rng, float lo, float hi) {
    return {uniform(rng, lo, hi), uniform(rng, lo, hi), uniform(rng, lo, hi)};
}

// A box with its corners moved a little, so its faces are neither planar nor axis-aligned.
inline std::unique_ptr<Mesh> randomBlob(std::mt19937& rng) {
    auto mesh = box(randomVector(rng, -2.f, -0.5f), randomVector(rng, 0.5f, 2.f));
    for (V3& v : mesh->vertices)
        v += randomVector(rng, -0.2f, 0.2f);
    mesh->updateFaceNormals();
    return mesh;
}

// A shape placed anywhere: random pivot, scope and geometry of one or two meshes, sometimes with
// a fit box of its own.
inline std::unique_ptr<Shape> randomShape(std::mt19937& rng) {
    auto shape = std::make_unique<Shape>();
    shape->pivotPosition = randomVector(rng, -3.f, 3.f);
    shape->pivotOrientation = randomVector(rng, -180.f, 180.f);
    shape->scopeTranslation = randomVector(rng, -2.f, 2.f);
    shape->scopeRotation = randomVector(rng, -180.f, 180.f);
    shape->scopeSize = randomVector(rng, 0.5f, 3.f);
    if (rng() % 4 == 0)
        shape->scopeSize.y = -shape->scopeSize.y;
    CoreGeometry::MeshList meshes;
    meshes.push_back(randomBlob(rng));
    if (rng() % 2 == 0)
        meshes.push_back(randomBlob(rng));
    shape->setGeometry(geometryOf(std::move(meshes)));
    if (rng() % 3 == 0)
        CoreGeometry::setFitBox(shape->geometry, {0.5f, 0.8f, 1.f}, {0.1f, 0.2f, 0.f});
    const V3 a = randomVector(rng, -2.f, 2.f), b = randomVector(rng, -2.f, 2.f);
    shape->trimPlanes.push_back(std::make_shared<const util::TrimPlane>(
        a, b, Mesh::VertexList{a, b, b + V3(0.f, 1.f, 0.f)}, Mesh::Polygon(Mesh::IndexList{0, 1, 2}),
        util::makeDefaultMeshMaterial()));
    return shape;
}

inline Matrix<float> randomRotation(std::mt19937& rng) {
    return Matrix<float>::makeRotation(randomVector(rng, -180.f, 180.f));
}

} // namespace shapetest
