/*
 * Moves what one finished rule run left in a machine into a sink, and ends a tree's derivation
 * once it passes its limits. A run goes one of three ways: a failed one leaves its shape as a leaf
 * with errors, one with an unknown rule leaves a plain leaf, and a sound one hands over its new
 * shapes first and then its occluders, read attributes, errors and reports. New shapes pass from
 * the machine's owning pointers to the sink, so a sound merge empties those parts of the machine.
 * The overload taking a tree writes straight into it through a sink that lives only for that call.
 */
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

RunSink::~RunSink() = default;

namespace {

// The tree as a sink: what a derivation without subtree rounds does with every run.
class TreeSink final : public RunSink {
public:
    // Only a reference is kept, so the tree must outlive the sink.
    explicit TreeSink(ShapeTree& tree) : tree(tree) {}
    void addChild(Shape* parent, Shape* child) override { tree.addShape(parent, child); }
    void queue(Shape* shape) override { tree.pushQueued(shape); }
    void leaf(Shape* shape) override {
        // Room for a building's leaves at once: grown from empty, a small tree reallocated it four times.
        if (tree.leaves.capacity() == 0)
            tree.leaves.reserve(16);
        tree.leaves.push_back(shape);
    }
    void occluder(Shape* maker, Shape* shape, const ShapeTree::OccluderLabelSetPtr& labels) override {
        tree.addOccluderShape(maker, shape, labels);
    }
    void intraOcclusionQuery(Shape* shape) override { tree.intraOcclusionShapeIds.insert(shape->id); }
    // Kept per tree and not per shape: runs that read {1, 3} and {3, 5} leave 1, 3 and 5.
    void readAttributes(const std::set<std::int32_t>& indices) override {
        tree.readAttributes.insert(indices.begin(), indices.end());
    }
    void errors(Shape* shape, const ShapeTree::LumoErrors& list) override { tree.addErrors(shape->id, list); }
    void print(Shape* shape, const std::wstring& text) override { tree.setPrint(shape->id, text); }
    void boolReports(Shape* shape, const moxx::Reports::BoolReports& list) override {
        tree.setBoolReports(shape->id, list);
    }
    void floatReports(Shape* shape, const moxx::Reports::FloatReports& list) override {
        tree.setFloatReports(shape->id, list);
    }
    void stringReports(Shape* shape, const moxx::Reports::StringReports& list) override {
        tree.setStringReports(shape->id, list);
    }
    void localEdits(Shape* shape, const ShapeTree::SRDataPtr& data) override { tree.setLocalEdits(shape->id, data); }

private:
    ShapeTree& tree;
};

void makeLeaf(RunSink& sink, Shape* shape) {
    shape->derivationState = Shape::DERIVATION_LEAF;
    sink.leaf(shape);
}

// The shape itself becomes the leaf; successors the machine made before failing are not handed to
// the sink.
void mergeFailedRun(RunSink& sink, Processor& machine, Shape* shape) {
    moxx::LogError("ShapeTree::generate() : Processor.run() failed.");
    std::wostringstream dump;
    machine.dump(dump);
    moxx::LogError("SPU Dump:\n%s") % dump.str();
    // Works on a copy, so the machine's own list stays as it was; the failure's entry comes after
    // the errors the rule had already reported.
    ShapeTree::LumoErrors list = machine.lumoErrors;
    list.push_back(std::make_shared<moxx::LumoError>(0, shape->ruleIndex, -1,
                                                     L"Generation failed: '" + machine.errorText +
                                                         L"'. Adding shape to leaves. Error code: " +
                                                         std::to_wstring(machine.error) + L"."));
    sink.errors(shape, list);
    makeLeaf(sink, shape);
}

// A run without successors ends its branch: the top of the shape stack becomes the one child, and
// a leaf. Otherwise each successor becomes a child that is queued for its own run. Either way the
// shape counts as derived.
void mergeSuccessors(RunSink& sink, Processor& machine, Shape* shape) {
    if (machine.successors.empty()) {
        if (machine.shapeStack.empty())
            throw util::RuntimeErrorST("ShapeTree::generate() : no shape on the shape stack after the rule run!");
        Shape* copy = machine.shapeStack.back().get();
        sink.addChild(shape, copy);
        // The pointer gives up ownership only after the sink has the shape; popping it unreleased
        // would delete a shape the tree now refers to.
        machine.shapeStack.back().release();
        machine.shapeStack.pop_back();
        makeLeaf(sink, copy);
    } else {
        shape->children.reserve(shape->children.size() + machine.successors.size());
        for (auto& successor : machine.successors) {
            Shape* next = successor.get();
            sink.addChild(shape, next);
            successor.release();
            // Set before queueing, so that the sink receives the shape already marked as pending.
            next->derivationState = Shape::DERIVATION_PENDING;
            sink.queue(next);
        }
        machine.successors.clear();
    }
    shape->derivationState = Shape::DERIVATION_DERIVED;
}

// In label order, so that occluder ids do not depend on the machine's hash order.
void mergeOccluderShapes(RunSink& sink, Processor& machine, Shape* shape) {
    if (machine.occluderShapes.empty())
        return;
    std::vector<std::wstring> labels;
    for (const auto& [label, shapes] : machine.occluderShapes)
        labels.push_back(label);
    std::sort(labels.begin(), labels.end());
    for (const std::wstring& label : labels) {
        ShapeTree::OccluderLabelSetPtr set;
        if (!label.empty())
            set = std::make_shared<const ShapeTree::OccluderLabelSet>(
                ShapeTree::OccluderLabelSet{std::make_shared<const std::wstring>(label)});
        // Shapes under the empty label are passed with a null label set. The label came from this
        // map, so the lookup adds no entry.
        for (auto& occluder : machine.occluderShapes[label]) {
            Shape* made = occluder.get();
            sink.occluder(shape, made, set);
            occluder.release();
        }
    }
    // The entries hold only released, null pointers by now.
    machine.occluderShapes.clear();
}

std::wstring ruleNameOf(const Shape& shape, const RuleMethodTable& methods) {
    const LBC::RuleMethod* method = methods.find(shape.ruleIndex);
    return method != nullptr ? method->name : std::wstring();
}

void mergeSoundRun(RunSink& sink, Processor& machine, Shape* shape, const RuleMethodTable& methods) {
    mergeSuccessors(sink, machine, shape);
    mergeOccluderShapes(sink, machine, shape);
    if (machine.hasIntraOcclusionQuery) {
        sink.intraOcclusionQuery(shape);
        machine.hasIntraOcclusionQuery = false;
    }
    if (machine.srTracker && machine.srTracker->root) {
        // Data is passed on only if accesses were recorded and makeSRData returns something; the
        // tracker is reset in either case, so that its records don't carry over.
        if (machine.srTracker->recordAccesses != 0)
            if (std::shared_ptr<SRData> data = makeSRData(*machine.srTracker))
                sink.localEdits(shape, data);
        machine.resetSRTracker();
    }
    const auto& read = machine.readAttributeTracker.readIndices;
    if (!read.empty())
        sink.readAttributes(read);
    // Counted after mergeSuccessors, which pops one shape when there are no successors: then a
    // stack of 3 counts as 2 here and throws, while one remaining shape is accepted. The children
    // are already in the sink at this point, but the errors and reports below are not.
    if (machine.shapeStack.size() > 1)
        throw util::RuntimeErrorST(
            (boost::wformat(L"Shape stack not empty after execution of rule '%s', still contains %d elements!") %
             ruleNameOf(*shape, methods) % machine.shapeStack.size())
                .str());
    if (!machine.lumoErrors.empty())
        sink.errors(shape, machine.lumoErrors);
    if (!machine.printOutput.empty())
        sink.print(shape, machine.printOutput);
    if (!machine.boolReports.empty())
        sink.boolReports(shape, machine.boolReports);
    if (!machine.floatReports.empty())
        sink.floatReports(shape, machine.floatReports);
    if (!machine.stringReports.empty())
        sink.stringReports(shape, machine.stringReports);
}

} // namespace

// The error is tested first, so a run that has both an error and an unknown rule is reported as
// failed. An unknown rule alone gives a leaf without an error entry.
void mergeFinishedRun(RunSink& sink, Processor& machine, Shape* shape, const RuleMethodTable& methods) {
    if (machine.error != 0)
        mergeFailedRun(sink, machine, shape);
    else if (machine.unknownRule)
        makeLeaf(sink, shape);
    else
        mergeSoundRun(sink, machine, shape, methods);
}

void mergeFinishedRun(ShapeTree& tree, Processor& machine, Shape* shape, const RuleMethodTable& methods) {
    TreeSink sink(tree);
    mergeFinishedRun(sink, machine, shape, methods);
}

// The format must take exactly one argument, the limit, as boost::wformat throws by default on a
// mismatch. Without a derivation context the warning names shape 0 and an empty name. The record
// is only returned; attaching it is up to the caller.
std::shared_ptr<moxx::LumoError> limitErrorRecord(const ShapeTree& tree, const wchar_t* format, std::int32_t limit) {
    const std::wstring message = (boost::wformat(format) % limit).str();
    const DerivationContext* context = tree.derivationContext.get();
    moxx::LogWarning("initial shape %1% ('%2%'): %3%") % (context != nullptr ? context->initialShapeIndex : 0) %
        (context != nullptr ? context->initialShapeName : std::wstring()) % message;
    return std::make_shared<moxx::LumoError>(0, -1, -1, message);
}

// Passing both limits adds two errors to the shape. abort is also read: if it is already true on
// entry, the queue is emptied even when no limit is passed.
void enforceDerivationLimits(ShapeTree& tree, Shape* shape, const EnvironmentSettings& settings, bool& abort) {
    auto limitError = [&](const wchar_t* format, std::int32_t limit) {
        tree.appendError(shape->id, limitErrorRecord(tree, format, limit));
        abort = true;
    };
    // The clamp matters for negative settings: -1 cast to size_t would be a huge limit that is
    // never passed, whereas clamped to 0 it is passed by a depth count of 1. A count equal to the
    // limit is still allowed.
    if (tree.getDepthCount() > static_cast<std::size_t>(std::max(settings.maxDerivationDepth, 0)))
        limitError(DEPTH_LIMIT_TEXT, settings.maxDerivationDepth);
    if (tree.maxWidth > settings.maxDerivationWidth)
        limitError(WIDTH_LIMIT_TEXT, settings.maxDerivationWidth);
    if (!abort)
        return;
    // Empties the queue so that no waiting shape is run: those with rule index 0 leave the tree,
    // the others stay in it marked as derived, without children from a run of their own.
    while (Shape* waiting = tree.popQueued()) {
        if (waiting->ruleIndex == 0)
            tree.removeShape(waiting);
        else
            waiting->derivationState = Shape::DERIVATION_DERIVED;
    }
}
