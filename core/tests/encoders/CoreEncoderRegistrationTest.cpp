/*
 * Starts the library and checks what start-up has registered: the listed encoder ids, a log line
 * for each, the default option keys of two encoders and the objects their factories make. The log
 * handler has to exist before mox::init so that it sees the registration messages. The checks
 * between init and destroy rely on that one started library, and the options and callbacks handed
 * to the factories are owned by the test.
 */
#include "EncoderTestSupport.h"

#include "core/moxx/encoders/LumoPrintEncoder.h"
#include "core/moxx/encoders/OcclusionEncoder.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Init.h"
#include "moxx/ExtensionManager.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace enctest;

// Kept in alphabetical order, because the listing is compared as one string and a different order
// would fail.
const wchar_t* const CORE_ENCODERS[] = {
    L"com.vorn.mox.core.AttributeEvalEncoder", L"com.vorn.mox.core.LumoErrorEncoder",
    L"com.vorn.mox.core.LumoPrintEncoder",     L"com.vorn.mox.core.LumoReportEncoder",
    L"com.vorn.mox.core.OcclusionEncoder",
};

std::vector<std::wstring> optionKeys(const wchar_t* id) {
    const moxx::MOXUtils::ObjectPtr<const mox::EncoderInfo> info(mox::createEncoderInfo(id));
    std::size_t count = 0;
    // The key pointers are not relied on after info is released at return, so they are copied into
    // strings; sorting makes the comparison independent of their order.
    const wchar_t* const* keys = info->getDefaultOptionKeys(&count);
    std::vector<std::wstring> out(keys, keys + count);
    std::sort(out.begin(), out.end());
    return out;
}

// Each test case runs in its own process, so it may start the library once.
TEST(CoreEncoderRegistration, StartUpRegistersTheFiveCoreEncoders) {
    testsupport::CapturingLogHandler log;
    // Starting from an error value makes the check fail if the call leaves status unwritten.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const mox::Object* library = mox::init(nullptr, 0, mox::LOG_INFO, &status);
    ASSERT_EQ(status, mox::STATUS_OK);

    wchar_t buffer[1024] = {};
    std::size_t capacity = 1024;
    mox::listEncoderIds(buffer, &capacity, &status);
    ASSERT_EQ(status, mox::STATUS_OK);
    // Each id is followed by a semicolon, the last one too.
    std::wstring expected;
    for (const wchar_t* id : CORE_ENCODERS)
        expected += std::wstring(id) + L";";
    EXPECT_EQ(std::wstring(buffer), expected);

    const auto messages = log.messages();
    for (const wchar_t* id : CORE_ENCODERS) {
        const auto line = std::find_if(messages.begin(), messages.end(), [&](const std::wstring& m) {
            return m.find(id) != std::wstring::npos && m.find(L"(1.0)") != std::wstring::npos;
        });
        EXPECT_NE(line, messages.end()) << id;
    }

    EXPECT_EQ(optionKeys(L"com.vorn.mox.core.AttributeEvalEncoder"),
              (std::vector<std::wstring>{L"errorHandling", L"name", L"shapeId"}));
    EXPECT_EQ(optionKeys(L"com.vorn.mox.core.OcclusionEncoder"), std::vector<std::wstring>{L"errorHandling"});

    // The factories make the encoders of their rows.
    RecordingCallbacks callbacks;
    const MapPtr printOptions = Options{}.make();
    const auto print = moxx::ExtensionManager::instance()->createEncoder(L"com.vorn.mox.core.LumoPrintEncoder",
                                                                         printOptions.get(), &callbacks);
    // A null encoder fails here as well, since dynamic_cast of null gives null; stopping at once
    // protects the getID call below.
    ASSERT_NE(dynamic_cast<LumoPrintEncoder*>(print.get()), nullptr);
    EXPECT_EQ(print->getID(), L"com.vorn.mox.core.LumoPrintEncoder");
    const MapPtr occlusionOptions = Options{.name = nullptr}.make();
    const auto occlusion = moxx::ExtensionManager::instance()->createEncoder(L"com.vorn.mox.core.OcclusionEncoder",
                                                                             occlusionOptions.get(), &callbacks);
    ASSERT_NE(dynamic_cast<OcclusionEncoder*>(occlusion.get()), nullptr);
    EXPECT_TRUE(static_cast<OcclusionEncoder*>(occlusion.get())->getOcclusionHandles().empty());

    library->destroy();
}

} // namespace
