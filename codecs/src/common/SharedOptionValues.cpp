/*
 * Forces shared numeric options into their ranges, both for single reads and for writing a whole
 * set back through a builder.
 */
#include "common/SharedOptionValues.h"

#include "common/EncoderOptions.h"

#include <algorithm>

namespace common::options {

double clampPrecision(double value) {
    return std::clamp(value, PRECISION_MIN, PRECISION_MAX);
}

std::int32_t readMaxAtlasDim(const mox::AttributeMap* options) {
    return std::clamp(readInt(options, maxAtlasDimKey(), 11), ATLAS_DIM_MIN, ATLAS_DIM_MAX);
}

// Reads from one map and writes to the builder, so absent options end up set to their defaults; a
// maxAtlasDim of 20 is written as 16.
void writeClampedMeshValues(const mox::AttributeMap* m, mox::AttributeMapBuilder& b) {
    b.setFloat(vertexPrecisionKey().c_str(), clampPrecision(readFloat(m, vertexPrecisionKey(), 0.001)));
    b.setFloat(normalPrecisionKey().c_str(), clampPrecision(readFloat(m, normalPrecisionKey(), 0.001)));
    b.setFloat(texcoordPrecisionKey().c_str(), clampPrecision(readFloat(m, texcoordPrecisionKey(), 0.0001)));
    b.setInt(maxAtlasDimKey().c_str(), readMaxAtlasDim(m));
}

} // namespace common::options
