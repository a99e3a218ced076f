/*
 * Builds split patterns for the split tests in two ways: as node trees made directly in C++, and
 * as the assembler text of a rule file that a RuleRunner turns into a program. For the first way,
 * a processor is put into a running Start call, the tree is laid out over a length and the record
 * sizes are read back. For the second way, Show prints its scope and split values, and the print
 * output is cut into lines that a test can compare. Small meshes and a setter that puts one on a
 * shape serve both ways and the street selector tests.
 */
#include "SplitTestSupport.h"

#include "shape/Shape.h"

namespace splittest {

std::shared_ptr<RX::SNLeaf> leaf(std::int32_t scale, double value, std::int32_t opSeq) {
    auto node = std::make_shared<RX::SNLeaf>(scale, -1, value, false);
    node->opSeq = opSeq;
    return node;
}

// The parts are shared, not copied, so a test can keep its pointer to a part and look at it after
// the group was laid out.
std::shared_ptr<RX::SSplitNode> group(bool repeat, const std::vector<std::shared_ptr<RX::SSplitNode>>& parts,
                                      std::int32_t scale, double value) {
    auto node = std::make_shared<RX::SSplitNode>(scale, -1, value, repeat);
    for (const auto& part : parts)
        node->addChild(part);
    return node;
}

// Lays the tree out first and then gathers the records, passing null as the tracking context
// because only the sizes are wanted. A repeated group yields one size per repetition: an ABS part
// of 3 over length 10 gives 3, 3, 3 and 1.
std::vector<double> layOut(Processor& p, RX::SSplitNode& top, double length) {
    top.layOut(p, length);
    std::vector<RX::SplitLeafRecord> records;
    top.collectLeaves(records, nullptr);
    std::vector<double> sizes;
    for (const auto& r : records)
        sizes.push_back(r.size);
    return sizes;
}

// The returned processor belongs to r and keeps a pointer to r.shape as the predecessor, so r must
// outlive its use. Both stacks are emptied first, which leaves the new copy as the sole shape and
// the current one.
Processor& insideStart(testsupport::RuleRunner& r) {
    Processor& p = r.processor;
    p.predecessorShape = &r.shape;
    p.shapeStack.clear();
    p.shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
    p.operandStack.clear();
    p.call(r.method("Start", "()V"));
    return p;
}

std::vector<std::string> ruleMessages(const Processor& p) {
    std::vector<std::string> out;
    for (const auto& e : p.lumoErrors) {
        const std::wstring m = e->getMessage();
        // Narrows character by character, which keeps ASCII texts intact; other characters would
        // not survive.
        out.emplace_back(m.begin(), m.end());
    }
    return out;
}

} // namespace splittest

#include "util/mesh/CoreGeometry.h"

#include <cstdio>
#include <sstream>

namespace splittest {

namespace {

std::string doubleLiteral(double v) {
    char text[64];
    // Seventeen significant digits are enough to read back exactly the same double, so the
    // assembled constant equals the value in the test.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string printed(const char* getter) {
    // The printing builtin returns its argument as a double, which takes two stack slots; pop2
    // drops it so that the stack is level before the next getter.
    return std::string("    invokestatic builtin:") + getter + "()D\n    invokestatic builtin:print(D)D\n    pop2\n";
}

} // namespace

// Start keeps the top group on the operand stack while the parts are added. With an axis pushed by
// `before`, the stack is axis, top; each part's code duplicates top, creates the part, gives it
// Show and adds it, which uses up the duplicate and the part. After the last part the stack is
// again axis, top, just what `splitCall` takes.
std::string splitRules(const std::string& before, bool repeat, const std::vector<Part>& parts,
                       const std::string& splitCall, const std::string& showTail) {
    const std::string create =
        "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Scale;DZI)Lcom/vorn/rx/SplitNode;\n";
    // The repeat flag becomes the instruction iconst_1 or iconst_0, pushed as the boolean argument
    // of the top group.
    std::string code = before + "    getstatic enum:Scale.RATIO\n    dconst_1\n    iconst_" +
                       std::to_string(repeat ? 1 : 0) + "\n    iconst_1\n" + create;
    for (const Part& part : parts)
        code += "    dup\n    getstatic enum:Scale." + part.scale + "\n    ldc2_w double:" + doubleLiteral(part.value) +
                "\n    iconst_0\n    iconst_0\n" + create +
                "    dup\n    sipush rule:Show()V\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
                "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n";
    code += "    invokestatic builtin:" + splitCall + "\n    return\n";
    return "class R\ncompiler-version 1.16\npool rule:Start()V\npool rule:Show()V\n"
           "method Start ()V\n  is-rule\n  code\n" +
           code + "  end\nend\nmethod Show ()V\n  is-rule\n  code\n" + printed("scope$sx") + printed("scope$tx") +
           printed("split$index") + printed("split$total") + showTail + "    return\n  end\nend\n";
}

std::string splitXRules(bool repeat, const std::vector<Part>& parts) {
    return splitRules("    getstatic enum:SplitAxis.x\n", repeat, parts,
                      "split(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/SplitNode;)V");
}

std::unique_ptr<util::Mesh> mesh(const std::vector<util::Vector3<float>>& vertices,
                                 const std::vector<std::vector<std::uint32_t>>& faces) {
    util::Mesh::PolygonList polygons;
    for (const auto& f : faces)
        polygons.emplace_back(util::Mesh::IndexList(f.begin(), f.end()));
    auto m = std::make_unique<util::Mesh>("m", util::Mesh::VertexList(vertices.begin(), vertices.end()), polygons);
    m->updateFaceNormals();
    return m;
}

// Each face runs counter-clockwise seen from outside, so the computed normals point outward. The
// first face, for example, has edges +x and then +z, whose cross product is -y, the way out of the
// bottom.
std::unique_ptr<util::Mesh> cube() {
    return mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
                {{0, 1, 2, 3}, {4, 7, 6, 5}, {3, 2, 6, 7}, {0, 4, 5, 1}, {0, 3, 7, 4}, {1, 5, 6, 2}});
}

void putMesh(Shape& shape, std::unique_ptr<util::Mesh> m) {
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(m))));
}

// Empty output gives an empty list, and a line break at the very end adds no empty line.
std::vector<std::string> printedLines(const Processor& p) {
    std::vector<std::string> lines;
    std::wistringstream in(p.printOutput);
    std::wstring line;
    while (std::getline(in, line))
        lines.emplace_back(line.begin(), line.end());
    return lines;
}

} // namespace splittest
