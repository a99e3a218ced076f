// innerRect and innerRectangle: the rectangles replace the geometry, or go with the remainders to
// the pattern's parts.
#include "builtins/innerrect/InnerRectangles.h"

#include "builtins/setback/SetbackFace.h"
#include "builtins/split/SplitNode.h"
#include "builtins/split/TrackerNodes.h"
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "vm/Processor.h"

#include <stdexcept>
#include <string>

namespace {

// Converts char by char without any decoding, which is enough for plain ASCII rule names.
std::wstring widened(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

} // namespace

// Replaces the geometry by the rectangles of all faces, with no remainders requested.
void Processor::innerRect() {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: innerRect without a current shape");
    Shape& shape = *shapeStack.back();
    innerrect::MeshList rectangles;
    // A false result is only a warning here: whatever was collected for the other faces is still
    // used below.
    if (!innerrect::computeInnerRectangles(*this, innerrect::Algorithm::CONVEX_PIECES, innerrect::SCOPE,
                                           innerrect::FrameAxis::FACE_NORMAL, {&rectangles, true}, {}))
        addWarning(L"Rule '" + widened(getCurrentRuleName()) + L"': innerRect failed.");
    CoreGeometry::MeshList kept;
    for (auto& m : rectangles)
        if (m)
            kept.push_back(std::move(m));
    // Without a single mesh the shape keeps its old geometry and scope.
    if (kept.empty())
        return;
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("InnerRect", std::move(kept))));
    // Has to come after setGeometry, since the scope is fitted to the new geometry.
    shape.adaptScopeToGeometry();
}

// Leaves the current shape's geometry alone and hands the pieces to the pattern's parts as
// successors.
void Processor::innerRectangle(std::int32_t alignment, const vm::SplitNodeRef& pattern) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: innerRectangle without a current shape");
    const RX::SplitNode* shapePart = nullptr;
    const RX::SplitNode* remainderPart = nullptr;
    if (!setback::findShapeAndRemainderParts(*pattern, shapePart, remainderPart))
        return;
    // Lives until the method returns, so the scopes of both parts nest inside it.
    split::TrackerNodeScope operation(*this);
    innerrect::MeshList rectangles, remainders;
    // A repeating part asks for unmerged pieces, any other part for merged ones. An absent part
    // gives a null list, which tells the worker to skip that output.
    const innerrect::Output rectangleOut =
        shapePart != nullptr ? innerrect::Output{&rectangles, !shapePart->repeat} : innerrect::Output{};
    const innerrect::Output remainderOut =
        remainderPart != nullptr ? innerrect::Output{&remainders, !remainderPart->repeat} : innerrect::Output{};
    // The parts below still run after a failure, with the pieces that could be made.
    if (!innerrect::computeInnerRectangles(*this, innerrect::Algorithm::WHOLE_FACE, alignment,
                                           innerrect::FrameAxis::DOMINANT_SCOPE_AXIS, rectangleOut, remainderOut))
        addWarning(L"Rule '" + widened(getCurrentRuleName()) +
                   L"': innerRectangle failed. Face is self-intersecting or too small.");
    if (shapePart != nullptr) {
        split::TrackerNodeScope part(*this);
        setback::createPartSuccessors(*this, *shapePart, rectangles, "InnerRectangle");
    }
    // Runs after the rectangle part, so the rectangle successors are created before the remainder
    // ones.
    if (remainderPart != nullptr) {
        split::TrackerNodeScope part(*this);
        setback::createPartSuccessors(*this, *remainderPart, remainders, "Remainder");
    }
}
