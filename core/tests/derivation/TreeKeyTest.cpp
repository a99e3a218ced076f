// "getTreeKey" under the driver: runs on workers get their shape's path at dispatch, while the
// request's thread drops "NIL" siblings from the children lists.
#include "DerivationTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace derivtest;

namespace {

// Each leaf prints once, so an entry's text is that leaf's key. Indexing by shape id lets runs
// with different worker counts be compared leaf by leaf.
std::map<std::int32_t, std::wstring> keysOf(const ShapeTree& tree) {
    std::map<std::int32_t, std::wstring> keys;
    for (const auto& [shape, text] : tree.prints.entries)
        keys[shape->id] = text;
    return keys;
}

TEST(TreeKey, WorkersSeeTheKeysOfARunInQueueOrder) {
    std::string lot, mid;
    // A "NIL" shape stands before each real successor, so a sibling's index changes once the "NIL"
    // shapes leave the list. 30 Mid with 4 Leaf each give the 120 keys expected below.
    for (int i = 0; i < 30; ++i)
        lot += nilSuccessor() + successor("Mid()V");
    for (int i = 0; i < 4; ++i)
        mid += nilSuccessor() + successor("Leaf()V");
    const std::string leaf = "    invokestatic builtin:getTreeKey()Ljava/lang/String;\n"
                             "    invokestatic builtin:print(Ljava/lang/String;)Ljava/lang/String;\n    pop\n";
    testsupport::RuleRunner runner(
        ruleFile({"Lot()V", "Mid()V", "Leaf()V"},
                 method("Lot", "()V", lot) + method("Mid", "()V", mid) + method("Leaf", "()V", leaf)));
    std::map<std::int32_t, std::wstring> reference;
    // The run without workers must come first, as it fills the reference that the second run is
    // compared with.
    for (std::size_t workers : {0u, 8u}) {
        util::ThreadedExecutor executor(workers);
        auto tree = derive(runner, executor, "Lot()V");
        const auto keys = keysOf(*tree);
        ASSERT_EQ(keys.size(), 120u) << workers;
        std::set<std::wstring> distinct;
        for (const auto& [id, key] : keys) {
            EXPECT_EQ(key.rfind(L"0;", 0), 0u) << key;
            distinct.insert(key);
        }
        // Two leaves with one key would mean that a path was read from a half-updated list.
        EXPECT_EQ(distinct.size(), keys.size()) << workers;
        if (workers == 0)
            reference = keys;
        else
            EXPECT_EQ(keys, reference);
    }
}

} // namespace
