// footprint on boxes, overlapping and separate faces and faces with holes: areas against the
// Boost.Geometry union of the faces' plans, the result's place, name and material, and the
// geometries it refuses.
#include "BuiltinRuns.h"
#include "CutsTestSupport.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"

// GCC 12 sees uninitialised box corners in Boost.Geometry's envelope code (inlined from the
// headers) where there are none. Left on to the end of the unit, where templates instantiate.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <gtest/gtest.h>

namespace {

using namespace cutstest;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;

// The same single call, without arguments, is the program for each run in these tests, so the
// cases differ only in their meshes.
const std::string FOOTPRINT = "    invokestatic builtin:footprint()V\n";

// Reverses whatever order it gets, so the result is clockwise only for a counter-clockwise ring.
// The cases use it for holes, which run against their outer ring.
Ring clockwise(Ring r) {
    std::reverse(r.begin(), r.end());
    return r;
}

// The union of every face's plan (x, z; holes cut out), as Boost.Geometry computes it.
BMulti planUnion(const std::vector<Mesh>& meshes) {
    BMulti all;
    for (const Mesh& m : meshes) {
        // Holes are faces of the mesh too; the map tells which face is a hole and which holes an
        // outer face has.
        const Mesh::HoleMap holes(m.holes);
        for (std::uint32_t f = 0; f < m.faces.size(); ++f) {
            // A hole enters through its outer face below; added here as well, it would fill its
            // own opening. Upright faces have a plan without area. The absolute value keeps faces
            // that look down, and the test needs up-to-date face normals.
            if (holes.findOuterFace(f) != Mesh::HOLE_END || std::fabs(m.faces[f].normal.y) < 1e-4f)
                continue;
            BPolygon p;
            for (std::uint32_t i : m.faces[f].vertexIndices)
                bg::append(p.outer(), BPoint(m.vertices[i].x, m.vertices[i].z));
            // A null list means a face without holes, which leaves the polygon with its outer ring
            // alone.
            if (const Mesh::IndexList* list = holes.find(f))
                for (std::uint32_t h : *list) {
                    p.inners().emplace_back();
                    for (std::uint32_t i : m.faces[h].vertexIndices)
                        bg::append(p.inners().back(), BPoint(m.vertices[i].x, m.vertices[i].z));
                }
            // The rings come unclosed and in either direction, depending on which way the face
            // looks. Boost expects closed rings, outer ones clockwise and inner ones the other
            // way, or the union and its signed area come out wrong.
            bg::correct(p);
            // The union is written to a separate object because its inputs must stay intact while
            // it is computed.
            BMulti next;
            bg::union_(all, p, next);
            all = std::move(next);
        }
    }
    return all;
}

// The result in the scope frame at real size.
Mesh scopeMesh(const Shape& s) {
    Matrix<float> m;
    Matrix<float>::multiply(m, s.getSizeMatrix(), s.geometry->getGeometryToScopeTrafo());
    // ASSERT_EQ works only in functions returning void, so a wrong count is recorded here without
    // stopping the caller.
    EXPECT_EQ(s.geometry->meshes.size(), 1u);
    return Mesh(*s.geometry->meshes[0], m);
}

TEST(Footprint, PlansUniteAsBoostGeometryUnitesThem) {
    struct Case {
        const char* name;
        std::vector<Mesh> meshes;
        std::size_t outerFaces;
        std::size_t holeFaces;
    };
    Mesh box = cube();
    box.transform(scale(4, 3, 2));
    const std::vector<Case> cases{
        // The walls stand vertically; top and bottom fall onto one rectangle.
        {"a box", {box}, 1, 0},
        {"overlapping faces of two meshes", {flat({{square(0, 0, 4)}}), flat({{square(2, 1, 4)}}, 3.f)}, 1, 0},
        {"faces apart", {flat({{square(0, 0, 2)}, {square(5, 0, 2)}})}, 2, 0},
        {"a face with a hole", {flat({{square(0, 0, 10), clockwise(square(4, 4, 2))}})}, 1, 1},
        {"a hole covered by a face below facing down",
         {flat({{square(0, 0, 10), clockwise(square(4, 4, 2))}}), flat({{square(3, 3, 4)}}, -2.f, true)},
         1,
         0},
        // Four faces sharing edges merge before the union: the grid's outline, no seams.
        {"a grid of faces",
         {[] {
             // The quarter turn about x lays the grid flat. Its normals are then recomputed, since
             // planUnion picks faces by normal.y.
             Mesh g = grid(3, 2.f);
             g.transform(rotation(static_cast<float>(-M_PI / 2), 0, 0));
             g.updateFaceNormals();
             return g;
         }()},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltinRun r = runOn(FOOTPRINT, c.meshes);
        ASSERT_EQ(r.processor->error, 0);
        // A refusal leaves the error code at 0 and shows up only as a message, so both checks are
        // needed to know that the footprint was made.
        EXPECT_TRUE(messages(*r.processor).empty());
        const Shape& s = r.shape();
        EXPECT_EQ(s.geometry->name, "footprint");
        EXPECT_EQ(s.scopeSize.y, 0.f);
        const Mesh m = scopeMesh(s);
        // With several source meshes, the result carries the name of the first.
        EXPECT_EQ(m.name, c.meshes[0].name);
        std::size_t holes = 0;
        for (std::uint32_t f = 0; f < m.faces.size(); ++f) {
            holes += m.isHoleFace(f);
            EXPECT_TRUE(m.faces[f].uvIndices[0].empty());
            for (std::uint32_t i : m.faces[f].vertexIndices)
                EXPECT_NEAR(m.vertices[i].y, 0.f, 1e-5f);
        }
        EXPECT_EQ(m.faces.size() - holes, c.outerFaces);
        EXPECT_EQ(holes, c.holeFaces);
        // The union in the source's scope frame equals ours in area.
        Matrix<float> toScope;
        // The same product as in scopeMesh, but from the source shape, so both areas are measured
        // at real size.
        Matrix<float>::multiply(toScope, r.runner->shape.getSizeMatrix(),
                                r.runner->shape.geometry->getGeometryToScopeTrafo());
        std::vector<Mesh> sources;
        for (const auto& source : r.runner->shape.geometry->meshes)
            sources.emplace_back(*source, toScope);
        // bg::area subtracts inner rings, so the case with a hole also checks that the result's
        // area leaves its hole out.
        EXPECT_NEAR(m.getArea(), bg::area(planUnion(sources)), 1e-3);
    }
}

TEST(Footprint, TheResultHasAFreshMaterialWithTheEmptyShader) {
    Mesh top = flat({{square(0, 0, 3)}});
    // A colour of its own lets the test tell a fresh material from one copied off the source.
    top.material = coloured(0.7);
    const BuiltinRun r = runOn(FOOTPRINT, {top});
    ASSERT_EQ(r.processor->error, 0);
    const Mesh& m = *r.shape().geometry->meshes[0];
    EXPECT_TRUE(m.material.ownValues() == util::Material(util::Shader::getEmptyShader()).ownValues());
    EXPECT_FALSE(m.material.ownValues() == top.material.ownValues());
}

TEST(Footprint, RefusedGeometriesStayAsTheyWere) {
    // Two vertices and one edge, no faces. Next to a valid face, this mesh alone makes the whole
    // geometry refused.
    Mesh edges("e");
    edges.vertices = {{0, 0, 0}, {1, 0, 0}};
    edges.edges.emplace_back(Mesh::IndexList{0, 1});
    Mesh points("p");
    points.vertices = {{0, 0, 0}};
    points.points.emplace_back(Mesh::IndexList{0});
    Mesh walls = cube();
    // Drops the cube's first two faces, its top and bottom, leaving walls whose plans have no
    // area.
    walls.faces.erase(walls.faces.begin(), walls.faces.begin() + 2);
    struct Case {
        const char* name;
        std::vector<Mesh> meshes;
        const char* text;
    };
    const std::vector<Case> cases{
        {"edges beside faces",
         {flat({{square(0, 0, 2)}}), edges},
         "Not supported on edges. Keeping original geometry."},
        {"points", {points}, "Not supported on vertices. Keeping original geometry."},
        {"only vertical walls", {walls}, "Geometry is empty. Keeping original geometry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltinRun r = runOn(FOOTPRINT, c.meshes);
        ASSERT_EQ(r.processor->error, 0);
        // Compares pointers: the shape must still hold the very same geometry object, not an equal
        // copy.
        EXPECT_EQ(r.shape().geometry.get(), r.before);
        const std::vector<std::string> m = messages(*r.processor);
        // Stops the case on a wrong count, because the next line reads the first message.
        ASSERT_EQ(m.size(), 1u);
        EXPECT_NE(m[0].find(c.text), std::string::npos) << m[0];
    }
}

} // namespace
