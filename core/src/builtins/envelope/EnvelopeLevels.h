#pragma once

#include "util/meshops/envelope/Envelope.h"

#include <vector>

// The level list of the side tables, bottom to top: level 0 at height 0 with every side vertical,
// then the sides in order of their base heights (as floats, negatives as 0; ties in list order),
// each opening a level a copy of the last when more than 8e-4 above it, and setting its angle
// there.
void buildEnvelopeLevels(const std::vector<double>& heights, const std::vector<double>& angles,
                         std::vector<util::EnvelopeLevel>& levels);
