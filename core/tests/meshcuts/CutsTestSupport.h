#pragma once

// Outside checks of cut results: CGAL for closed meshes (its own triangulation), Boost.Geometry
// for face areas. No CGAL header here: CGALChecks.cpp is the one unit that compiles it.

#include "../mesh/MeshTestSupport.h"

#include <vector>

namespace cutstest {

using namespace meshtest;

struct SolidVerdict {
    bool built = false; // every face went into a CGAL surface mesh
    bool closed = false;
    bool outward = false;
    double volume = 0.0;
};

// The faces of the mesh as a CGAL surface mesh on our vertex indices, triangulated by CGAL.
SolidVerdict judgeSolid(const Mesh& mesh);

// Volume that CGAL's clip, with exact constructions, leaves of the mesh on the side n . p + d >= 0
// (the mesh triangulated by CGAL first); negative when CGAL cannot clip it.
double cgalClippedVolume(const Mesh& mesh, const std::vector<util::Plane>& planes);

// Area of the surface that CGAL's clip keeps inside the closed volume; negative when it cannot.
double cgalAreaInside(const Mesh& surface, const Mesh& closedVolume);

// Area of a face (holes of the table subtracted when given) by Boost.Geometry, in the projection
// along the dominant axis of its normal.
double boostArea(const Mesh& mesh, std::size_t face, const Mesh::IndexList& holes = {});

// Whether CGAL finds two faces of the (triangulated) mesh that intersect other than along shared
// edges and vertices; vertices at equal positions are welded first.
bool cgalSelfIntersects(const Mesh& mesh);

} // namespace cutstest
