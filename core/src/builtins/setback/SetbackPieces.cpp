// Pieces of a setback-like operation collected per pattern part, and the successor made of them.
#include "builtins/setback/SetbackFace.h"

#include "builtins/split/SplitNode.h"
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "vm/Processor.h"

#include <utility>

namespace setback {

// With merge, list holds one mesh per slot, is sized on first use, and keeps null in slots that
// get nothing. Otherwise slot and count are ignored and each outer face, with its holes, becomes
// an entry of its own. The piece must not be null.
void collectPiece(PieceList& list, std::unique_ptr<util::Mesh> piece, std::size_t slot, std::size_t count, bool merge) {
    if (merge) {
        if (list.empty())
            list.resize(count);
        if (!list[slot])
            list[slot] = std::move(piece);
        else
            list[slot]->append(*piece, true);
        return;
    }
    const util::Mesh::HoleMap holeMap(piece->holes);
    // Faces less holes gives the outer faces: 5 faces with 2 holes leave 3, so the piece is split.
    // A single outer face needs no extraction and is moved in whole.
    if (piece->faces.size() - holeMap.outerOfHole.size() <= 1) {
        list.push_back(std::move(piece));
        return;
    }
    for (std::uint32_t i = 0; i < piece->faces.size(); ++i)
        if (std::unique_ptr<util::Mesh> face = util::Mesh::extractFaceWithHoles(*piece, holeMap, i))
            list.push_back(std::move(face));
}

void handPiece(const SetbackFace& record, std::unique_ptr<util::Mesh> piece, PieceList& list, std::size_t slot,
               std::size_t count, bool merge) {
    if (!piece)
        return;
    // Cutting comes before the emptiness test because holes can use up the whole piece, and before
    // the transfer so that attributes go to the final faces.
    record.cutHoles(*piece);
    if (piece->isEmpty())
        return;
    util::MeshAttributeTransfer(*record.planarFrame, piece);
    collectPiece(list, std::move(piece), slot, count, merge);
}

// False means the pattern has no children; true can still leave either part null, so callers have
// to test both. The first child of each kind wins.
bool findShapeAndRemainderParts(const RX::SplitNode& pattern, const RX::SplitNode*& shapePart,
                                const RX::SplitNode*& remainderPart) {
    constexpr std::int32_t SHAPE_PART = 0;
    constexpr std::int32_t REMAINDER_PART = 1;
    shapePart = remainderPart = nullptr;
    const RX::SplitNodeParent* root = RX::asParent(&pattern);
    if (root == nullptr || root->children.empty())
        return false;
    for (const std::shared_ptr<RX::SplitNode>& child : root->children) {
        if (child->constraint == SHAPE_PART && shapePart == nullptr)
            shapePart = child.get();
        else if (child->constraint == REMAINDER_PART && remainderPart == nullptr)
            remainderPart = child.get();
        if (shapePart != nullptr && remainderPart != nullptr)
            break;
    }
    return true;
}

void createPartSuccessors(Processor& processor, const RX::SplitNode& part, PieceList& list,
                          const std::string& geometryName) {
    // A repeating part gets one successor per piece, any other part a single successor with all
    // pieces. Null slots left by merged collecting are skipped in both cases.
    if (part.repeat) {
        for (std::unique_ptr<util::Mesh>& piece : list)
            if (piece) {
                PieceList one;
                one.push_back(std::move(piece));
                processor.createSuccessorFromPieces(part, std::move(one), geometryName);
            }
        return;
    }
    PieceList pieces;
    for (std::unique_ptr<util::Mesh>& piece : list)
        if (piece)
            pieces.push_back(std::move(piece));
    if (!pieces.empty())
        processor.createSuccessorFromPieces(part, std::move(pieces), geometryName);
}

} // namespace setback

// Copies the shape on top of the stack and fits its scope to the pieces: pieces spanning x from 2
// to 5 give a scope size of 3, moved by 2 along local x.
void Processor::createSuccessorFromPieces(const RX::SplitNode& part, std::vector<std::unique_ptr<util::Mesh>> pieces,
                                          const std::string& geometryName) {
    auto successor = std::make_unique<Shape>(*shapeStack.back(), true);
    CoreGeometryRef geometry(new CoreGeometry(geometryName, std::move(pieces)));
    const util::AABB<float> box = geometry->getBoundingBox();
    successor->scopeSize = box.max - box.min;
    successor->translateLocal(box.min);
    CoreGeometry::setFitBox(geometry, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f});
    successor->setGeometry(geometry);
    // Gives up the local reference before the rule runs, leaving the successor with its own.
    geometry = CoreGeometryRef();
    // A part without operation sequence takes its pieces and makes nothing of them.
    if (part.opSeq != -1)
        applyRuleToSuccessor(std::move(successor), part.opSeq);
}
