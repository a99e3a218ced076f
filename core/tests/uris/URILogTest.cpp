/*
 * Checks what the log formatter writes for a URI pointer: the URI's own text when it is valid, and
 * otherwise one of two fixed placeholders, which tell a null pointer from a URI that did not
 * parse.
 */
#include "moxx/LogFormatter.h"
#include "moxx/URI.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

namespace {

TEST(URILog, FormatterPrintsURIs) {
    testsupport::CapturingLogHandler capture;
    moxx::LogInfo("uri %1%") % moxx::URI::create(L"file:/a%20b.png");
    moxx::LogInfo("uri %1%") % std::shared_ptr<moxx::URI>();
    moxx::LogInfo("uri %1%") % moxx::URI::create(L"no scheme");
    moxx::LogFormatter(mox::LOG_WARNING, "%1% and %2%") % moxx::URI::create(L"builtin:cube") % moxx::URI::create();
    const std::vector<std::wstring> expected = {L"uri file:/a%20b.png", L"uri (invalid url pointer)",
                                                L"uri (invalid url content)",
                                                L"builtin:cube and (invalid url content)"};
    EXPECT_EQ(capture.messages(), expected);
}

} // namespace
