#pragma once

// Rule snippets, footprints and measures shared by the roof tests: faces lie in the x-z plane
// and face +y.

#include "../mesh/MeshTestSupport.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace rooftest {

using namespace meshtest;

inline std::string number(double v) {
    return "    ldc2_w " + std::to_string(v) + "\n";
}

inline std::string byValue(int type) {
    return std::string("    getstatic enum:RoofValueType.") + (type == 0 ? "byAngle" : "byHeight") + "\n";
}

inline std::string text(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

inline void putMeshes(Shape& shape, const std::vector<Mesh>& meshes) {
    CoreGeometry::MeshList list;
    for (const Mesh& m : meshes)
        list.push_back(std::make_unique<Mesh>(m));
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(list))));
    shape.adaptScopeToGeometry();
}

// A w (along x) by d (along z) rectangle at the origin, facing +y, first edge along z.
inline Mesh rectangle(float w, float d) {
    return meshOf({{0, 0, 0}, {0, 0, d}, {w, 0, d}, {w, 0, 0}}, {face({0, 1, 2, 3})});
}

// The shape's geometry coordinates to the coordinates in which its pivot is placed.
inline Matrix<float> toObject(const Shape& s) {
    Matrix<float> m;
    Matrix<float>::multiply(m, s.getPivotScopeMatrix(), s.geometry->getGeometryToScopeTrafo());
    return m;
}

// Every vertex of the shape's geometry in the coordinates in which its pivot is placed.
inline std::vector<V3> objectVertices(const Shape& s) {
    const Matrix<float> m = toObject(s);
    std::vector<V3> out;
    for (const auto& mesh : s.geometry->meshes)
        for (const V3& v : mesh->vertices)
            out.push_back(m.transformPoint(v));
    return out;
}

inline V3 highest(const Shape& s) {
    const std::vector<V3> v = objectVertices(s);
    return *std::max_element(v.begin(), v.end(), [](const V3& a, const V3& b) { return a.y < b.y; });
}

inline std::size_t faceCount(const Shape& s) {
    std::size_t n = 0;
    for (const auto& mesh : s.geometry->meshes)
        n += mesh->faces.size();
    return n;
}

// Puts the meshes on the runner's shape and runs its rule Start.
inline Processor& runOn(std::unique_ptr<testsupport::RuleRunner>& r, const std::vector<Mesh>& meshes) {
    putMeshes(r->shape, meshes);
    return r->run("Start");
}

// Faces standing upright: the gable walls.
inline std::size_t verticalFaces(const Mesh& m) {
    std::size_t n = 0;
    for (const Mesh::Polygon& f : m.faces)
        n += std::fabs(f.normal.y) < 1e-3f ? 1 : 0;
    return n;
}

} // namespace rooftest
