// scatter from assembled rules: counts, the generator's sequences recomputed here, the uniform
// surface against the area shares, volume points checked by CGAL, the fallbacks and their reports.
#include "../mesh/MeshTestSupport.h"
#include "builtins/scatter/ScatterDistributions.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/math/Matrix.h"
#include "util/mesh/CoreGeometry.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace meshtest;

// Constant pool index of Point in the assembled class, passed to scatter as the rule to call. It
// depends on the pool that rules() produces, so the count test asserts it before relying on it.
constexpr int POINT_RULE = 9;
// Rule index that Point gives to the shape it creates, by which a test recognises a successor made
// through that rule.
constexpr int MARK = 77;

// The caller's code becomes the body of Start, followed by a return. An empty string gives a Start
// that does nothing, enough for a test that calls the distribution directly.
std::string rules(const std::string& startCode) {
    return "class R\ncompiler-version 1.16\npool rule:Start()V\npool rule:Point()V\n"
           "method Start ()V\n  is-rule\n  code\n" +
           startCode +
           "    return\n  end\nend\n"
           "method Point ()V\n  is-rule\n  code\n    bipush " +
           std::to_string(MARK) +
           "\n    iconst_2\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
}

// 17 significant digits are enough for a double to survive the trip through text, so the assembled
// constant equals the value in the test.
std::string number(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// Row 331: domain, count, distribution, the point rule.
std::string scatter3(const std::string& domain, double count, const std::string& distribution) {
    // The pushes follow the order of the descriptor: domain, count, distribution, rule index.
    return "    getstatic enum:Domain." + domain + "\n    ldc2_w double:" + number(count) +
           "\n    getstatic enum:DistributionType." + distribution + "\n    bipush " + std::to_string(POINT_RULE) +
           "\n    invokestatic builtin:scatter(Lcom/vorn/rx/Domain;DLcom/vorn/rx/DistributionType;I)V\n";
}

// Row 330: the gaussian with mean, scale and deviation.
std::string scatterGaussian(const std::string& domain, double count, const std::string& mean, const std::string& scale,
                            double stddev) {
    // The gaussian form uses another enum type, DistributionType1, and so a different descriptor;
    // mean, scale and deviation sit between the distribution and the rule index.
    return "    getstatic enum:Domain." + domain + "\n    ldc2_w double:" + number(count) +
           "\n    getstatic enum:DistributionType1.gaussian\n    getstatic enum:ScatterMean." + mean +
           "\n    getstatic enum:Scale." + scale + "\n    ldc2_w double:" + number(stddev) + "\n    bipush " +
           std::to_string(POINT_RULE) +
           "\n    invokestatic builtin:scatter(Lcom/vorn/rx/Domain;DLcom/vorn/rx/DistributionType1;"
           "Lcom/vorn/rx/ScatterMean;Lcom/vorn/rx/Scale;DI)V\n";
}

// The shape gets its own copy of the mesh. The scope must be fitted afterwards, since points in
// the "scope" domain are spread over the scope's size.
void putMesh(Shape& shape, const Mesh& mesh) {
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::make_unique<Mesh>(mesh))));
    shape.adaptScopeToGeometry();
}

// The tests rely on the result filling 0 to sx, 0 to sy and 0 to sz. Normals are computed again
// once the vertices have moved.
Mesh box(float sx, float sy, float sz) {
    Mesh m = cube();
    for (V3& v : m.vertices)
        v = {v.x * sx, v.y * sy, v.z * sz};
    m.updateFaceNormals();
    return m;
}

// A closed L-shaped prism of height 1 over the ring in the x-z plane.
Mesh lPrism() {
    // The notch makes the prism non-convex: it fills 3 of the 4 units of its bounding box, so
    // points spread over the box alone would partly fall outside.
    const std::vector<std::pair<float, float>> ring{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const auto n = static_cast<std::uint32_t>(ring.size());
    Mesh::VertexList v;
    for (float y : {0.f, 1.f})
        for (const auto& [u, w] : ring)
            v.push_back({u, y, -w});
    Mesh::PolygonList f;
    Mesh::IndexList bottom, top;
    // Vertices 0 to 5 form the lower ring and 6 to 11 the upper one. With z = -w the ring runs
    // counterclockwise seen from above, so the top keeps its order and the bottom is reversed to
    // face down. For the last side, i = 5 wraps to j = 0 and gives the face 5, 0, 6, 11.
    for (std::uint32_t i = 0; i < n; ++i) {
        bottom.push_back(n - 1 - i);
        top.push_back(n + i);
        const std::uint32_t j = (i + 1) % n;
        f.push_back(face({i, j, n + j, n + i}));
    }
    f.emplace_back(bottom);
    f.emplace_back(top);
    return meshOf(v, f);
}

// Narrows each character by itself, which keeps ASCII messages intact but not other characters.
std::string text(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

std::vector<std::string> messages(const Processor& p) {
    std::vector<std::string> out;
    for (const auto& e : p.lumoErrors)
        out.push_back(text(e->getMessage()));
    return out;
}

// Lets a test ignore whatever precedes the warning in a message. The length is compared first
// because the subtraction would wrap around for a tail longer than the text.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The shape stream, recomputed: s = (4096 s + 150889) mod 714025, u = s / 714024 in float.
struct Stream {
    // The state stays between 0 and 714024, so u can reach both 0 and 1. The largest product, 4096
    // * 714024 + 150889 = 2924793193, still fits 32 unsigned bits. From s = 0 the next state is
    // 150889 and u is about 0.211.
    std::uint32_t s;
    std::uint32_t step() { return s = (4096u * s + 150889u) % 714025u; }
    float u() { return static_cast<float>(step()) / 714024.f; }
};

TEST(Scatter, CountsRoundHalfToEvenAndStopBeforeAnything) {
    struct Case {
        double count;
        std::size_t successors;
        std::string warning;
    };
    // 0.4 and -0.4 both round to zero and get the zero warning, not the negative one. The ties 2.5
    // and 3.5 go to the even neighbours 2 and 4. A count of 1e9 is refused against the limit of
    // 100000 without making a shape.
    const std::vector<Case> cases = {
        {0.4, 0, "number of points is zero, aborting execution."},
        {-0.4, 0, "number of points is zero, aborting execution."},
        {-3, 0, "number of points is negative, aborting execution."},
        {2.5, 2, ""},
        {3.5, 4, ""},
        {1e9, 0,
         "scatter  results in more shapes (1000000000) than maximum derivation width (100000), aborting "
         "execution of operation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        testsupport::RuleRunner r(rules(scatter3("scope", c.count, "uniform")));
        ASSERT_EQ(r.method("Point").cpIndex, POINT_RULE);
        Processor& p = r.run("Start");
        // A refused count is a warning only: the run itself ends without an error.
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        EXPECT_EQ(p.successors.size(), c.successors);
        const auto m = messages(p);
        if (c.warning.empty()) {
            EXPECT_TRUE(m.empty());
        } else {
            ASSERT_EQ(m.size(), 1u);
            EXPECT_TRUE(endsWith(m[0], c.warning)) << m[0];
        }
    }
}

TEST(Scatter, UniformScopePointsFollowTheShapeStreamAndShareTheVertexAsset) {
    testsupport::RuleRunner r(rules(scatter3("scope", 3, "uniform")));
    putMesh(r.shape, box(2, 3, 4));
    // Seed and state are set together, after the mesh, so that the recomputed stream below starts
    // from the same number.
    r.shape.random.seed = r.shape.random.state = 4242;
    Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(p.successors.size(), 3u);
    // All draws come before the first successor, whose seed steps the stream once more.
    Stream stream{4242u};
    std::vector<V3> expected;
    for (int i = 0; i < 3; ++i) {
        // Three draws per point, for x, y and z in that order. Separate declarators are evaluated
        // from left to right, which calls placed in a function's argument list would not
        // guarantee.
        const float u1 = stream.u(), u2 = stream.u(), u3 = stream.u();
        expected.push_back({2.f * u1, 3.f * u2, 4.f * u3});
    }
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Shape& s = *p.successors[i];
        EXPECT_EQ(s.ruleIndex, MARK);
        EXPECT_NEAR(s.scopeTranslation.x, expected[i].x, 1e-5);
        EXPECT_NEAR(s.scopeTranslation.y, expected[i].y, 1e-5);
        EXPECT_NEAR(s.scopeTranslation.z, expected[i].z, 1e-5);
        EXPECT_EQ(s.scopeSize, V3(0, 0, 0));
        EXPECT_EQ(s.scopeRotation, V3(0, 0, 0));
        EXPECT_EQ(s.geometry->name, "Vertex Asset");
        // Compares addresses, not contents: the successors must share one vertex asset instead of
        // each holding a copy.
        EXPECT_EQ(s.geometry.get(), p.successors[0]->geometry.get());
        ASSERT_EQ(s.geometry->meshes.size(), 1u);
        EXPECT_EQ(s.geometry->meshes[0]->name, "Vertex Mesh");
        EXPECT_EQ(s.geometry->meshes[0]->points.size(), 1u);
    }
    // The same seed gives the same points and seeds again.
    testsupport::RuleRunner again(rules(scatter3("scope", 3, "uniform")));
    putMesh(again.shape, box(2, 3, 4));
    again.shape.random.seed = again.shape.random.state = 4242;
    Processor& q = again.run("Start");
    ASSERT_EQ(q.successors.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(q.successors[i]->scopeTranslation, p.successors[i]->scopeTranslation);
        EXPECT_EQ(q.successors[i]->random.seed, p.successors[i]->random.seed);
    }
}

TEST(Scatter, PolarDeviatesWithTheirSpareAndAnEmptyCacheInCopies) {
    Shape shape;
    shape.random.seed = shape.random.state = 99;
    Stream stream{99};
    for (int pair = 0; pair < 3; ++pair) {
        SCOPED_TRACE(pair);
        float q1, q2, w;
        do {
            // Maps the stream from 0..1 to -1..1. Both numbers are drawn again when a pair is
            // rejected, so the mirror must use up exactly as many steps as the shape does.
            q1 = 2.f * static_cast<float>(stream.step()) / 714024.f - 1.f;
            q2 = 2.f * static_cast<float>(stream.step()) / 714024.f - 1.f;
            w = q2 * q2 + q1 * q1;
        } while (!(w > 0.f && w < 1.f));
        // The polar method needs 0 < w < 1: at zero the logarithm is infinite, and above one the
        // root would be taken of a negative number. The mix of float and double matters because
        // the results are compared for exact equality.
        const auto f = static_cast<float>(std::sqrt(-2.0 * static_cast<double>(std::log(w)) / w));
        // The first deviate comes from q2 and leaves the one from q1 as the spare; the second call
        // returns that spare without drawing from the stream.
        EXPECT_EQ(shape.normalRand(5.0, 2.0), static_cast<double>(q2) * 2.0 * f + 5.0);
        EXPECT_EQ(shape.hasSpareDeviate, 1);
        // The copy is made while the source holds a spare. The source must still return it below,
        // and the extra step keeps the mirror aligned for the third pair.
        if (pair == 1) {
            // A successor copy starts without a spare; it steps the source's stream once.
            Shape copy(shape, true);
            stream.step();
            EXPECT_EQ(copy.hasSpareDeviate, 0);
        }
        EXPECT_EQ(shape.normalRand(5.0, 2.0), 2.0 * static_cast<double>(f * q1) + 5.0);
        EXPECT_EQ(shape.hasSpareDeviate, 0);
    }
    // A deviate far wider than the axis misses it every time.
    EXPECT_EQ(shape.normalRandInScope(0.f, 3.f, 1.f), 0.f);
    // The retries are bounded, so a range that is practically never hit ends in an exception
    // instead of an endless loop.
    EXPECT_THROW(shape.normalRandInScope(1e-3f, 1e6f, 1.f), std::runtime_error);
}

// The per-face counts of 100,000 uniform surface points against the faces' area shares of a
// 1 x 2 x 3 box: chi-square below its 0.999 quantile for 5 degrees of freedom; points emitted
// face by face, each with its face's normal.
TEST(Scatter, UniformSurfacePointsFollowTheAreaShares) {
    testsupport::RuleRunner r(rules(""));
    const Mesh b = box(1, 2, 3);
    putMesh(r.shape, b);
    r.shape.random.seed = r.shape.random.state = 777;
    Processor& p = r.processor;
    // The distribution is called directly, without running Start. The stacked shape is copied only
    // after mesh and seed are set, so that it carries both.
    p.shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
    scatter::Points positions, normals;
    constexpr std::uint64_t N = 100000;
    ASSERT_TRUE(scatter::distributeOnSurfaceUniform(p, *p.shapeStack.back(), N, positions, normals));
    // Repeated draws are dropped, so a few points may be missing.
    ASSERT_GT(positions.size(), N - 100);
    ASSERT_EQ(normals.size(), positions.size());
    std::array<double, 6> count{};
    double total = 0;
    std::array<double, 6> area{};
    // The six areas are 2, 3 and 6, each twice, 22 in total.
    for (std::size_t f = 0; f < b.faces.size(); ++f) {
        area[f] = Mesh::computeFaceArea(b.vertices, b.faces[f], b.faces[f].normal);
        total += area[f];
    }
    std::size_t previous = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const V3& q = positions[i];
        const V3& n = normals[i];
        // The face whose normal the point carries must also hold it.
        std::size_t face = b.faces.size();
        // The box's normals are perpendicular or opposite to each other, so at most one face
        // passes the threshold. If none does, the index stays at the number of faces and the
        // assertion below stops the test.
        for (std::size_t f = 0; f < b.faces.size(); ++f)
            if (V3::dot(b.faces[f].normal, n) > 0.999f)
                face = f;
        ASSERT_LT(face, b.faces.size());
        const V3& corner = b.vertices[b.faces[face].vertexIndices[0]];
        // The offset from a corner of the face has no part along the normal, so the point lies in
        // that face's plane.
        EXPECT_NEAR(V3::dot(q - corner, n), 0.f, 1e-5) << i;
        // A face index that went down would mean that the points were not emitted face by face.
        EXPECT_GE(face, previous) << i;
        previous = face;
        count[face] += 1;
    }
    double chi = 0;
    for (std::size_t f = 0; f < 6; ++f) {
        // Expected counts use the points actually returned, not N, because repeats were dropped. A
        // face of area 6 expects about 6 / 22 of them, some 27270 of 100000.
        const double e = positions.size() * area[f] / total;
        chi += (count[f] - e) * (count[f] - e) / e;
    }
    EXPECT_LT(chi, 20.515);
}

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<K::Point_3>;

// Vertices are added in mesh order, so the face indices can be used directly on v. The faces are
// split afterwards because the inside test works on triangle meshes only.
SurfaceMesh toCGAL(const Mesh& m) {
    SurfaceMesh s;
    std::vector<SurfaceMesh::Vertex_index> v;
    for (const V3& q : m.vertices)
        v.push_back(s.add_vertex(K::Point_3(q.x, q.y, q.z)));
    for (const Mesh::Polygon& f : m.faces) {
        std::vector<SurfaceMesh::Vertex_index> corners;
        for (std::uint32_t i : f.vertexIndices)
            corners.push_back(v[i]);
        s.add_face(corners);
    }
    CGAL::Polygon_mesh_processing::triangulate_faces(s);
    return s;
}

TEST(Scatter, UniformVolumePointsLieInsideTheLPrism) {
    testsupport::RuleRunner r(rules(scatter3("volume", 300, "uniform")));
    const Mesh l = lPrism();
    putMesh(r.shape, l);
    Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    EXPECT_TRUE(messages(p).empty());
    ASSERT_EQ(p.successors.size(), 300u);
    const SurfaceMesh s = toCGAL(l);
    // Works on the mesh it was built from, so s has to live as long as the queries.
    const CGAL::Side_of_triangle_mesh<SurfaceMesh, K> side(s);
    for (const auto& successor : p.successors) {
        const V3& q = successor->scopeTranslation;
        // Strictly inside: a point on the boundary would get a different answer and fail.
        EXPECT_EQ(side(K::Point_3(q.x, q.y, q.z)), CGAL::ON_BOUNDED_SIDE) << q.x << " " << q.y << " " << q.z;
        EXPECT_EQ(successor->scopeRotation, V3(0, 0, 0));
    }
}

TEST(Scatter, VolumeFallsBackToTheSurfaceWithItsWarnings) {
    // A closed surface that encloses nothing: a quad and its reverse.
    Mesh flat = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 0, -2}, {0, 0, -2}}, {face({0, 1, 2, 3}), face({3, 2, 1, 0})});
    // Each edge of this single quad belongs to one face, so it is not closed and earns an extra
    // warning. The quad with its reverse passes that check and fails only for lack of volume.
    Mesh open = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 0, -2}, {0, 0, -2}}, {face({0, 1, 2, 3})});
    struct Case {
        std::string name;
        Mesh mesh;
        std::string code;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {"uniform, encloses nothing",
         flat,
         scatter3("volume", 5, "uniform"),
         {"Uniform distribution in volume failed, defaulting to surface."}},
        {"uniform, open",
         open,
         scatter3("volume", 5, "uniform"),
         {"Geometry is not closed, can not distribute in volume.",
          "Uniform distribution in volume failed, defaulting to surface."}},
        {"gaussian, open",
         open,
         scatterGaussian("volume", 5, "center", "REL", 0.2),
         {"Geometry is not closed, can not distribute in volume.",
          "Normal distribution in volume failed, defaulting to surface."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RuleRunner r(rules(c.code));
        putMesh(r.shape, c.mesh);
        Processor& p = r.run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        const auto m = messages(p);
        // Count and order of the warnings both matter: the reason comes first, then the fallback.
        ASSERT_EQ(m.size(), c.warnings.size());
        for (std::size_t i = 0; i < m.size(); ++i)
            EXPECT_TRUE(endsWith(m[i], c.warnings[i])) << m[i];
        // The fallback still delivers the full number of points.
        ASSERT_EQ(p.successors.size(), 5u);
        for (const auto& s : p.successors) {
            // On the quad, the scope's y axis along its normal (0, 1, 0) or the reverse.
            EXPECT_NEAR(s->scopeTranslation.y, 0.f, 1e-5);
            util::Matrix<float> rotation = util::Matrix<float>::makeRotation(s->scopeRotation);
            // Turning the y axis by the successor's rotation shows where its scope points. The
            // absolute value accepts the reversed quad, whose normal is (0, -1, 0).
            const V3 y = rotation.transformDirection({0.f, 1.f, 0.f});
            EXPECT_NEAR(std::fabs(y.y), 1.f, 1e-4);
        }
    }
}

TEST(Scatter, GaussianForms) {
    // The three-argument gaussian is the full form with center, REL and 0.16.
    const auto positions = [](const std::string& code, const Mesh& mesh) {
        // Each call builds a fresh runner, so two runs start from the same random state and their
        // points can be compared exactly.
        testsupport::RuleRunner r(rules(code));
        putMesh(r.shape, mesh);
        Processor& p = r.run("Start");
        EXPECT_EQ(p.error, 0) << text(p.errorText);
        std::vector<V3> out;
        for (const auto& s : p.successors)
            out.push_back(s->scopeTranslation);
        return out;
    };
    const Mesh b = box(4, 2, 6);
    const auto shortForm = positions(scatter3("scope", 20, "gaussian"), b);
    ASSERT_EQ(shortForm.size(), 20u);
    EXPECT_EQ(shortForm, positions(scatterGaussian("scope", 20, "center", "REL", 0.16), b));
    // With the same seed, another deviation must move the points, which shows that the argument
    // takes effect.
    EXPECT_NE(shortForm, positions(scatterGaussian("scope", 20, "center", "REL", 0.2), b));
    for (const V3& q : shortForm) {
        EXPECT_TRUE(q.x >= 0.f && q.x <= 4.f && q.y >= 0.f && q.y <= 2.f && q.z >= 0.f && q.z <= 6.f);
    }
    // A flat scope keeps every point on its z = 0 plane, whatever the mean.
    const Mesh quad = meshOf({{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}}, {face({0, 1, 2, 3})});
    for (const V3& q : positions(scatterGaussian("scope", 10, "front", "ABS", 0.5), quad))
        EXPECT_EQ(q.z, 0.f);
    // Gaussian surface points land on the surface of the box.
    for (const V3& q : positions(scatterGaussian("surface", 30, "center", "REL", 0.3), b)) {
        // Smallest distance to the box's six planes: zero on a face, positive inside, negative
        // outside. The point (4, 1, 3) gives min(4, 0, 1, 1, 3, 3) = 0.
        const float d = std::min({q.x, 4.f - q.x, q.y, 2.f - q.y, q.z, 6.f - q.z});
        EXPECT_NEAR(d, 0.f, 1e-4) << q.x << " " << q.y << " " << q.z;
    }
}

TEST(Scatter, DeviationFarBeyondTheScopeEndsTheRun) {
    // A deviation of 1e7 on a box of side 1 makes nearly every draw miss the scope until the retry
    // limit is reached.
    testsupport::RuleRunner r(rules(scatterGaussian("scope", 1, "center", "ABS", 1e7)));
    putMesh(r.shape, box(1, 1, 1));
    Processor& p = r.run("Start");
    // Unlike the fallbacks above, this is an error of the run, not a warning, and it leaves no
    // successors.
    EXPECT_NE(p.error, 0);
    EXPECT_NE(text(p.errorText).find("normalRandInScope() : MAX_ITER reached, aborting!!"), std::string::npos)
        << text(p.errorText);
    EXPECT_TRUE(p.successors.empty());
}

} // namespace
