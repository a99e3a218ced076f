/*
 * Checks that the ShapeUtils helpers, when given a ShapeImpl view, combine the data of the shape,
 * its context and its rule method into world positions and rule texts. The fixture is changed
 * first and then read through a view; a shape of another class is rejected.
 */
#include "testsupport/HandMadeTree.h"

#include "moxx/ShapeUtils.h"
#include "testsupport/TestShape.h"
#include "vm/ShapePlacement.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ShapeUtilsOnViews, WorldBoxCarriesTheInitialShapeOrigin) {
    testsupport::HandMadeTree f;
    f.context->initialShapeOrigin[0] = 100.0;
    f.context->initialShapeOrigin[2] = 50.0;
    f.buildTree();
    // Set on A1 alone after the tree is built, so its ancestors stay where they were.
    f.a1->scopeTranslation = {1.f, 2.f, 3.f};
    const auto leaf = f.view(f.a1);
    // The box holds the minimum x, y, z and then the maximum. In x the origin 100 plus the
    // translation 1 gives 101 to 102, in z 50 plus 3 gives 53 to 54.
    std::vector<double> box, object;
    moxx::ShapeUtils::getBoundingBoxWorld(*leaf, box);
    ASSERT_EQ(box.size(), 6u);
    // The default geometry is the unit cube at the origin.
    EXPECT_NEAR(box[0], 101.0, 1e-9);
    EXPECT_NEAR(box[1], 2.0, 1e-9);
    EXPECT_NEAR(box[2], 53.0, 1e-9);
    EXPECT_NEAR(box[3], 102.0, 1e-9);
    EXPECT_NEAR(box[5], 54.0, 1e-9);
    moxx::ShapeUtils::getObjectToWorldTrafo(*leaf, object);
    // Elements 12 to 14 hold the translation. It is the initial shape's origin alone, without the
    // scope translation of 1, 2, 3.
    EXPECT_EQ(object[12], 100.0);
    EXPECT_EQ(object[14], 50.0);
}

TEST(ShapeUtilsOnViews, RuleNamesAndArguments) {
    testsupport::HandMadeTree f;
    auto* method = f.lbc->entries[1]->ruleMethod();
    method->name = L"Default$lib$Lot";
    method->argumentCount = 2;
    // With two arguments, kinds 1 and 2 appear as f and s in the parameter text.
    method->localKinds = {1, 2};
    method->localElementKinds = {-1, -1};
    Shape& root = *f.context->rootShape;
    OperandStack arguments;
    arguments.pushDouble(2.5);
    arguments.pushRef(vm::TypedRef());
    root.ruleArguments.assign(arguments);
    const auto view = f.initialView();
    EXPECT_EQ(moxx::ShapeUtils::getRuleName(*view), L"lib.Lot");
    EXPECT_EQ(moxx::ShapeUtils::getStyledRuleName(*view), L"Default$lib.Lot");
    EXPECT_EQ(moxx::ShapeUtils::getRuleParameters(*view), L"(fs)");
    EXPECT_EQ(moxx::ShapeUtils::getStyledRuleSignature(*view), L"Default$lib.Lot(fs)");
    // Only the part up to the first comma is compared, so the text of the empty reference is left
    // open.
    EXPECT_EQ(moxx::ShapeUtils::getRuleArguments(*view).substr(0, 5), L"(2.5,");

    // Index 0 stands for no rule, so the name and the arguments are empty and nothing is thrown.
    root.ruleIndex = 0;
    EXPECT_EQ(moxx::ShapeUtils::getRuleName(*view), L"");
    EXPECT_EQ(moxx::ShapeUtils::getRuleArguments(*view), L"");

    const auto foreign = testsupport::TestShape::make(1);
    std::vector<double> out;
    EXPECT_THROW(moxx::ShapeUtils::getRuleName(*foreign), std::invalid_argument);
    EXPECT_THROW(moxx::ShapeUtils::getGeometryToWorldTrafo(*foreign, out), std::invalid_argument);
}

TEST(ShapeUtilsOnViews, RuleNameFromMethodName) {
    // Everything up to the first $ is dropped and each later $ becomes a dot, so a$b$c$d gives
    // b.c.d. A name without $ stays whole, and one that ends at its only $ gives an empty text.
    const struct {
        const wchar_t* method;
        const wchar_t* name;
    } cases[] = {{L"Default$Lot", L"Lot"},
                 {L"Default$lib$Lot", L"lib.Lot"},
                 {L"Lot", L"Lot"},
                 {L"a$b$c$d", L"b.c.d"},
                 {L"$Lot", L"Lot"},
                 {L"Lot$", L""},
                 {L"", L""}};
    for (const auto& c : cases)
        EXPECT_EQ(ruleNameFromMethodName(c.method), c.name);
}

} // namespace
