#pragma once

// One builtin call by rule on a shape of the given meshes, for the tests of the builtins whose
// results the cut checks judge.

#include "../mesh/MeshTestSupport.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"

#include <memory>
#include <string>
#include <vector>

namespace cutstest {

using meshtest::Mesh;

struct BuiltinRun {
    std::unique_ptr<testsupport::RuleRunner> runner;
    const CoreGeometry* before = nullptr; // the shape's geometry before the run
    Processor* processor = nullptr;
    const Shape& shape() const { return *processor->shapeStack.back(); }
};

// Start()V runs the code on a shape holding the meshes, its scope fitted to them. The rule's
// street-width function is not public: no street information, so the street selectors fall back
// to the object's sides.
BuiltinRun runOn(const std::string& code, const std::vector<Mesh>& meshes);

// The run's rule warnings and errors.
std::vector<std::string> messages(const Processor& p);
bool mentions(const std::vector<std::string>& messages, const std::string& text);
std::string text(const std::wstring& w);

} // namespace cutstest
