// The projection matrices of "setupProjection" and "setupUV".
#include "vm/Processor.h"

#include "builtins/transforms/ProjectionTileSize.h"
#include "shape/Shape.h"
#include "vm/DerivationContext.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

using util::Matrix;

namespace {

constexpr double TINY_SIZE = 1e-25;
constexpr double MIN_TILE = 1e-8;
constexpr std::int32_t SELECTORS_PER_SPACE = 6;

// The source axes of u and v of an axes selector, and where its third axis goes: c is
// sign * (axis `third`), so that the matrix is an exact signed permutation.
struct SelectorAxes {
    int u, v, third;
    float thirdSign;
};
// Selector order xy, xz, yx, yz, zx, zy, the same for the scope and the world selectors.
constexpr SelectorAxes SELECTOR_AXES[SELECTORS_PER_SPACE] = {
    {0, 1, 2, 1.f}, {0, 2, 1, 1.f}, {1, 0, 2, -1.f}, {1, 2, 0, 1.f}, {2, 0, 1, 1.f}, {2, 1, 0, -1.f},
};

Matrix<float> axisMatrix(const SelectorAxes& axes) {
    Matrix<float> a;
    for (int i = 0; i < 16; ++i)
        a[i] = 0.f;
    a(0, axes.u) = 1.f;
    a(1, axes.v) = 1.f;
    a(2, axes.third) = axes.thirdSign;
    a(3, 3) = 1.f;
    return a;
}

double offsetFactor(std::int32_t offsetKind, std::int32_t sizeKind, double sizeValue, double tile, float scopeSize) {
    switch (static_cast<SizeKind>(offsetKind)) {
    case SizeKind::Relative: return static_cast<double>(scopeSize);
    case SizeKind::Floating:
        if (static_cast<SizeKind>(sizeKind) == SizeKind::Floating && std::fabs(sizeValue) > TINY_SIZE)
            return static_cast<double>(static_cast<float>(tile / sizeValue));
        return 1.0;
    default: return 1.0;
    }
}

// A tile size kept at least 1e-8 away from 0 on its own side (NaN stays NaN).
double awayFromZero(double tile) {
    if (tile >= 0.0 && tile < MIN_TILE)
        return MIN_TILE;
    if (tile < 0.0 && tile > -MIN_TILE)
        return -MIN_TILE;
    return tile;
}

} // namespace

void Processor::setupUVProjection(double set, std::int32_t selector, std::int32_t uKind, double uValue,
                                  std::int32_t vKind, double vValue, std::int32_t uOffsetKind, double uOffset,
                                  std::int32_t vOffsetKind, double vOffset, double wFactor) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: setupUV without a current shape");
    Shape& shape = *shapeStack.back();
    std::size_t index = 0;
    if (!checkUVSetIndex(L"setupUV", set, index))
        return;
    if (selector < 0 || selector >= 2 * SELECTORS_PER_SPACE)
        return;
    const SelectorAxes& axes = SELECTOR_AXES[selector % SELECTORS_PER_SPACE];
    const bool world = selector >= SELECTORS_PER_SPACE;

    double uTile = projectionTileSize(axes.u, shape, uKind, uValue);
    double vTile = projectionTileSize(axes.v, shape, vKind, vValue);
    uOffset *= offsetFactor(uOffsetKind, uKind, uValue, uTile, shape.scopeSize[axes.u]);
    vOffset *= offsetFactor(vOffsetKind, vKind, vValue, vTile, shape.scopeSize[axes.v]);
    uTile = awayFromZero(uTile);
    vTile = awayFromZero(vTile);

    const float uScale = static_cast<float>(1.0 / uTile);
    const float vScale = static_cast<float>(1.0 / vTile);
    Matrix<float> m;
    m(0, 0) = uScale;
    m(1, 1) = vScale;
    m(2, 2) = static_cast<float>(wFactor) * uScale;
    m.translate(static_cast<float>(-std::fmod(uOffset, uTile)), static_cast<float>(-std::fmod(vOffset, vTile)), 0.f);
    m *= axisMatrix(axes);

    if (world) {
        // The origin's whole tiles along u and v are dropped in double, so large world positions
        // keep their single-precision resolution inside the tile.
        double origin[3] = {derivationContext->initialShapeOrigin[0], derivationContext->initialShapeOrigin[1],
                            derivationContext->initialShapeOrigin[2]};
        origin[axes.u] = std::fmod(origin[axes.u], uTile);
        origin[axes.v] = std::fmod(origin[axes.v], vTile);
        m.translate(static_cast<float>(origin[0]), static_cast<float>(origin[1]), static_cast<float>(origin[2]));
        m *= derivationContext->initialShapeRotationMatrix;
    } else {
        Matrix<float> frame = shape.getPivotMatrix();
        frame *= shape.getScopePlacement();
        Matrix<float> inverse;
        frame.invert(inverse);
        m *= inverse;
    }
    shape.setProjectionMatrix(index, m);
}
