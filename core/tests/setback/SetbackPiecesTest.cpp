// Pieces of the setback family: how they are collected per part, the successor made of them, and
// the fixed face order and first corners of the piece meshes.
#include "../mesh/MeshTestSupport.h"
#include "SetbackRules.h"

#include "builtins/setback/SetbackFace.h"
#include "builtins/split/SplitNode.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"

#include <gtest/gtest.h>

namespace {

using namespace setbacktest;
using util::Mesh;

std::unique_ptr<Mesh> coloured(const std::vector<Ring>& rings, bool holes, float red) {
    auto m = std::make_unique<Mesh>(footprint(rings, holes));
    m->material = meshtest::coloured(red);
    return m;
}

const Ring SQUARE{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const Ring HOLE_A{{1, 1}, {1, 2}, {2, 2}, {2, 1}};
const Ring HOLE_B{{2.5, 2.5}, {2.5, 3}, {3, 3}, {3, 2.5}};

TEST(SetbackPieces, MergedSlotsKeepArrivalOrderAndMaterials) {
    setback::PieceList list;
    for (int k = 0; k < 3; ++k)
        setback::collectPiece(list, coloured({SQUARE}, false, 0.1f * static_cast<float>(k + 1)), 2, 4, true);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_FALSE(list[0] || list[1] || list[3]);
    ASSERT_TRUE(list[2]);
    ASSERT_EQ(list[2]->faces.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(list[2]->getFaceMaterial(k).ownValues() ==
                    meshtest::coloured(0.1f * static_cast<float>(k + 1)).ownValues());
}

TEST(SetbackPieces, UnmergedPiecesSplitIntoOuterFacesWithTheirHoles) {
    setback::PieceList list;
    setback::collectPiece(list, coloured({SQUARE, HOLE_A, HOLE_B}, true, 0.5f), 0, 1, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->faces.size(), 3u);

    // Three outer faces, the first with a hole.
    auto three = std::make_unique<Mesh>(footprint({SQUARE, HOLE_A}));
    three->append(footprint({{{5, 0}, {6, 0}, {6, 1}, {5, 1}}}), true);
    three->append(footprint({{{7, 0}, {8, 0}, {8, 1}, {7, 1}}}), true);
    setback::collectPiece(list, std::move(three), 0, 1, false);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1]->faces.size(), 2u);
    EXPECT_EQ(list[1]->holes, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
    EXPECT_EQ(list[2]->faces.size(), 1u);
    EXPECT_EQ(list[3]->faces.size(), 1u);
    EXPECT_TRUE(list[3]->holes.empty());
}

// The pieces keep their place; the successor's scope is their box in the parent's scope axes and
// its geometry has the default fit box although the parent's did not.
TEST(SetbackPieces, SuccessorScopeIsThePiecesBox) {
    auto r = runnerOn("", {rectangle(10, 10)});
    r->shape.scopeTranslation = {1.f, 2.f, 3.f};
    CoreGeometryRef g = r->shape.geometry;
    CoreGeometry::setFitBox(g, {2.f, 2.f, 2.f}, {0.5f, 0.f, 0.f});
    r->shape.setGeometry(g);
    Processor& p = insideStart(*r);
    auto piece = std::make_unique<Mesh>("piece", Mesh::VertexList{{2, 0, 3}, {5, 0, 3}, {5, 0, 7}, {2, 0, 7}},
                                        Mesh::PolygonList{Mesh::Polygon(Mesh::IndexList{0, 3, 2, 1})});
    piece->updateFaceNormals();
    setback::PieceList pieces;
    pieces.push_back(std::move(piece));
    RX::SplitNode part(1, -1, 0.0, false);
    part.opSeq = PART_A;
    p.createSuccessorFromPieces(part, std::move(pieces), "from Setback");
    ASSERT_EQ(p.successors.size(), 1u);
    const Shape& s = *p.successors[0];
    EXPECT_TRUE(s.scopeSize == util::Vector3<float>(3.f, 0.f, 4.f));
    EXPECT_TRUE(s.scopeTranslation == util::Vector3<float>(3.f, 2.f, 6.f));
    EXPECT_TRUE(s.geometry->hasDefaultFitBox());
    const std::vector<Mesh> placed = pivotMeshes(s);
    EXPECT_TRUE(placed[0].vertices[0] == util::Vector3<float>(3.f, 2.f, 6.f));
    EXPECT_TRUE(placed[0].vertices[2] == util::Vector3<float>(6.f, 2.f, 10.f));
}

// First corners in the pivot frame's (u, v) = (x, -z).
std::pair<double, double> corner(const Shape& s, std::size_t face, std::size_t k) {
    const Mesh m = pivotMeshes(s)[0];
    const auto& v = m.vertices[m.faces[face].vertexIndices[k]];
    return {std::round(v.x * 1000.0) / 1000.0, std::round(-v.z * 1000.0) / 1000.0 + 0.0};
}

std::string setbackByArray(const std::vector<double>& d, const std::vector<Part>& parts) {
    return floatArray(d) + patternCode("Setback", parts) +
           call("setback(Lcom/vorn/rx/FloatArray;Lcom/vorn/rx/SplitNode;)V");
}

// A band starts on its edge at the edge's first corner; the remainder (no edge list) at the corner
// nearest the source face's first edge.
TEST(SetbackPieces, PiecesStartAtFixedCorners) {
    auto r = runnerOn(setbackByArray({0, 0, 3, 0}, {{"idx", 2, false, PART_A}, {"remainder", 0, false, PART_B}}),
                      {rectangle(10, 10)});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(marked(p, MARK_A).size(), 1u);
    ASSERT_EQ(marked(p, MARK_B).size(), 1u);
    const Shape& band = *marked(p, MARK_A)[0];
    EXPECT_EQ(corner(band, 0, 0), std::make_pair(10.0, 10.0));
    EXPECT_EQ(corner(band, 0, 1), std::make_pair(0.0, 10.0));
    const Shape& rest = *marked(p, MARK_B)[0];
    EXPECT_EQ(corner(rest, 0, 0), std::make_pair(0.0, 0.0));
    EXPECT_EQ(corner(rest, 0, 1), std::make_pair(10.0, 0.0));
}

// A part owning a band on every edge gets the ring: the exact outline with the remainder as its
// hole. With one distance below the tolerance it gets the union of three bands instead.
TEST(SetbackPieces, RingOrUnionOfBands) {
    {
        auto r = runnerOn(doubles({1}) +
                              patternCode("Setback", {{"all", 0, false, PART_A}, {"remainder", 0, false, PART_B}}) +
                              call("setback(DLcom/vorn/rx/SplitNode;)V"),
                          {rectangle(10, 10)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_EQ(marked(p, MARK_A).size(), 1u);
        const Shape& ring = *marked(p, MARK_A)[0];
        const Mesh& m = *ring.geometry->meshes[0];
        ASSERT_EQ(m.faces.size(), 2u);
        EXPECT_EQ(m.holes, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
        EXPECT_EQ(corner(ring, 0, 0), std::make_pair(0.0, 0.0));
        EXPECT_EQ(corner(ring, 0, 2), std::make_pair(10.0, 10.0));
        EXPECT_NEAR(pivotArea(ring), 36.0, 1e-3);
        EXPECT_NEAR(pivotArea(*marked(p, MARK_B)[0]), 64.0, 1e-3);
    }
    {
        auto r =
            runnerOn(setbackByArray({1, 1, 1, 0.0005}, {{"all", 0, false, PART_A}, {"remainder", 0, false, PART_B}}),
                     {rectangle(10, 10)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_EQ(marked(p, MARK_A).size(), 1u);
        const Mesh& m = *marked(p, MARK_A)[0]->geometry->meshes[0];
        EXPECT_EQ(m.faces.size(), 1u);
        EXPECT_TRUE(m.holes.empty());
        EXPECT_NEAR(pivotArea(*marked(p, MARK_A)[0]), 28.0, 1e-3);
    }
}

} // namespace
