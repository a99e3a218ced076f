#include "common/SharedOptionValues.h"

#include "common/EncoderOptions.h"

#include <algorithm>

namespace common::options {

void setPrecisionDefaults(mox::AttributeMapBuilder& b) {
    b.setFloat(vertexPrecisionKey().c_str(), 0.001);
    b.setFloat(normalPrecisionKey().c_str(), 0.001);
    b.setFloat(texcoordPrecisionKey().c_str(), 0.0001);
}

void setMeshCleanupDefaults(mox::AttributeMapBuilder& b) {
    setPrecisionDefaults(b);
    b.setBool(mergeVerticesKey().c_str(), true);
    b.setBool(mergeNormalsKey().c_str(), true);
    b.setBool(mergeTexcoordsKey().c_str(), true);
    b.setBool(triangulateMeshesKey().c_str(), false);
}

void setTextureAtlasDefaults(mox::AttributeMapBuilder& b) {
    b.setBool(createTextureAtlasesKey().c_str(), false);
    b.setInt(maxAtlasDimKey().c_str(), 11);
    b.setBool(atlasAddWrapBorderKey().c_str(), true);
}

double clampPrecision(double value) {
    return std::clamp(value, PRECISION_MIN, PRECISION_MAX);
}

std::int32_t readMaxAtlasDim(const mox::AttributeMap* options) {
    return std::clamp(readInt(options, maxAtlasDimKey(), 11), ATLAS_DIM_MIN, ATLAS_DIM_MAX);
}

void writeClampedMeshValues(const mox::AttributeMap* m, mox::AttributeMapBuilder& b) {
    b.setFloat(vertexPrecisionKey().c_str(), clampPrecision(readFloat(m, vertexPrecisionKey(), 0.001)));
    b.setFloat(normalPrecisionKey().c_str(), clampPrecision(readFloat(m, normalPrecisionKey(), 0.001)));
    b.setFloat(texcoordPrecisionKey().c_str(), clampPrecision(readFloat(m, texcoordPrecisionKey(), 0.0001)));
    b.setInt(maxAtlasDimKey().c_str(), readMaxAtlasDim(m));
}

} // namespace common::options
