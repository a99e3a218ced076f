// Dense rings through the straight skeleton: straight corners merged before the engine and their
// edges' faces given back after, and rings past the engine's work bound refused with a warning.
#include "SetbackRules.h"

#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace setbacktest;
using util::Mesh;
using V = util::Vector3<float>;

// A square of side 10 turned by 0.5 rad, `extra` corners spread evenly over each edge: its straight
// corners are off the line by rounding only, which is what sends the engine to exact arithmetic.
Ring turnedSquare(int extra) {
    const double c[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Ring ring;
    for (int e = 0; e < 4; ++e)
        for (int k = 0; k <= extra; ++k) {
            const double t = static_cast<double>(k) / (extra + 1);
            const double x = c[e][0] + (c[(e + 1) % 4][0] - c[e][0]) * t;
            const double y = c[e][1] + (c[(e + 1) % 4][1] - c[e][1]) * t;
            ring.emplace_back(x * std::cos(0.5) - y * std::sin(0.5), x * std::sin(0.5) + y * std::cos(0.5));
        }
    return ring;
}

// A simple ring of `teeth` equal teeth over a straight base: one reflex corner per tooth.
Ring zigzag(int teeth) {
    Ring ring{{0, 0}, {static_cast<double>(teeth), 0}};
    for (int k = teeth; k > 0; --k) {
        ring.emplace_back(k - 0.5, 10.0);
        ring.emplace_back(k - 1.0, 5.0);
    }
    return ring;
}

std::string offsetKeeping(double d, const std::string& selector) {
    return doubles({d}) + "    getstatic enum:OffsetSelector." + selector + "\n" +
           call("offset(DLcom/vorn/rx/OffsetSelector;)V");
}

const std::string ROOF_HIP = "    ldc2_w 30.0\n    invokestatic builtin:roofHip(D)V\n";

struct Outcome {
    std::vector<Mesh> meshes;
    std::vector<std::wstring> messages;
};

Outcome run(const std::string& code, const Ring& ring) {
    auto r = runnerOn(code, {footprint({ring})});
    Processor& p = r->run("Start");
    EXPECT_EQ(p.error, 0) << text(p.errorText);
    return {pivotMeshes(*p.shapeStack.back()), messages(p)};
}

std::size_t faceCount(const std::vector<Mesh>& meshes) {
    std::size_t n = 0;
    for (const Mesh& m : meshes)
        n += m.faces.size();
    return n;
}

double area(const std::vector<Mesh>& meshes) {
    double a = 0.0;
    for (const Mesh& m : meshes)
        a += m.getArea();
    return a;
}

// Largest distance from a vertex of `meshes` to the nearest vertex or edge of a face of `plain`.
double farthestFrom(const std::vector<Mesh>& meshes, const std::vector<Mesh>& plain) {
    double worst = 0.0;
    for (const Mesh& m : meshes)
        for (const auto& v : m.vertices) {
            double best = INFINITY;
            for (const Mesh& q : plain)
                for (const auto& f : q.faces)
                    for (std::size_t k = 0; k < f.vertexIndices.size(); ++k) {
                        const auto& a = q.vertices[f.vertexIndices[k]];
                        const auto& b = q.vertices[f.vertexIndices[(k + 1) % f.vertexIndices.size()]];
                        const V ab = b - a, av = v - a;
                        const float t = std::clamp(V::dot(av, ab) / std::max(V::dot(ab, ab), 1e-20f), 0.f, 1.f);
                        best = std::min(best, static_cast<double>((av - ab * t).length()));
                    }
            worst = std::max(worst, best);
        }
    return worst;
}

// Inward and outward, the dense square's offset is the plain square's: the same areas, the new
// vertices on the plain result's edges, and one border face per input edge.
TEST(DenseRing, StraightCornersGiveThePlainOffsetWithAFacePerEdge) {
    const Ring plainRing = turnedSquare(0), denseRing = turnedSquare(75);
    for (const double d : {-1.5, 1.5}) {
        SCOPED_TRACE(d);
        for (const char* kept : {"border", "inside"}) {
            SCOPED_TRACE(kept);
            const Outcome plain = run(offsetKeeping(d, kept), plainRing);
            const Outcome dense = run(offsetKeeping(d, kept), denseRing);
            EXPECT_TRUE(dense.messages.empty()) << text(dense.messages.empty() ? L"" : dense.messages[0]);
            EXPECT_NEAR(area(dense.meshes), area(plain.meshes), 1e-3);
            EXPECT_LT(farthestFrom(dense.meshes, plain.meshes), 1e-4);
            EXPECT_EQ(faceCount(dense.meshes), std::string(kept) == "border" ? denseRing.size() : 1u);
        }
    }
}

// The border face of each input edge starts on its own edge and has the area of its strip.
TEST(DenseRing, BorderFacesFollowTheirInputEdges) {
    const Ring ring = turnedSquare(75);
    const Outcome o = run(offsetKeeping(-1, "border"), ring);
    ASSERT_EQ(o.meshes.size(), 1u);
    const Mesh& m = o.meshes[0];
    ASSERT_EQ(m.faces.size(), ring.size());
    const double side = 10.0 / 76;
    for (std::size_t e = 0; e < ring.size(); ++e) {
        SCOPED_TRACE(e);
        // Depth min(s, 1, 10 - s) at s along the edge (the corners' bisectors cut the band), integrated.
        const double a = static_cast<double>(e % 76) * side, b = a + side;
        const auto depthIntegral = [](double s) {
            const double rise = std::min(s, 1.0), fall = std::max(s - 9.0, 0.0);
            return rise * rise / 2 + std::max(std::min(s, 9.0) - 1.0, 0.0) + (fall - fall * fall / 2);
        };
        const double expected = depthIntegral(b) - depthIntegral(a);
        Mesh face = m;
        face.faces = {m.faces[e]};
        EXPECT_NEAR(face.getArea(), expected, 1e-4);
    }
}

TEST(DenseRing, StraightCornersGiveThePlainHipRoof) {
    const Outcome plain = run(ROOF_HIP, turnedSquare(0));
    const Outcome dense = run(ROOF_HIP, turnedSquare(100));
    EXPECT_TRUE(dense.messages.empty());
    EXPECT_NEAR(area(dense.meshes), area(plain.meshes), 1e-3);
    EXPECT_LT(farthestFrom(dense.meshes, plain.meshes), 1e-4);
    EXPECT_LT(farthestFrom(plain.meshes, dense.meshes), 1e-4);
}

// A ring of 10^4 corners, 3,333 of them reflex, is refused before the engine runs, by offset and
// by roofHip, each naming itself and the bound.
TEST(DenseRing, RingsPastTheWorkBoundAreRefused) {
    const Ring ring = zigzag(3333);
    const std::wstring refusal = L"polygon too dense for the straight skeleton (";
    const Outcome offset = run(offsetKeeping(-1, "all"), ring);
    ASSERT_EQ(offset.messages.size(), 2u);
    EXPECT_EQ(offset.messages[0].rfind(L"[Method: 'Start'] offset(): offsetPolygons failed (" + refusal, 0), 0u);
    EXPECT_NE(offset.messages[0].find(L"limit 1048576"), std::wstring::npos);
    const Outcome roof = run(ROOF_HIP, ring);
    ASSERT_EQ(roof.messages.size(), 2u);
    EXPECT_EQ(roof.messages[0].rfind(L"[Method: 'Start'] roofHip(): Roof2 failed (" + refusal, 0), 0u);
    // Below the bound the same kind of ring is offset.
    const Ring fewTeeth = zigzag(100);
    const Outcome small = run(offsetKeeping(-1, "all"), fewTeeth);
    EXPECT_TRUE(small.messages.empty());
    EXPECT_GE(faceCount(small.meshes), fewTeeth.size());
}

// Setback clips every strip against the whole face: a circle of 1,100 corners set back on every
// edge (1,210,000 strips times corners) is refused before any strip is made, and keeps its shape;
// the same circle set back on its first edge only is within the bound.
TEST(DenseRing, SetbackPastItsWorkBoundIsRefusedAndKeepsTheShape) {
    Ring circle;
    for (int k = 0; k < 1100; ++k)
        circle.emplace_back(20 * std::cos(2 * M_PI * k / 1100), 20 * std::sin(2 * M_PI * k / 1100));
    const auto setbackOf = [](const char* selector) {
        return doubles({1}) + patternCode("Setback", {{selector, 0, false, PART_A}, {"remainder", 0, false, PART_B}}) +
               call("setback(DLcom/vorn/rx/SplitNode;)V");
    };
    auto all = runnerOn(setbackOf("all"), {footprint({circle})});
    Processor& p = all->run("Start");
    EXPECT_EQ(p.error, 0) << text(p.errorText);
    const auto said = messages(p);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], L"[Method: 'Start'] setback(): Setback refused: polygon too dense for setback (1100 strips of "
                       L"1100 corners, limit 1048576 strips times corners at once). Keeping original geometry.");
    EXPECT_TRUE(marked(p, MARK_A).empty() && marked(p, MARK_B).empty());
    EXPECT_NEAR(pivotArea(*p.shapeStack.back()), 1100 * 200 * std::sin(2 * M_PI / 1100), 1e-2);

    auto front = runnerOn(setbackOf("front"), {footprint({circle})});
    Processor& q = front->run("Start");
    EXPECT_TRUE(messages(q).empty());
    ASSERT_EQ(marked(q, MARK_A).size(), 1u);
    ASSERT_EQ(marked(q, MARK_B).size(), 1u);
}

} // namespace
