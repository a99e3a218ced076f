#include "generate/MergeRun.h"

#include "generate/ProcRunCmd.h"
#include "generate/ShapeTree.h"
#include "moxx/LogFormatter.h"
#include "util/RuntimeErrorST.h"
#include "vm/DerivationContext.h"
#include "vm/EnvironmentSettings.h"
#include "vm/Processor.h"
#include "vm/SRTracker.h"

#include <algorithm>
#include <boost/format.hpp>
#include <sstream>

namespace {

void makeLeaf(ShapeTree& tree, Shape* shape) {
    shape->derivationState = Shape::DERIVATION_LEAF;
    tree.leaves.push_back(shape);
}

void mergeFailedRun(ShapeTree& tree, Processor& machine, Shape* shape) {
    moxx::LogError("ShapeTree::generate() : Processor.run() failed.");
    std::wostringstream dump;
    machine.dump(dump);
    moxx::LogError("SPU Dump:\n%s") % dump.str();
    ShapeTree::LumoErrors list = machine.lumoErrors;
    list.push_back(std::make_shared<moxx::LumoError>(0, shape->ruleIndex, -1,
                                                     L"Generation failed: '" + machine.errorText +
                                                         L"'. Adding shape to leaves. Error code: " +
                                                         std::to_wstring(machine.error) + L"."));
    tree.addErrors(shape->id, list);
    makeLeaf(tree, shape);
}

void mergeSuccessors(ShapeTree& tree, Processor& machine, Shape* shape) {
    if (machine.successors.empty()) {
        if (machine.shapeStack.empty())
            throw util::RuntimeErrorST("ShapeTree::generate() : no shape on the shape stack after the rule run!");
        Shape* copy = machine.shapeStack.back().get();
        tree.addShape(shape, copy);
        machine.shapeStack.back().release();
        machine.shapeStack.pop_back();
        makeLeaf(tree, copy);
    } else {
        shape->children.reserve(shape->children.size() + machine.successors.size());
        for (auto& successor : machine.successors) {
            Shape* next = successor.get();
            tree.addShape(shape, next);
            successor.release();
            next->derivationState = Shape::DERIVATION_PENDING;
            tree.pushQueued(next);
        }
        machine.successors.clear();
    }
    shape->derivationState = Shape::DERIVATION_DERIVED;
}

// In label order, so that occluder ids do not depend on the machine's hash order.
void mergeOccluderShapes(ShapeTree& tree, Processor& machine, Shape* shape) {
    std::vector<std::wstring> labels;
    for (const auto& [label, shapes] : machine.occluderShapes)
        labels.push_back(label);
    std::sort(labels.begin(), labels.end());
    for (const std::wstring& label : labels) {
        ShapeTree::OccluderLabelSetPtr set;
        if (!label.empty())
            set = std::make_shared<const ShapeTree::OccluderLabelSet>(
                ShapeTree::OccluderLabelSet{std::make_shared<const std::wstring>(label)});
        for (auto& occluder : machine.occluderShapes[label]) {
            Shape* made = occluder.get();
            tree.addOccluderShape(shape, made, set);
            occluder.release();
        }
    }
    machine.occluderShapes.clear();
}

std::wstring ruleNameOf(const Shape& shape, const RuleMethodTable& methods) {
    const LBC::RuleMethod* method = methods.find(shape.ruleIndex);
    return method != nullptr ? method->name : std::wstring();
}

void mergeSoundRun(ShapeTree& tree, Processor& machine, Shape* shape, const RuleMethodTable& methods) {
    mergeSuccessors(tree, machine, shape);
    mergeOccluderShapes(tree, machine, shape);
    if (machine.hasIntraOcclusionQuery) {
        tree.intraOcclusionShapeIds.insert(shape->id);
        machine.hasIntraOcclusionQuery = false;
    }
    if (machine.srTracker && machine.srTracker->root) {
        if (machine.srTracker->recordAccesses != 0)
            if (std::shared_ptr<SRData> data = makeSRData(*machine.srTracker))
                tree.setLocalEdits(shape->id, data);
        machine.resetSRTracker();
    }
    const auto& read = machine.readAttributeTracker.readIndices;
    tree.readAttributes.insert(read.begin(), read.end());
    if (machine.shapeStack.size() > 1)
        throw util::RuntimeErrorST(
            (boost::wformat(L"Shape stack not empty after execution of rule '%s', still contains %d elements!") %
             ruleNameOf(*shape, methods) % machine.shapeStack.size())
                .str());
    if (!machine.lumoErrors.empty())
        tree.addErrors(shape->id, machine.lumoErrors);
    if (!machine.printOutput.empty())
        tree.setPrint(shape->id, machine.printOutput);
    if (!machine.boolReports.empty())
        tree.setBoolReports(shape->id, machine.boolReports);
    if (!machine.floatReports.empty())
        tree.setFloatReports(shape->id, machine.floatReports);
    if (!machine.stringReports.empty())
        tree.setStringReports(shape->id, machine.stringReports);
}

} // namespace

void mergeFinishedRun(ShapeTree& tree, Processor& machine, Shape* shape, const RuleMethodTable& methods) {
    if (machine.error != 0)
        mergeFailedRun(tree, machine, shape);
    else if (machine.unknownRule)
        makeLeaf(tree, shape);
    else
        mergeSoundRun(tree, machine, shape, methods);
}

void enforceDerivationLimits(ShapeTree& tree, Shape* shape, const EnvironmentSettings& settings, bool& abort) {
    auto limitError = [&](const wchar_t* format, std::int32_t limit) {
        const std::wstring message = (boost::wformat(format) % limit).str();
        tree.appendError(shape->id, std::make_shared<moxx::LumoError>(0, -1, -1, message));
        // The tree that is still encoded lacks the rest of the model: a host without the error
        // encoder must hear of it too.
        const DerivationContext* context = tree.derivationContext.get();
        moxx::LogWarning("initial shape %1% ('%2%'): %3%") % (context != nullptr ? context->initialShapeIndex : 0) %
            (context != nullptr ? context->initialShapeName : std::wstring()) % message;
        abort = true;
    };
    if (tree.getDepthCount() > static_cast<std::size_t>(std::max(settings.maxDerivationDepth, 0)))
        limitError(L"Maximum derivation depth reached (%d), aborting generate()!", settings.maxDerivationDepth);
    if (tree.maxWidth > settings.maxDerivationWidth)
        limitError(L"Maximum derivation width reached (%d), aborting derivation!", settings.maxDerivationWidth);
    if (!abort)
        return;
    while (Shape* waiting = tree.popQueued()) {
        if (waiting->ruleIndex == 0)
            tree.removeShape(waiting);
        else
            waiting->derivationState = Shape::DERIVATION_DERIVED;
    }
}
