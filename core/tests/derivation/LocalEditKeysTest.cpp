#include "vm/LocalEdits.h"

#include "util/NativeStack.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::wstring P = LOCAL_EDIT_PREFIX;

// The node path as text: "i2" index, "r0:4" range, "*" any, "(" a sub-level.
std::string describe(const LocalEditNode& root, const LocalEditNode* target) {
    std::string out;
    std::function<bool(const LocalEditNode&, std::string)> walk = [&](const LocalEditNode& node, std::string path) {
        if (&node == target) {
            out = path;
            return true;
        }
        for (const auto& child : node.children) {
            std::string step = child->kind == LocalEditNode::ANY ? "*"
                               : child->kind == LocalEditNode::RANGE
                                   ? "r" + std::to_string(child->first) + ":" + std::to_string(child->second)
                                   : "i" + std::to_string(child->first);
            if (walk(*child, path + (path.empty() || path.back() == '(' ? "" : " ") + step))
                return true;
        }
        return node.subLevel && walk(*node.subLevel, path + " (");
    };
    walk(root, "");
    return out;
}

TEST(LocalEditKeys, Decoding) {
    struct Case {
        std::wstring path;
        std::string node; // empty: does not decode
        std::wstring name;
    };
    const Case cases[] = {
        {L"2;height", "i2 (i0", L"height"},     // normalised to 2;(0);height
        {L"1.3(0);height", "i1 i3", L"height"}, // not normalised; "3(0" reads as 3
        {L"*;[0:4];(1);height", "* r0:4 (i1", L"height"},
        {L"0;(1;2);3;(0);w", "i0 i3 (i0", L"w"}, // ")" on a middle token returns
        {L"[2:1];x", "r2:1 (i0", L"x"},          // no ordering check on ranges
        {L" -7;x", "i-7 (i0", L"x"},             // "%d": blanks and a sign
        {L"4abc;x", "i4 (i0", L"x"},             // text after the digits is ignored
        {L"1;;height", "", L""},                 // empty token
        {L"height", "", L""},                    // no ";"
        {L"1;2147483648;h", "", L""},            // outside int32: does not decode
        {L"1;-2147483649;h", "", L""},
        {L"[1:2:3];x", "", L""},
        {L"[1];x", "", L""},
        {L"[1:2;x", "", L""},
        {L"1);2;x", "", L""}, // ")" without an open "("
        {L"abc;x", "", L""},
    };
    for (const Case& c : cases) {
        LocalEditNode root;
        std::wstring name = L"unchanged";
        const LocalEditNode* node = decodeLocalEditKey(root, P + c.path, name);
        const std::string label(c.path.begin(), c.path.end());
        if (c.node.empty()) {
            EXPECT_EQ(node, nullptr) << label;
            continue;
        }
        ASSERT_NE(node, nullptr) << label;
        EXPECT_TRUE(node->edits) << label;
        EXPECT_EQ(describe(root, node), c.node) << label;
        EXPECT_EQ(name, c.name) << label;
    }
    // The int32 limits themselves decode.
    LocalEditNode root;
    std::wstring name;
    const LocalEditNode* limits = decodeLocalEditKey(root, P + L"[-2147483648:2147483647];x", name);
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(describe(root, limits), "r-2147483648:2147483647 (i0");
}

TEST(LocalEditKeys, SharedNodesAndNormalisation) {
    LocalEditNode root;
    std::wstring a, b, c;
    LocalEditNode* first = decodeLocalEditKey(root, P + L"0;1;height", a);
    LocalEditNode* second = decodeLocalEditKey(root, P + L"0;1;width", b);
    LocalEditNode* other = decodeLocalEditKey(root, P + L"0;2;width", c);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->children.size(), 2u);
    // A failing key keeps the nodes made before the failing token.
    std::wstring name;
    EXPECT_EQ(decodeLocalEditKey(root, P + L"5;6;;x", name), nullptr);
    EXPECT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[1]->first, 5);

    EXPECT_EQ(normalizeLocalEditKey(L"a;b", 1), std::optional<std::wstring>(L"a;(0);b"));
    EXPECT_EQ(normalizeLocalEditKey(L"a);b", 2), std::nullopt);
    EXPECT_EQ(normalizeLocalEditKey(L";b", 0), std::nullopt);
    EXPECT_EQ(normalizeLocalEditKey(L"ab", 2), std::nullopt);
}

TEST(LocalEditKeys, AKeyOfAMillionTokensIsFreedWithoutRecursion) {
    std::wstring key = P;
    for (int i = 0; i < 1000000; ++i)
        key += L"0;";
    key += L"height";
    std::size_t depth = 0;
    bool reached = false;
    // A small host thread: nested destructors of a million nodes overflow it.
    util::SizedThread worker(std::size_t(256) << 10, [&] {
        LocalEditNode root;
        std::wstring name;
        const LocalEditNode* end = decodeLocalEditKey(root, key, name);
        for (const LocalEditNode* n = &root; n != nullptr && !reached; ++depth) {
            reached = n == end;
            n = n->children.empty() ? n->subLevel.get() : n->children[0].get();
        }
    });
    worker.join();
    EXPECT_TRUE(reached);
    EXPECT_EQ(depth, 1000000u + 3u); // the root, the tokens, "(" and its "0"
}

} // namespace
