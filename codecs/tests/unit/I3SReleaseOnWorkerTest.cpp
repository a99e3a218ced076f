#include "PieceTasks.h"

#include "i3s/ReleaseOnWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Counts its drops and notes the thread that dropped it.
struct Held {
    std::atomic<int>* drops;
    std::atomic<std::thread::id>* droppedOn;
    ~Held() {
        droppedOn->store(std::this_thread::get_id());
        ++*drops;
    }
};

} // namespace

// Without a started worker the holds go at once, on the calling thread; with one they are gone,
// each dropped once on the worker, by the time the release goes, while the caller went on
// meanwhile.
TEST(I3SReleaseOnWorker, TheHoldsAreDroppedOnceAndGoneWithTheRelease) {
    codecstest::StartingTasks starting;
    struct Case {
        const char* name;
        moxx::EncodeTasks* tasks;
        bool onWorker;
    };
    for (const Case& c :
         {Case{"no tasks", nullptr, false}, Case{"calling thread", &moxx::EncodeTasks::onCallingThread(), false},
          Case{"started", &starting, true}}) {
        SCOPED_TRACE(c.name);
        std::atomic<int> drops{0};
        std::atomic<std::thread::id> droppedOn;
        {
            std::vector<std::shared_ptr<void>> holds;
            for (int i = 0; i < 3; ++i)
                holds.push_back(std::make_shared<Held>(&drops, &droppedOn));
            const i3s::ReleaseOnWorker release(c.tasks, std::move(holds));
            if (!c.onWorker) {
                EXPECT_EQ(drops.load(), 3);
                EXPECT_EQ(droppedOn.load(), std::this_thread::get_id());
            }
        }
        EXPECT_EQ(drops.load(), 3);
        EXPECT_EQ(droppedOn.load() != std::this_thread::get_id(), c.onWorker);
    }
    EXPECT_EQ(starting.starts, 1);
}
