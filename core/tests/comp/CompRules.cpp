/*
 * Builds what the component split tests run on: rule file text, selector patterns, small meshes
 * and a processor set up inside a call. The text builders nest: compCode wraps patternCode, and
 * startRules puts such code into Start beside its fixed methods. patternCode and pattern take the
 * same Child list, so a test can run rule code or call the split directly. For a direct call,
 * putMeshes comes before insideStart, which copies the shape.
 */
#include "CompRules.h"

#include "util/mesh/CoreGeometry.h"
#include "vm/DerivationContext.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace comptest {

namespace {

// A name's position is its value, counted from 0: idx is 0, all 12 and street$side, the last, 47.
// Moving a name shifts the ones after it.
const char* const COMP_NAMES =
    "idx front back left right top bottom vertical horizontal aslant nutant side all border inside eave hip valley "
    "ridge object$front object$back object$left object$right object$top object$bottom object$vertical "
    "object$horizontal object$aslant object$nutant object$side world$north world$south world$east world$west "
    "world$up world$down world$vertical world$horizontal world$aslant world$nutant world$side streetSide "
    "noStreetSide street$front street$back street$left street$right street$side";

std::string method(const std::string& name, const std::string& descriptor, const std::string& code) {
    return "method " + name + " " + descriptor + "\n  is-rule\n  code\n" + code + "  end\nend\n";
}

std::string successorOf(int rule) {
    // By its descriptor the builtin takes one int, the 2 on top; the rule index lies beneath it on
    // the operand stack.
    return "    bipush " + std::to_string(rule) +
           "\n    iconst_2\n    invokestatic builtin:_$createShape(I)V\n    return\n";
}

std::string printed(const char* getter) {
    // print hands a double back, which pop2 drops, since a double fills two stack slots.
    return std::string("    invokestatic builtin:") + getter + "()D\n    invokestatic builtin:print(D)D\n    pop2\n";
}

std::string doubleLiteral(double v) {
    char text[64];
    // 17 significant digits are enough to read the same double back. A NaN may print with a sign,
    // hence the two spellings below.
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string s = text;
    if (s == "nan" || s == "-nan")
        return "nan";
    return s;
}

} // namespace

std::string startRules(const std::string& startCode, const std::string& moreMethods) {
    // The order of these pool lines fixes the numbers in enum Rule. Pool lines in moreMethods come
    // later and leave them alone.
    std::string text = "class R\ncompiler-version 1.16\n"
                       "pool rule:Start()V\npool rule:Mark()V\npool rule:True()Z\npool rule:Index()D\n"
                       "pool rule:Sx()D\npool rule:Name()Ljava/lang/String;\npool rule:Show()V\n"
                       "pool rule:Top()V\npool rule:Wall()V\n";
    text += method("Start", "()V", startCode + "    return\n");
    text += method("Mark", "()V", successorOf(9));
    text += method("True", "()Z", "    iconst_1\n    ireturn\n");
    text += method("Index", "()D", "    invokestatic builtin:comp$index()D\n    dreturn\n");
    text += method("Sx", "()D", "    invokestatic builtin:scope$sx()D\n    dreturn\n");
    text += method("Name", "()Ljava/lang/String;", "    ldc \"x\"\n    areturn\n");
    text += method("Show", "()V",
                   printed("scope$sx") + printed("scope$sy") + printed("scope$sz") + printed("scope$tx") +
                       printed("scope$ty") + printed("scope$tz") + printed("comp$index") + printed("comp$total") +
                       "    return\n");
    text += method("Top", "()V", successorOf(20));
    text += method("Wall", "()V", successorOf(21));
    return text + moreMethods;
}

std::string patternCode(const std::vector<Child>& children) {
    std::string code = "    iconst_0\n    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n";
    for (const Child& c : children) {
        // Each round starts and ends with just the root on top: dup gives root root,
        // createSplitNode makes that root root child, and addSplitNode uses up the last two. With
        // a rule, the child is duplicated once more for addOpSeq.
        code += "    dup\n    getstatic enum:Comp." + c.selector + "\n    ldc2_w double:" + doubleLiteral(c.value) +
                "\n    iconst_" + std::to_string(c.repeat ? 1 : 0) +
                "\n    iconst_0\n    invokestatic "
                "builtin:_$createSplitNode(Lcom/vorn/rx/Comp;DZI)Lcom/vorn/rx/SplitNode;\n";
        if (c.rule != NO_RULE)
            code += "    dup\n    bipush " + std::to_string(c.rule) +
                    "\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n";
        code += "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n";
    }
    return code;
}

std::string compCode(const std::string& kind, const std::vector<Child>& children) {
    // The kind goes first and patternCode leaves the root above it, which is the builtin's
    // parameter order.
    return "    getstatic enum:CompSelector." + kind + "\n" + patternCode(children) +
           "    invokestatic builtin:comp(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)V\n";
}

std::int32_t compValue(const std::string& selector) {
    std::istringstream names(COMP_NAMES);
    std::string name;
    for (std::int32_t value = 0; names >> name; ++value)
        if (name == selector)
            return value;
    throw std::invalid_argument("no Comp value " + selector);
}

std::shared_ptr<RX::SplitNodeParent> pattern(const std::vector<Child>& children) {
    auto root = std::make_shared<RX::SplitNodeParent>();
    for (const Child& c : children) {
        // The -1 means no value method, so the node's value is the constant.
        auto node = std::make_shared<RX::SplitNode>(compValue(c.selector), -1, c.value, c.repeat);
        node->opSeq = c.rule;
        root->addChild(node);
    }
    return root;
}

std::unique_ptr<util::Mesh> cube() {
    using util::Mesh;
    // Corner order sets the normal: the bottom's first edges give (1,0,0) x (0,0,1) = (0,-1,0),
    // pointing outwards. The first corner matters too, as tests expect the face's pivot there and
    // its x axis along the first edge.
    auto mesh = std::make_unique<Mesh>(
        "cube",
        Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
        Mesh::PolygonList{Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3}), Mesh::Polygon(Mesh::IndexList{4, 7, 6, 5}),
                          Mesh::Polygon(Mesh::IndexList{3, 2, 6, 7}), Mesh::Polygon(Mesh::IndexList{0, 4, 5, 1}),
                          Mesh::Polygon(Mesh::IndexList{0, 3, 7, 4}), Mesh::Polygon(Mesh::IndexList{1, 5, 6, 2})});
    mesh->updateFaceNormals();
    return mesh;
}

std::unique_ptr<util::Mesh> square() {
    using util::Mesh;
    auto mesh = std::make_unique<Mesh>("square", Mesh::VertexList{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},
                                       Mesh::PolygonList{Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3})});
    mesh->updateFaceNormals();
    return mesh;
}

void putMeshes(Shape& shape, std::vector<std::unique_ptr<util::Mesh>> meshes) {
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(meshes))));
    // Fitting needs the geometry set above and replaces the scope size, so a test that wants its
    // own sets it afterwards.
    shape.adaptScopeToGeometry();
}

Processor& insideStart(testsupport::RuleRunner& r) {
    Processor& p = r.processor;
    // Set before the copy below is made, so that the copy on the stack carries it too.
    r.shape.ruleIndex = START;
    p.predecessorShape = &r.shape;
    p.shapeStack.clear();
    p.shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
    p.operandStack.clear();
    p.successors.clear();
    p.call(r.method("Start", "()V"));
    return p;
}

std::vector<std::wstring> ruleMessages(const Processor& p) {
    std::vector<std::wstring> out;
    for (const auto& e : p.lumoErrors)
        out.push_back(e->getMessage());
    return out;
}

} // namespace comptest
