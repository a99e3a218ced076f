// geometry$du and geometry$dv: the extent of the faces' texture coordinates along u or v of one
// set, either in coordinate units or as the unwarped length in scene units.
#include "vm/Processor.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/uv/UVUnwarper.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int32_t UNIT_SPACE = 0;

double uvExtent(Processor& processor, double setArgument, std::int32_t parameterization, bool v) {
    if (processor.shapeStack.empty())
        throw std::runtime_error("SPU: geometry query without a current shape");
    const Shape& shape = *processor.shapeStack.back();
    const double rounded = std::nearbyint(setArgument);
    if (!(rounded >= 0.0 && rounded < static_cast<double>(util::Mesh::UV_SET_COUNT)))
        return 0.0;
    const auto set = static_cast<std::size_t>(rounded);
    const CoreGeometry& geometry = *shape.geometry;
    for (std::size_t i = 0; i < geometry.meshes.size(); ++i) {
        const util::Mesh& mesh = *geometry.meshes[i];
        if (set >= mesh.uvSets.size() || mesh.uvSets[set].empty()) {
            processor.addWarning(L"Mesh " + std::to_wstring(i) + L" has no texture coords on uv set " +
                                 std::to_wstring(set) + L", returning 0.");
            return 0.0;
        }
    }
    float lo = FLT_MAX;
    float hi = -FLT_MAX;
    geometry.getUVBounds(set, v ? 1 : 0, lo, hi);
    if (lo > hi)
        return 0.0;
    if (parameterization != UNIT_SPACE)
        return static_cast<double>(hi) - static_cast<double>(lo);
    // No collected interval (only degenerate triangles) measures 0.
    return util::UVUnwarper(geometry, shape.getSizeMatrix(), set, v).length();
}

} // namespace

double Processor::geometryDu(double uvSet, std::int32_t parameterization) {
    return uvExtent(*this, uvSet, parameterization, false);
}

double Processor::geometryDv(double uvSet, std::int32_t parameterization) {
    return uvExtent(*this, uvSet, parameterization, true);
}
