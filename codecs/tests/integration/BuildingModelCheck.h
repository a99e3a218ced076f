#pragma once

// What CGAL finds in an OBJ file: the polygon soup welded at equal positions, made a surface
// mesh, then triangulated for the orientation and volume.

#include <array>
#include <filesystem>
#include <set>
#include <utility>

namespace integrationtest {

using Point = std::array<double, 3>;
using Edge = std::pair<Point, Point>; // ordered: first < second

struct MeshVerdict {
    bool read = false;
    std::size_t faces = 0;
    bool closed = false;
    bool outward = false;
    double volume = 0.0;
    std::set<Edge> borderEdges;
};

MeshVerdict judgeWithCGAL(const std::filesystem::path& objFile);

} // namespace integrationtest
