// Shape query builtins: fields of the current shape (the top of the shape stack), of the run's
// predecessor shape and of the derivation context; the shape stack's push and pop, NIL, and the
// scope alignments.
#include "vm/Processor.h"

#include "rules/EnumValueNames.h"
#include "shape/Shape.h"
#include "util/math/NumberConversions.h"
#include "vm/DerivationContext.h"
#include "vm/SRTracker.h"
#include "vm/ShapePlacement.h"

#include <cmath>
#include <stdexcept>

namespace {

// The reference stays valid while further shapes are pushed, since the stack holds pointers, but
// it dies when its shape is popped. The check is needed because back() on an empty deque is
// undefined.
Shape& current(std::deque<std::unique_ptr<Shape>>& stack) {
    if (stack.empty())
        throw std::runtime_error("SPU: shape builtin without a current shape");
    return *stack.back();
}

vm::StringRef shared(std::wstring text) {
    return std::make_shared<const std::wstring>(std::move(text));
}

// The scope alignments' numbers: nearest integer under the current rounding mode (ties to even
// by default), then the machine's checked conversion.
std::int32_t rounded(double value) {
    return vm::d2i(std::nearbyint(value));
}

int upCode(std::int32_t upAxisSelector) {
    return upAxisSelector == 1 ? 2 : 1;
}
// The negative codes travel in the same argument as a rounded edge number; the mode passed along
// with them tells the two apart.
int edgeCode(std::int32_t edgeSelector) {
    return edgeSelector == 0 ? -2 : edgeSelector == 1 ? -1 : -3;
}
// This enumeration has one more leading value than the one in faceCode: selector 1 here and
// selector 0 there both give -3, and 2 here and 1 there both give -2. Other values give -5 in
// both.
int faceAnyCode(std::int32_t faceSelectorAny) {
    return faceSelectorAny == 0 ? -4 : faceSelectorAny == 1 ? -3 : faceSelectorAny == 2 ? -2 : -5;
}
int faceCode(std::int32_t faceSelector) {
    return faceSelector == 0 ? -3 : faceSelector == 1 ? -2 : -5;
}

} // namespace

bool Processor::trimHorizontal() {
    return current(shapeStack).trimHorizontal;
}
bool Processor::trimVertical() {
    return current(shapeStack).trimVertical;
}

// Pastes the axis letter onto the prefix, so (scopeT, scopeTranslation) defines scopeTx, scopeTy
// and scopeTz, which read the matching component of the current shape's field and throw when the
// stack is empty.
#define MOX_VECTOR_QUERIES(prefix, field)                                                                              \
    double Processor::prefix##x() {                                                                                    \
        return current(shapeStack).field.x;                                                                            \
    }                                                                                                                  \
    double Processor::prefix##y() {                                                                                    \
        return current(shapeStack).field.y;                                                                            \
    }                                                                                                                  \
    double Processor::prefix##z() {                                                                                    \
        return current(shapeStack).field.z;                                                                            \
    }
MOX_VECTOR_QUERIES(scopeT, scopeTranslation)
MOX_VECTOR_QUERIES(scopeS, scopeSize)
MOX_VECTOR_QUERIES(scopeR, scopeRotation)
MOX_VECTOR_QUERIES(pivotP, pivotPosition)
MOX_VECTOR_QUERIES(pivotO, pivotOrientation)
#undef MOX_VECTOR_QUERIES

double Processor::initialShapeOriginPx() {
    // The initial shape queries read the derivation context instead of the stack, so transforms of
    // the current shape do not show in them. The context must be set, as the pointer is not
    // checked.
    return derivationContext->initialShapeOrigin[0];
}
double Processor::initialShapeOriginPy() {
    return derivationContext->initialShapeOrigin[1];
}
double Processor::initialShapeOriginPz() {
    return derivationContext->initialShapeOrigin[2];
}
double Processor::initialShapeOriginOx() {
    return derivationContext->initialShapeRotation[0];
}
double Processor::initialShapeOriginOy() {
    return derivationContext->initialShapeRotation[1];
}
double Processor::initialShapeOriginOz() {
    return derivationContext->initialShapeRotation[2];
}

double Processor::seedian() {
    return static_cast<double>(current(shapeStack).random.seed);
}

// The shape in the tree that the run started on: the working copy on the stack has id 0.
double Processor::uid() {
    // Without a predecessor the result is 0, the same as the working copy's id.
    return predecessorShape != nullptr ? predecessorShape->id : 0;
}

double Processor::compIndex() {
    return current(shapeStack).compIndex;
}
double Processor::compTotal() {
    return current(shapeStack).compTotal;
}
double Processor::splitIndex() {
    return current(shapeStack).splitIndex;
}
double Processor::splitTotal() {
    return current(shapeStack).splitTotal;
}

vm::StringRef Processor::compSel() {
    return shared(enumValueName("Comp", current(shapeStack).compSel));
}

vm::StringRef Processor::initialShapeName() {
    return shared(derivationContext->initialShapeName);
}

// The start rule as rules see it: the rule name of the root's method, "" without a rule.
vm::StringRef Processor::initialShapeStartRule() {
    const DerivationContext& context = *derivationContext;
    // A rule index of 0 or less means that no rule is set; nil() marks its successor in the same
    // way.
    if (context.rootShape == nullptr || context.lbc == nullptr || context.rootShape->ruleIndex <= 0)
        return shared(std::wstring());
    // The lookup may find no method for the index, which also ends in an empty name.
    const LBC::RuleMethod* method = ruleMethodOf(*context.lbc, context.rootShape->ruleIndex);
    return shared(method != nullptr ? ruleNameFromMethodName(method->name) : std::wstring());
}

vm::StringRef Processor::initialShapeSymbol() {
    return initialShapeStartRule();
}

void Processor::push() {
    // The copy is made from the current top, so changes up to the matching pop() leave the shape
    // below as it was. Passing true lets the copy draw a seed, unlike in registerLabeledShape.
    shapeStack.push_back(std::make_unique<Shape>(current(shapeStack), true));
    if (srTracker != nullptr)
        srTracker->pushNode(SRTrackerNode::PUSH);
}

void Processor::pop() {
    // The bottom of the stack is the run's working copy, which the run hands back.
    if (shapeStack.size() < 2)
        throw std::runtime_error("SPU: _$pop without a matching _$push");
    // The shape goes first, and the tracker follows if there is one. For a root R with a push node
    // P and a late-access node L below it, a pop at L closes L, climbs to P, steps to R and makes
    // R current.
    shapeStack.pop_back();
    if (srTracker == nullptr || srTracker->current == nullptr)
        return;
    SRTrackerNode* node = srTracker->current;
    // The mark goes on the node that was current at the pop, before the climb moves away from it.
    node->closed = 1;
    // Up to the node that the matching push opened, past the late-access nodes; never above the
    // root.
    for (;;) {
        while (node->kind == SRTrackerNode::LATE_ACCESS && node->parent != nullptr)
            node = node->parent;
        // The kind is noted before the step up, because the climb has to end at the parent of the
        // push node and not at the push node itself.
        const bool opened = node->kind == SRTrackerNode::PUSH;
        // A root has no parent to return to, so it becomes current even if no push node was met on
        // the way.
        if (node->parent == nullptr) {
            srTracker->current = node;
            return;
        }
        node = node->parent;
        if (opened)
            break;
    }
    // The parent may itself be a late-access node, which must not stay current, so the climb goes
    // on to the first other node or the root.
    while (node->kind == SRTrackerNode::LATE_ACCESS && node->parent != nullptr)
        node = node->parent;
    srTracker->current = node;
}

// Ends the shape without a rule; unlike a rule successor it is kept even without geometry.
void Processor::nil() {
    // The successor is a copy, so the current shape stays on the stack and can still be changed
    // without affecting it.
    auto successor = std::make_unique<Shape>(current(shapeStack), true);
    successor->ruleIndex = 0;
    successors.push_back(std::move(successor));
    if (srTracker != nullptr) {
        if (srTracker->current != nullptr)
            srTracker->current->closed = 1;
        // The tracker refers to the successor by its position, so this must follow the push_back:
        // the first successor gets 0. The second 0 is the rule index set above.
        srTracker->addSuccessor(successors.size() - 1, 0);
    }
}

void Processor::alignScopeToAxes() {
    current(shapeStack).alignScopeToAxes(derivationContext->initialShapeRotationMatrix);
}

void Processor::alignScopeToAxes(std::int32_t alignAxesSelector) {
    current(shapeStack).alignScopeToAxis(alignAxesSelector, derivationContext->initialShapeRotationMatrix);
}

// Unlike the other alignments, this one takes no initial shape rotation.
void Processor::alignScopeToGeometryBBox(std::int32_t alignBBoxAxes) {
    current(shapeStack).alignScopeToGeometryBBox(alignBBoxAxes);
}

// The second number passed on is a mode: bit 0 is set when the face is a selector code, bit 1 when
// the edge is. Here both are, with the codes -1 and 0, which faceAnyCode and edgeCode do not
// return. The second parameter is not read.
void Processor::alignScopeToGeometry(std::int32_t up, std::int32_t) {
    current(shapeStack).alignScopeToGeometry(upCode(up), 3, -1, 0, derivationContext->initialShapeRotationMatrix, true);
}

void Processor::alignScopeToGeometry(std::int32_t up, std::int32_t faceSelectorAny, std::int32_t edgeSelector) {
    current(shapeStack)
        .alignScopeToGeometry(upCode(up), 3, faceAnyCode(faceSelectorAny), edgeCode(edgeSelector),
                              derivationContext->initialShapeRotationMatrix, true);
}

// Mode 0 marks face and edge as plain numbers; the face is fixed at 0, and an edge of 2.5 rounds
// to 2.
void Processor::alignScopeToGeometry(std::int32_t up, double edge) {
    current(shapeStack)
        .alignScopeToGeometry(upCode(up), 0, 0, rounded(edge), derivationContext->initialShapeRotationMatrix, true);
}

void Processor::alignScopeToGeometry(std::int32_t up, double face, double edge) {
    current(shapeStack)
        .alignScopeToGeometry(upCode(up), 0, rounded(face), rounded(edge),
                              derivationContext->initialShapeRotationMatrix, true);
}

// Mode 2 takes the face as a number and the edge as a code: face 1.2 with edge selector 1 passes 1
// and -1.
void Processor::alignScopeToGeometry(std::int32_t up, double face, std::int32_t edgeSelector) {
    current(shapeStack)
        .alignScopeToGeometry(upCode(up), 2, rounded(face), edgeCode(edgeSelector),
                              derivationContext->initialShapeRotationMatrix, true);
}

// Mode 1 is the reverse: face selector 1 with edge 3.5 passes -2 and 4. The argument types alone
// choose between these overloads, so an integer where a double is meant changes the mode.
void Processor::alignScopeToGeometry(std::int32_t up, std::int32_t faceSelector, double edge) {
    current(shapeStack)
        .alignScopeToGeometry(upCode(up), 1, faceCode(faceSelector), rounded(edge),
                              derivationContext->initialShapeRotationMatrix, true);
}
