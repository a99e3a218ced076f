#pragma once

#include "util/math/Matrix.h"

// Where a shape seats its component pieces: its pivot and scope placement and that matrix's
// cofactors, which carry face normals. The same for every piece of one split, so it is made once.
struct PiecePlacement {
    util::Matrix<float> matrix;
    util::Matrix<float> cofactors;
};
