/*
 * Puts a rule processor into the state it has in the middle of a rule, so that tests can call
 * builtin bodies directly. The constructor loads a one-rule class, links the predecessor, then
 * pushes a shape copied from it and a call frame for the rule. Builtins change the copy on the
 * stack, and their errors gather in the processor, where errors() joins them into one string.
 */
#pragma once

#include "../shape/ShapeTestSupport.h"
#include "testsupport/RuleRunner.h"
#include "values/CallFrame.h"

#include <memory>
#include <string>

namespace placement {

using namespace shapetest;

// A processor inside the rule "Lot$Building" with `shape` as its predecessor and a copy of it as
// the current shape, as a builtin body finds them.
struct Running {
    explicit Running(std::unique_ptr<Shape> start = std::make_unique<Shape>())
        : runner("class T\npool rule:Lot$Building()V\n"
                 "method public static Lot$Building ()V\n  is-rule\n  code\n    return\n  end\nend\n"),
          predecessor(std::move(start)) {
        predecessor->ruleIndex = runner.method("Lot$Building").cpIndex;
        runner.processor.predecessorShape = predecessor.get();
        runner.processor.shapeStack.push_back(std::make_unique<Shape>(*predecessor, false));
        auto frame = std::make_unique<CallFrame>();
        frame->method = &runner.method("Lot$Building");
        runner.processor.frameStack.push_back(std::move(frame));
    }
    ~Running() {
        runner.processor.frameStack.clear();
        // The predecessor is declared after the runner and so dies first; the processor's raw
        // pointer to it is cleared before that.
        runner.processor.predecessorShape = nullptr;
        runner.processor.shapeStack.clear();
    }
    Processor& p() { return runner.processor; }
    Shape& shape() { return *runner.processor.shapeStack.back(); }
    std::string errors() const {
        std::string out;
        for (const auto& e : runner.processor.lumoErrors)
            for (wchar_t c : e->getMessage())
                out += static_cast<char>(c);
        return out;
    }

    testsupport::RuleRunner runner;
    std::unique_ptr<Shape> predecessor;
};

} // namespace placement
