#include "MeshOpsSupport.h"
#include "util/mesh/HoleListSanitizer.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace meshops;

namespace {

constexpr std::uint32_t END = Mesh::HOLE_END;

// Appends an axis-aligned square in z = 0, counter-clockwise unless clockwise is set.
std::uint32_t addSquare(Mesh& m, float x, float y, float size, bool clockwise) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {{x, y, 0}, {x + size, y, 0}, {x + size, y + size, 0}, {x, y + size, 0}});
    Mesh::Polygon f =
        clockwise ? face({base, base + 3, base + 2, base + 1}) : face({base, base + 1, base + 2, base + 3});
    Mesh::computeFaceNormal(m.vertices, &f, f.normal);
    m.faces.push_back(f);
    return static_cast<std::uint32_t>(m.faces.size() - 1);
}

struct Square {
    float x, y, size;
    bool clockwise;
};

// Outer square [0, outer]^2 (face 0) with the given holes, all in one table entry.
Mesh faceWithHoles(float outer, const std::vector<Square>& squares) {
    Mesh m("m");
    addSquare(m, 0, 0, outer, false);
    m.holes.push_back(0);
    for (const Square& s : squares)
        m.holes.push_back(addSquare(m, s.x, s.y, s.size, s.clockwise));
    m.holes.push_back(END);
    return m;
}

struct Counts {
    std::uint64_t illegal = 9, removed = 9, inverted = 9;
};

Counts repair(Mesh& m, bool validate) {
    Counts c;
    m.repairHoles(c.illegal, c.removed, c.inverted, validate);
    return c;
}

// Remaining holes by the position of their first corner and the sign of their normal.
std::set<std::tuple<float, float, bool>> holeSignature(const Mesh& m) {
    std::set<std::tuple<float, float, bool>> out;
    for (std::uint32_t f = 0; f < m.faces.size(); ++f)
        if (m.isHoleFace(f)) {
            const V3& p = m.vertices[m.faces[f].vertexIndices[0]];
            out.insert({p.x, p.y, m.faces[f].normal.z > 0.f});
        }
    return out;
}

} // namespace

TEST(HoleRepair, OneHoleAgainstItsOuterFace) {
    struct Case {
        const char* what;
        Square hole;
        std::uint64_t removed, inverted;
    };
    const Case cases[] = {
        {"inside, opposite winding", {1, 1, 1, true}, 0, 0},
        {"inside, same winding", {1, 1, 1, false}, 0, 1},
        {"sticks out", {3, 1, 2, true}, 1, 0},
        {"touches the outer corner", {3e-4f, 3e-4f, 1, true}, 1, 0},
        {"contains the outer face", {-1, -1, 6, true}, 1, 0},
    };
    for (const Case& c : cases) {
        Mesh m = faceWithHoles(4, {c.hole});
        const Counts counts = repair(m, true);
        EXPECT_EQ(counts.illegal, 0u) << c.what;
        EXPECT_EQ(counts.removed, c.removed) << c.what;
        EXPECT_EQ(counts.inverted, c.inverted) << c.what;
        // A removed hole takes its face, its vertices and its table entry with it.
        EXPECT_EQ(m.faces.size(), 2 - c.removed) << c.what;
        EXPECT_EQ(m.vertices.size(), 8 - 4 * c.removed) << c.what;
        EXPECT_EQ(m.holes.empty(), c.removed == 1) << c.what;
        if (c.removed == 0) {
            EXPECT_LT(m.faces[1].normal.z, 0.f) << c.what;
        }
    }
}

TEST(HoleRepair, LaterOfTwoOverlappingHolesGoes) {
    Mesh m = faceWithHoles(10, {{1, 1, 2, true}, {2, 2, 2, true}, {6, 6, 1, true}});
    const Counts counts = repair(m, false);
    EXPECT_EQ(counts.removed, 1u);
    EXPECT_EQ(counts.inverted, 0u);
    EXPECT_EQ(holeSignature(m), (std::set<std::tuple<float, float, bool>>{{1, 1, false}, {6, 6, false}}));
}

TEST(HoleRepair, TableValidation) {
    struct Case {
        const char* what;
        Mesh::IndexList table;
        std::uint64_t illegal;
        Mesh::IndexList after;
    };
    const Case cases[] = {
        {"entry of a missing face", {0, 1, END, 99, 2, END}, 3, {0, 1, END}},
        {"missing hole face", {0, 1, 99, END}, 1, {0, 1, END}},
        {"no terminator", {0, 1}, 2, {}},
        {"sound table", {0, 1, END}, 0, {0, 1, END}},
    };
    for (const Case& c : cases) {
        Mesh m = faceWithHoles(4, {{1, 1, 1, true}, {2.5f, 2.5f, 1, true}});
        m.holes = c.table;
        const Counts counts = repair(m, true);
        EXPECT_EQ(counts.illegal, c.illegal) << c.what;
        EXPECT_EQ(counts.removed, 0u) << c.what;
        EXPECT_EQ(m.holes, c.after) << c.what;
    }
    // Without validation the table is trusted, but faces it names that do not exist are skipped.
    Mesh m = faceWithHoles(4, {{1, 1, 1, false}});
    m.holes = {0, 1, 99, END, 77, 1, END};
    const Counts counts = repair(m, false);
    EXPECT_EQ(counts.illegal, 0u);
    EXPECT_EQ(counts.inverted, 1u);
}

TEST(HoleRepair, EmptyTableChangesNothing) {
    Mesh m = faceWithHoles(4, {});
    m.holes.clear();
    const util::AABB<float>* box = &m.getBoundingBox();
    const Counts counts = repair(m, true);
    EXPECT_EQ(std::make_tuple(counts.illegal, counts.removed, counts.inverted), std::make_tuple(0u, 0u, 0u));
    EXPECT_EQ(m.cache.boundingBox.get(), box);
}

TEST(HoleRepair, ManyHolesGiveTheSameResultAsFew) {
    // Eight probe holes of every kind; alone they are checked pair by pair, with 17 more holes
    // far from them the face goes through the octrees.
    const std::vector<Square> probes{
        {10, 10, 5, true},       // kept
        {20, 10, 5, false},      // inverted
        {95, 50, 10, true},      // sticks out
        {12, 12, 5, true},       // overlaps the first
        {3e-4f, 3e-4f, 5, true}, // touches the outer corner
        {30, 10, 5, false},      // inverted
        {21, 11, 2, true},       // inside the second
        {40, 10, 5, true},       // kept
    };
    std::vector<Square> many = probes;
    for (int i = 0; i < 17; ++i)
        many.push_back({5.f + 5.f * static_cast<float>(i), 80, 2, true});

    Mesh few = faceWithHoles(100, probes);
    Mesh all = faceWithHoles(100, many);
    ASSERT_LE(few.holes.size(), 20u);
    const Counts a = repair(few, true);
    const Counts b = repair(all, true);
    EXPECT_EQ(a.removed, 4u);
    EXPECT_EQ(a.inverted, 2u);
    EXPECT_EQ(b.removed, a.removed);
    EXPECT_EQ(b.inverted, a.inverted);
    auto expected = holeSignature(few);
    for (int i = 0; i < 17; ++i)
        expected.insert({5.f + 5.f * static_cast<float>(i), 80, false});
    EXPECT_EQ(holeSignature(all), expected);
}

TEST(HoleRepair, Sanitizer) {
    struct Case {
        Mesh::IndexList in;
        Mesh::IndexList out;
    };
    // Eight faces. A terminator where a group would start is skipped, so the value after it is
    // the next outer face.
    const std::vector<Case> cases = {
        {{5, 6, 5, END, 1, 2, 99, END, 1, 3, 2, END, 7, END, 9, 1, END}, {5, 6, END, 1, 2, 3, END}},
        {{END, 1, 2, END}, {1, 2, END}},
        {{1, 2, END, END, 3, 4, END}, {1, 2, END, 3, 4, END}},
        {{0, 0, 7, END, END, 1, 2, 2, END}, {0, 7, END, 1, 2, END}},
        {{END, END, 4, 5, END}, {4, 5, END}},
        {{END, END}, {}},
        {{END}, {}},
        {{1, 2}, {}},
        {{1, 2, END, 3}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> out{42};
        util::sanitizeHoleList(c.in.data(), c.in.size(), 8, out);
        EXPECT_EQ(out, c.out) << ::testing::PrintToString(c.in);
    }
    std::vector<std::uint32_t> out{42};
    util::sanitizeHoleList(nullptr, 0, 8, out);
    EXPECT_TRUE(out.empty());
}
