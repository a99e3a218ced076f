/*
 * Checks what ShapeImpl, the view over a core shape, answers: ids, keys, attribute and builtin
 * values, shared objects, and the exceptions for unknown or malformed keys. Tests put values on
 * the fixture's context and root shape, then read them through initialView, which has no tree, or
 * through view after buildTree. Values that a child should show are set on the root before the
 * tree is built. Many errors are compared by their full text, so changing a message breaks these
 * tests.
 */
#include "testsupport/HandMadeTree.h"

#include "moxx/LumoError.h"
#include "testsupport/TestShape.h"
#include "util/HexColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using PT = moxx::Attributable;

// The text of the std::domain_error that f throws (fails the test for anything else).
std::string domainErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::domain_error& e) {
        return e.what();
    }
    // Reached only when f returns normally. An exception of another type is not caught here and
    // leaves the helper, which also fails the test.
    ADD_FAILURE() << "no std::domain_error";
    return {};
}

TEST(ShapeImpl, InitialShapeViewShowsTheInitialiserOutputAndNoTreeData) {
    testsupport::HandMadeTree f;
    // Errors and prints of the initialiser are kept in the context, so a view without a tree can
    // still return them.
    f.context->initErrors.push_back(std::make_shared<moxx::LumoError>(1, 2, 3, L"init warning"));
    f.context->initPrintOutput = L"printed while initialising\n";
    const auto view = f.initialView();
    ASSERT_EQ(view->getLumoErrors().size(), 1u);
    EXPECT_EQ(view->getLumoErrors()[0]->getMessage(), L"init warning");
    EXPECT_EQ(view->getLumoPrint(), L"printed while initialising\n");
    EXPECT_TRUE(view->getBoolReports().empty());
    EXPECT_TRUE(view->getFloatReports().empty());
    EXPECT_TRUE(view->getStringReports().empty());
    // Id 0 stands for a shape outside any tree; the root of a tree has id 1 and parent 0.
    EXPECT_EQ(view->getID(), 0);
    EXPECT_EQ(view->getParentID(), 0);
    // Without a tree even a well-formed host key is no blind-data key.
    EXPECT_EQ(domainErrorOf([&] { view->getBlindData(L"/TF/extractShapeTree data=1f"); }),
              "unknown blind data key '/TF/extractShapeTree data=1f'");
}

TEST(ShapeImpl, IdsParentsAndPseudoKeys) {
    testsupport::HandMadeTree f;
    f.buildTree();
    // Runs before any id is read, since the checks below depend on the final numbers.
    f.tree->finalizeIds();
    const auto root = f.view(f.tree->root), a = f.view(f.a), a1 = f.view(f.a1);
    EXPECT_EQ(root->getID(), 1);
    EXPECT_EQ(root->getParentID(), 0);
    EXPECT_EQ(root->getInt(L".parentID"), 0);
    EXPECT_EQ(a1->getParentID(), a->getID());
    EXPECT_EQ(a1->getInt(L".ID"), a1->getID());
    EXPECT_EQ(a1->getInt(L".shapeSymbol"), a1->getRuleIndex());
    EXPECT_EQ(a1->getRuleIndex(), 1);
    for (const wchar_t* key : {L".ID", L".parentID", L".shapeSymbol"}) {
        EXPECT_EQ(a->getType(key), PT::PT_INT);
        EXPECT_TRUE(a->hasKey(key));
    }
    // The pseudo-keys come last, in this order; the builtin keys first.
    const auto& keys = a->getKeys();
    // 117 is the 114 builtin keys plus the three pseudo-keys; declared rule attributes would add
    // to it.
    ASSERT_GE(keys.size(), 117u);
    EXPECT_EQ(keys[0], L"trim.horizontal");
    EXPECT_EQ(std::vector<std::wstring>(keys.end() - 3, keys.end()),
              (std::vector<std::wstring>{L".ID", L".parentID", L".shapeSymbol"}));
    // Compares addresses: a second call returns the same list and does not build a new one.
    EXPECT_EQ(&a->getKeys(), &keys);
}

TEST(ShapeImpl, RuleAttributesBuiltinShadowingAndUndeclaredNames) {
    testsupport::HandMadeTree f;
    f.declare(L"height", ATTR_FLOAT);
    f.declare(L"name", ATTR_STRING);
    // Declared under the name of a builtin key, so two sources could answer for it: the root's
    // scope size (4) and the stored 99.
    f.declare(L"scope.sx", ATTR_FLOAT);
    f.setRootFloat(L"height", 10.0);
    f.setRootString(L"name", L"tower");
    f.setRootFloat(L"scope.sx", 99.0);
    f.setRootFloat(L"secret", 5.0); // known to the store, not declared by the rule file
    f.context->rootShape->scopeSize.x = 4.f;
    const auto view = f.initialView();

    EXPECT_EQ(view->getFloat(L"height"), 10.0);
    EXPECT_EQ(view->getType(L"height"), PT::PT_FLOAT);
    EXPECT_EQ(view->getString(L"name"), L"tower");
    EXPECT_EQ(view->getFloat(L"scope.sx"), 4.0); // the builtin wins
    // A key of another type is reported just like a missing one: name exists, but as a string.
    EXPECT_EQ(domainErrorOf([&] { view->getFloat(L"name"); }), "unknown float key 'name'");

    const auto& keys = view->getKeys();
    // Counted rather than searched for, so that a key listed twice would fail as well.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), L"height"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), L"secret"), 0);
    EXPECT_FALSE(view->hasKey(L"secret"));
    EXPECT_EQ(domainErrorOf([&] { view->getFloat(L"secret"); }), "unknown float key 'secret'");
    EXPECT_EQ(domainErrorOf([&] { view->getType(L"secret"); }), "Unknown key 'secret'");
}

TEST(ShapeImpl, ArrayRowCountKeys) {
    testsupport::HandMadeTree f;
    f.declare(L"grid", ATTR_FLOATARRAY);
    f.declare(L"line", ATTR_FLOATARRAY);
    // Six values in 3 rows make a two-dimensional array, which gets a row-count key. The second
    // array has a single row and gets none.
    f.setRootFloatArray(L"grid", {1, 2, 3, 4, 5, 6}, 3);
    f.setRootFloatArray(L"line", {1, 2, 3}, 1);
    const auto view = f.initialView();
    EXPECT_TRUE(view->hasKey(L"/arrayDimRows/grid"));
    EXPECT_EQ(view->getType(L"/arrayDimRows/grid"), PT::PT_INT);
    EXPECT_EQ(view->getInt(L"/arrayDimRows/grid"), 3);
    EXPECT_EQ(view->getFloatArray(L"grid"), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(view->hasKey(L"/arrayDimRows/line"));
    // For a one-row array the row-count key is unknown, so asking for it throws and does not
    // return 1. The array itself stays readable under its own name.
    EXPECT_EQ(domainErrorOf([&] { view->getInt(L"/arrayDimRows/line"); }), "unknown int key '/arrayDimRows/line'");
    EXPECT_EQ(view->getType(L"line"), PT::PT_FLOAT_ARRAY);
}

TEST(ShapeImpl, StringAnswersAreCachedCopiesAndMaterialIsMadeOnce) {
    testsupport::HandMadeTree f;
    f.declare(L"name", ATTR_STRING);
    f.setRootString(L"name", L"tower");
    f.buildTree();
    const auto a = f.view(f.a), b = f.view(f.b);
    const std::wstring& first = a->getString(L"name");
    const std::wstring& second = a->getString(L"name");
    // Every call hands out a reference to a separate string. The first must still read correctly
    // after the second call, so a caller can hold several answers from one view at once.
    EXPECT_NE(&first, &second);
    EXPECT_EQ(first, L"tower");
    EXPECT_EQ(second, L"tower");
    // Two calls give the same shared pointer, so the material is not rebuilt per call.
    EXPECT_EQ(a->getMaterial(), a->getMaterial());
    // a and b share the root's core geometry, so they share one extension geometry.
    ASSERT_EQ(f.a->geometry.get(), f.b->geometry.get());
    EXPECT_EQ(a->getGeometry(), b->getGeometry());
    EXPECT_NE(a->getGeometry(), nullptr);
}

TEST(ShapeImpl, EveryTypedGetterNamesItsTypeWord) {
    testsupport::HandMadeTree f;
    f.buildTree();
    const auto view = f.view(f.a);
    const std::wstring key = L"nothing";
    // Pairs each getter with the word its message must contain, so that a message copied from
    // another getter is caught.
    const std::vector<std::pair<std::string, std::function<void()>>> getters = {
        {"bool", [&] { view->getBool(key); }},
        {"int", [&] { view->getInt(key); }},
        {"float", [&] { view->getFloat(key); }},
        {"string", [&] { view->getString(key); }},
        {"bool array", [&] { view->getBoolArray(key); }},
        {"int array", [&] { view->getIntArray(key); }},
        {"float array", [&] { view->getFloatArray(key); }},
        {"string array", [&] { view->getStringArray(key); }},
        {"blind data", [&] { view->getBlindData(key); }},
    };
    for (const auto& [word, call] : getters)
        EXPECT_EQ(domainErrorOf(call), "unknown " + word + " key 'nothing'");
    // getType has no type word to name, and its message starts with a capital letter, unlike those
    // of the getters.
    EXPECT_EQ(domainErrorOf([&] { view->getType(L"nothing"); }), "Unknown key 'nothing'");
}

TEST(ShapeImpl, HostKeyAddressesAreParsedBeforeTheKeyIsRejected) {
    testsupport::HandMadeTree f;
    f.buildTree();
    const auto view = f.view(f.a);
    // The address is read as hexadecimal: zz has no valid digit and gives invalid_argument, while
    // a number too large for the address type gives out_of_range. Both come before the
    // domain_error for an unknown key.
    EXPECT_THROW(view->getBlindData(L"/TF/extractShapeTree data=zz"), std::invalid_argument);
    EXPECT_THROW(view->getBlindData(L"/TF/addShapesToRenderer data=1ffffffffffffffff"), std::out_of_range);
    // Trailing-text, 0 and missing addresses end as an unknown blind-data key.
    for (const wchar_t* key :
         {L"/TF/extractShapeTree data=7f00 x", L"/TF/addShapeTreeToRenderer data=0", L"/TF/extractAttributesUsage"})
        EXPECT_THROW(view->getBlindData(key), std::domain_error);
}

TEST(ShapeImpl, BuiltinValuesFromShapeContextAndMaterial) {
    testsupport::HandMadeTree f;
    Shape& root = *f.context->rootShape;
    root.material.setDiffuseColor({1.0, 0.5, 0.0});
    root.material.setCoreElement(13, 4, 30.0); // dirt-map rotation
    f.context->initialShapeRotation[0] = 0.1f;
    f.context->initialShapeOrigin[1] = 7.25;
    root.compSel = 19; // "object$front" of the enum type Comp
    const auto view = f.initialView();
    bool found = false;
    // Each channel is scaled to 255 and written as two hex digits: 0.5 * 255 = 127.5 becomes 128,
    // which is 80.
    EXPECT_EQ(view->getString(L"material.color.rgb"), L"#ff8000");
    // The rotation is stored as a float, so the double that comes back is 0.1f widened, not 0.1.
    EXPECT_EQ(view->getFloat(L"initialShape.origin.ox"), 0.10000000149011612);
    EXPECT_EQ(view->getFloat(L"initialShape.origin.py"), 7.25);
    // The $ in the enum name is shown as a dot.
    EXPECT_EQ(view->getString(L"comp.sel"), L"object.front");
    EXPECT_EQ(view->getFloat(L"material.dirtmap.rw"), 30.0);
    // The rotation was set for the dirt map only, so the colour map keeps 0.
    EXPECT_EQ(view->getFloat(L"material.colormap.rw"), 0.0);
    EXPECT_EQ(view->getString(L"initialShape.name"), L"lot 7");
    EXPECT_EQ(view->getString(L"initialShape.startRule"), L"Default$Lot");
    EXPECT_EQ(view->getString(L"material.dirtmap"), L"");
    EXPECT_EQ(view->getFloat(L"comp.index"), -1.0);
    EXPECT_EQ(view->getFloat(L"seedian"), 1234.0);
    EXPECT_TRUE(view->getBool(L"trim.vertical"));
    (void)found;

    // The view made above sees this change, so comp.sel is read from the shape at each call. -1
    // means no selection and gives an empty text, while an index outside the enum throws.
    root.compSel = -1;
    EXPECT_EQ(view->getString(L"comp.sel"), L"");
    root.compSel = 100000;
    EXPECT_THROW(view->getString(L"comp.sel"), std::runtime_error);
    // An unknown rule index gives an empty name and no exception, unlike the bad selector index
    // above.
    root.ruleIndex = 5; // no such constant-pool entry
    EXPECT_EQ(view->getString(L"initialShape.startRule"), L"");
}

TEST(ShapeImpl, ColourText) {
    // Halves go to the even neighbour: 127.5 gives 128 (80), 0.5 gives 0 and 1.5 gives 2. A
    // channel above 1 keeps only its low byte: 1.2 * 255 = 306, hex 132, is written as 32.
    const struct {
        double r, g, b;
        const wchar_t* text;
    } cases[] = {
        {1.0, 1.0, 1.0, L"#ffffff"},
        {1.0, 0.0, 0.0, L"#ff0000"},
        {1.0, 0.5, 0.0, L"#ff8000"},
        {1.2, 0.0, 0.0, L"#320000"},
        {0.5 / 255.0, 1.5 / 255.0, 0.0, L"#000200"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(util::toHexColorString(c.r, c.g, c.b), c.text);
}

TEST(ShapeImpl, ForeignShapesAndMissingContextAreRejected) {
    const auto foreign = testsupport::TestShape::make(1);
    // Code that needs the core shape goes through of(), which accepts only views of this
    // implementation.
    EXPECT_THROW(ShapeImpl::of(*foreign), std::invalid_argument);
    testsupport::HandMadeTree f;
    // Shape and context are both required. The tree may be null, as initialView shows.
    EXPECT_THROW(ShapeImpl(f.context->rootShape.get(), nullptr, nullptr), std::invalid_argument);
    EXPECT_THROW(ShapeImpl(nullptr, f.context, nullptr), std::invalid_argument);
    const auto view = f.initialView();
    // of() returns the very object it was given, not a copy.
    EXPECT_EQ(&ShapeImpl::of(*view), view.get());
}

TEST(ShapeImpl, ConcurrentReadersShareOneKeyListAndOneMaterial) {
    testsupport::HandMadeTree f;
    f.declare(L"height", ATTR_FLOAT);
    f.setRootFloat(L"height", 10.0);
    f.buildTree();
    const auto view = f.view(f.a1);
    // One slot per thread, sized before the threads start, so they can write their results without
    // a lock.
    std::vector<const std::vector<std::wstring>*> keyLists(8);
    std::vector<std::shared_ptr<moxx::Material>> materials(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // The list and the material may both be requested for the first time by several
            // threads at once, yet all have to receive the same objects.
            keyLists[t] = &view->getKeys();
            materials[t] = view->getMaterial();
            for (int i = 0; i < 50; ++i)
                EXPECT_EQ(view->getString(L"material.color.rgb"), L"#ffffff");
        });
    // The slots may be read only after every thread has been joined.
    for (auto& thread : threads)
        thread.join();
    // A set drops equal pointers, so size 1 means that all eight threads got the same list.
    EXPECT_EQ(std::set<const void*>(keyLists.begin(), keyLists.end()).size(), 1u);
    EXPECT_EQ(std::set<std::shared_ptr<moxx::Material>>(materials.begin(), materials.end()).size(), 1u);
    // 114 builtin keys, the one declared attribute height and the three pseudo-keys.
    EXPECT_EQ(keyLists[0]->size(), 114u + 1u + 3u);
}

} // namespace
