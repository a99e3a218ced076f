// The split of a shape's planar faces into pieces of the laid-out areas: the faces become
// multipolygons in a plane containing the axis, the area split cuts them across the axis, and
// each piece becomes a successor holding the piece's mesh.
#include "vm/Processor.h"

#include "builtins/split/ResolveSplitPattern.h"
#include "builtins/split/SSplitNode.h"
#include "builtins/split/SplitAreaGeometry.h"
#include "builtins/split/SplitOperationSupport.h"
#include "shape/Shape.h"
#include "util/RuntimeErrorST.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/poly2d/areasplit/AreaSplit.h"
#include "util/poly2d/validation/ValidateMultiPolygons.h"
#include "vm/DerivationContext.h"
#include "vm/SRTracker.h"

#include <boost/format.hpp>

#include <cfloat>
#include <cmath>
#include <optional>

namespace {

using splitop::hasElements;
using splitop::TrackerPosition;

using util::poly2d::OwnedMultiPolygonList;

// Ends with a space, so a text appended to it needs none of its own.
constexpr wchar_t PREFIX[] = L"splitArea ";
// Leaves of this area or less are dropped, and a remainder this small counts as none. The cast
// through float makes the bound the double value of the float 1e-6.
constexpr double SMALLEST_PIECE_AREA = static_cast<double>(1e-6f);
// With the first attempt at 0 and each later one four times the one before, the six attempts use
// 0, 4e-8, 1.6e-7, 6.4e-7, 2.56e-6 and 1.024e-5.
constexpr float FIRST_SEPARATION = 4e-8f;
constexpr int ATTEMPTS = 6;

// Widens char by char without decoding, which suits plain ASCII messages such as those built here.
std::wstring widened(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// One kept leaf: where its piece ends in the accumulated area (-1: the rest), its size and
// operation sequence, and the shape and tracker node recorded for it.
struct AreaLeaf {
    double end;
    double size;
    std::int32_t opSeq;
    Shape* shape;
    SRTrackerNode* node;
};

// Keeps the resolved pattern and the tracking context alive beside the leaves, whose shape and
// node pointers are taken from that context when there is one.
struct AreaLeaves {
    std::shared_ptr<RX::SSplitNode> replacement;
    std::optional<RX::LeafTrackingContext> context;
    std::vector<AreaLeaf> leaves;
};

// The width is checked on the count before any record is made.
bool collectAreaLeaves(Processor& p, double total, RX::SSplitNode& top, AreaLeaves& out) {
    try {
        out.replacement = resolveSplitPattern(p, top, total);
    } catch (const RX::SplitBalanceLimit& e) {
        p.addWarning(widened(std::string("splitArea: ") + e.what() + ", aborting execution of operation."));
        return false;
    }
    // The resolved pattern replaces the original only when one was returned; a null replacement
    // means the given tree itself was laid out.
    RX::SSplitNode& laidOut = out.replacement ? *out.replacement : top;
    const std::uint64_t count = laidOut.countLeafRecords();
    const auto width = static_cast<std::int64_t>(p.derivationContext->settings->maxDerivationWidth);
    // A negative width is raised to 0 before the cast, since -1 as an unsigned number would let
    // every count pass.
    if (count > static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0))) {
        p.addWarning(widened(
            (boost::format("%1% results in more shapes (%2%) than maximum derivation width (%3%), aborting execution "
                           "of operation.") %
             "splitArea " % count % width)
                .str()));
        return false;
    }
    // Without a tracker the context stays empty, and each leaf then falls back to the current
    // shape and a null node.
    if (p.srTracker != nullptr) {
        out.context.emplace();
        out.context->processor = &p;
        out.context->tracker = p.srTracker.get();
        out.context->shape = p.shapeStack.back().get();
    }
    std::vector<RX::SplitLeafRecord> records;
    records.reserve(static_cast<std::size_t>(count));
    laidOut.collectCountedLeaves(records, out.context ? &*out.context : nullptr);
    double sum = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const double size = records[i].size;
        // An ignored leaf adds nothing to the sum, so the next one starts where the last kept leaf
        // ended. The context is still indexed by record, not by kept leaf, hence i below.
        if (size <= SMALLEST_PIECE_AREA) {
            p.addWarning(widened(
                (boost::format("%1%: leaf %2% has size %3%, too small, ignored.") % "splitArea " % i % size).str()));
            continue;
        }
        sum += size;
        // Only the last record can become the rest. With a total of 10, sizes 3 and 7 give the
        // ends 3 and -1, so the last piece also takes what rounding left over; sizes 3 and 4 give
        // 3 and 7, and no leaf claims the area past 7.
        const bool rest = i + 1 == records.size() && total - sum <= SMALLEST_PIECE_AREA;
        out.leaves.push_back({rest ? -1.0 : sum, size, records[i].opSeq,
                              out.context ? out.context->shapes[i] : p.shapeStack.back().get(),
                              out.context ? out.context->nodes[i] : nullptr});
    }
    return true;
}

} // namespace

// An adjust argument of 0 turns the scope adjustment on and any other value turns it off; the
// depth check comes before the layout, which recurses once per level.
void Processor::splitArea(std::int32_t axis, std::int32_t adjust, const vm::SplitNodeRef& pattern) {
    auto* top = dynamic_cast<RX::SSplitNode*>(pattern.get());
    if (top == nullptr)
        throw util::RuntimeErrorST("illegal split pattern node");
    splitop::refuseDeepPattern(*top);
    // A second reference keeps the pattern alive while the successors' rules run, because the
    // leaves are still read between those calls.
    const vm::SplitNodeRef held = pattern;
    splitAreaAlongAxis(axis, adjust == 0, *top);
}

void Processor::splitArea(std::int32_t axis, const vm::SplitNodeRef& pattern) {
    splitArea(axis, 0, pattern);
}

void Processor::splitAreaAlongAxis(std::int32_t axis, bool adjust, RX::SSplitNode& top) {
    const TrackerPosition trackerPosition(srTracker.get());
    Shape& shape = *shapeStack.back();
    const CoreGeometry& g = *shape.geometry;
    if (!hasElements(g))
        return;
    // Both checks run over all meshes before any work starts, so a refused shape gets a warning
    // and no successors.
    for (const auto& mesh : g.meshes) {
        if (!mesh->edges.empty()) {
            addWarning(std::wstring(PREFIX) +
                       L" operation is not supported on edges, aborting execution of operation.");
            return;
        }
        if (!mesh->points.empty()) {
            addWarning(std::wstring(PREFIX) +
                       L" operation is not supported on vertices, aborting execution of operation.");
            return;
        }
    }

    OwnedMultiPolygonList polygons;
    util::Vector2<double> direction;
    util::Matrix<float> back;
    std::wstring message;
    float tau = 0.f;
    // Each attempt rebuilds the polygons from the shape, so separations do not add up. A single
    // face has nothing to be moved away from and gets no second attempt.
    for (int attempt = 0;; ++attempt) {
        polygons.reset(new util::poly2d::MultiPolygonList());
        if (!splitarea::buildSplitSpaceMultiPolygons(shape, axis, tau, *polygons, direction, back, message)) {
            addWarning(PREFIX + message);
            return;
        }
        if (util::poly2d::validateMultiPolygons(*polygons, message))
            break;
        // Faces that touch are moved apart a little more at each attempt; after the last one the
        // operation stops with the last validation message.
        if (g.getFaceCount() <= 1 || attempt + 1 == ATTEMPTS) {
            addWarning(PREFIX + message);
            return;
        }
        tau = tau <= 0.f ? FIRST_SEPARATION : 4.f * tau;
    }

    // This total is what the pattern divides: its sizes are areas here, not lengths along the
    // axis.
    double total = 0;
    for (const util::poly2d::MultiPolygon* m : *polygons)
        for (std::size_t r = 0; r < m->rings.size(); ++r)
            total += m->ringArea(r);

    AreaLeaves leaves;
    if (!collectAreaLeaves(*this, total, top, leaves))
        return;
    // Turns accumulated ends into the size of each cut. Ends 3, 5 and -1 become cuts of 3, 2 and
    // DBL_MAX, the last being larger than any area that can be left.
    std::vector<util::poly2d::CutRequest> cuts;
    double previous = 0;
    for (const AreaLeaf& leaf : leaves.leaves) {
        const double e = leaf.end < 0 ? DBL_MAX : leaf.end;
        cuts.push_back({e - previous, false});
        previous = e;
    }
    // A negative size mirrors the scope on the axis: as a split's slices, the pieces then run from
    // the scope's origin, and under noAdjust each piece is stored mirrored, so that its negative
    // size puts it back in place.
    const bool negative = shape.scopeSize[axis] < 0.f;
    const util::Vector2<double> sweep = negative ? util::Vector2<double>{-direction.x, -direction.y} : direction;
    util::Matrix<float> placement = back;
    if (negative && !adjust) {
        util::Matrix<float> mirror;
        mirror(axis, axis) = -1.f;
        util::Matrix<float>::multiply(placement, mirror, back);
    }
    std::vector<OwnedMultiPolygonList> pieces;
    std::vector<std::uint32_t> indices;
    if (!util::poly2d::AreaSplit(*polygons, sweep, cuts, pieces, indices, &message)) {
        addWarning(std::wstring(PREFIX) + L" computation failed, aborting execution of operation: " + message);
        return;
    }

    // Pieces and leaves are paired by index, so the loop stops at the shorter list.
    const std::size_t count = std::min(pieces.size(), leaves.leaves.size());
    // Where the last stored piece ended along the axis, measured as a positive distance; used only
    // when the scope is not adjusted.
    float prev = 0.f;
    for (std::size_t i = 0; i < count; ++i) {
        // A skipped piece leaves prev alone, so the next stored piece's scope begins at the end of
        // the last stored one.
        if (pieces[i]->empty())
            continue;
        // Every piece takes the material of the first mesh, whichever mesh its faces came from.
        std::unique_ptr<util::Mesh> piece = splitarea::meshFromMultiPolygons(*pieces[i], g.meshes.front()->material);
        if (piece == nullptr)
            continue;
        // Brings the piece from the splitting plane back into scope space; the bounding box read
        // below depends on this.
        piece = std::make_unique<util::Mesh>(*piece, placement);
        const AreaLeaf& leaf = leaves.leaves[i];
        std::unique_ptr<Shape> successor;
        // Without a tracker every leaf points at the current shape, so comparing addresses tells
        // whether a separate shape was recorded for the leaf.
        if (leaf.shape == &shape) {
            successor = std::make_unique<Shape>(shape, true);
        } else {
            successor = std::make_unique<Shape>(*leaf.shape, false);
            successor->seedAsSuccessorOf(shape);
        }
        successor->geometry.reset(new CoreGeometry("from splitArea", std::move(piece)));
        if (adjust) {
            successor->adaptScopeToGeometry();
        } else {
            const util::AABB<float> b = successor->geometry->getBoundingBox();
            // The last piece runs to the full scope size even if its geometry stops short. For a
            // scope of -10 whose first piece ends at 4, the sizes are -4 and -6 and the shifts 0
            // and -4.
            const float end = i + 1 == count ? std::fabs(shape.scopeSize[axis]) : b.max[axis];
            successor->scopeSize[axis] = negative ? -(end - prev) : end - prev;
            util::Vector3<float> shift(0.f, 0.f, 0.f);
            shift[axis] = negative ? -prev : prev;
            successor->translateLocal(shift);
            util::Vector3<float> size, offset;
            // Expresses the geometry's box as fractions of the new scope. On an axis with scope
            // size 10, geometry from 1 to 6 gets offset 0.1 and size 0.5; on the split axis the
            // box is first moved back by prev. A scope size near zero cannot be divided by and
            // gets offset 0 and size 1.
            for (int j = 0; j < 3; ++j) {
                float s = successor->scopeSize[j];
                if (j == axis && negative)
                    s = std::fabs(s);
                const float lo = b.min[j] - (j == axis ? prev : 0.f);
                if (std::fabs(s) > 1e-25f) {
                    offset[j] = lo / s;
                    size[j] = (b.max[j] - b.min[j]) / s;
                } else {
                    offset[j] = 0.f;
                    size[j] = 1.f;
                }
            }
            CoreGeometry::setFitBox(successor->geometry, size, offset);
            prev = end;
        }
        // Index and total also count the pieces skipped above, so the indexes of the successors
        // can have gaps.
        successor->splitIndex = static_cast<std::int32_t>(i);
        successor->splitTotal = static_cast<std::int32_t>(count);
        // Must be set before the rule runs, so that the tracker stands on this leaf's node at that
        // moment.
        if (leaf.node != nullptr && srTracker != nullptr)
            srTracker->current = leaf.node;
        // A leaf without an operation ends here, after prev and the tracker position have been
        // updated; its successor is discarded.
        if (leaf.opSeq == -1)
            continue;
        applyRuleToSuccessor(std::move(successor), leaf.opSeq);
    }
}
