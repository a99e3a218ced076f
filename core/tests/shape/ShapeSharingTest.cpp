// Shapes share their parent's attributes, material, projection matrices and geometry until they
// write them: a write through the builtins changes the writer alone, never its parent or siblings,
// with or without workers.
#include "generate/ShapeTree.h"
#include "generate/ShapeTreeDerivation.h"
#include "generate/ThreadedExecutor.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// JVM type descriptor of a string argument, spliced into the signature of builtin:set below.
const std::string S = "Ljava/lang/String;";

// The value is pasted in as source text, so callers pass a double literal such as "2.0" to match
// the D in the signature.
std::string setFloat(const std::string& value) {
    return "    ldc \"a\"\n    ldc2_w " + value + "\n    invokestatic builtin:set(" + S + "D)V\n";
}

std::string color(const std::string& r, const std::string& g, const std::string& b) {
    return "    ldc2_w " + r + "\n    ldc2_w " + g + "\n    ldc2_w " + b + "\n    invokestatic builtin:color(DDD)V\n";
}

// Just the width varies between callers; the first and third arguments stay 0 and 4, so a changed
// projection comes from the width alone.
std::string setupUV(const std::string& width) {
    return "    dconst_0\n    ldc2_w " + width + "\n    ldc2_w 4.0\n    invokestatic builtin:setupUV(DDD)V\n";
}

// The ".0" turns the integer's text into a double literal for Part(D): part(2) pushes 2.0.
std::string part(int i) {
    return "    sipush rule:Part(D)V\n    ldc2_w " + std::to_string(i) +
           ".0\n    bipush 3\n    invokestatic builtin:_$createShape()V\n";
}

// Lot sets a = 1, red and a projection, then makes the siblings Part(0) ... Part(3); Part(1) and
// Part(2) write all three, Part(2) its geometry too; every Part's working copy becomes its leaf.
std::string ruleFile() {
    // The three writes come before the part calls, so the successors are created from a shape that
    // already carries them.
    const std::string lot =
        setFloat("1.0") + color("1.0", "0.0", "0.0") + setupUV("2.0") + part(0) + part(1) + part(2) + part(3);
    // Each value differs from Lot's (a 2 against 1, blue against red, width 8 against 2), so a
    // write that reached another shape would show.
    const std::string writes = setFloat("2.0") + color("0.0", "0.0", "1.0") + setupUV("8.0");
    // Arguments below 1 or above 2 jump to keep, so 0 and 3 write nothing. For 1, the last dcmpl
    // gives -1 and ifne skips the extrude; for 2 it gives 0 and the extrude runs.
    const std::string partCode = "    dload_0\n    dconst_1\n    dcmpl\n    iflt keep\n    dload_0\n"
                                 "    ldc2_w 2.0\n    dcmpl\n    ifgt keep\n" +
                                 writes +
                                 "    dload_0\n    ldc2_w 2.0\n    dcmpl\n    ifne keep\n"
                                 "    ldc2_w 5.0\n    invokestatic builtin:extrude(D)V\n"
                                 "  keep:\n";
    return "class T\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\npool rule:Part(D)V\n"
           "method Lot ()V\n  is-rule\n  code\n" +
           lot + "    return\n  end\nend\nmethod Part (D)V\n  is-rule\n  code\n" + partCode +
           "    return\n  end\nend\n";
}

// Green is left out because both colours have it at 0. The geometry pointer is not owned and
// serves to compare identity.
struct Seen {
    double a = 0.0;
    double red = 0.0;
    double blue = 0.0;
    float projectionScale = 0.f;
    const CoreGeometry* geometry = nullptr;
};

// Returns a value, so it can't use ASSERT macros. The EXPECT checks let it run on, hence the
// guards before the colour and matrix are read.
Seen seen(const testsupport::RuleRunner& runner, const Shape& shape) {
    Seen s;
    EXPECT_TRUE(runner.context->attributeStore.getFloat(shape.attrIndexSet, L"a", {}, s.a));
    const double* rgb = shape.material.diffuseColor();
    EXPECT_NE(rgb, nullptr);
    if (rgb != nullptr) {
        s.red = rgb[0];
        s.blue = rgb[2];
    }
    EXPECT_EQ(shape.projectionMatrices.size(), 1u);
    if (!shape.projectionMatrices.empty())
        s.projectionScale = shape.projectionMatrices[0][0];
    s.geometry = shape.geometry.get();
    return s;
}

TEST(ShapeSharing, WritesAfterASharedCopyChangeTheWriterAlone) {
    for (const std::size_t workers : {0u, 4u}) {
        testsupport::RuleRunner runner(ruleFile());
        runner.shape.ruleIndex = runner.method("Lot").cpIndex;
        util::ThreadedExecutor executor(workers);
        const auto tree = deriveShapeTree(executor, runner.context, runner.shape, false, false, {});
        ASSERT_NE(tree, nullptr);
        // Must stop the test on failure, since the children are indexed up to 3 below.
        ASSERT_EQ(tree->root->children.size(), 4u) << workers;

        // Lot's working copy is what its successors copied: each Part starts from it.
        const Shape& first = *tree->root->children[0];
        // The baseline for projection scale and geometry, which are compared with this sibling and
        // not with literals.
        const Seen lot = seen(runner, first);
        EXPECT_EQ(lot.a, 1.0);
        EXPECT_EQ(lot.red, 1.0);
        EXPECT_EQ(lot.blue, 0.0);
        for (std::size_t i = 0; i < 4; ++i) {
            const Shape& sibling = *tree->root->children[i];
            // Part's writes belong in its leaf, so the sibling itself must still show Lot's
            // values, even for i = 1 and 2.
            const Seen before = seen(runner, sibling);
            EXPECT_EQ(before.a, 1.0) << i;
            EXPECT_EQ(before.red, 1.0) << i;
            EXPECT_EQ(before.projectionScale, lot.projectionScale) << i;
            EXPECT_EQ(before.geometry, lot.geometry) << i;

            ASSERT_EQ(sibling.children.size(), 1u) << i;
            const Seen after = seen(runner, *sibling.children[0]);
            const bool wrote = i == 1 || i == 2;
            EXPECT_EQ(after.a, wrote ? 2.0 : 1.0) << i << " workers " << workers;
            EXPECT_EQ(after.red, wrote ? 0.0 : 1.0) << i;
            EXPECT_EQ(after.blue, wrote ? 1.0 : 0.0) << i;
            if (wrote)
                EXPECT_NE(after.projectionScale, lot.projectionScale) << i;
            else
                EXPECT_EQ(after.projectionScale, lot.projectionScale) << i;
            // Checks both directions: Part(2) must have a geometry object of its own, while
            // Part(1), despite its other writes, must still point to the shared one.
            EXPECT_EQ(after.geometry == lot.geometry, i != 2) << i;
        }
    }
}

} // namespace
