// The component split: the current shape taken apart into components of one kind, each offered
// to the children of a selector pattern in order, and what a child takes turned into successors
// on which its rule runs (comp) or is evaluated as a function (the array twins).
#include "vm/Processor.h"

#include "builtins/comp/Component.h"
#include "builtins/split/ComponentExtraction.h"
#include "builtins/split/RuleCalls.h"
#include "builtins/split/SplitNode.h"
#include "builtins/split/TrackerNodes.h"
#include "moxx/LogFormatter.h"
#include "shape/FaceTrimPlaneInputs.h"
#include "shape/PiecePlacement.h"
#include "shape/Shape.h"
#include "util/RecycledBlocks.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "util/math/NumberConversions.h"
#include "values/SharedValues.h"
#include "vm/DerivationContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

bool isClassSelector(std::int32_t s) {
    return s == 13 || s == 14; // border, inside
}
bool isRoofEdgeSelector(std::int32_t s) {
    return s >= 15 && s <= 18; // eave, hip, valley, ridge
}
bool isObjectSelector(std::int32_t s) {
    return (s >= 19 && s <= 29) || (s >= 41 && s <= 47); // object$..., street selectors
}
bool isWorldSelector(std::int32_t s) {
    return s >= 30 && s <= 40;
}

// How the array twins use a child's successors: the child's rule is evaluated as a function on
// each and its value stored at the positions of the components the successor stands for. `comp`
// has none and derives the rule on the successor instead.
class ChildRule {
public:
    virtual ~ChildRule() = default;
    // One default value per component.
    virtual void size(std::size_t count) = 0;
    virtual void apply(Processor& processor, std::unique_ptr<Shape> successor, std::int32_t opSeq,
                       const std::vector<std::size_t>& positions) = 0;
};

template <typename T, auto Evaluate> class EvaluatedChildRule : public ChildRule {
public:
    EvaluatedChildRule(std::vector<T>& out, T defaultValue) : out(out), defaultValue(std::move(defaultValue)) {
        out.clear();
    }
    void size(std::size_t count) override { out.assign(count, defaultValue); }
    void apply(Processor& processor, std::unique_ptr<Shape> successor, std::int32_t opSeq,
               const std::vector<std::size_t>& positions) override {
        const T value = static_cast<T>((processor.*Evaluate)(std::move(successor), opSeq));
        for (std::size_t position : positions)
            out[position] = value;
    }

private:
    std::vector<T>& out;
    T defaultValue;
};

// What the pattern's children ask of the extraction and the normals.
struct SelectorNeeds {
    bool classify = false;
    bool roofEdges = false;
    bool objectNormals = false;
    bool worldNormals = false;
};

SelectorNeeds scanSelectors(std::span<const std::shared_ptr<RX::SplitNode>> children) {
    SelectorNeeds needs;
    for (const auto& child : children) {
        const std::int32_t s = child->constraint;
        needs.classify = needs.classify || isClassSelector(s);
        needs.roofEdges = needs.roofEdges || isRoofEdgeSelector(s);
        needs.objectNormals = needs.objectNormals || isObjectSelector(s);
        needs.worldNormals = needs.worldNormals || isWorldSelector(s);
    }
    return needs;
}

// The slot an index value selects among count (> 0) components: the value rounded to the nearest
// integer (halves to even) and converted by the machine's checked conversion, so NaN, infinities
// and values past the int range give -2147483648 instead of undefined behaviour; then negative
// indices count from the end and every index wraps around.
std::size_t indexSlot(double value, std::size_t count) {
    const std::int64_t n = static_cast<std::int64_t>(count);
    std::int64_t k = vm::d2i(std::nearbyint(value));
    if (k < 0)
        k = n + k % n;
    return static_cast<std::size_t>(k % n);
}

std::span<const std::shared_ptr<RX::SplitNode>> childrenOf(const RX::SplitNode& pattern) {
    const RX::SplitNodeParent* const parent = RX::asParent(&pattern);
    if (parent == nullptr)
        return {};
    return {parent->children.data(), parent->children.size()};
}

void splitIntoComponents(Processor& p, std::int32_t kind, const RX::SplitNode& pattern, ChildRule* values) {
    if (p.shapeStack.empty())
        throw std::runtime_error("SPU: comp without a current shape");
    Shape& current = *p.shapeStack.back();
    const split::TrackerNodeScope callNode(p);

    // Declared in this order so that components go before the meshes they point into.
    ComponentMeshList meshes;
    current.getComponentMeshes(meshes);
    if (meshes.empty())
        return;

    const auto& children = childrenOf(pattern);
    const SelectorNeeds needs = scanSelectors(children);
    if (needs.roofEdges && kind != split::COMP_EDGES && split::compKindName(kind) != nullptr)
        p.addWarning(L"comp(" + util::StringUtils::fromUTF8(split::compKindName(kind)) +
                     L") does not support roof edge selectors; ignoring selector.");
    if (needs.classify && kind == split::COMP_HOLES)
        p.addWarning(L"comp(h) does not support border and inside selectors; ignoring selector.");

    // Face pieces make their trim planes when first read, from the meshes these inputs take over.
    std::shared_ptr<FaceTrimPlaneInputs> trimPlaneInputs;
    ComponentList components;
    split::extractComponents(kind, meshes, components, needs.classify, needs.roofEdges);
    const std::size_t count = components.size();
    if (values != nullptr)
        checkMaxArraySize(
            count, static_cast<std::uint64_t>(std::max<std::int64_t>(p.derivationContext->getMaxArraySize(), 0)));
    else
        p.registerLabeledShape(std::wstring());
    if (count == 0) {
        moxx::LogWarning("Rule '%s' : comp split: no components selected.") % p.getCurrentRuleName();
        return;
    }

    if (needs.objectNormals)
        setComponentObjectNormals(components, makeObjectNormalMatrix(current));
    if (needs.worldNormals)
        setComponentWorldNormals(components,
                                 makeWorldNormalMatrix(current, p.derivationContext->initialShapeRotationMatrix));
    if (values != nullptr)
        values->size(count);

    const double trimPlaneSize = p.derivationContext->settings->trimPlanesComputeSize;
    if (kind == split::COMP_FACES && trimPlaneSize > 0.0)
        trimPlaneInputs = std::allocate_shared<FaceTrimPlaneInputs>(
            util::recycledblocks::Allocator<FaceTrimPlaneInputs>(), std::move(meshes), trimPlaneSize);
    ComponentList mergeList;
    std::vector<std::unique_ptr<Shape>> successors;
    // For the array twins' values: per successor when repeating, else every merged slot.
    std::vector<std::size_t> taken;
    // No child takes more than every component: grown one by one, they were reallocated per child.
    successors.reserve(count);
    if (values != nullptr)
        taken.reserve(count);

    // The seat of repeated pieces is a function of the current shape's pivot and scope placement
    // alone: a later child takes the one made before while these are the same, bit for bit.
    std::optional<PiecePlacement> madePlacement;
    std::array<util::Vector3<float>, 4> madeFor{};
    auto currentPlacement = [&]() -> const PiecePlacement& {
        const std::array<util::Vector3<float>, 4> now{current.pivotPosition, current.pivotOrientation,
                                                      current.scopeTranslation, current.scopeRotation};
        if (!madePlacement || std::memcmp(now.data(), madeFor.data(), sizeof(now)) != 0) {
            madePlacement = current.piecePlacement();
            madeFor = now;
        }
        return *madePlacement;
    };

    for (const auto& child : children) {
        const split::TrackerNodeScope childNode(p);
        successors.clear();
        mergeList.clear();
        taken.clear();
        const bool merge = !child->repeat;
        const std::int32_t selector = child->constraint;
        // Made per child, not per split: a child's rule may run before the next child selects.
        std::optional<PiecePlacement> placement;

        auto select = [&](std::size_t slot, std::int32_t passedSelector) {
            const std::size_t made = successors.size();
            if (!merge && !placement)
                placement = currentPlacement();
            p.selectComponent(current, components, slot, merge, mergeList, successors, passedSelector, trimPlaneInputs,
                              merge ? nullptr : &*placement);
            if (values != nullptr && (merge || successors.size() > made))
                taken.push_back(slot);
        };
        if (selector != 0) {
            for (std::size_t i = 0; i < count; ++i)
                if (components[i] && components[i]->matches(p, selector))
                    select(i, selector);
        } else {
            const std::size_t slot = indexSlot(child->evaluateValue(p), count);
            if (components[slot])
                select(slot, 0);
        }

        // A child without operation sequence takes its components and makes nothing of them.
        if (child->opSeq == -1)
            continue;
        if (child->repeat) {
            const auto total = static_cast<std::int32_t>(successors.size());
            for (std::size_t n = 0; n < successors.size(); ++n) {
                successors[n]->compIndex = static_cast<std::int32_t>(n);
                successors[n]->compTotal = total;
                values != nullptr ? values->apply(p, std::move(successors[n]), child->opSeq, {taken[n]})
                                  : p.applyRuleToSuccessor(std::move(successors[n]), child->opSeq);
            }
            continue;
        }

        auto merged = std::make_unique<Shape>(current, false);
        merged->trimPlanes.clear();
        merged->compIndex = 0;
        merged->compTotal = 1;
        merged->compSel = selector;
        ComponentMeshList mergedMeshes;
        createComponentMeshes(mergedMeshes, mergeList);
        // Without anything taken the successor gets an empty geometry and keeps the current scope
        // and pivot: fitting it to the empty box would hand the rule an infinite scope.
        setComponentGeometry(*merged, std::move(mergedMeshes));
        if (values != nullptr)
            values->apply(p, std::move(merged), child->opSeq, taken);
        else
            p.applyRuleToSuccessor(std::move(merged), child->opSeq);
    }
    // Components before the meshes they point into.
    successors.clear();
    mergeList.clear();
    components.clear();
}

// Pushes the shape as the current shape for a function call of the method and takes it off again
// however the call ends.
class EvaluationShape {
public:
    EvaluationShape(Processor& processor, std::unique_ptr<Shape> shape)
        : processor(processor), depth(processor.shapeStack.size()) {
        processor.shapeStack.push_back(std::move(shape));
    }
    ~EvaluationShape() {
        while (processor.shapeStack.size() > depth)
            processor.shapeStack.pop_back();
    }
    EvaluationShape(const EvaluationShape&) = delete;
    EvaluationShape& operator=(const EvaluationShape&) = delete;

private:
    Processor& processor;
    std::size_t depth;
};

template <typename T> std::shared_ptr<const RX::Array<T>> columnArray(std::vector<T>&& values) {
    auto data = std::make_shared<const std::vector<T>>(std::move(values));
    const std::uint64_t rows = data->size();
    return std::make_shared<const RX::Array<T>>(std::move(data), rows);
}

} // namespace

void Processor::compSplit(std::int32_t kind, const RX::SplitNode& pattern) {
    splitIntoComponents(*this, kind, pattern, nullptr);
}

void Processor::compSplitBool(std::int32_t kind, const RX::SplitNode& pattern, std::vector<std::uint8_t>& out) {
    EvaluatedChildRule<std::uint8_t, &Processor::evalRuleBool> values(out, 0);
    splitIntoComponents(*this, kind, pattern, &values);
}

void Processor::compSplitFloat(std::int32_t kind, const RX::SplitNode& pattern, std::vector<double>& out) {
    EvaluatedChildRule<double, &Processor::evalRuleFloat> values(out, 0.0);
    splitIntoComponents(*this, kind, pattern, &values);
}

void Processor::compSplitStr(std::int32_t kind, const RX::SplitNode& pattern, std::vector<vm::StringRef>& out) {
    EvaluatedChildRule<vm::StringRef, &Processor::evalRuleStr> values(out, values::emptyString());
    splitIntoComponents(*this, kind, pattern, &values);
}

void Processor::comp(std::int32_t kind, const vm::SplitNodeRef& pattern) {
    compSplit(kind, *pattern);
}

vm::BoolArrayRef Processor::compBool(std::int32_t kind, const vm::SplitNodeRef& pattern) {
    std::vector<std::uint8_t> out;
    compSplitBool(kind, *pattern, out);
    return columnArray(std::move(out));
}

vm::FloatArrayRef Processor::compFloat(std::int32_t kind, const vm::SplitNodeRef& pattern) {
    std::vector<double> out;
    compSplitFloat(kind, *pattern, out);
    return columnArray(std::move(out));
}

vm::StringArrayRef Processor::compStr(std::int32_t kind, const vm::SplitNodeRef& pattern) {
    std::vector<vm::StringRef> out;
    compSplitStr(kind, *pattern, out);
    return columnArray(std::move(out));
}

bool Processor::evalRuleBool(std::unique_ptr<Shape> shape, std::int32_t methodIndex) {
    const EvaluationShape evaluated(*this, std::move(shape));
    split::callForResult(*this, methodIndex, OperandStack::TAG_INT);
    return operandStack.popInt() != 0;
}

double Processor::evalRuleFloat(std::unique_ptr<Shape> shape, std::int32_t methodIndex) {
    const EvaluationShape evaluated(*this, std::move(shape));
    split::callForResult(*this, methodIndex, OperandStack::TAG_DOUBLE);
    return operandStack.popDouble();
}

vm::StringRef Processor::evalRuleStr(std::unique_ptr<Shape> shape, std::int32_t methodIndex) {
    const EvaluationShape evaluated(*this, std::move(shape));
    split::callForResult(*this, methodIndex, OperandStack::TAG_REF);
    const vm::TypedRef result = operandStack.popRef();
    if (result.cls == vm::RefClass::Null)
        return values::emptyString();
    if (result.cls != vm::RefClass::String)
        throw util::RuntimeErrorST("SPU: comp value rule returned no string.");
    return vm::refAs<const std::wstring>(result);
}
