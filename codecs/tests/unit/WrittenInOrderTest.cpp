#include "common/WrittenInOrder.h"
#include "unit/PieceTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t COUNT = 9;

// Made texts and the order they were written in, with an optional write that fails.
struct Writes {
    std::vector<std::string> made = std::vector<std::string>(COUNT);
    std::vector<std::string> written;
    std::size_t failAt = COUNT;

    void run(moxx::EncodeTasks& tasks) {
        common::makeAndWriteInOrder(
            tasks, COUNT, [&](std::size_t i) { made[i] = "piece " + std::to_string(i); },
            [&](std::size_t i) {
                if (i == failAt)
                    throw std::runtime_error("write failed");
                written.push_back(made[i]);
            });
    }
};

std::vector<std::string> inOrder() {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < COUNT; ++i)
        texts.push_back("piece " + std::to_string(i));
    return texts;
}

} // namespace

// Pieces made on other threads while this one writes, last first, started on a thread that takes
// them last first while this one takes them from the front, or here alone: written in order.
TEST(WrittenInOrder, EveryPieceIsWrittenOnceInIndexOrder) {
    codecstest::ThreadedTasks threaded;
    codecstest::BackwardTasks backward;
    codecstest::StartingTasks starting;
    for (moxx::EncodeTasks* tasks :
         {static_cast<moxx::EncodeTasks*>(&threaded), static_cast<moxx::EncodeTasks*>(&backward),
          static_cast<moxx::EncodeTasks*>(&starting), &moxx::EncodeTasks::onCallingThread()}) {
        Writes writes;
        writes.run(*tasks);
        EXPECT_EQ(writes.written, inOrder());
    }
    EXPECT_EQ(starting.starts, 1);
    EXPECT_EQ(starting.runs, 0);
}

// Started pieces: a failed make passes on once every piece is made, and nothing from it on is
// written; a failed write ends the writes the same way.
TEST(WrittenInOrder, StartedPiecesStopTheWritesAtAFailure) {
    for (const bool makeFails : {true, false}) {
        codecstest::StartingTasks starting;
        std::vector<std::string> made(COUNT);
        std::vector<std::string> written;
        const auto run = [&] {
            common::makeAndWriteInOrder(
                starting, COUNT,
                [&](std::size_t i) {
                    if (makeFails && i == 4)
                        throw std::runtime_error("make failed");
                    made[i] = "piece " + std::to_string(i);
                },
                [&](std::size_t i) {
                    if (!makeFails && i == 4)
                        throw std::runtime_error("write failed");
                    written.push_back(made[i]);
                });
        };
        EXPECT_THROW(run(), std::runtime_error) << makeFails;
        const std::vector<std::string> all = inOrder();
        EXPECT_EQ(written, std::vector<std::string>(all.begin(), all.begin() + 4)) << makeFails;
        for (std::size_t i = 0; i < COUNT; ++i)
            EXPECT_EQ(made[i], makeFails && i == 4 ? std::string() : all[i]) << makeFails << " " << i;
    }
}

// A failed write passes on once every piece is made, and nothing after it is written.
TEST(WrittenInOrder, AFailedWriteEndsTheWritesAndPassesOnAfterThePieces) {
    codecstest::ThreadedTasks threaded;
    Writes writes;
    writes.failAt = 4;
    EXPECT_THROW(writes.run(threaded), std::runtime_error);
    const std::vector<std::string> all = inOrder();
    EXPECT_EQ(writes.made, all);
    EXPECT_EQ(writes.written, std::vector<std::string>(all.begin(), all.begin() + 4));
}

// Held pieces share held slots: each write must find its own piece's text in its slot, however
// the pieces are taken, and a failure at piece 4 writes 0 to 3, passes on the failure of piece 4,
// and makes no piece that would have needed a slot piece 4 never freed.
TEST(WrittenInOrder, HeldPiecesReuseTheirSlotsOnlyOnceWritten) {
    constexpr std::size_t HELD = 2;
    enum Failure { NONE, MAKE, WRITE };
    for (const Failure failure : {NONE, MAKE, WRITE}) {
        codecstest::StartingTasks starting;
        codecstest::ThreadCountTasks threads(4);
        for (moxx::EncodeTasks* tasks : {static_cast<moxx::EncodeTasks*>(&starting),
                                         static_cast<moxx::EncodeTasks*>(&threads), &moxx::EncodeTasks::onCallingThread()}) {
            std::vector<std::string> slots(HELD);
            std::vector<std::atomic<bool>> made(COUNT);
            std::vector<std::string> written;
            const auto run = [&] {
                common::makeAndWriteHeldInOrder(
                    *tasks, COUNT, HELD,
                    [&](std::size_t i) {
                        made[i] = true;
                        if (failure == MAKE && i == 4)
                            throw std::runtime_error("make failed");
                        slots[i % HELD] = "piece " + std::to_string(i);
                    },
                    [&](std::size_t i) {
                        if (failure == WRITE && i == 4)
                            throw std::logic_error("write failed");
                        written.push_back(slots[i % HELD]);
                    });
            };
            const std::vector<std::string> all = inOrder();
            if (failure == NONE) {
                run();
                EXPECT_EQ(written, all);
                continue;
            }
            if (failure == MAKE)
                EXPECT_THROW(run(), std::runtime_error);
            else
                EXPECT_THROW(run(), std::logic_error);
            EXPECT_EQ(written, std::vector<std::string>(all.begin(), all.begin() + 4)) << failure;
            for (std::size_t i = 4 + HELD; i < COUNT; ++i)
                EXPECT_FALSE(made[i]) << failure << " " << i;
        }
    }
}
