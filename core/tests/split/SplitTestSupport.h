#pragma once

// Patterns built in C++ and a processor inside a running rule call for the split tests.
#include "builtins/split/SSplitNode.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/Mesh.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace splittest {

std::shared_ptr<RX::SNLeaf> leaf(std::int32_t scale, double value, std::int32_t opSeq = -1);
// A group (repeated or not) holding the parts in order.
std::shared_ptr<RX::SSplitNode> group(bool repeat, const std::vector<std::shared_ptr<RX::SSplitNode>>& parts,
                                      std::int32_t scale = RX::RATIO, double value = 1.0);

// The sizes of the records of the top laid out over the length.
std::vector<double> layOut(Processor& p, RX::SSplitNode& top, double length);

// Prepares r's processor as inside a call of Start()V on a copy of r's shape and returns it.
Processor& insideStart(testsupport::RuleRunner& r);

// The processor's warnings and errors, texts only (narrow), in order.
std::vector<std::string> ruleMessages(const Processor& p);

} // namespace splittest

namespace splittest {

struct Part {
    std::string scale; // a Scale value name
    double value;
};

// A rule file whose Start()V builds a split pattern (a top group, repeated or not, over the
// parts, each part running Show) and calls `splitCall` on it, after pushing the code in
// `before` (the enum arguments). Show prints scope x size and x translation, split.index and
// split.total, one per line, then runs the assembler code `showTail`.
std::string splitRules(const std::string& before, bool repeat, const std::vector<Part>& parts,
                       const std::string& splitCall, const std::string& showTail = "");
// split(x) { parts } or its repeat.
std::string splitXRules(bool repeat, const std::vector<Part>& parts);

// A mesh of quads or other faces over the vertices; the face normals are computed.
std::unique_ptr<util::Mesh> mesh(const std::vector<util::Vector3<float>>& vertices,
                                 const std::vector<std::vector<std::uint32_t>>& faces);
// The unit cube, 0..1 on every axis.
std::unique_ptr<util::Mesh> cube();
// Gives the shape a geometry of the mesh, keeping its scope.
void putMesh(Shape& shape, std::unique_ptr<util::Mesh> mesh);

// The lines of the processor's print output.
std::vector<std::string> printedLines(const Processor& p);

} // namespace splittest
