// The split along a scope axis or a texture-coordinate direction: the pattern is laid out over
// the shape's length, every laid-out leaf above the minimum size becomes a slice, and each slice
// becomes a successor on which the leaf's operation sequence runs.
//
// Slices of a prism along the axis (untextured, default fit box, positive size) share the
// geometry and differ only in their scope; everything else is cut into one geometry per slice.
#include "vm/Processor.h"

#include "builtins/split/ResolveSplitPattern.h"
#include "builtins/split/SSplitNode.h"
#include "builtins/split/SplitOperationSupport.h"
#include "builtins/split/SplitScratch.h"
#include "shape/Shape.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "util/math/NumberConversions.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/meshcuts/GeometrySplit.h"
#include "util/uv/UVUnwarper.h"
#include "vm/DerivationContext.h"
#include "vm/SRTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using splitop::hasElements;
using splitop::refuseDeepPattern;
using splitop::TrackerPosition;

// The minimum leaf size and end tolerance of the axis split (0.0008 in single precision).
constexpr double AXIS_SPLIT_TOLERANCE = static_cast<double>(0.0008f);
// The minimum leaf size and end tolerance of the texture-coordinate split (1e-8 in single precision).
constexpr double UV_SPLIT_TOLERANCE = static_cast<double>(1e-8f);
// The smallest scope size by which a fit box is divided.
constexpr float MIN_FIT_SCOPE = 1e-25f;

// The warning of an edge or point mesh, or null for a face mesh.
const wchar_t* unsupportedElementWarning(const util::Mesh& mesh) {
    if (!mesh.edges.empty())
        return L"split operation on edges not supported yet, aborting execution of operation.";
    if (!mesh.points.empty())
        return L"split operation on vertices not supported yet, aborting execution of operation.";
    return nullptr;
}

std::wstring leafTooSmall(const wchar_t* operation, std::size_t index, double size) {
    wchar_t text[160];
    std::swprintf(text, 160, L"%ls: leaf %zu has size %f, too small, ignored", operation, index, size);
    return text;
}

// The laid-out leaves of a pattern, counted before they are collected so that a pattern wider
// than the derivation may be refused without allocating its records.
struct LaidOutLeaves {
    explicit LaidOutLeaves(SplitScratch& scratch) : records(scratch.records), flat(scratch.flat) {}
    std::shared_ptr<RX::SSplitNode> replacement; // holds the shapes of `context` when edits apply
    std::vector<RX::SplitLeafRecord>& records;
    RX::FlatLayout& flat;
    std::optional<RX::LeafTrackingContext> context;
};

bool withinWidth(Processor& p, std::uint64_t count) {
    const auto width = static_cast<std::int64_t>(p.derivationContext->settings->maxDerivationWidth);
    if (count > static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0))) {
        p.addWarning(L"Split results in more shapes (" + std::to_wstring(count) + L") than maximum derivation width (" +
                     std::to_wstring(width) + L"), aborting operation!");
        return false;
    }
    return true;
}

bool collectWithinWidth(Processor& p, RX::SSplitNode& top, double length, LaidOutLeaves& out) {
    // Without a tracker to record in, a flat pattern takes the layout on rows.
    if (p.srTracker == nullptr && RX::layOutFlat(top, length, out.flat)) {
        const std::uint64_t count = out.flat.recordCount();
        if (!withinWidth(p, count))
            return false;
        out.records.reserve(static_cast<std::size_t>(count));
        out.flat.appendRecords(out.records);
        return true;
    }
    try {
        out.replacement = resolveSplitPattern(p, top, length);
    } catch (const RX::SplitBalanceLimit& e) {
        p.addWarning(L"split: " + util::StringUtils::fromUTF8(e.what()) + L", aborting operation!");
        return false;
    }
    RX::SSplitNode& laidOut = out.replacement ? *out.replacement : top;
    const std::uint64_t count = laidOut.countLeafRecords();
    if (!withinWidth(p, count))
        return false;
    out.records.reserve(static_cast<std::size_t>(count));
    if (p.srTracker != nullptr) {
        out.context.emplace();
        out.context->processor = &p;
        out.context->tracker = p.srTracker.get();
        out.context->shape = p.shapeStack.back().get();
    }
    laidOut.collectCountedLeaves(out.records, out.context ? &*out.context : nullptr);
    return true;
}

// The successor of record `record`: a successor copy of the current shape, or with a tracker a
// plain copy of the shape recorded for the leaf seeded as that successor would be. Either way
// the current shape's random stream takes one step.
std::unique_ptr<Shape> makeSuccessor(Shape& current, const LaidOutLeaves& leaves, std::size_t record) {
    if (!leaves.context)
        return std::make_unique<Shape>(current, true);
    auto successor = std::make_unique<Shape>(*leaves.context->shapes[record], false);
    successor->seedAsSuccessorOf(current);
    return successor;
}

void runOperationSequences(Processor& p, std::vector<std::unique_ptr<Shape>>& successors,
                           const std::vector<std::size_t>& kept, const LaidOutLeaves& leaves) {
    for (std::size_t k = 0; k < successors.size(); ++k) {
        const std::size_t record = kept[k];
        if (leaves.context && p.srTracker != nullptr)
            p.srTracker->current = leaves.context->nodes[record];
        const std::int32_t opSeq = leaves.records[record].opSeq;
        if (opSeq == -1)
            continue; // a part without operation sequence makes no shape
        p.applyRuleToSuccessor(std::move(successors[k]), opSeq);
    }
}

bool hasElements(const CoreGeometryRef& g) {
    return hasElements(*g);
}

// The successors of the non-empty pieces among the first kept.size(): each gets its piece as
// geometry and its scope from `place`; an empty piece takes its random step but no index.
template <typename Place>
void runOnPieces(Processor& p, Shape& shape, const std::vector<CoreGeometryRef>& pieces, SplitScratch& scratch,
                 const LaidOutLeaves& leaves, Place place) {
    const std::vector<std::size_t>& kept = scratch.kept;
    std::int32_t total = 0;
    for (std::size_t k = 0; k < kept.size(); ++k)
        total += hasElements(pieces[k]) ? 1 : 0;
    std::vector<std::unique_ptr<Shape>>& successors = scratch.successors;
    std::vector<std::size_t>& used = scratch.used;
    successors.reserve(static_cast<std::size_t>(total));
    used.reserve(static_cast<std::size_t>(total));
    std::int32_t index = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        auto successor = makeSuccessor(shape, leaves, kept[k]);
        if (!hasElements(pieces[k]))
            continue;
        successor->setGeometry(pieces[k]);
        place(*successor, k);
        successor->splitIndex = index++;
        successor->splitTotal = total;
        successors.push_back(std::move(successor));
        used.push_back(kept[k]);
    }
    runOperationSequences(p, successors, used, leaves);
}

// The axis split's cut path: the geometry cut at the positions in the space of the size matrix
// (mirrored on the axis for a negative size, so slices run from the mirrored side).
void splitXYZByCuts(Processor& p, Shape& shape, int axis, bool adjust, bool negative, float m, SplitScratch& scratch,
                    const LaidOutLeaves& leaves) {
    const std::vector<float>& positions = scratch.positions;
    const std::vector<std::size_t>& kept = scratch.kept;
    util::Matrix<float> t = shape.getSizeMatrix();
    if (negative) {
        util::Matrix<float> mirror;
        mirror(axis, axis) = -1.f;
        util::Matrix<float>::multiply(t, mirror, shape.getSizeMatrix());
    }
    std::vector<CoreGeometryRef> pieces;
    splitGeometryAlongAxis(shape.geometry, t, axis, positions, pieces);
    runOnPieces(p, shape, pieces, scratch, leaves, [&](Shape& s, std::size_t k) {
        const util::AABB<float> b = s.geometry->getBoundingBox();
        util::Vector3<float> min = b.min, extent = b.max - b.min;
        if (adjust) {
            if (negative) {
                min[axis] = -min[axis];
                extent[axis] = -extent[axis];
            }
            s.translateLocal(min);
            s.scopeSize = extent;
            CoreGeometry::setFitBox(s.geometry, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f});
            return;
        }
        const float near = k == 0 ? 0.f : positions[k - 1];
        const float far = k + 1 < kept.size() ? positions[k] : m;
        float size = far - near, shift = near;
        if (negative) {
            size = -size;
            shift = -shift;
        }
        s.scopeSize[axis] = size;
        util::Vector3<float> move(0.f, 0.f, 0.f);
        move[axis] = shift;
        s.translateLocal(move);
        min[axis] -= near;
        util::Vector3<float> fitSize, fitOffset;
        for (int j = 0; j < 3; ++j) {
            const float scope = j == axis && negative ? std::fabs(s.scopeSize[j]) : s.scopeSize[j];
            const bool usable = std::fabs(scope) > MIN_FIT_SCOPE;
            fitOffset[j] = usable ? min[j] / scope : 0.f;
            fitSize[j] = usable ? extent[j] / scope : 1.f;
        }
        CoreGeometry::setFitBox(s.geometry, fitSize, fitOffset);
    });
}

} // namespace

void splitop::refuseDeepPattern(const RX::SSplitNode& top) {
    if (top.depth() > RX::MAX_SPLIT_PATTERN_DEPTH)
        throw util::RuntimeErrorST("split pattern nested deeper than " + std::to_string(RX::MAX_SPLIT_PATTERN_DEPTH) +
                                   " levels");
}

void Processor::split(std::int32_t axis, std::int32_t adjust, const vm::SplitNodeRef& pattern) {
    RX::SSplitNode* const top = RX::asSplitPart(pattern.get());
    if (top == nullptr)
        throw util::RuntimeErrorST("illegal split pattern node");
    refuseDeepPattern(*top);
    const vm::SplitNodeRef held = pattern;
    splitXYZ(axis, adjust == 0, *top);
}

void Processor::split(std::int32_t axis, const vm::SplitNodeRef& pattern) {
    split(axis, 0, pattern);
}

void Processor::split(std::int32_t direction, std::int32_t parameterization, double uvSet,
                      const vm::SplitNodeRef& pattern) {
    RX::SSplitNode* const top = RX::asSplitPart(pattern.get());
    if (top == nullptr)
        throw util::RuntimeErrorST("illegal split pattern node");
    refuseDeepPattern(*top);
    const vm::SplitNodeRef held = pattern;
    // Rounded half to even; a set that no unsigned 64-bit number holds is refused with the value
    // the machine's checked conversion gives it, like any other illegal set.
    const double rounded = std::nearbyint(uvSet);
    if (!(rounded >= 0.0 && rounded < 9223372036854775808.0)) {
        if (!hasElements(*shapeStack.back()->geometry))
            return;
        addWarning(L"splitUV operation: illegal uv set " + std::to_wstring(vm::d2i(rounded)) +
                   L",  aborting execution of operation.");
        return;
    }
    splitUV(static_cast<std::uint64_t>(rounded), parameterization == 0, direction, *top);
}

void Processor::splitXYZ(std::int32_t axis, bool adjust, RX::SSplitNode& top) {
    const TrackerPosition trackerPosition(srTracker.get());
    Shape& shape = *shapeStack.back();
    const CoreGeometry& g = *shape.geometry;
    if (!hasElements(g))
        return;
    if (const wchar_t* warning = unsupportedElementWarning(*g.meshes.front())) {
        addWarning(warning);
        return;
    }
    const float length = shape.scopeSize[axis];
    const bool negative = length < 0.f;
    const float m = std::fabs(length);

    const BorrowedSplitScratch scratch(*this);
    LaidOutLeaves leaves(*scratch);
    if (!collectWithinWidth(*this, top, m, leaves))
        return;

    const std::size_t count = leaves.records.size();
    std::vector<std::size_t>& kept = scratch->kept;
    std::vector<float>& positions = scratch->positions;
    kept.reserve(count);
    positions.reserve(count);
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double size = leaves.records[i].size;
        if (size <= AXIS_SPLIT_TOLERANCE) {
            addWarning(leafTooSmall(L"SplitXYZ", i, size));
            continue;
        }
        kept.push_back(i);
        sum += size;
        const bool last = i + 1 == count;
        positions.push_back(last && !(m - sum > AXIS_SPLIT_TOLERANCE) ? m + 1.f : static_cast<float>(sum));
    }
    if (kept.empty())
        return;

    const util::AABB<float> box = g.getBoundingBox();
    const float lo = box.min[axis];
    const float hi = box.max[axis];
    const float tolerance = (hi - lo) * 0.0008f / m;
    if (!(g.hasDefaultFitBox() && !negative && g.isUntexturedSlab(axis, tolerance))) {
        splitXYZByCuts(*this, shape, axis, adjust, negative, m, *scratch, leaves);
        return;
    }

    std::vector<std::unique_ptr<Shape>>& successors = scratch->successors;
    successors.reserve(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        auto successor = makeSuccessor(shape, leaves, kept[k]);
        util::Vector3<float> shift(0.f, 0.f, 0.f);
        shift[axis] = k == 0 ? 0.f : positions[k - 1];
        successor->translateLocal(shift);
        successor->scopeSize[axis] = static_cast<float>(leaves.records[kept[k]].size);
        for (int j = 0; j < 3; ++j)
            if (j != axis && static_cast<double>(box.max[j] - box.min[j]) <= RX::SPLIT_EPSILON)
                successor->scopeSize[j] = 0.f;
        successor->splitIndex = static_cast<std::int32_t>(k);
        successor->splitTotal = static_cast<std::int32_t>(kept.size());
        successors.push_back(std::move(successor));
    }
    runOperationSequences(*this, successors, kept, leaves);
}

void Processor::splitUV(std::uint64_t uvSet, bool unitSpace, std::int32_t direction, RX::SSplitNode& top) {
    const TrackerPosition trackerPosition(srTracker.get());
    const CoreGeometry& g = *shapeStack.back()->geometry;
    if (!hasElements(g))
        return;
    if (uvSet > 9) {
        addWarning(L"splitUV operation: illegal uv set " + std::to_wstring(uvSet) +
                   L",  aborting execution of operation.");
        return;
    }
    float lo = 0.f, hi = -1.f;
    bool found = false;
    for (std::size_t i = 0; i < g.meshes.size(); ++i) {
        const util::Mesh& mesh = *g.meshes[i];
        if (mesh.uvSets.size() <= uvSet || mesh.uvSets[uvSet].empty()) {
            addWarning(L"splitUV operation: mesh " + std::to_wstring(i) + L" has no texture coords on uv set " +
                       std::to_wstring(uvSet) + L",  aborting execution of operation.");
            return;
        }
        if (const wchar_t* warning = unsupportedElementWarning(mesh)) {
            addWarning(warning);
            return;
        }
        float meshLo = 0.f, meshHi = -1.f;
        mesh.getUVBounds(uvSet, direction, meshLo, meshHi);
        if (meshLo > meshHi)
            continue;
        lo = found ? std::min(lo, meshLo) : meshLo;
        hi = found ? std::max(hi, meshHi) : meshHi;
        found = true;
    }
    if (!found) {
        addWarning(L"splitUV operation did not find any uv coordinates, aborting execution of operation.");
        return;
    }
    Shape& shape = *shapeStack.back();
    // In unit space the pattern lays out unwarped lengths, which map back to coordinates.
    std::optional<util::UVUnwarper> unwarper;
    float rangeLo = lo, rangeHi = hi;
    if (unitSpace) {
        unwarper.emplace(g, shape.getSizeMatrix(), static_cast<std::size_t>(uvSet), direction == 1);
        if (unwarper->isEmpty()) {
            addWarning(L"splitUV operation did not find any uv coordinates, aborting execution of operation.");
            return;
        }
        rangeLo = unwarper->collector.min;
        rangeHi = unwarper->collector.max;
    }
    const BorrowedSplitScratch scratch(*this);
    LaidOutLeaves leaves(*scratch);
    if (!collectWithinWidth(*this, top, static_cast<double>(rangeHi - rangeLo), leaves))
        return;

    const std::size_t count = leaves.records.size();
    std::vector<std::size_t>& kept = scratch->kept;
    std::vector<float>& positions = scratch->positions;
    kept.reserve(count);
    positions.reserve(count);
    double sum = rangeLo;
    for (std::size_t i = 0; i < count; ++i) {
        const auto size = static_cast<double>(static_cast<float>(leaves.records[i].size));
        if (size <= UV_SPLIT_TOLERANCE) {
            addWarning(leafTooSmall(L"SplitUV", i, size));
            continue;
        }
        kept.push_back(i);
        sum += size;
        const bool last = i + 1 == count;
        if (last && static_cast<double>(rangeHi) - sum <= UV_SPLIT_TOLERANCE)
            positions.push_back(hi + 1.f);
        else if (unwarper)
            positions.push_back(unwarper->toTextureCoordinate(static_cast<float>(sum)));
        else
            positions.push_back(static_cast<float>(sum));
    }
    if (kept.empty())
        return;
    std::vector<CoreGeometryRef> pieces;
    splitGeometryAlongUV(shape.geometry, shape.getSizeMatrix(), static_cast<std::size_t>(uvSet), direction == 1,
                         positions, hi - lo, pieces);
    runOnPieces(*this, shape, pieces, *scratch, leaves, [](Shape& s, std::size_t) { s.adaptScopeToGeometry(); });
}
