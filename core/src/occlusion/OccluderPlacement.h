#pragma once

#include "util/math/Matrix.h"

// The translation by (modelOrigin - askingOrigin), computed in doubles: it places a model's shapes
// in the asking model's coordinates.
util::Matrix<float> relativeTranslation(const double modelOrigin[3], const double askingOrigin[3]);
// shift x m.
util::Matrix<float> placeAfter(const util::Matrix<float>& shift, const util::Matrix<float>& m);
util::Matrix<double> toDouble(const util::Matrix<float>& m);
