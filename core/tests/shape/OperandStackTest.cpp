/*
 * Checks a stack that keeps one tag per entry beside separate lists of ints, doubles and
 * references, so that these lists must stay in step. The tests move top entries into rule
 * arguments and back, pop and drop by hand, and copy and move stacks of several heights. Expected
 * contents are plain lists; shared_ptr use counts show whether references are released. Tag 0 is
 * an int, 1 a double, 2 a reference.
 */
#include "shape/RuleArguments.h"
#include "values/OperandStack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The stack I 1, D 2.5, A "a", I 3, D 4.5, A "b" (bottom to top).
OperandStack mixed(std::shared_ptr<std::wstring>& a, std::shared_ptr<std::wstring>& b) {
    // The tags end up as 0, 1, 2, 0, 1, 2, and each string is held twice, by the caller's pointer
    // and by the stack; the use counts checked later start from there.
    OperandStack s;
    s.pushInt(1);
    s.pushDouble(2.5);
    s.pushRef(vm::toRef(vm::StringRef(a)));
    s.pushInt(3);
    s.pushDouble(4.5);
    s.pushRef(vm::toRef(vm::StringRef(b)));
    return s;
}

// One cut of the six-entry stack: moved lists are expected in the arguments, kept ones in the
// source. References are only counted here, as their identity is checked through the pointers.
struct MoveCase {
    std::size_t n;
    std::vector<std::int32_t> movedTags, keptTags;
    std::vector<std::int32_t> movedInts, keptInts;
    std::vector<double> movedDoubles, keptDoubles;
    std::size_t movedRefs;
};

// A shape's arguments are the top entries of the machine's stack, each kind in its order, and go
// back onto a stack as they were.
TEST(RuleArguments, TakeTopOfTakesTheTopEntriesOfEachKindInOrder) {
    // For n = 4 the top entries are "a", 3, 4.5 and "b", so tags 2, 0, 1, 2 move with one int, one
    // double and both references, while 1 and 2.5 stay behind.
    const MoveCase cases[] = {
        {0, {}, {0, 1, 2, 0, 1, 2}, {}, {1, 3}, {}, {2.5, 4.5}, 0},
        {1, {2}, {0, 1, 2, 0, 1}, {}, {1, 3}, {}, {2.5, 4.5}, 1},
        {2, {1, 2}, {0, 1, 2, 0}, {}, {1, 3}, {4.5}, {2.5}, 1},
        {3, {0, 1, 2}, {0, 1, 2}, {3}, {1}, {4.5}, {2.5}, 1},
        {4, {2, 0, 1, 2}, {0, 1}, {3}, {1}, {4.5}, {2.5}, 2},
        {6, {0, 1, 2, 0, 1, 2}, {}, {1, 3}, {}, {2.5, 4.5}, {}, 2},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.n);
        auto a = std::make_shared<std::wstring>(L"a"), b = std::make_shared<std::wstring>(L"b");
        OperandStack source = mixed(a, b);
        RuleArguments arguments;
        auto stale = std::make_shared<std::wstring>(L"stale");
        {
            // Gives the arguments old content that takeTopOf has to replace. This stack dies with
            // the inner scope, which leaves stale held by the local pointer and the arguments: 2.
            OperandStack old;
            old.pushRef(vm::toRef(vm::StringRef(stale)));
            old.pushInt(99);
            old.pushDouble(9.5);
            arguments.assign(old);
        }
        EXPECT_EQ(stale.use_count(), 2);

        arguments.takeTopOf(source, c.n);
        EXPECT_EQ(arguments.height(), c.n);
        EXPECT_EQ(arguments.empty(), c.n == 0);
        const OperandStack target = arguments.toStack();
        EXPECT_EQ(target.tags, c.movedTags);
        EXPECT_EQ(target.ints, c.movedInts);
        EXPECT_EQ(target.doubles, c.movedDoubles);
        EXPECT_EQ(target.refs.size(), c.movedRefs);
        EXPECT_EQ(source.tags, c.keptTags);
        EXPECT_EQ(source.ints, c.keptInts);
        EXPECT_EQ(source.doubles, c.keptDoubles);
        EXPECT_EQ(source.refs.size() + c.movedRefs, 2u);
        // The old arguments are released; moved references are held once by the arguments (and
        // once more by the copy in target).
        EXPECT_EQ(stale.use_count(), 1);
        // Once moved, b is held by the local pointer, the arguments and target: 3. Otherwise the
        // local pointer and source hold it: 2. As the top entry b moves for every n above 0, while
        // a needs n of at least 4.
        EXPECT_EQ(b.use_count(), c.movedRefs > 0 ? 3 : 2);
        EXPECT_EQ(a.use_count(), c.movedRefs == 2 ? 3 : 2);
        if (c.movedRefs > 0) {
            EXPECT_EQ(target.refs.back().ptr.get(), b.get());
            EXPECT_EQ(target.refs.back().cls, vm::RefClass::String);
        }
        if (c.movedRefs == 2) {
            EXPECT_EQ(target.refs.front().ptr.get(), a.get());
        }

        // Pushed back onto what the stack kept, the stack is whole again.
        arguments.pushOnto(source);
        const OperandStack whole = mixed(a, b);
        EXPECT_EQ(source.tags, whole.tags);
        EXPECT_EQ(source.ints, whole.ints);
        EXPECT_EQ(source.doubles, whole.doubles);
        ASSERT_EQ(source.refs.size(), 2u);
        EXPECT_EQ(source.refs[0].ptr.get(), a.get());
        EXPECT_EQ(source.refs[1].ptr.get(), b.get());

        arguments.clear();
        EXPECT_TRUE(arguments.empty());
        EXPECT_EQ(arguments.height(), 0u);
        EXPECT_TRUE(arguments.toStack().empty());
    }
}

TEST(OperandStack, PushPopAndDrop) {
    auto a = std::make_shared<std::wstring>(L"a"), b = std::make_shared<std::wstring>(L"b");
    OperandStack s = mixed(a, b);
    EXPECT_EQ(s.height(), 6u);
    EXPECT_EQ(s.popRef().ptr.get(), b.get());
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_EQ(s.popDouble(), 4.5);
    EXPECT_EQ(s.popInt(), 3);
    // Drops by height, whatever the kind: "a" and 2.5 go, so the reference and double lists each
    // lose an entry and only the bottom int's tag remains.
    s.drop(2);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(s.tags, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(s.doubles.empty());
    EXPECT_EQ(s.popInt(), 1);
    EXPECT_TRUE(s.empty());
    s.pushRef(vm::toRef(vm::StringRef()));
    const vm::TypedRef null = s.popRef();
    EXPECT_EQ(null.ptr, nullptr);
    EXPECT_EQ(null.cls, vm::RefClass::Null);
}

// Heights around the few operands a shape keeps in place, and past them onto the heap.
TEST(OperandStack, CopiesAndMovesKeepEveryOperandAtAnyHeight) {
    for (const std::size_t height : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 40u}) {
        SCOPED_TRACE(height);
        OperandStack s;
        std::vector<std::int32_t> tags, ints;
        std::vector<double> doubles;
        for (std::size_t i = 0; i < height; ++i) {
            // Every third entry is a double, starting at i = 1: height 5 gives the ints 0, 14, 21
            // and the doubles 1.5, 4.5.
            if (i % 3 == 1) {
                s.pushDouble(0.5 + static_cast<double>(i));
                doubles.push_back(0.5 + static_cast<double>(i));
                tags.push_back(OperandStack::TAG_DOUBLE);
            } else {
                s.pushInt(static_cast<std::int32_t>(i) * 7);
                ints.push_back(static_cast<std::int32_t>(i) * 7);
                tags.push_back(OperandStack::TAG_INT);
            }
        }
        // Captures the expected lists by reference, so the later change to ints[0] also changes
        // what is expected.
        auto expectContent = [&](const OperandStack& t) {
            EXPECT_EQ(t.tags, tags);
            EXPECT_EQ(t.ints, ints);
            EXPECT_EQ(t.doubles, doubles);
        };

        OperandStack copy = s;
        copy.pushInt(-1); // a copy owns its storage
        copy.popInt();
        if (!copy.ints.empty())
            copy.ints[0] = -5;
        expectContent(s);

        OperandStack moved = std::move(s);
        expectContent(moved);
        EXPECT_TRUE(s.empty() && s.ints.empty() && s.doubles.empty());

        OperandStack assigned;
        for (int i = 0; i < 12; ++i)
            assigned.pushDouble(-1.0);
        assigned = std::move(moved);
        expectContent(assigned);
        assigned = copy;
        // copy has held -5 at the bottom since the edit above, so the expectation follows it;
        // height 0 has no int to change.
        if (!ints.empty())
            ints[0] = -5;
        expectContent(assigned);

        RuleArguments arguments;
        arguments.takeTopOf(assigned, height);
        expectContent(arguments.toStack());
        EXPECT_TRUE(assigned.empty());
    }
}

} // namespace
