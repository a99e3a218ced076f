/*
 * Times keyed writes and reads of an attribute store that 100,000 shapes share. Each shape's index
 * set starts from that of shape s / 2, so the sets form a binary tree over one store, with shape 0
 * starting from an empty set. The write benchmark builds a new tree in every round and also
 * measures its heap use; the read benchmark builds one tree on first use, which its threads then
 * only read. Both go through the same keys, and the type read at a column must match the type
 * writeShape put there.
 */
#include "values/AttributeStore.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::size_t SHAPES = 100000;
constexpr int WRITES_PER_SHAPE = 10;
constexpr int READS_PER_SHAPE = 20;

const std::vector<std::wstring>& keys() {
    // Built once, so the timed loops look keys up without making strings.
    static const std::vector<std::wstring> k = [] {
        std::vector<std::wstring> out;
        for (int i = 0; i < WRITES_PER_SHAPE; ++i)
            out.push_back(L"Lot$attribute" + std::to_wstring(i));
        return out;
    }();
    return k;
}

// One shape's writes: six floats, two strings and two bools, each shape from the parent's set.
AttributeStore::AttrIndexSetPtr writeShape(AttributeStore& store, AttributeStore::AttrIndexSetPtr set,
                                           std::size_t shape, const AttributeStore::StringPtr& text) {
    const auto& k = keys();
    // Each write returns the set that the next one starts from, so the last one carries all ten.
    // Shape 5, for example, stores 5.0 to 10.0 in columns 0 to 5, the shared text in 6 and 7, and
    // true in 8 and 9.
    for (int i = 0; i < WRITES_PER_SHAPE; ++i) {
        if (i < 6)
            set = store.setFloat(set, k[static_cast<std::size_t>(i)],
                                 static_cast<double>(shape + static_cast<std::size_t>(i)));
        else if (i < 8)
            set = store.setString(set, k[static_cast<std::size_t>(i)], text);
        else
            set = store.setBool(set, k[static_cast<std::size_t>(i)], (shape & 1) != 0);
    }
    return set;
}

// sets[s] belongs to shape s and is used with this store. Members are destroyed in reverse order,
// so the sets go before the store.
struct Tree {
    AttributeStore store;
    std::vector<AttributeStore::AttrIndexSetPtr> sets;
};

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// 10 writes per shape over 10^5 shapes; bytes_per_shape counts what the store and the kept sets
// take on the heap.
void BM_AttributeStoreWrites(benchmark::State& state) {
    const auto text = std::make_shared<const std::wstring>(L"brick");
    double bytesPerShape = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Taken before the tree exists, so that the difference below includes the store and the
        // reserved vector.
        const std::size_t before = heapInUse();
        auto tree = std::make_unique<Tree>();
        tree->sets.reserve(SHAPES);
        const auto root = std::make_shared<const AttributeStore::AttrIndexSet>();
        state.ResumeTiming();
        // s / 2 is less than s from 1 on, so the parent's set is already there: shape 7 starts
        // from shape 3, shape 1 from shape 0.
        for (std::size_t s = 0; s < SHAPES; ++s)
            tree->sets.push_back(writeShape(tree->store, s == 0 ? root : tree->sets[s / 2], s, text));
        state.PauseTiming();
        // Must be read before the tree is freed. Each round overwrites the value, so the counter
        // shows the last one.
        bytesPerShape = static_cast<double>(heapInUse() - before) / static_cast<double>(SHAPES);
        tree.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_shape"] = bytesPerShape;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(SHAPES * WRITES_PER_SHAPE));
}
BENCHMARK(BM_AttributeStoreWrites)->Unit(benchmark::kMillisecond);

Tree& sharedTree() {
    static std::once_flag once;
    static std::unique_ptr<Tree> tree;
    // All reader threads come through here; the first builds the tree and the others wait until it
    // is complete.
    std::call_once(once, [] {
        tree = std::make_unique<Tree>();
        const auto text = std::make_shared<const std::wstring>(L"brick");
        const auto root = std::make_shared<const AttributeStore::AttrIndexSet>();
        for (std::size_t s = 0; s < SHAPES; ++s)
            tree->sets.push_back(writeShape(tree->store, s == 0 ? root : tree->sets[s / 2], s, text));
    });
    return *tree;
}

// 20 keyed reads per shape (each attribute twice) on one shared store, at 1, 4 and 8 threads.
void BM_AttributeStoreReads(benchmark::State& state) {
    Tree& tree = sharedTree();
    const auto& k = keys();
    // Spreads the starting points evenly: with 4 threads they are 0, 25000, 50000 and 75000.
    const std::size_t begin =
        SHAPES * static_cast<std::size_t>(state.thread_index()) / static_cast<std::size_t>(state.threads());
    std::size_t shape = begin;
    for (auto _ : state) {
        const auto& set = tree.sets[shape];
        for (int r = 0; r < READS_PER_SHAPE; ++r) {
            const std::wstring& key = k[static_cast<std::size_t>(r % WRITES_PER_SHAPE)];
            // Picks the getter by the same column limits as writeShape: r = 16 gives column 6, a
            // string.
            const int column = r % WRITES_PER_SHAPE;
            if (column < 6) {
                double v = 0;
                benchmark::DoNotOptimize(tree.store.getFloat(set, key, {}, v));
            } else if (column < 8) {
                AttributeStore::StringPtr v;
                benchmark::DoNotOptimize(tree.store.getString(set, key, {}, v));
            } else {
                bool v = false;
                benchmark::DoNotOptimize(tree.store.getBool(set, key, {}, v));
            }
        }
        if (++shape == SHAPES)
            shape = 0;
    }
    // Counters are added up over the threads, so this is the rate of all readers together.
    state.counters["reads_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * READS_PER_SHAPE), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AttributeStoreReads)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

} // namespace
