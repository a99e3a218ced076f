/*
 * Runs the shape iterators over a request's context and checks the walk order, the lifetime of the
 * shapes, the collected asset errors and the failures for bad input. The Request's deriveTree
 * callback makes the tree and counts its calls, and the context keeps the result as currentTree,
 * so a later iterator on the same initial shape can reuse it. Prints and reports are therefore set
 * on the request before the first iterator is created.
 */
#include "ShapeViewRequest.h"
#include "testsupport/HandMadeTree.h"

#include "moxx/AssetError.h"
#include "moxx/ShapeIterator.h"
#include "moxx/URI.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The ids of everything an iterator hands out, then checks that it stays exhausted.
std::vector<std::int32_t> drain(moxx::ShapeIterator& iterator) {
    std::vector<std::int32_t> ids;
    while (auto shape = iterator.getNext())
        ids.push_back(shape->getID());
    EXPECT_EQ(iterator.getNext(), nullptr);
    return ids;
}

using Ids = std::vector<std::int32_t>;

TEST(ShapeIterators, RootOnlyTree) {
    testsupport::HandMadeTree f;
    // Passing false leaves out A, B and A1, so the tree is the root alone.
    Request request(f, false);
    auto& context = *request.context;
    EXPECT_EQ(drain(*moxx::BreadthFirstIterator::create(context, 0)), Ids{1});
    EXPECT_EQ(drain(*moxx::DepthFirstIterator::create(context, 0)), Ids{1});
    EXPECT_EQ(request.derivations, 1); // the current tree serves both
}

TEST(ShapeIterators, WalkOrders) {
    testsupport::HandMadeTree f;
    Request request(f);
    auto& context = *request.context;
    // Ids in making order: root 1, A 2, B 3, A1 4.
    EXPECT_EQ(drain(*moxx::BreadthFirstIterator::create(context, 0)), (Ids{1, 2, 3, 4}));
    EXPECT_EQ(drain(*moxx::DepthFirstIterator::create(context, 0)), (Ids{1, 2, 4, 3}));
    // The selection keeps its order and its duplicates, and id 0 is skipped: 3, 0, 3 gives 3, 3.
    EXPECT_EQ(drain(*moxx::SelectedShapesIterator::create(context, 0, {3, 0, 3})), (Ids{3, 3}));
    // Caught by hand to check the text, which must name the offending id. The failure comes from
    // create itself, so the valid id 2 is never handed out.
    try {
        moxx::SelectedShapesIterator::create(context, 0, {2, 9});
        ADD_FAILURE() << "no failure";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "ShapeTree::visitSelectedShapes : illegal id 9");
    }
}

TEST(ShapeIterators, ShapesOutliveTheIteratorAndSeeTheirTree) {
    testsupport::HandMadeTree f;
    Request request(f);
    request.prints = {{4, L"deep\n"}};
    std::shared_ptr<moxx::Shape> leaf;
    {
        auto iterator = moxx::LumoPrintIterator::create(*request.context, 0);
        leaf = iterator->getNext();
        EXPECT_EQ(iterator->getNext(), nullptr);
    }
    // Drops the context's own reference to the tree. The print text and the parent id are still
    // needed below, so the shape has to keep its tree alive.
    request.context->currentTree.reset();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->getLumoPrint(), L"deep\n");
    EXPECT_EQ(leaf->getParentID(), 2);
}

TEST(ShapeIterators, RuleOutputIterators) {
    testsupport::HandMadeTree f;
    {
        // Without prints, reports or errors these iterators hand out nothing at all, rather than
        // shapes with empty text.
        Request quiet(f);
        EXPECT_TRUE(drain(*moxx::LumoPrintIterator::create(*quiet.context, 0)).empty());
        EXPECT_TRUE(drain(*moxx::LumoReportIterator::create(*quiet.context, 0)).empty());
        EXPECT_TRUE(drain(*moxx::LumoErrorIterator::create(*quiet.context, 0)).empty());
    }
    Request request(f);
    request.prints = {{4, L"a1"}, {1, L"root"}};
    request.floatReports = {{3, 1.5}, {2, 2.0}};
    request.stringReports = {{3, L"x"}};
    // Shapes 1 and 4 come in tree order although the request lists 4 first.
    EXPECT_EQ(drain(*moxx::LumoPrintIterator::create(*request.context, 0)), (Ids{1, 4}));
    // Shape 3 reported a float and a string and comes once.
    EXPECT_EQ(drain(*moxx::LumoReportIterator::create(*request.context, 0)), (Ids{2, 3}));
}

TEST(ShapeIterators, AssetErrorsReplaceTheListInSourceOrder) {
    testsupport::HandMadeTree f;
    auto error = [](const wchar_t* key) { return std::make_shared<moxx::AssetError>(1, key, nullptr, L"problem"); };
    // Each source gets an error with a key of its own, so the list of keys shows the order in
    // which the sources are read. The caches are filled in a different order from the one
    // expected.
    f.context->assetErrors = {error(L"rule file")};
    f.context->tableFileCache.insert(L"", L"t.csv", {{error(L"table"), nullptr}, {}});
    f.context->textureCache.insert(L"", L"t.png", {{nullptr, error(L"texture")}, {}});
    // Both slots are filled here and only the first is reported. The texture entry above has just
    // its second slot filled, and that one is reported.
    f.context->textFileCache.insert(L"", L"t.txt", {{error(L"text"), error(L"ignored warning")}, {}});
    f.context->geometryConverter.geometryCache.insert(L"", L"g.obj",
                                                      {{error(L"geometry"), nullptr}, CoreGeometryRef()});
    Request request(f);
    auto iterator = moxx::LumoErrorIterator::create(*request.context, 0);
    std::vector<std::shared_ptr<moxx::AssetError>> errors = {error(L"stale")};
    // The stale entry must be gone afterwards, since the call replaces the vector's content and
    // does not append to it.
    iterator->getAssetErrors(errors);
    std::vector<std::wstring> keys;
    for (const auto& e : errors)
        keys.push_back(e->getKey());
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"rule file", L"geometry", L"texture", L"text", L"table"}));
}

TEST(ShapeIterators, ForeignContextsAndBadIndices) {
    testsupport::HandMadeTree f;
    Request request(f);
    // The request's list has two entries, the second of them null: index 2 is out of range, while
    // index 1 is in range but empty, which gives a different exception.
    EXPECT_THROW(moxx::BreadthFirstIterator::create(*request.context, 2), std::out_of_range);
    EXPECT_THROW(moxx::InitialShapeIterator::create(*request.context, 5), std::out_of_range);
    // Index 1 holds no initial shape.
    EXPECT_THROW(moxx::InitialShapeIterator::create(*request.context, 1), std::invalid_argument);

    // A GenerateContext of any other class is refused, even with a valid index.
    struct ForeignContext : moxx::GenerateContext {};
    ForeignContext foreign;
    EXPECT_THROW(moxx::DepthFirstIterator::create(foreign, 0), std::invalid_argument);
    EXPECT_THROW(moxx::InitialShapeIterator::create(foreign, 0), std::invalid_argument);

    // The initial-shape iterator builds a context of its own; even when that fails (the rule
    // file does not resolve here) it asks for no tree.
    EXPECT_ANY_THROW(moxx::InitialShapeIterator::create(*request.context, 0));
    EXPECT_EQ(request.derivations, 0);
    EXPECT_EQ(request.context->currentTree, nullptr);
}

} // namespace
