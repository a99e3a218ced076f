// The setback engine: per face the parts' edges, their bands and the remainder; optionally the
// area search; then the pieces per part and the successors, part by part.
#include "builtins/setback/SetbackFace.h"

#include "builtins/split/SplitNode.h"
#include "builtins/split/SplitOperationSupport.h"
#include "builtins/split/TrackerNodes.h"
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "vm/ProcRunCache.h"
#include "vm/Processor.h"
#include "vm/SRTracker.h"

namespace setback {

// The copies carry the size of the scope, so distances apply in scope units; the shape's own
// geometry is only read.
std::vector<std::unique_ptr<util::Mesh>> scopeFrameMeshes(const Processor& processor) {
    const Shape& s = *processor.shapeStack.back();
    util::Matrix<float> m;
    util::Matrix<float>::multiply(m, s.getSizeMatrix(), s.geometry->getGeometryToScopeTrafo());
    std::vector<std::unique_ptr<util::Mesh>> out;
    for (const std::unique_ptr<util::Mesh>& mesh : s.geometry->meshes)
        out.push_back(std::make_unique<util::Mesh>(*mesh, m));
    return out;
}

} // namespace setback

void Processor::applySetback(const setback::SetbackParams& params, std::size_t uvSet,
                             std::span<const std::shared_ptr<RX::SplitNode>> children) {
    using namespace setback;
    SRTracker* tracker = srTracker.get();
    const splitop::TrackerPosition entry(tracker);
    if (tracker != nullptr)
        tracker->pushNode(SRTrackerNode::GENERAL);

    std::vector<double> indexValues(children.size(), 0.0);
    for (std::size_t j = 0; j < children.size(); ++j) {
        if (tracker != nullptr)
            tracker->pushNode(SRTrackerNode::GENERAL);
        // Evaluated once per part, before any face is visited, so the faces all share the same
        // value. Parts with another selector keep 0.
        if (children[j]->constraint == 0)
            indexValues[j] = children[j]->evaluateValue(*this);
        if (tracker != nullptr) {
            // Remembered on the child so that its successors can be recorded under the same node
            // in the last loop.
            children[j]->trackerNode = tracker->current;
            split::closeTrackerNode(*tracker);
        }
    }

    // Each record keeps a reference to its mesh, so these copies must outlive the records.
    const std::vector<std::unique_ptr<util::Mesh>> copies = scopeFrameMeshes(*this);
    std::vector<std::unique_ptr<util::Mesh::HoleMap>> holeMaps;
    std::vector<std::unique_ptr<SetbackFace>> records;
    std::vector<std::size_t> recordMesh;
    std::int64_t edgeCount = 0;
    for (std::size_t mi = 0; mi < copies.size(); ++mi) {
        const util::Mesh& copy = *copies[mi];
        holeMaps.push_back(std::make_unique<util::Mesh::HoleMap>(copy.holes));
        for (std::uint32_t f = 0; f < copy.faces.size(); ++f) {
            const std::size_t corners = copy.faces[f].vertexIndices.size();
            // Holes belong to the record of their outer face, and faces without corners have
            // nothing to set back.
            if (corners > 0 && holeMaps.back()->findOuterFace(f) == util::Mesh::HOLE_END) {
                auto r = std::make_unique<SetbackFace>(copy, *holeMaps.back(), f, edgeCount, children.size(),
                                                       scratch->getTriangulator());
                // Parts select in pattern order, so an edge wanted by two parts goes to the
                // earlier one. Remainder parts select no edges.
                for (std::size_t j = 0; j < children.size(); ++j)
                    if (children[j]->constraint != REMAINDER)
                        r->selectEdges(*this, j, children[j]->constraint, indexValues[j], uvSet, SETBACK_GAP);
                // This evaluation without extra distance is the final one for a plain setback and
                // the starting state that the area search reads.
                r->computeDistances(params, 0.0);
                r->computeSetback();
                records.push_back(std::move(r));
                recordMesh.push_back(mi);
            }
            // Counted for skipped faces as well, to keep the distance arrays aligned: after a quad
            // with a triangular hole the next face starts at edge 7.
            edgeCount += static_cast<std::int64_t>(corners);
        }
    }
    // Has to wait until every face has its record, because the target applies to the summed area
    // of all faces.
    if (params.toArea)
        params.fitToArea(records);

    std::vector<PieceList> lists(children.size());
    for (std::size_t ri = 0; ri < records.size(); ++ri) {
        SetbackFace& r = *records[ri];
        std::unique_ptr<util::Mesh> remainder;
        if (r.remainderSet)
            remainder = polygonSetToMesh(r, *r.remainderSet, nullptr);
        bool remainderServed = false;
        for (std::size_t j = 0; j < children.size(); ++j) {
            std::unique_ptr<util::Mesh> piece;
            if (children[j]->constraint == REMAINDER) {
                // Only the first remainder part receives the remainder; later ones get an empty
                // piece. It is a copy, since buildPiece may still need the original for the parts
                // that follow.
                if (!remainderServed && remainder)
                    piece = std::make_unique<util::Mesh>(*remainder);
                remainderServed = true;
            } else {
                // Takes the part's bands out of the record's strip map, so it can be called only
                // once per part and only after the area search is done.
                piece = r.buildPiece(&j, remainder.get());
            }
            // Without the repeat flag, pieces are merged by the mesh they came from; with it they
            // stay separate entries.
            handPiece(r, std::move(piece), lists[j], recordMesh[ri], copies.size(), !children[j]->repeat);
        }
    }
    // The pieces are meshes of their own by now, so the strips and polygon sets can be released
    // before the successors are created.
    records.clear();

    for (std::size_t j = 0; j < children.size(); ++j) {
        if (tracker != nullptr)
            tracker->current = children[j]->trackerNode;
        createPartSuccessors(*this, *children[j], lists[j]);
    }
}
