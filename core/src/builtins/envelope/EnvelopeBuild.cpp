// The zoning volume of the current shape: per face, the side index of every edge and the height
// levels of the sides, the volume built by the envelope engine, all volumes in one mesh.
#include "builtins/envelope/EnvelopeLevels.h"
#include "builtins/setback/SetbackFace.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/meshops/envelope/Envelope.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

using util::EnvelopeLevel;
using util::Matrix;
using util::Mesh;

constexpr std::int32_t WORLD_UP = 1;
constexpr float SHARED_LEVEL_TOLERANCE = 8e-4f;

} // namespace

void buildEnvelopeLevels(const std::vector<double>& heights, const std::vector<double>& angles,
                         std::vector<EnvelopeLevel>& levels) {
    levels.assign(1, EnvelopeLevel{0.f, std::vector<float>(angles.size(), 90.f)});
    const auto baseHeight = [&heights](std::size_t side) { return std::max(static_cast<float>(heights[side]), 0.f); };
    std::vector<std::size_t> order(std::min(heights.size(), angles.size()));
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&baseHeight](std::size_t a, std::size_t b) { return baseHeight(a) < baseHeight(b); });
    for (const std::size_t side : order) {
        const float h = baseHeight(side);
        if (h - levels.back().height > SHARED_LEVEL_TOLERANCE)
            levels.push_back(EnvelopeLevel{h, levels.back().angles});
        levels.back().angles[side] = static_cast<float>(angles[side]);
    }
}

namespace {

// The side tables of one face and each edge's side.
struct FaceSides {
    std::vector<double> heights;
    std::vector<double> angles;
    std::vector<std::uint32_t> edgeSides;
};

// Array form: the face takes the entries from `pos` on, one per edge while they last; the edges
// beyond them share one more side, vertical from the ground up (base height 0, angle 90).
FaceSides sidesFromEntries(const std::vector<double>& heights, const std::vector<double>& angles, std::size_t pos,
                           std::size_t corners) {
    const std::size_t entries = std::min(heights.size(), angles.size());
    const std::size_t d = pos < entries ? std::min(corners, entries - pos) : 0;
    FaceSides s;
    s.heights.assign(heights.begin() + static_cast<std::ptrdiff_t>(std::min(pos, entries)),
                     heights.begin() + static_cast<std::ptrdiff_t>(std::min(pos, entries) + d));
    s.angles.assign(angles.begin() + static_cast<std::ptrdiff_t>(std::min(pos, entries)),
                    angles.begin() + static_cast<std::ptrdiff_t>(std::min(pos, entries) + d));
    s.heights.push_back(0.0);
    s.angles.push_back(90.0);
    for (std::size_t k = 0; k < corners; ++k)
        s.edgeSides.push_back(static_cast<std::uint32_t>(std::min(k, d)));
    return s;
}

// Selector form: every edge starts as front; each later side's selection overrides.
std::vector<std::uint32_t> sidesBySelectors(Processor& p, const Mesh& mesh, std::uint32_t face,
                                            const std::int32_t* selectors) {
    std::vector<std::uint32_t> sides(mesh.faces[face].vertexIndices.size(), 0);
    for (std::uint32_t k = 0; k < 4; ++k) {
        setback::EdgeSet taken;
        setback::EdgeList edges;
        setback::selectEdgesBySelector(mesh, face, 0, p, selectors[k], 0.0, taken, edges);
        for (std::uint32_t e : edges)
            sides[e] = k;
    }
    return sides;
}

} // namespace

bool Processor::buildEnvelope(double maxHeight, const std::vector<double>& heights, const std::vector<double>& angles,
                              std::int32_t direction, const std::int32_t* selectors) {
    Shape& shape = *shapeStack.back();
    Matrix<float> toScope;
    Matrix<float>::multiply(toScope, shape.getSizeMatrix(), shape.geometry->getGeometryToScopeTrafo());
    const bool worldUp = direction == WORLD_UP;
    Matrix<float> toWorld;
    std::optional<Matrix<float>> fromWorld;
    if (worldUp) {
        // The copies are at real size already: the scope's placement without its size.
        Matrix<float>::multiply(toWorld, derivationContext->initialShapeRotationMatrix, shape.getPivotMatrix());
        toWorld *= shape.getScopePlacement();
    }
    Mesh accumulated;
    std::wstring messages;
    std::vector<EnvelopeLevel> levels;
    bool faceSeen = false;
    std::size_t pos = 0;
    for (const std::unique_ptr<Mesh>& source : shape.geometry->meshes) {
        const Mesh w(*source, toScope);
        const Mesh::HoleMap holes(w.holes);
        std::optional<Mesh> world;
        for (std::uint32_t j = 0; j < w.faces.size(); ++j) {
            const std::size_t corners = w.faces[j].vertexIndices.size();
            if (holes.findOuterFace(j) != Mesh::HOLE_END) {
                pos += selectors == nullptr ? corners : 0;
                continue;
            }
            FaceSides sides;
            if (selectors != nullptr) {
                sides.heights = heights;
                sides.angles = angles;
                if (!faceSeen)
                    buildEnvelopeLevels(heights, angles, levels);
                sides.edgeSides = sidesBySelectors(*this, w, j, selectors);
            } else {
                sides = sidesFromEntries(heights, angles, pos, corners);
                buildEnvelopeLevels(sides.heights, sides.angles, levels);
                pos += corners;
            }
            faceSeen = true;
            std::unique_ptr<Mesh> volume;
            if (!worldUp) {
                util::computeEnvelope(w, j, holes, static_cast<float>(maxHeight), levels, sides.heights, sides.angles,
                                      sides.edgeSides, w.faces[j].normal, volume, &messages);
            } else {
                if (!world)
                    world.emplace(w, toWorld);
                // Heights count along the world's up axis: scaled by how far the face looks up.
                const double up = world->faces[j].normal.y;
                for (double& h : sides.heights)
                    h *= up;
                buildEnvelopeLevels(sides.heights, sides.angles, levels);
                util::computeEnvelope(*world, j, holes, static_cast<float>(maxHeight * up), levels, sides.heights,
                                      sides.angles, sides.edgeSides, {0.f, 1.f, 0.f}, volume, &messages);
                if (volume) {
                    if (!fromWorld) {
                        fromWorld.emplace();
                        toWorld.invert(*fromWorld);
                    }
                    volume->transform(*fromWorld);
                }
            }
            if (!volume)
                return false;
            accumulated.append(*volume, true);
        }
    }
    // Nothing to stand on: the shape keeps its geometry, reported as a failure.
    if (!faceSeen)
        return false;
    if (!messages.empty())
        addWarning(messages);
    auto result = std::make_unique<Mesh>(accumulated);
    result->updateFaceNormals();
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("ZoningVolume", std::move(result))));
    shape.adaptScopeToGeometry();
    return true;
}
