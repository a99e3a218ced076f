#pragma once

// One builtin call by rule on a shape of the given meshes, for the tests of the builtins whose
// results the cut checks judge.

#include "../mesh/MeshTestSupport.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cutstest {

using meshtest::Mesh;

struct BuiltinRun {
    std::unique_ptr<testsupport::RuleRunner> runner;
    const CoreGeometry* before = nullptr; // the shape's geometry before the run
    Processor* processor = nullptr;
    const Shape& shape() const { return *processor->shapeStack.back(); }
};

// Start()V runs the code on a shape holding the meshes, its scope fitted to them. Without
// `streets` the derivation has no street information, so the street selectors fall back to the
// object's sides; with it the shape is the initial shape and the street width of edge i is i.
BuiltinRun runOn(const std::string& code, const std::vector<Mesh>& meshes, bool streets = false);

using Ring = std::vector<std::pair<float, float>>;

// Rings at height y, counter-clockwise in (u, v) at (u, y, -v) facing +y (reversed: facing down);
// the rings after the first of a group are its holes.
Mesh flat(const std::vector<std::vector<Ring>>& groups, float y = 0.f, bool down = false);
Ring square(float x, float y, float size);

// The run's rule warnings and errors.
std::vector<std::string> messages(const Processor& p);
bool mentions(const std::vector<std::string>& messages, const std::string& text);
std::string text(const std::wstring& w);

} // namespace cutstest
