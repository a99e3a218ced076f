#pragma once

// Rule files in the assembler's text form for derivation tests, and a comparable snapshot of a
// finished shape tree.

#include "generate/ShapeTree.h"
#include "generate/ShapeTreeDerivation.h"
#include "generate/ThreadedExecutor.h"
#include "testsupport/RuleRunner.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace derivtest {

// A rule index is the pool index of the rule's method reference; successors name their rule by
// its key ("Part(D)V") and the assembler pushes that index. Rule index 0 names no rule: a shape
// made with it is dropped as "NIL" when its turn comes.
inline std::string method(const std::string& name, const std::string& descriptor, const std::string& code) {
    return "method " + name + " " + descriptor + "\n  is-rule\n  code\n" + code + "    return\n  end\nend\n";
}

inline std::string successorPushing(const std::string& ruleIndexOperand, const std::string& arguments, int count) {
    return "    sipush " + ruleIndexOperand + "\n" + arguments + "    bipush " + std::to_string(count + 2) +
           "\n    invokestatic builtin:_$createShape()V\n";
}

// A successor of the rule with that key and the operands that arguments pushes (count of them).
inline std::string successor(const std::string& rule, const std::string& arguments = "", int count = 0) {
    return successorPushing("rule:" + rule, arguments, count);
}

// A successor with rule index 0: a "NIL" shape.
inline std::string nilSuccessor() {
    return successorPushing("0", "", 0);
}

// The rule index of the rule with that key ("Lot()V") in the runner's file.
inline std::int32_t ruleIndexOf(const testsupport::RuleRunner& runner, const std::string& rule) {
    const std::size_t open = rule.find('(');
    return runner.method(rule.substr(0, open), rule.substr(open)).cpIndex;
}

// A file of the given methods; pool entries make every method linkable. The file names its
// compiler and an attribute initialiser without body, as initial shapes need.
inline std::string ruleFile(const std::vector<std::string>& names, const std::string& methods) {
    std::string text = "class T\ncompiler-version 1.16\npool rule:_$init()V\n";
    for (const std::string& n : names)
        text += "pool rule:" + n + "\n";
    return text + methods;
}

// The fan-out fixture: Lot makes `parts` successors Part(i mod 3), a "NIL" successor and Fail;
// Part(d) below `depth` makes three Part(d + 1) and a "NIL" successor, at `depth` nothing (its
// working copy becomes a leaf); Fail breaks the successor protocol, so its run fails. With the
// defaults 3237 shapes.
inline std::string fanOutFile(int depth = 5, int parts = 10) {
    std::string lot;
    for (int i = 0; i < parts; ++i)
        lot += successor("Part(D)V", "    ldc2_w " + std::to_string(i % 3) + ".0\n    dconst_0\n    dadd\n", 1);
    lot += nilSuccessor() + successor("Fail()V");
    std::string part = "    dload_0\n    ldc2_w " + std::to_string(depth) + ".0\n    dcmpl\n    ifge leaf\n";
    for (int k = 0; k < 3; ++k)
        part += successor("Part(D)V", "    dload_0\n    dconst_1\n    dadd\n", 1);
    part += nilSuccessor() + "  leaf:\n";
    const std::string fail = "    iconst_1\n    invokestatic builtin:_$createShape()V\n";
    return ruleFile({"Lot()V", "Part(D)V", "Fail()V"},
                    method("Lot", "()V", lot) + method("Part", "(D)V", part) + method("Fail", "()V", fail));
}

// Runs the derivation of the runner's shape with the given start rule ("Lot()V") on an executor.
inline std::unique_ptr<ShapeTree> derive(testsupport::RuleRunner& runner, util::ThreadedExecutor& executor,
                                         const std::string& startRule, const RunSeam& seam = {}) {
    runner.shape.ruleIndex = ruleIndexOf(runner, startRule);
    return deriveShapeTree(executor, runner.context, runner.shape, false, false, seam);
}

// Everything of a finished tree that must not depend on the worker count.
struct Snapshot {
    using ShapeRow =
        std::tuple<std::int32_t, std::vector<std::int32_t>, std::int32_t, std::int32_t, std::vector<std::int32_t>,
                   std::vector<double>, std::int32_t, std::int32_t, std::vector<float>>;
    std::map<std::int32_t, ShapeRow> shapes;
    std::map<std::int32_t, std::vector<std::wstring>> errors;
    std::map<std::int32_t, std::wstring> prints;
    std::set<std::int32_t> reportIds;
    std::set<std::int32_t> localEditIds;
    std::set<std::int32_t> leaves;
    std::vector<std::int32_t> widthPerDepth;

    bool operator==(const Snapshot& o) const {
        return shapes == o.shapes && errors == o.errors && prints == o.prints && reportIds == o.reportIds &&
               localEditIds == o.localEditIds && leaves == o.leaves && widthPerDepth == o.widthPerDepth;
    }
};

inline Snapshot snapshot(const ShapeTree& tree) {
    Snapshot s;
    for (const Shape* shape : tree.shapesById) {
        if (shape == nullptr)
            continue;
        std::vector<std::int32_t> children;
        for (const Shape* c : shape->children)
            children.push_back(c->id);
        std::vector<float> placement;
        for (const auto* v : {&shape->scopeSize, &shape->scopeTranslation, &shape->scopeRotation, &shape->pivotPosition,
                              &shape->pivotOrientation})
            placement.insert(placement.end(), {v->x, v->y, v->z});
        s.shapes[shape->id] = {shape->parent ? shape->parent->id : 0,
                               children,
                               shape->depth,
                               shape->ruleIndex,
                               shape->ruleArguments.toStack().tags,
                               shape->ruleArguments.toStack().doubles,
                               shape->random.seed,
                               shape->derivationState,
                               placement};
        if (const auto* list = tree.errors.find(shape))
            for (const auto& e : *list)
                s.errors[shape->id].push_back(e->getMessage().substr(0, e->getMessage().find(L'\n')));
        if (const auto* text = tree.prints.find(shape))
            s.prints[shape->id] = *text;
    }
    for (auto* ids : {&tree.boolReports.ids, &tree.floatReports.ids, &tree.stringReports.ids})
        s.reportIds.insert(ids->begin(), ids->end());
    s.localEditIds = tree.localEdits.ids;
    for (const Shape* leaf : tree.leaves)
        s.leaves.insert(leaf->id);
    s.widthPerDepth = tree.widthPerDepth;
    return s;
}

} // namespace derivtest
