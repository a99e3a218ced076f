// The encoders' reads of derived shapes: a fresh view per leaf (as the iterators hand them out)
// listing its keys, or reading every builtin attribute through the typed getters.
#include "core/moxx/shapeview/ShapeImpl.h"
#include "generate/ShapeTree.h"
#include "rules/LBC.h"
#include "shape/BuiltinAttributeKeys.h"
#include "shape/Shape.h"
#include "api/StartupHooks.h"
#include "vm/DerivationContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t LEAVES = 100000;

// A tree of a root with 10^5 leaf children over a rule of one method and two declared
// attributes, both set on the root.
struct LeafForest {
    // The leaves are plain pointers that this struct does not free itself. Members are destroyed
    // in reverse order, so the tree member goes before the context and the context before the rule
    // code.
    std::shared_ptr<LBC> lbc = std::make_shared<LBC>();
    std::shared_ptr<DerivationContext> context;
    std::shared_ptr<ShapeTree> tree;
    std::vector<const Shape*> leaves;

    LeafForest() {
        static std::once_flag once;
        // The builtin shader and material are set up before any shape is made, and at most once
        // through this flag.
        std::call_once(once, StartupHooks::buildBuiltinShaderAndMaterial);
        auto* method = new LBC::RuleMethod();
        method->name = L"Default$Lot";
        method->namePrefix = L"Default";
        method->descriptor = L"()V";
        method->cpIndex = 1;
        // Slot 0 stays null so that the method lands in slot 1, the number that cpIndex and the
        // root's ruleIndex both use.
        lbc->entries = {nullptr, new LBC::CPEntry(LBC::CPEntry::RULE_CALL, method)};
        lbc->attributeTypes[L"height"] = 2;
        lbc->attributeTypes[L"style"] = 3;
        context = std::make_shared<DerivationContext>(lbc, EnvironmentSettings());
        context->rootShape = std::make_unique<Shape>();
        context->rootShape->ruleIndex = 1;
        Shape& root = *context->rootShape;
        // Each setter takes an index set and returns the one to use from then on. The second call
        // starts from the first one's result; without the assignments the root would not refer to
        // the new values.
        root.attrIndexSet = context->attributeStore.setFloat(root.attrIndexSet, L"height", 10.0);
        root.attrIndexSet = context->attributeStore.setString(root.attrIndexSet, L"style",
                                                              std::make_shared<const std::wstring>(L"brick"));
        // The root has to be complete by now, as the tree is built from it and each leaf is then
        // constructed from the tree's root.
        tree = std::make_shared<ShapeTree>(context, root);
        leaves.reserve(LEAVES);
        for (std::size_t i = 0; i < LEAVES; ++i) {
            Shape* leaf = new Shape(*tree->root, true);
            tree->addShape(tree->root, leaf);
            leaves.push_back(leaf);
        }
    }
};

// The forest is built on the first call and shared by both benchmarks. They call this ahead of
// their timed loops, so the building is not measured.
const LeafForest& forest() {
    static const LeafForest instance;
    return instance;
}

void BM_ShapeViewGetKeysPerLeaf(benchmark::State& state) {
    const LeafForest& f = forest();
    for (auto _ : state) {
        std::size_t keys = 0;
        // The view is a temporary that dies within the statement, so the time per leaf includes
        // making and destroying it as well as listing the keys.
        for (const Shape* leaf : f.leaves)
            keys += ShapeImpl(leaf, f.context, f.tree).getKeys().size();
        benchmark::DoNotOptimize(keys);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * LEAVES));
}
BENCHMARK(BM_ShapeViewGetKeysPerLeaf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 114 builtin keys (initial shape, material, shape) through the getter of their type.
void BM_ShapeViewBuiltinGettersPerLeaf(benchmark::State& state) {
    const LeafForest& f = forest();
    // Pointers to all keys are gathered in one list up front, which leaves a single inner loop to
    // time.
    std::vector<const BuiltinAttributeKey*> keys;
    for (const auto& k : initialShapeAttributeKeys)
        keys.push_back(&k);
    for (const auto& k : materialAttributeKeys)
        keys.push_back(&k);
    for (const auto& k : shapeAttributeKeys)
        keys.push_back(&k);
    for (auto _ : state) {
        double sum = 0.0;
        std::size_t text = 0;
        for (const Shape* leaf : f.leaves) {
            // One view serves all keys of its leaf, so its construction is spread over that many
            // reads.
            const ShapeImpl view(leaf, f.context, f.tree);
            for (const BuiltinAttributeKey* key : keys) {
                // Types other than float and bool are read as strings. Booleans add 0 or 1 to the
                // sum, and strings add their length, so every result is used.
                switch (key->type) {
                case AKT_FLOAT: sum += view.getFloat(key->name); break;
                case AKT_BOOL: sum += view.getBool(key->name); break;
                default: text += view.getString(key->name).size(); break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(text);
    }
    // An item is one getter call: 100,000 leaves times 114 keys make 11.4 million per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * LEAVES * keys.size()));
}
BENCHMARK(BM_ShapeViewBuiltinGettersPerLeaf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
