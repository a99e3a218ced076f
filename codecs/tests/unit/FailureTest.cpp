/*
 * Throws one exception of each kind and checks what the shared translation code makes of it. A
 * helper catches the exception, has it translated while it is still being handled, and hands back
 * the status, message and captured log lines for comparison. A second test sends two of the same
 * exceptions through the reporting function and reads the result from recorded callbacks.
 */
#include "RecordingOutput.h"
#include "UnitSupport.h"

#include "common/EncodeFailure.h"
#include "moxx/StatusException.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

using namespace codecstest;

struct Outcome {
    mox::Status status;
    std::wstring message;
    std::vector<std::wstring> log;
};

// The translation takes no exception argument, so it has to be called inside the catch block,
// where the current exception is still available.
Outcome translate(const std::function<void()>& thrower) {
    testsupport::CapturingLogHandler log;
    // The preset values show which outputs were written: a message still reading "(unchanged)" was
    // left alone by the translation.
    Outcome outcome{mox::STATUS_OK, L"(unchanged)", {}};
    try {
        thrower();
    } catch (...) {
        const mox::Status returned =
            common::translateCurrentException("OBJEncoder::encode", &outcome.status, &outcome.message);
        EXPECT_EQ(returned, outcome.status);
    }
    outcome.log = log.messages();
    return outcome;
}

TEST(EncodeFailure, TheFiveKindsGiveTheirStatusMessageAndLog) {
    Library library;
    const Outcome status = translate([] { throw moxx::StatusException(mox::STATUS_COULD_NOT_OPEN_FILE); });
    EXPECT_EQ(status.status, mox::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_EQ(status.message, L"OBJEncoder::encode failed, exception caught: 'Could not open file.'");
    EXPECT_EQ(status.log, (std::vector<std::wstring>{status.message, L"Status code = 8 = Could not open file."}));

    const Outcome traced = translate([] { throw util::RuntimeErrorST("deep"); });
    EXPECT_EQ(traced.status, mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(traced.log, (std::vector<std::wstring>{L"OBJEncoder::encode failed, exception caught: 'deep'",
                                                     L"Stacktrace: <Stacktrace not available>"}));

    // Running out of memory changes the status alone; the message stays as preset and nothing is
    // logged.
    const Outcome memory = translate([] { throw std::bad_alloc(); });
    EXPECT_EQ(memory.status, mox::STATUS_OUT_OF_MEM);
    EXPECT_EQ(memory.message, L"(unchanged)");
    EXPECT_TRUE(memory.log.empty());

    const Outcome standard = translate([] { throw std::logic_error("bad"); });
    EXPECT_EQ(standard.status, mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(standard.message, L"OBJEncoder::encode failed, exception caught: 'bad'");
    EXPECT_EQ(standard.log, std::vector<std::wstring>{standard.message});

    // An int carries no text to quote, so the message is a fixed sentence after the function name.
    const Outcome other = translate([] { throw 3; });
    EXPECT_EQ(other.status, mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(other.message, L"OBJEncoder::encode failed, unknown exception caught.");
    EXPECT_EQ(other.log, std::vector<std::wstring>{other.message});
}

TEST(EncodeFailure, TheReportReachesTheGenerateErrorCallback) {
    Library library;
    RecordingOutput callbacks;
    try {
        throw moxx::StatusException(mox::STATUS_COULD_NOT_OPEN_FILE);
    } catch (...) {
        common::reportEncodeException("OBJEncoder::encode", 3, &callbacks);
    }
    try {
        throw std::bad_alloc();
    } catch (...) {
        common::reportEncodeException("OBJEncoder::encode", 4, &callbacks);
    }
    // Each entry holds the number passed in, the status and the message. For bad_alloc the message
    // is empty, hence the trailing space after "4 2".
    EXPECT_EQ(callbacks.calls,
              (std::vector<std::wstring>{
                  L"generateError 3 8 OBJEncoder::encode failed, exception caught: 'Could not open file.'",
                  L"generateError 4 2 "}));
}

} // namespace
