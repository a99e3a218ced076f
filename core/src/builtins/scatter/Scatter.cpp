// scatter: the count checks, the choice of distribution and the point successors on the shared
// vertex asset.
#include "builtins/scatter/ScatterDistributions.h"
#include "builtins/split/TrackerNodes.h"
#include "shape/Shape.h"
#include "util/common/StaticInitGuard.h"
#include "util/materials/Shader.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <boost/format.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace {

using V3 = util::Vector3<float>;

// One process-wide single-vertex geometry that every point successor shares and none changes.
CoreGeometryRef getVertexAsset() {
    static std::atomic<std::int32_t> word{0};
    // The guard has to be declared ahead of the asset, so that it is in place when the asset is
    // built on the first call.
    util::StaticInitGuard guard(&word);
    // One vertex at the origin, no faces, and a single point entry on vertex 0 whose normal is +y.
    static const CoreGeometryRef asset(new CoreGeometry(
        "Vertex Asset", std::make_unique<util::Mesh>("Vertex Mesh", util::Mesh::VertexList{V3(0.f, 0.f, 0.f)},
                                                     util::Mesh::PolygonList{},
                                                     util::Mesh::PolygonList{util::Mesh::Polygon(0, V3(0.f, 1.f, 0.f))},
                                                     util::Material(util::Shader::getEmptyShader()))));
    return asset;
}

// Copies character by character, so it suits plain ASCII text such as the message built below.
std::wstring widened(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

} // namespace

// Places points by the chosen distribution and hands them on as successors. A bad count ends with
// a warning, a failed distribution with an error, and in both cases no successor is made.
void Processor::scatter(std::int32_t domain, double count, bool uniform, std::int32_t mean, std::int32_t scale,
                        double stddev, std::int32_t ruleIndex) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: scatter without a current shape");
    // In the default rounding mode halves go to the even neighbour: 0.5 becomes 0 and is refused,
    // while 1.5 and 2.5 both become 2. A count of -0.3 becomes negative zero and gets the "zero"
    // warning, not the "negative" one.
    const double rounded = std::nearbyint(count);
    if (rounded == 0.0) {
        addWarning(L"Processor::scatter(): number of points is zero, aborting execution.");
        return;
    }
    if (rounded < 0.0) {
        addWarning(L"Processor::scatter(): number of points is negative, aborting execution.");
        return;
    }
    // The lists reserve the count up front: a count beyond the derivation width stops here.
    const auto width = static_cast<std::int64_t>(derivationContext->settings->maxDerivationWidth);
    // Compared as doubles before the conversion to an integer, so a huge count never reaches the
    // cast. A negative width counts as 0 and stops every positive count.
    if (rounded > static_cast<double>(std::max<std::int64_t>(width, 0))) {
        addWarning(widened((boost::format("%1% results in more shapes (%2%) than maximum derivation width (%3%), "
                                          "aborting execution of operation.") %
                            "scatter " % static_cast<std::uint64_t>(rounded) % width)
                               .str()));
        return;
    }
    const auto n = static_cast<std::uint64_t>(rounded);
    Shape& shape = *shapeStack.back();
    // The normals stay empty for points in the scope or the volume; createScatterSuccessors takes
    // that as "no orientation".
    scatter::Points positions, normals;
    bool done = false;
    if (uniform) {
        switch (domain) {
        case scatter::SCOPE: done = scatter::distributeInScopeUniform(shape, n, positions); break;
        case scatter::SURFACE: done = scatter::distributeOnSurfaceUniform(*this, shape, n, positions, normals); break;
        case scatter::VOLUME:
            done = scatter::distributeInVolumeUniform(*this, shape, n, positions);
            if (!done) {
                addWarning(L"Uniform distribution in volume failed, defaulting to surface.");
                // The failed volume attempt may have left some points behind. The surface version
                // clears both lists first, so none of them reach the successors.
                done = scatter::distributeOnSurfaceUniform(*this, shape, n, positions, normals);
            }
            break;
        // An unknown domain leaves done false and ends in the error below.
        default: break;
        }
    } else {
        // The normal distribution handles its own fallback from volume to surface, so none is
        // needed here.
        done = scatter::distributeNormal(*this, shape, domain, mean, scale, static_cast<float>(stddev), n, positions,
                                         normals);
    }
    if (!done) {
        addError(L"scatter failed");
        return;
    }
    createScatterSuccessors(positions, normals, ruleIndex);
}

// The normals must be empty or match the positions one to one, as they are read with the same
// index.
void Processor::createScatterSuccessors(const std::vector<V3>& positions, const std::vector<V3>& normals,
                                        std::int32_t ruleIndex) {
    split::TrackerNodeScope node(*this);
    const CoreGeometryRef asset = getVertexAsset();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // Each successor starts as a copy of the current shape and then swaps its geometry for the
        // shared point.
        auto successor = std::make_unique<Shape>(*shapeStack.back(), true);
        successor->setGeometry(asset);
        // A point has no extent, so the scope shrinks to zero size and the translation alone
        // places it.
        successor->scopeSize = {0.f, 0.f, 0.f};
        successor->scopeTranslation = positions[i];
        // Without normals the angles stay zero, and the copied scope rotation is replaced by zero
        // as well.
        V3 angles(0.f, 0.f, 0.f);
        // The frame is built while the successor still carries the current scope rotation.
        if (!normals.empty())
            successor->buildFrameFromNormal(normals[i], angles, nullptr);
        successor->scopeRotation = angles;
        applyRuleToSuccessor(std::move(successor), ruleIndex);
    }
}
