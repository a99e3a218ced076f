#pragma once

// Covering a mesh's faces with copies of an asset cell by cell of one texture-coordinate set.
// Texture plane: a corner's coordinates (u, v) become the point (x, z) = (u, -v); cell (i, j) is
// the unit square [i, i + 1] x [j, j + 1] of that plane. The asset, normalised into the unit cube,
// is laid into each cell with its x along x and its z along z, clipped to the face outline and
// carried onto the face's surface by a Mapper (util/uv/FaceMappers.h).

#include "util/math/Matrix.h"
#include "util/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace util {

class Mesh;

// Problems of single faces, or-ed over a run; a face that raises one contributes nothing.
enum AlongUVProblem : std::uint32_t {
    ALONG_UV_NO_RANGE = 1,        // fewer than three distinct corners or no area
    ALONG_UV_TOO_MANY_RANGES = 2, // too large a face in texture space
    ALONG_UV_NOT_TRI_OR_QUAD = 4, // more than four corners after the clean-up
    ALONG_UV_MAPPING_ERROR = 8,   // a cell whose vertices the mapper could not carry
};

// Cell (i, j) to the planes that clip it: (nx, 0, nz) the inward unit normal of a face edge in the
// texture plane, d = -(n . a) for the edge's start a. A cell without planes lies wholly inside.
using UVCellKey = std::pair<std::int32_t, std::int32_t>;
using UVCellMap = std::map<UVCellKey, std::vector<Plane>>;

// The cells of one cleaned texture polygon (three or four points) with its doubled signed area:
// every edge adds its plane to the cells whose box the edge meets, then the cells of the bounding
// box whose centre lies inside the polygon are added without planes. The caller has checked that
// the box holds a bounded number of cells within the int32 range.
void collectUVCells(const std::vector<Vector2<double>>& ring, double doubledArea, UVCellMap& cells);

// A copy of `asset` (moved by `normalization` into the unit cube) per texture cell of every face
// of `shapeMesh` in set `set`, bent onto the faces moved by `workingSpace` and lifted by the
// asset's y times `height` (along the interpolated vertex normals with `useNormals`, else along
// y). Problems are or-ed into `problems`; null when nothing was produced.
std::unique_ptr<Mesh> mapAssetMeshAlongUV(const Mesh& asset, const Matrix<float>& normalization, std::size_t set,
                                          const Mesh& shapeMesh, const Matrix<float>& workingSpace, double height,
                                          bool useNormals, std::uint32_t& problems);

} // namespace util
