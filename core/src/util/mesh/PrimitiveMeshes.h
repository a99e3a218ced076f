#pragma once

#include "util/mesh/Mesh.h"

#include <string>

namespace util {

// The primitive shapes behind "builtin:" geometry. All lie in the unit box around the y axis
// (y up, the footprint in the x-z plane), with texture coordinates in set 0 (none for the donut);
// only the constructors differ from util::Mesh.

// A unit square at y = 0 facing +y.
class QuadMesh : public Mesh {
public:
    explicit QuadMesh(const std::string& name);
};

// A regular n-gon (n = max(3, segments)) of diameter 1 at y = 0 facing +y.
class DiskMesh : public Mesh {
public:
    DiskMesh(const std::string& name, int segments);
};

// A closed n-sided prism of diameter 1 and height 1 with softened side normals.
class CylinderMesh : public Mesh {
public:
    CylinderMesh(const std::string& name, int segments);
};

// A closed n-sided pyramid of base diameter 1 and height 1 with softened side normals.
class ConeMesh : public Mesh {
public:
    ConeMesh(const std::string& name, int segments);
};

// A closed sphere of diameter 1 resting on y = 0: s = max(3, segments) meridians and
// r = max(2, rings) bands, with softened normals.
class SphereMesh : public Mesh {
public:
    struct Resolution {
        int segments;
        int rings;
    };
    SphereMesh(const std::string& name, const Resolution& resolution);
};

// A unit cube with a square hole through it along y; the geometry of the placeholder asset.
class DonutMesh : public Mesh {
public:
    explicit DonutMesh(const std::string& name);
};

} // namespace util
