// shapeL, shapeU and shapeO: bands along fixed sides handed, all together, to the pattern's shape
// part and the rest of each face to its remainder part.
#include "builtins/setback/SetbackFace.h"

#include "builtins/split/SplitNode.h"
#include "builtins/split/TrackerNodes.h"
#include "util/common/StringUtils.h"
#include "vm/ProcRunCache.h"
#include "vm/Processor.h"

#include <optional>
#include <string>

namespace {

// Setback selectors of the sides.
constexpr std::int32_t FRONT = 1;
// These are FRONT + 1, 2 and 3, which directionTest maps to back, left and right.
constexpr std::int32_t BACK = 2;
constexpr std::int32_t LEFT = 3;
constexpr std::int32_t RIGHT = 4;

} // namespace

// Widths and selectors are paired by index, and their order decides ties: in shapeL an edge facing
// halfway between front and left goes to front. Pieces are collected over all faces first;
// successors come afterwards, those of the shape part before those of the remainder part.
void Processor::applyShapeLUO(const std::vector<double>& widths, const std::vector<std::int32_t>& selectors,
                              const RX::SplitNode& pattern) {
    using namespace setback;
    const RX::SplitNode* shapePart = nullptr;
    const RX::SplitNode* remainderPart = nullptr;
    if (!findShapeAndRemainderParts(pattern, shapePart, remainderPart))
        return;
    const split::TrackerNodeScope operation(*this);

    const std::vector<std::unique_ptr<util::Mesh>> copies = scopeFrameMeshes(*this);
    PieceList shapes;
    PieceList remainders;
    const std::size_t s = widths.size();
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const util::Mesh& copy = *copies[i];
        const util::Mesh::HoleMap holeMap(copy.holes);
        for (std::uint32_t f = 0; f < copy.faces.size(); ++f) {
            // A hole is not set back as a face of its own; SetbackFace gets the hole map along
            // with the outer face.
            if (copy.faces[f].vertexIndices.empty() || holeMap.findOuterFace(f) != util::Mesh::HOLE_END)
                continue;
            SetbackFace r(copy, holeMap, f, 0, s, scratch->getTriangulator());
            for (std::size_t k = 0; k < s; ++k) {
                r.selectEdges(*this, k, selectors[k], 0.0, 0, NO_GAP_FILLING);
                SetbackParams width;
                width.distance = widths[k];
                r.assignDistances(k, width, 0.0);
            }
            try {
                // Runs after the loop so that the edges and widths of all sides are in place.
                r.computeSetback();
            } catch (const SetbackTooDense& e) {
                const wchar_t* name = s == 2 ? L"shapeL" : s == 3 ? L"shapeU" : L"shapeO";
                addWarning(std::wstring(name) + L" refused: " + util::StringUtils::fromUTF8(e.what()) +
                           L". Keeping original geometry.");
                return; // before any successor is made
            }
            // Built even when the pattern has no remainder part, because buildPiece can use it to
            // make a closed ring without boolean operations.
            std::unique_ptr<util::Mesh> remainder;
            if (r.remainderSet)
                remainder = polygonSetToMesh(r, *r.remainderSet, nullptr);
            // Without repeat, the pieces of one copy are merged into slot i. With repeat they stay
            // separate, as createPartSuccessors then makes one successor for each.
            if (shapePart != nullptr)
                handPiece(r, r.buildPiece(nullptr, remainder.get()), shapes, i, copies.size(), !shapePart->repeat);
            if (remainderPart != nullptr && remainder)
                handPiece(r, std::make_unique<util::Mesh>(*remainder), remainders, i, copies.size(),
                          !remainderPart->repeat);
        }
    }
    for (const auto& [part, list] : {std::pair{shapePart, &shapes}, std::pair{remainderPart, &remainders}}) {
        if (part == nullptr)
            continue;
        const split::TrackerNodeScope partNode(*this);
        createPartSuccessors(*this, *part, *list);
    }
}

void Processor::shapeL(double front, double left, const vm::SplitNodeRef& pattern) {
    applyShapeLUO({front, left}, {FRONT, LEFT}, *pattern);
}

// When the four sides pick every edge of a face and a remainder is left, buildPiece can take its
// ring path.
void Processor::shapeO(double front, double right, double back, double left, const vm::SplitNodeRef& pattern) {
    applyShapeLUO({front, right, back, left}, {FRONT, RIGHT, BACK, LEFT}, *pattern);
}

void Processor::shapeU(double front, double right, double left, const vm::SplitNodeRef& pattern) {
    applyShapeLUO({front, right, left}, {FRONT, RIGHT, LEFT}, *pattern);
}
