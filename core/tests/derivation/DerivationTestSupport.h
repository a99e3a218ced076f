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

// Method positions are rule indices: 0 stands for "NIL" (a shape made with rule 0 is dropped
// when its turn comes), so every file starts with the never-run method Zero.
inline std::string method(const std::string& name, const std::string& descriptor, const std::string& code) {
    return "method " + name + " " + descriptor + "\n  is-rule\n  code\n" + code + "    return\n  end\nend\n";
}

// A successor with the given rule index and the operands that arguments pushes (count of them).
inline std::string successor(int ruleIndex, const std::string& arguments = "", int count = 0) {
    return "    bipush " + std::to_string(ruleIndex) + "\n" + arguments + "    bipush " + std::to_string(count + 2) +
           "\n    invokestatic builtin:_$createShape()V\n";
}

// A file of the given methods after Zero; pool entries make every method linkable. The file
// names its compiler and an attribute initialiser without body, as initial shapes need.
inline std::string ruleFile(const std::vector<std::string>& names, const std::string& methods) {
    std::string text = "class T\ncompiler-version 1.16\npool rule:_$init()V\n";
    for (const std::string& n : names)
        text += "pool rule:" + n + "\n";
    return text + "pool rule:Zero()V\n" + method("Zero", "()V", "") + methods;
}

// The fan-out fixture: Lot (1) makes `parts` successors Part(i mod 3), a "NIL" successor and
// Fail; Part(d) (2) below `depth` makes three Part(d + 1) and a "NIL" successor, at `depth`
// nothing (its working copy becomes a leaf); Fail (3) breaks the successor protocol, so its run
// fails. With the defaults 3237 shapes.
inline std::string fanOutFile(int depth = 5, int parts = 10) {
    std::string lot;
    for (int i = 0; i < parts; ++i)
        lot += successor(2, "    ldc2_w " + std::to_string(i % 3) + ".0\n    dconst_0\n    dadd\n", 1);
    lot += successor(0) + successor(3);
    std::string part = "    dload_0\n    ldc2_w " + std::to_string(depth) + ".0\n    dcmpl\n    ifge leaf\n";
    for (int k = 0; k < 3; ++k)
        part += successor(2, "    dload_0\n    dconst_1\n    dadd\n", 1);
    part += successor(0) + "  leaf:\n";
    const std::string fail = "    iconst_1\n    invokestatic builtin:_$createShape()V\n";
    return ruleFile({"Lot()V", "Part(D)V", "Fail()V"},
                    method("Lot", "()V", lot) + method("Part", "(D)V", part) + method("Fail", "()V", fail));
}

// Runs the derivation of the runner's shape with the given start rule on an executor.
inline std::unique_ptr<ShapeTree> derive(testsupport::RuleRunner& runner, util::ThreadedExecutor& executor,
                                         std::int32_t startRule, const RunSeam& seam = {}) {
    runner.shape.ruleIndex = startRule;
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
                               shape->ruleArguments.tags,
                               shape->ruleArguments.doubles,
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
