// Shape memory: blocks cut from per-thread slabs, freed on any thread.
#include "shape/ShapeSlabs.h"
#include "shape/Shape.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Steps that threads wait for and advance one after the other.
class Steps {
public:
    void waitFor(int wanted) {
        std::unique_lock<std::mutex> hold(turn);
        changed.wait(hold, [&] { return step >= wanted; });
    }
    void advance() {
        std::lock_guard<std::mutex> hold(turn);
        ++step;
        changed.notify_all();
    }

private:
    std::mutex turn;
    std::condition_variable changed;
    int step = 0;
};

} // namespace

TEST(ShapeSlabs, ShapesOutliveTheirThreadAndGiveTheirSlabsBackWhenFreedElsewhere) {
    if (!shapeslabs::pooled())
        GTEST_SKIP() << "shapes take plain blocks under the address sanitizer";
    const std::size_t before = shapeslabs::liveSlabs();
    constexpr int COUNT = 2000; // a dozen slabs
    std::vector<std::unique_ptr<Shape>> made(COUNT);
    std::thread maker([&] {
        for (int i = 0; i < COUNT; ++i) {
            made[i] = std::make_unique<Shape>();
            made[i]->id = i;
            made[i]->children.assign(3, nullptr);
        }
    });
    maker.join();
    EXPECT_GT(shapeslabs::liveSlabs(), before);
    // No two shapes share memory: each still holds what was written into it.
    for (int i = 0; i < COUNT; ++i) {
        ASSERT_EQ(made[i]->id, i);
        ASSERT_EQ(made[i]->children.size(), 3u);
    }
    // Freed on two threads at once, while a third makes and frees shapes of its own.
    auto freeEvery = [&](int first) {
        for (int i = first; i < COUNT; i += 2)
            made[i].reset();
    };
    std::thread even(freeEvery, 0), odd(freeEvery, 1);
    std::thread churn([] {
        for (int i = 0; i < COUNT; ++i)
            std::make_unique<Shape>()->id = i;
    });
    even.join();
    odd.join();
    churn.join();
    EXPECT_EQ(shapeslabs::liveSlabs(), before);
}

// A thread keeps the slabs it empties and cuts from them again, never from a slab that still
// holds a shape: shapes made and freed at once, with one in seven kept, keep what they hold.
TEST(ShapeSlabs, EmptiedSlabsAreCutAgainWithoutOverlap) {
    if (!shapeslabs::pooled())
        GTEST_SKIP() << "shapes take plain blocks under the address sanitizer";
    std::thread([] {
        const std::size_t before = shapeslabs::liveSlabs();
        constexpr int COUNT = 2000; // a dozen slabs
        std::vector<std::unique_ptr<Shape>> emptied(COUNT);
        for (auto& shape : emptied)
            shape = std::make_unique<Shape>();
        emptied.clear();
        std::vector<std::unique_ptr<Shape>> kept;
        for (int i = 0; i < 3 * COUNT; ++i) {
            auto shape = std::make_unique<Shape>();
            shape->id = i;
            if (i % 7 == 0)
                kept.push_back(std::move(shape));
        }
        for (std::size_t k = 0; k < kept.size(); ++k)
            ASSERT_EQ(kept[k]->id, static_cast<std::int32_t>(7 * k));
        kept.clear();
        EXPECT_EQ(shapeslabs::liveSlabs(), before + 1); // the slab it still cuts from
    }).join();
}

// The slabs of a thread that ended go to threads that need them: two threads cutting at once
// from what it left never share a block, they cut from its slabs, and every slab goes back.
TEST(ShapeSlabs, SlabsOfAnEndedThreadAreCutByOtherThreads) {
    if (!shapeslabs::pooled())
        GTEST_SKIP() << "shapes take plain blocks under the address sanitizer";
    const std::size_t before = shapeslabs::liveSlabs();
    constexpr int COUNT = 16000; // about a hundred slabs, more than a thread keeps
    std::vector<std::unique_ptr<Shape>> made(COUNT);
    std::set<const void*> makersSlabs;
    std::promise<void> madeAll, freedAll;
    std::thread maker([&] {
        for (auto& shape : made) {
            shape = std::make_unique<Shape>();
            makersSlabs.insert(shapeslabs::cuttingSlab());
        }
        madeAll.set_value();
        freedAll.get_future().wait(); // its slabs wait for it while it lives
    });
    madeAll.get_future().wait();
    std::thread([&] { made.clear(); }).join();
    freedAll.set_value();
    maker.join();
    std::set<const void*> cutSlabs[2];
    std::mutex cutLock;
    auto cut = [&](int first) {
        std::vector<std::unique_ptr<Shape>> shapes(COUNT / 2);
        std::set<const void*> slabs;
        for (int i = 0; i < COUNT / 2; ++i) {
            shapes[i] = std::make_unique<Shape>();
            shapes[i]->id = first + i;
            slabs.insert(shapeslabs::cuttingSlab());
        }
        for (int i = 0; i < COUNT / 2; ++i)
            ASSERT_EQ(shapes[i]->id, first + i);
        std::lock_guard<std::mutex> hold(cutLock);
        cutSlabs[first == 0 ? 0 : 1] = std::move(slabs);
    };
    std::thread one(cut, 0), other(cut, COUNT);
    one.join();
    other.join();
    std::size_t reused = 0;
    for (const void* slab : makersSlabs)
        reused += cutSlabs[0].count(slab) + cutSlabs[1].count(slab);
    EXPECT_GT(reused, makersSlabs.size() / 4);
    EXPECT_EQ(shapeslabs::liveSlabs(), before);
}

// Slabs another thread empties stay with it, whose core read their blocks last: the thread that
// freed a batch makes its next shapes where the batch lay, and the thread that made the batch
// makes its next ones elsewhere.
TEST(ShapeSlabs, SlabsEmptiedOnAnotherThreadAreCutAgainByTheThreadThatEmptiedThem) {
    if (!shapeslabs::pooled())
        GTEST_SKIP() << "shapes take plain blocks under the address sanitizer";
    constexpr int COUNT = 2000; // a dozen slabs
    std::vector<std::unique_ptr<Shape>> made(COUNT);
    std::set<const void*> first;
    std::size_t byFreer = 0, byMaker = 0;
    Steps steps;
    // Counts the shapes of count new ones that lie where a shape of the first batch lay.
    auto madeAgainWhereFirstLay = [&](int count) {
        std::vector<std::unique_ptr<Shape>> shapes(static_cast<std::size_t>(count));
        std::size_t again = 0;
        for (auto& shape : shapes) {
            shape = std::make_unique<Shape>();
            again += first.count(shape.get());
        }
        return again;
    };
    // Both threads stay alive until the end: their spares are not given back to the allocator,
    // which could hand the same memory to the other.
    std::thread maker([&] {
        for (auto& shape : made) {
            shape = std::make_unique<Shape>();
            first.insert(shape.get());
        }
        steps.advance();
        steps.waitFor(2);
        byMaker = madeAgainWhereFirstLay(COUNT);
        steps.advance();
        steps.waitFor(4);
    });
    std::thread freer([&] {
        steps.waitFor(1);
        made.clear();
        steps.advance();
        steps.waitFor(3);
        byFreer = madeAgainWhereFirstLay(COUNT);
        steps.advance();
    });
    freer.join();
    maker.join();
    EXPECT_GE(byFreer, std::size_t(COUNT) * 3 / 4);
    EXPECT_EQ(byMaker, 0u);
}

// Slabs past the spares of the thread that emptied them wait for that thread: a third thread
// cuts from other slabs while it lives, and from them once it has ended.
TEST(ShapeSlabs, EmptiedSlabsWaitForTheThreadThatEmptiedThemUntilItEnds) {
    if (!shapeslabs::pooled())
        GTEST_SKIP() << "shapes take plain blocks under the address sanitizer";
    // About a hundred slabs: more than a thread keeps (64), and the rest few enough that no
    // thread takes them from a live one (past 64 waiting).
    constexpr int COUNT = 20000;
    std::vector<std::unique_ptr<Shape>> made(COUNT);
    std::set<const void*> makersSlabs;
    Steps steps;
    // The slabs a thread cuts from while it makes count shapes (kept, then freed at once).
    auto slabsCutBy = [](int count) {
        std::set<const void*> slabs;
        std::vector<std::unique_ptr<Shape>> shapes(static_cast<std::size_t>(count));
        for (auto& shape : shapes) {
            shape = std::make_unique<Shape>();
            slabs.insert(shapeslabs::cuttingSlab());
        }
        return slabs;
    };
    std::thread maker([&] {
        for (auto& shape : made) {
            shape = std::make_unique<Shape>();
            makersSlabs.insert(shapeslabs::cuttingSlab());
        }
        // Into a slab of its own, so that those above can all be emptied.
        for (int i = 0; i < 200; ++i)
            std::make_unique<Shape>()->id = i;
        steps.advance();
        steps.waitFor(4);
    });
    std::set<const void*> whileAlive, afterwards;
    std::thread freer([&] {
        steps.waitFor(1);
        made.clear();
        steps.advance();
        steps.waitFor(3);
    });
    // Alive until the end: its spares are not given back to the allocator, which could hand the
    // same memory to the last thread.
    std::thread cutter([&] {
        steps.waitFor(2);
        whileAlive = slabsCutBy(COUNT / 4);
        steps.advance();
        steps.waitFor(4);
    });
    freer.join();
    std::thread later([&] { afterwards = slabsCutBy(COUNT); });
    later.join();
    steps.advance();
    maker.join();
    cutter.join();
    std::size_t takenAlive = 0, takenAfter = 0;
    for (const void* slab : makersSlabs) {
        takenAlive += whileAlive.count(slab);
        takenAfter += afterwards.count(slab);
    }
    EXPECT_EQ(takenAlive, 0u);
    EXPECT_GE(takenAfter, makersSlabs.size() / 5);
}
