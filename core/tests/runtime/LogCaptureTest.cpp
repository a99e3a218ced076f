/*
 * Checks that a LogCapture holds back the messages of its own thread until they are taken and
 * replayed, while other threads still write to the handlers. A CapturingLogHandler shows what was
 * really written.
 */
#include "moxx/LogCapture.h"
#include "moxx/LogFormatter.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using testsupport::CapturingLogHandler;

TEST(LogCapture, KeepsThisThreadsMessagesForReplayInOrder) {
    CapturingLogHandler handler;
    // Lives outside the inner scope so that the messages survive the capture and can be replayed
    // after it ends.
    std::vector<moxx::LogCapture::Message> kept;
    {
        moxx::LogCapture capture;
        moxx::LogFormatter(mox::LOG_WARNING, "first %1%") % 1;
        // Another thread's messages are written at once.
        std::thread([] { moxx::LogFormatter(mox::LOG_INFO, "elsewhere"); }).join();
        moxx::LogFormatter(mox::LOG_ERROR, "second");
        kept = capture.take();
        // take() hands the messages over and leaves the capture empty.
        EXPECT_TRUE(capture.take().empty());
    }
    EXPECT_EQ(handler.messages(), std::vector<std::wstring>{L"elsewhere"});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].level, mox::LOG_ERROR);

    // Drops "elsewhere", so the two entries checked next come from the replay alone.
    handler.clear();
    moxx::LogCapture::replay(kept);
    const auto entries = handler.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, L"first 1");
    EXPECT_EQ(entries[0].level, mox::LOG_WARNING);
    EXPECT_EQ(entries[1].message, L"second");
    // Once the capture ends, the thread writes again.
    moxx::LogFormatter(mox::LOG_INFO, "after");
    EXPECT_EQ(handler.messages().back(), L"after");
}

TEST(LogCapture, OneAThread) {
    moxx::LogCapture capture;
    // A second capture on the same thread is refused by its constructor.
    EXPECT_THROW(moxx::LogCapture(), std::logic_error);
    // The refused one leaves the running capture in place.
    moxx::LogFormatter(mox::LOG_INFO, "kept");
    EXPECT_EQ(capture.take().size(), 1u);
}

} // namespace
