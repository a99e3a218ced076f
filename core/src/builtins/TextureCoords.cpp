// Texture-coordinate builtins of the current shape: projections are set up per set and applied
// later; the edits change one set of every mesh in place.
#include "vm/Processor.h"

#include "builtins/texcoords/TileCount.h"
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

using util::Matrix;

namespace {

// The single-precision 1e-8 below which a tile size counts as unset.
constexpr double UNSET_TILE = static_cast<double>(1e-8f);
// Pi / 180 in single precision; rotateUV also narrows its angle to float, so the whole rotation is
// computed in float.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr std::int32_t SCOPE_XY = 0;
// Doubles as the kind of the offsets that a shorter overload fills in with 0.0.
constexpr std::int32_t ABSOLUTE = 0;
// The one type value that turns off joint normalisation in normalizeUV; every other value keeps it
// on.
constexpr std::int32_t SEPARATE_PER_FACE = 1;

// The stack keeps ownership, so the reference holds only while this shape stays on top and alive.
// An empty stack throws instead of reading back() of an empty deque.
Shape& currentShape(std::deque<std::unique_ptr<Shape>>& stack) {
    if (stack.empty())
        throw std::runtime_error("SPU: texture-coordinate builtin without a current shape");
    return *stack.back();
}

// The rule's UvNormalizeMode ("u" 0, "uv" 1, "uvUniform" 2, "v" 3) as the mesh's mode; an unknown
// value stays outside the mesh's modes and fails there.
int meshNormalization(std::int32_t ruleMode) {
    switch (ruleMode) {
    case 0: return util::Mesh::UV_NORMALIZE_U;
    case 1: return util::Mesh::UV_NORMALIZE_U_AND_V;
    case 2: return util::Mesh::UV_NORMALIZE_UNIFORM;
    case 3: return util::Mesh::UV_NORMALIZE_V;
    default: return -1;
    }
}

// Runs the edit on the current shape and the checked set, or reports the set under the label.
template <typename Edit> void editSet(Processor& processor, const wchar_t* label, double set, Edit edit) {
    // Fetched before the set is checked, so a missing shape throws even when the set number is bad
    // as well.
    Shape& shape = currentShape(processor.shapeStack);
    std::size_t index = 0;
    // Turns the rule's floating-point set number into index; the edit runs only on success, so
    // edits can use index without testing it again.
    if (processor.checkUVSetIndex(label, set, index))
        edit(shape, index);
}

} // namespace

void Processor::setupProjection(double set, std::int32_t selector, std::int32_t uKind, double u, std::int32_t vKind,
                                double v) {
    // The shorter overloads all end in setupUVProjection. This one fills in absolute offsets of 0
    // and a w factor of 0, whereas setupUV without a factor passes 1.
    setupUVProjection(set, selector, uKind, u, vKind, v, ABSOLUTE, 0.0, ABSOLUTE, 0.0, 0.0);
}

void Processor::setupProjection(double set, std::int32_t selector, std::int32_t uKind, double u, std::int32_t vKind,
                                double v, double wFactor) {
    setupUVProjection(set, selector, uKind, u, vKind, v, ABSOLUTE, 0.0, ABSOLUTE, 0.0, wFactor);
}

void Processor::setupProjection(double set, std::int32_t selector, std::int32_t uKind, double u, std::int32_t vKind,
                                double v, std::int32_t uOffsetKind, double uOffset, std::int32_t vOffsetKind,
                                double vOffset) {
    setupUVProjection(set, selector, uKind, u, vKind, v, uOffsetKind, uOffset, vOffsetKind, vOffset, 0.0);
}

void Processor::setupProjection(double set, std::int32_t selector, std::int32_t uKind, double u, std::int32_t vKind,
                                double v, std::int32_t uOffsetKind, double uOffset, std::int32_t vOffsetKind,
                                double vOffset, double wFactor) {
    setupUVProjection(set, selector, uKind, u, vKind, v, uOffsetKind, uOffset, vOffsetKind, vOffset, wFactor);
}

void Processor::setupUV(double set, double width, double height) {
    // Width and height are absolute sizes on the scope's xy selector; the last argument is the
    // default w factor of 1.
    setupUVProjection(set, SCOPE_XY, ABSOLUTE, width, ABSOLUTE, height, ABSOLUTE, 0.0, ABSOLUTE, 0.0, 1.0);
}

void Processor::setupUV(double set, double width, double height, double wFactor) {
    setupUVProjection(set, SCOPE_XY, ABSOLUTE, width, ABSOLUTE, height, ABSOLUTE, 0.0, ABSOLUTE, 0.0, wFactor);
}

void Processor::projectUV(double set) {
    Shape& shape = currentShape(shapeStack);
    std::size_t index = 0;
    // The geometry test comes first, so a shape without elements returns quietly and its set
    // number is not even checked.
    if (!shape.hasGeometryElements() || !checkUVSetIndex(L"projectUV", set, index))
        return;
    // A set that was never set up gets a default-constructed matrix. With one matrix stored and
    // index 2, the list grows to three entries.
    if (shape.projectionMatrices.size() <= index)
        shape.projectionMatrices.resize(index + 1);
    // A copy, so the stored projection stays as it was set up and can be applied again later.
    Matrix<float> m = shape.projectionMatrices[index];
    // The pivot-scope matrix goes in before the geometry-to-scope one. Matrix products do not
    // commute, so swapping these two lines would change the coordinates.
    m *= shape.getPivotScopeMatrix();
    m *= shape.geometry->getGeometryToScopeTrafo();
    // The meshes are written in place below, so the geometry must first stop being shared, or
    // other holders of it would change too. The loop reads shape.geometry only afterwards because
    // this call may replace it.
    CoreGeometry::makeUnique(shape.geometry);
    for (auto& mesh : shape.geometry->meshes)
        mesh->projectUVs(index, m);
}

void Processor::bakeUV(double set) {
    // Exactly projectUV, so a bad set is reported under the label projectUV here as well.
    projectUV(set);
}

void Processor::tileUV(double set, std::int32_t uKind, double u, std::int32_t vKind, double v) {
    // The magnitude decides: 0 is unset, while -2 counts as a given size.
    const bool uUnset = std::fabs(u) < UNSET_TILE;
    const bool vUnset = std::fabs(v) < UNSET_TILE;
    Shape& shape = currentShape(shapeStack);
    std::size_t index = 0;
    // With both sizes unset nothing is left to tile, so the call ends before the set number is
    // checked.
    if ((uUnset && vUnset) || !shape.hasGeometryElements() || !checkUVSetIndex(L"tileUV", set, index))
        return;
    // The bounds start inverted, so lo is still above hi if no coordinate was found; that is the
    // test for an empty set below.
    float lo = FLT_MAX;
    float hi = -FLT_MAX;
    shape.geometry->getUVBounds(index, 0, lo, hi);
    if (lo > hi) {
        addWarning(L"tileUV: uvset " + std::to_wstring(index) + L" empty, ignoring operation.");
        return;
    }
    // Only an axis with a given size is normalised; an unset axis keeps its coordinates.
    const auto mode = uUnset   ? util::Mesh::UV_NORMALIZE_V
                      : vUnset ? util::Mesh::UV_NORMALIZE_U
                               : util::Mesh::UV_NORMALIZE_U_AND_V;
    std::wstring failure;
    // Normalising has to come before scaling, since the tile counts multiply the normalised
    // coordinates. On failure the method leaves without scaling and reports an error, where
    // normalizeUV only warns.
    if (!shape.normalizeUVs(index, mode, true, failure)) {
        addError(L"tileUV failed (normalize): " + failure);
        return;
    }
    // A factor of 1 leaves the unset axis alone: with a u count of 4 and v unset, u is multiplied
    // by 4 and v by 1.
    const double uCount = uUnset ? 1.0 : computeTileCount(index, 0, shape, uKind, u);
    const double vCount = vUnset ? 1.0 : computeTileCount(index, 1, shape, vKind, v);
    shape.scaleUVs(index, uCount, vCount);
}

void Processor::offsetUV(double set, double du, double dv) {
    // Does the same as translateUV; only the label in the report differs.
    editSet(*this, L"offsetUV", set, [&](Shape& shape, std::size_t index) { shape.translateUVs(index, du, dv); });
}

void Processor::translateUV(double set, double du, double dv) {
    editSet(*this, L"translateUV", set, [&](Shape& shape, std::size_t index) { shape.translateUVs(index, du, dv); });
}

void Processor::scaleUV(double set, double su, double sv) {
    editSet(*this, L"scaleUV", set, [&](Shape& shape, std::size_t index) { shape.scaleUVs(index, su, sv); });
}

void Processor::rotateUV(double set, double angle) {
    editSet(*this, L"rotateUV", set, [&](Shape& shape, std::size_t index) {
        // The coordinates are overwritten below, so the geometry is unshared first.
        CoreGeometry::makeUnique(shape.geometry);
        const float theta = static_cast<float>(angle) * DEGREES_TO_RADIANS;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        // Turns each coordinate about the origin (0, 0), not about the middle of the set. At 90
        // degrees (1, 0) becomes (0, 1). The braces compute both new values before uv is assigned,
        // so the second still sees the old x.
        for (auto& mesh : shape.geometry->meshes)
            for (util::Vector2<float>& uv : mesh->uvSets[index])
                uv = {uv.x * c - uv.y * s, uv.x * s + uv.y * c};
    });
}

void Processor::deleteUV(double set) {
    editSet(*this, L"deleteUV", set, [](Shape& shape, std::size_t index) {
        // Deleting changes the meshes themselves, so it too needs geometry that no other shape
        // holds.
        CoreGeometry::makeUnique(shape.geometry);
        for (auto& mesh : shape.geometry->meshes)
            mesh->deleteUVSet(index);
    });
}

void Processor::normalizeUV(double set, std::int32_t mode, std::int32_t type) {
    editSet(*this, L"normalizeUV", set, [&](Shape& shape, std::size_t index) {
        std::wstring failure;
        if (!shape.normalizeUVs(index, static_cast<util::Mesh::UVNormalization>(meshNormalization(mode)),
                                type != SEPARATE_PER_FACE, failure))
            addWarning(L"normalizeUV failed: " + failure);
    });
}
