/*
 * Applies a 4x4 matrix in place to a flat list of x, y, z triples.
 */
#include "moxx/MeshUtils.h"

#include <stdexcept>

namespace moxx::MeshUtils {

void transformCoords(std::vector<double>& coords, const std::vector<double>& m) {
    if (m.size() < 16)
        throw std::invalid_argument("transformation matrix needs 16 values");
    // The matrix is column-major with the translation in m[12] to m[14]; its bottom row is not
    // read. Writing the bound as i + 2 keeps it valid for an empty list and leaves one or two
    // trailing values untouched.
    for (std::size_t i = 0; i + 2 < coords.size(); i += 3) {
        const double x = coords[i], y = coords[i + 1], z = coords[i + 2];
        coords[i] = m[0] * x + m[4] * y + m[8] * z + m[12];
        coords[i + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
        coords[i + 2] = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
}

} // namespace moxx::MeshUtils
