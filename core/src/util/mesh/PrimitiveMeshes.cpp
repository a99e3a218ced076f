// Constructors of the primitive meshes. Angles are floats (the full turn 6.2831855); the texture
// coordinates that step along a ring or a band are accumulated by repeated float addition, as
// the builtin assets have always had them.
#include "util/mesh/PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

constexpr float FULL_TURN = 6.2831855f;
constexpr float PI_F = 3.1415927f;
// Side normals are smoothed up to this crease angle.
constexpr double SOFTENING_ANGLE = 66.0;

// A face whose set-0 texture-coordinate indices run parallel to its vertex indices.
Mesh::Polygon texturedFace(Mesh::IndexList vertices, Mesh::IndexList uvs) {
    Mesh::Polygon p(vertices);
    p.uvIndices.edit(0) = std::move(uvs);
    return p;
}

// Angle of corner k of an n-gon: -delta / 2 + k * delta.
float ringAngle(int n, int k) {
    const float delta = FULL_TURN / static_cast<float>(n);
    return -delta / 2.f + static_cast<float>(k) * delta;
}

} // namespace

QuadMesh::QuadMesh(const std::string& name) : Mesh(name) {
    vertices = {{-0.5f, 0.f, 0.5f}, {0.5f, 0.f, 0.5f}, {0.5f, 0.f, -0.5f}, {-0.5f, 0.f, -0.5f}};
    uvSets[0] = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
    Mesh::Polygon f = texturedFace({0, 1, 2, 3}, {0, 1, 2, 3});
    f.normal = {0.f, 1.f, 0.f};
    faces.push_back(std::move(f));
}

DiskMesh::DiskMesh(const std::string& name, int segments) : Mesh(name) {
    const int n = std::max(3, segments);
    Mesh::IndexList corners;
    for (int k = 0; k < n; ++k) {
        const float t = ringAngle(n, k);
        vertices.emplace_back(0.5f * std::sin(t), 0.f, 0.5f * std::cos(t));
        uvSets[0].emplace_back(0.5f + 0.5f * std::sin(t), 0.5f - 0.5f * std::cos(t));
        corners.push_back(static_cast<std::uint32_t>(k));
    }
    Mesh::Polygon f = texturedFace(corners, corners);
    f.normal = {0.f, 1.f, 0.f};
    faces.push_back(std::move(f));
}

CylinderMesh::CylinderMesh(const std::string& name, int segments) : Mesh(name) {
    const int n = std::max(3, segments);
    const auto un = static_cast<std::uint32_t>(n);
    const float delta = FULL_TURN / static_cast<float>(n);
    Mesh::UVSet& uv = uvSets[0];

    // Top ring, then the bottom ring running the other way: bottom vertex n + k lies below top
    // vertex (n - k) mod n.
    for (int k = 0; k < n; ++k) {
        const float t = ringAngle(n, k);
        vertices.emplace_back(0.5f * std::sin(t), 1.f, 0.5f * std::cos(t));
    }
    for (int k = 0; k < n; ++k) {
        const float p = delta / 2.f + static_cast<float>(k) * delta;
        vertices.emplace_back(-0.5f * std::sin(p), 0.f, 0.5f * std::cos(p));
    }

    for (int k = 0; k < n; ++k) {
        const float t = ringAngle(n, k);
        uv.emplace_back(0.5f + 0.5f * std::sin(t), 0.5f - 0.5f * std::cos(t));
    }
    // Only an odd ring needs bottom-cap coordinates of its own; an even one reuses the top's.
    const bool odd = n % 2 == 1;
    if (odd) {
        for (int k = 0; k < n; ++k) {
            const float p = delta / 2.f + static_cast<float>(k) * delta;
            uv.emplace_back(0.5f - 0.5f * std::sin(p), 0.5f + 0.5f * std::cos(p));
        }
    }
    const float step = 1.f / static_cast<float>(n);
    float u = 0.f;
    for (int k = 0; k < n; ++k) {
        uv.emplace_back(u, 0.f);
        uv.emplace_back(u, 1.f);
        u += step;
    }
    uv.emplace_back(1.f, 0.f);
    uv.emplace_back(1.f, 1.f);
    const std::uint32_t b = odd ? un : 0;

    Mesh::IndexList top, bottom, bottomUV;
    for (std::uint32_t k = 0; k < un; ++k) {
        top.push_back(k);
        bottom.push_back(un + k);
        // Even rings: the top-cap indices rotated left by n / 2 + 1.
        bottomUV.push_back(odd ? b + k : (k + un / 2 + 1) % un);
    }
    faces.push_back(texturedFace(top, top));
    faces.push_back(texturedFace(bottom, bottomUV));
    for (std::uint32_t i = 0; i < un; ++i) {
        const std::uint32_t a = b + un + 2 * i;
        faces.push_back(texturedFace({un + (un - i) % un, 2 * un - i - 1, (i + 1) % un, i}, {a, a + 2, a + 3, a + 1}));
    }
    updateFaceNormals();
    softenNormals(SOFTENING_ANGLE);
}

ConeMesh::ConeMesh(const std::string& name, int segments) : Mesh(name) {
    const int n = std::max(3, segments);
    const auto un = static_cast<std::uint32_t>(n);
    Mesh::UVSet& uv = uvSets[0];
    for (int k = 0; k < n; ++k) {
        const float t = ringAngle(n, k);
        vertices.emplace_back(-0.5f * std::sin(t), 0.f, 0.5f * std::cos(t));
        uv.emplace_back(0.5f - 0.5f * std::sin(t), 0.5f + 0.5f * std::cos(t));
    }
    vertices.emplace_back(0.f, 1.f, 0.f);
    const float step = 1.f / static_cast<float>(n);
    float u = 0.f;
    for (int k = 0; k < n; ++k) {
        uv.emplace_back(u, 0.f);
        u += step;
    }
    uv.emplace_back(1.f, 0.f);
    uv.emplace_back(0.5f, 1.f);

    Mesh::IndexList base;
    for (std::uint32_t k = 0; k < un; ++k)
        base.push_back(k);
    faces.push_back(texturedFace(base, base));
    for (std::uint32_t i = 0; i < un; ++i)
        faces.push_back(texturedFace({(un - i + 1) % un, (un - i) % un, un}, {un + i, un + i + 1, 2 * un + 1}));
    updateFaceNormals();
    softenNormals(SOFTENING_ANGLE);
}

SphereMesh::SphereMesh(const std::string& name, const Resolution& resolution) : Mesh(name) {
    const int s = std::max(3, resolution.segments);
    const int r = std::max(2, resolution.rings);
    const auto us = static_cast<std::uint32_t>(s);
    const auto ur = static_cast<std::uint32_t>(r);

    vertices.emplace_back(0.f, 0.f, 0.f);
    const float latitudeStep = PI_F / static_cast<float>(r);
    float latitude = -PI_F / 2.f;
    for (int j = 1; j < r; ++j) {
        latitude += latitudeStep;
        const float c = std::cos(latitude), h = std::sin(latitude);
        for (int k = 0; k < s; ++k) {
            const float t = ringAngle(s, k);
            vertices.emplace_back(0.5f * c * std::sin(t), 0.5f + 0.5f * h, 0.5f * c * std::cos(t));
        }
    }
    vertices.emplace_back(0.f, 1.f, 0.f);
    const std::uint32_t topPole = 1 + (ur - 1) * us;
    auto ringVertex = [us](std::uint32_t j, std::uint32_t k) { return 1 + (j - 1) * us + k; };

    Mesh::UVSet& uv = uvSets[0];
    const auto fs = static_cast<float>(s);
    for (int k = 0; k < s; ++k)
        uv.emplace_back((static_cast<float>(k) + 0.5f) / fs, 0.f);
    const float vStep = 1.f / static_cast<float>(r);
    float v = 0.f;
    for (int j = 1; j < r; ++j) {
        v += vStep;
        for (int k = 0; k < s; ++k)
            uv.emplace_back(static_cast<float>(k) / fs, v);
        uv.emplace_back(1.f, v);
    }
    for (int k = 0; k < s; ++k)
        uv.emplace_back((static_cast<float>(k) + 0.5f) / fs, 1.f);
    // Row j (1 ... r - 1) starts at s + (j - 1)(s + 1); the top row follows the last one.
    auto rowUV = [us](std::uint32_t j, std::uint32_t k) { return us + (j - 1) * (us + 1) + k; };
    const std::uint32_t topRow = us + (ur - 1) * (us + 1);

    for (std::uint32_t k = 0; k < us; ++k)
        faces.push_back(texturedFace({1 + (k + 1) % us, 1 + k, 0}, {us + k + 1, us + k, k}));
    for (std::uint32_t j = 1; j + 1 < ur; ++j)
        for (std::uint32_t k = 0; k < us; ++k)
            faces.push_back(texturedFace(
                {ringVertex(j + 1, (k + 1) % us), ringVertex(j + 1, k), ringVertex(j, k), ringVertex(j, (k + 1) % us)},
                {rowUV(j + 1, k + 1), rowUV(j + 1, k), rowUV(j, k), rowUV(j, k + 1)}));
    const std::uint32_t last = ur - 1;
    for (std::uint32_t k = 0; k < us; ++k)
        faces.push_back(texturedFace({ringVertex(last, k), ringVertex(last, (k + 1) % us), topPole},
                                     {rowUV(last, k), rowUV(last, k + 1), topRow + k}));

    // The first face trades places with the first quad of the band next to the equator.
    std::swap(faces[0], faces[((ur - 1) / 2) * us]);
    updateFaceNormals();
    softenNormals(SOFTENING_ANGLE);
}

DonutMesh::DonutMesh(const std::string& name) : Mesh(name) {
    vertices = {{0, 0, 0},         {1, 0, 0},         {1, 0, 1},         {0, 0, 1},
                {0, 1, 0},         {1, 1, 0},         {1, 1, 1},         {0, 1, 1},
                {0.25f, 0, 0.25f}, {0.75f, 0, 0.25f}, {0.75f, 0, 0.75f}, {0.25f, 0, 0.75f},
                {0.25f, 1, 0.25f}, {0.75f, 1, 0.25f}, {0.75f, 1, 0.75f}, {0.25f, 1, 0.75f}};
    const Mesh::IndexList corners[] = {{0, 1, 2, 3},     {7, 6, 5, 4},    {3, 2, 6, 7},   {2, 1, 5, 6},
                                       {1, 0, 4, 5},     {0, 3, 7, 4},    {9, 8, 11, 10}, {14, 15, 12, 13},
                                       {10, 11, 15, 14}, {9, 10, 14, 13}, {8, 9, 13, 12}, {11, 8, 12, 15}};
    for (const Mesh::IndexList& c : corners)
        faces.emplace_back(c);
    // Face 6 is the hole of the bottom face 0, face 7 that of the top face 1.
    holes = {0, 6, HOLE_END, 1, 7, HOLE_END};
    updateFaceNormals();
}

} // namespace util
