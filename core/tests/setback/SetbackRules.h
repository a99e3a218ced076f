#pragma once

// Rules, patterns and footprints for the setback family's tests. Footprints lie in the x-z plane
// facing +y: a ring counterclockwise in (u, v) is placed at (u, 0, -v), so its first edge of a
// rectangle starting at (0, 0) is the front (outward +z) and its last the left (outward -x).
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/Mesh.h"
#include "vm/Processor.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace setbacktest {

using Ring = std::vector<std::pair<double, double>>;

// Pool indices of the rules of the rule file; each part rule makes one successor marked with
// its own rule number (MARK_A ...).
enum Rule : int { START = 6, PART_A = 9, PART_B = 12, PART_C = 15, NO_RULE = -1 };
enum Mark : int { MARK_A = 101, MARK_B = 102, MARK_C = 103 };

// The rule file: Start()V runs the code; A, B and C mark successors.
std::string rules(const std::string& startCode);

struct Part {
    std::string kind; // a value name of the pattern's enumeration
    double value;     // the index for idx
    bool repeat;
    int rule;
};

// Code leaving the pattern of the enumeration ("Setback" or "ShapeLUO") on the stack.
std::string patternCode(const std::string& enumeration, const std::vector<Part>& parts);
// Code pushing the doubles.
std::string doubles(const std::vector<double>& values);
// Code pushing a float array of the values.
std::string floatArray(const std::vector<double>& values);
std::string call(const std::string& builtin);

// Face per ring: the first the outer face, the others its holes (clockwise) when `holes`.
util::Mesh footprint(const std::vector<Ring>& rings, bool holes = true, const std::string& name = "m");
util::Mesh rectangle(double w, double h);

// A runner whose root shape holds the meshes, scope fitted.
std::unique_ptr<testsupport::RuleRunner> runnerOn(const std::string& startCode, const std::vector<util::Mesh>& meshes);

// r's processor as inside a call of Start on a copy of r's shape, for calling engine steps directly.
Processor& insideStart(testsupport::RuleRunner& r);

// The shape's meshes in its pivot frame (scope placement, size and geometry-to-scope applied).
std::vector<util::Mesh> pivotMeshes(const Shape& shape);
// Total area of the faces (holes subtracted) in the pivot frame.
double pivotArea(const Shape& shape);
// Successors made by the part rule.
std::vector<const Shape*> marked(const Processor& p, int mark);
// Messages of the run's rule errors and warnings.
std::vector<std::wstring> messages(const Processor& p);
std::string text(const std::wstring& s);

} // namespace setbacktest
