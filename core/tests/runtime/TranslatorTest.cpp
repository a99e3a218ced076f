/*
 * Throws one kind of exception after another and checks what the translator makes of it: a status
 * as return value and output, a message for the caller and entries in the log. Each test creates
 * its log handler first, then lets the helper throw and translate, and last reads the captured
 * entries. Status exceptions keep their own status, running out of memory has one of its own, and
 * the other kinds end as the unspecified error. The final test makes logging itself fail and
 * expects the status to arrive all the same.
 */
#include "moxx/StatusException.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/ExceptionTranslator.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using testsupport::CapturingLogHandler;

// The translator gets no exception argument, so it has to be called inside the catch block, while
// the exception is still the current one.
template <typename Throw>
mox::Status translate(Throw thrower, const char* name, mox::Status* status, std::wstring* message) {
    try {
        thrower();
    } catch (...) {
        return util::translateException(name, status, message);
    }
    // Reached only if the thrower returns normally. The failure is recorded without leaving the
    // function, so the return below is still needed.
    ADD_FAILURE() << "nothing was thrown";
    return mox::STATUS_OK;
}

TEST(Translator, RuntimeErrorLogsTextAndStackTrace) {
    CapturingLogHandler capture;
    mox::Status status = mox::STATUS_OK;
    std::wstring message;
    const auto result =
        translate([] { throw util::RuntimeErrorST(std::string("broken")); }, "mox::init", &status, &message);
    EXPECT_EQ(result, mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, L"mox::init failed, exception caught: 'broken'");
    EXPECT_EQ(entries[0].level, mox::LOG_ERROR);
    EXPECT_EQ(entries[1].message, L"Stacktrace: <Stacktrace not available>");
    // The caller's message is the first log entry alone; the stack trace goes only to the log.
    EXPECT_EQ(message, entries[0].message);
}

TEST(Translator, StatusExceptionYieldsItsStatus) {
    CapturingLogHandler capture;
    mox::Status status = mox::STATUS_OK;
    // The message pointer is null here and both outputs are null in the next test, so each output
    // is optional and the return value carries the status regardless.
    const auto result = translate([] { throw moxx::StatusException(mox::STATUS_ENCODER_NOT_FOUND); },
                                  "mox::createEncoderInfo", &status, nullptr);
    EXPECT_EQ(result, mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(status, mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(capture.messages(), (std::vector<std::wstring>{
                                      L"mox::createEncoderInfo failed, exception caught: 'Encoder not found.'",
                                      L"Status code = 20 = Encoder not found.",
                                  }));
}

TEST(Translator, StatusExceptionWithMessage) {
    CapturingLogHandler capture;
    const auto result =
        translate([] { throw moxx::StatusException(mox::STATUS_UNKNOWN_FORMAT, "xyz"); }, "f", nullptr, nullptr);
    EXPECT_EQ(result, mox::STATUS_UNKNOWN_FORMAT);
    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_EQ(capture.messages()[0], L"f failed, exception caught: 'Unknown format. xyz'");
}

// A host shows the text of a failed generate: running out of memory has one too.
TEST(Translator, OutOfMemoryIsNamedInTheMessage) {
    CapturingLogHandler capture;
    mox::Status status = mox::STATUS_OK;
    std::wstring message;
    const auto result = translate([] { throw std::bad_alloc(); }, "mox::generate", &status, &message);
    EXPECT_EQ(result, mox::STATUS_OUT_OF_MEM);
    EXPECT_EQ(status, mox::STATUS_OUT_OF_MEM);
    EXPECT_EQ(message, L"mox::generate failed, out of memory.");
    // Out of memory is logged as a single entry, equal to the caller's message, with no status
    // line after it.
    EXPECT_EQ(capture.messages(), std::vector<std::wstring>{message});
}

TEST(Translator, StandardAndUnknownExceptions) {
    CapturingLogHandler capture;
    std::wstring message;
    // The two bytes C3 A9 are the UTF-8 form of U+00E9, so the text must be decoded, not widened
    // byte by byte.
    EXPECT_EQ(translate([] { throw std::logic_error("bad \xC3\xA9"); }, "g", nullptr, &message),
              mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(message, L"g failed, exception caught: 'bad \u00e9'");
    // An int is not derived from std::exception and has no text to read, so the message names only
    // the function.
    EXPECT_EQ(translate([] { throw 42; }, "h", nullptr, &message), mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(message, L"h failed, unknown exception caught.");
    EXPECT_EQ(capture.messages(), (std::vector<std::wstring>{L"g failed, exception caught: 'bad \u00e9'",
                                                             L"h failed, unknown exception caught."}));
}

// A handler that throws must not make the translator throw.
class ThrowingHandler : public CapturingLogHandler {
public:
    // Overrides the capturing, so nothing is recorded and every event delivered here ends in an
    // exception.
    void handleLogEvent(const wchar_t*, mox::LogLevel) override { throw std::runtime_error("handler failed"); }
};

TEST(Translator, NeverThrowsWhenLoggingFails) {
    ThrowingHandler handler;
    mox::Status status = mox::STATUS_OK;
    // The status must be set even though the log call throws, and the handler's exception must not
    // replace the one being translated.
    EXPECT_NO_THROW(translate([] { throw moxx::StatusException(mox::STATUS_KEY_NOT_FOUND); }, "f", &status, nullptr));
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
}

} // namespace
