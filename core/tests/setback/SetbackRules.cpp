/*
 * Builds the input of the setback tests as text and reads the result back from the processor. The
 * string helpers each return assembler lines that work on one operand stack, so a test joins them
 * in argument order: distance, pattern, then the call. The joined code becomes the body of Start,
 * which runs on a shape made from footprint meshes. The part rules tag the successors with a mark,
 * by which they are found again and measured in a common frame.
 */
#include "SetbackRules.h"

#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"

#include <cstdio>

namespace setbacktest {

namespace {

// The code is pasted directly before the closing "end", so it has to finish with a newline.
std::string method(const std::string& name, const std::string& code) {
    return "method " + name + " ()V\n  is-rule\n  code\n" + code + "  end\nend\n";
}

std::string successorMarked(int mark) {
    return "    bipush " + std::to_string(mark) +
           "\n    iconst_2\n    invokestatic builtin:_$createShape(I)V\n    return\n";
}

// Seventeen significant digits let any double survive the trip through text unchanged.
std::string literal(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

} // namespace

// START and PART_A to PART_C must equal the cpIndex of these methods, so check them after any
// change to the pool list. The start code needs no return of its own.
std::string rules(const std::string& startCode) {
    return "class R\ncompiler-version 1.16\npool rule:Start()V\npool rule:A()V\npool rule:B()V\npool rule:C()V\n"
           "pool rule:$streetWidth(D)D\n" +
           method("Start", startCode + "    return\n") + method("A", successorMarked(MARK_A)) +
           method("B", successorMarked(MARK_B)) + method("C", successorMarked(MARK_C)) +
           // A street-width function that is not public: the rule has no street information.
           "method private static $streetWidth (D)D\n  is-rule\n  code\n    dload_0\n    dreturn\n  end\nend\n";
}

// Leaves the root node on the stack as the call's last argument. Each part works on a duplicate of
// the root, which addSplitNode uses up together with the new node.
std::string patternCode(const std::string& enumeration, const std::vector<Part>& parts) {
    std::string code = "    iconst_0\n    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n";
    for (const Part& p : parts) {
        code += "    dup\n    getstatic enum:" + enumeration + "." + p.kind +
                "\n    ldc2_w double:" + literal(p.value) + "\n    iconst_" + std::to_string(p.repeat ? 1 : 0) +
                "\n    iconst_0\n    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/" + enumeration +
                ";DZI)Lcom/vorn/rx/SplitNode;\n";
        // A part without a rule still enters the pattern and takes its place in the order.
        if (p.rule != NO_RULE)
            code += "    dup\n    bipush " + std::to_string(p.rule) +
                    "\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n";
        code += "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n";
    }
    return code;
}

std::string doubles(const std::vector<double>& values) {
    std::string code;
    for (double v : values)
        code += "    ldc2_w double:" + literal(v) + "\n";
    return code;
}

// dastore consumes the array reference, hence the dup before each element. Size and index go
// through bipush, a signed byte, which limits the array to 127 values.
std::string floatArray(const std::vector<double>& values) {
    std::string code = "    bipush " + std::to_string(values.size()) + "\n    newarray double\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        code += "    dup\n    bipush " + std::to_string(i) + "\n    ldc2_w double:" + literal(values[i]) +
                "\n    dastore\n";
    return code + "    iconst_1\n    invokestatic builtin:_$createArray([DI)Lcom/vorn/rx/FloatArray;\n";
}

std::string call(const std::string& builtin) {
    return "    invokestatic builtin:" + builtin + "\n";
}

// Maps (u, v) to (u, 0, -v), so a counterclockwise ring faces up along +y. Rings share no
// vertices, even where corners coincide.
util::Mesh footprint(const std::vector<Ring>& rings, bool holes, const std::string& name) {
    util::Mesh m(name);
    for (const Ring& r : rings) {
        util::Mesh::IndexList corners;
        for (const auto& [u, v] : r) {
            corners.push_back(static_cast<std::uint32_t>(m.vertices.size()));
            m.vertices.emplace_back(static_cast<float>(u), 0.f, static_cast<float>(-v));
        }
        m.faces.emplace_back(corners);
    }
    // The first ring is the outer face and the others are its holes: three rings give 0, 1, 2,
    // HOLE_END.
    if (holes && rings.size() > 1)
        for (std::uint32_t i = 0; i <= rings.size(); ++i)
            m.holes.push_back(i == rings.size() ? util::Mesh::HOLE_END : i);
    m.updateFaceNormals();
    return m;
}

util::Mesh rectangle(double w, double h) {
    return footprint({{{0, 0}, {w, 0}, {w, h}, {0, h}}});
}

// Copies the meshes, so a test can reuse its input. The scope is fitted after the geometry is set,
// since it is taken from it.
std::unique_ptr<testsupport::RuleRunner> runnerOn(const std::string& startCode, const std::vector<util::Mesh>& meshes) {
    auto r = std::make_unique<testsupport::RuleRunner>(rules(startCode));
    CoreGeometry::MeshList list;
    for (const util::Mesh& m : meshes)
        list.push_back(std::make_unique<util::Mesh>(m));
    r->shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(list))));
    r->shape.adaptScopeToGeometry();
    r->shape.ruleIndex = START;
    return r;
}

// Puts the processor in the state of executing Start, so that a test can call its methods
// directly. The stack gets a copy of the shape: change r.shape beforehand. The runner must outlive
// the returned reference.
Processor& insideStart(testsupport::RuleRunner& r) {
    Processor& p = r.processor;
    p.predecessorShape = &r.shape;
    p.shapeStack.clear();
    p.shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
    p.operandStack.clear();
    p.successors.clear();
    p.call(r.method("Start", "()V"));
    return p;
}

// Applies geometry-to-scope and then the scope matrix, which makes pieces with different scopes
// comparable.
std::vector<util::Mesh> pivotMeshes(const Shape& shape) {
    util::Matrix<float> m;
    util::Matrix<float>::multiply(m, shape.getScopeMatrix(), shape.geometry->getGeometryToScopeTrafo());
    std::vector<util::Mesh> out;
    for (const auto& mesh : shape.geometry->meshes)
        out.emplace_back(*mesh, m);
    return out;
}

double pivotArea(const Shape& shape) {
    double area = 0.0;
    for (const util::Mesh& m : pivotMeshes(shape))
        area += m.getArea();
    return area;
}

// The pointers belong to p.successors and dangle once that list is cleared.
std::vector<const Shape*> marked(const Processor& p, int mark) {
    std::vector<const Shape*> out;
    for (const auto& s : p.successors)
        if (s->ruleIndex == mark)
            out.push_back(s.get());
    return out;
}

std::vector<std::wstring> messages(const Processor& p) {
    std::vector<std::wstring> out;
    for (const auto& e : p.lumoErrors)
        out.push_back(e->getMessage());
    return out;
}

// Narrows character by character, so only plain ASCII text comes through intact.
std::string text(const std::wstring& s) {
    return std::string(s.begin(), s.end());
}

} // namespace setbacktest
