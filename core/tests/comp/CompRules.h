#pragma once

// Rules and shapes for the component split tests: a start rule whose code a test writes, child
// rules that record what they ran on, selector patterns built by rule code or in C++, and small
// meshes with known face order.
#include "builtins/split/SplitNode.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/Mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace comptest {

// Rule indices (pool indices of the method references) of the rules in the rule file of
// startRules, whose pool starts with them.
enum Rule : int {
    START = 6,
    MARK = 9,   // ()V: a successor of rule 9
    TRUE = 13,  // ()Z: true
    INDEX = 17, // ()D: comp.index
    SX = 20,    // ()D: scope x size
    NAME = 24,  // ()String: "x"
    SHOW = 27,  // ()V: prints scope size, translation, comp.index and comp.total, one per line
    TOP = 30,   // ()V: a successor of rule 20
    WALL = 33,  // ()V: a successor of rule 21
    NO_RULE = -1,
};

// The rule file: Start()V runs `startCode` (ending in return); further methods may follow.
std::string startRules(const std::string& startCode, const std::string& moreMethods = std::string());

struct Child {
    std::string selector; // a Comp value name
    double value;         // the size value (the index for idx)
    bool repeat;
    int rule; // a Rule, or NO_RULE for a child without operation sequence
};

// Rule code that builds the pattern and calls the builtin with the kind, e.g.
// callCode("f", {...}, "comp(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)V").
std::string patternCode(const std::vector<Child>& children);
std::string compCode(const std::string& kind, const std::vector<Child>& children);

// The same pattern built in C++.
std::shared_ptr<RX::SplitNodeParent> pattern(const std::vector<Child>& children);

// The Comp enumeration value of a selector name.
std::int32_t compValue(const std::string& selector);

// Unit cube on 8 shared vertices; faces in the order bottom, top, front (+z), back, left, right.
std::unique_ptr<util::Mesh> cube();
// The unit square in the y = 0 plane, facing +y.
std::unique_ptr<util::Mesh> square();
// Gives the shape a geometry of these meshes and fits its scope to it.
void putMeshes(Shape& shape, std::vector<std::unique_ptr<util::Mesh>> meshes);

// Prepares r's processor as inside a call of Start on a copy of r's shape (whose rule index
// becomes Start's, so messages name the rule) and returns it.
Processor& insideStart(testsupport::RuleRunner& r);

// The processor's warnings and errors, texts only, in order.
std::vector<std::wstring> ruleMessages(const Processor& p);

} // namespace comptest
