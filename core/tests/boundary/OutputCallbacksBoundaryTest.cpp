// A host links only the shipped library: the output callbacks must be reachable through its
// exports, and a host may derive its own callbacks from the exported interfaces.

#include "mox/Callbacks.h"
#include "mox/OutputCallbacks.h"
#include "testsupport/AcceptingCallbacks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A host's own callbacks that keeps the library's default coordinate query: it accepts every
// message and overrides nothing else.
using HostCallbacks = testsupport::AcceptingCallbacks<>;

TEST(OutputCallbacksBoundary, MemoryOutputThroughTheSharedLibrary) {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    mox::MemoryOutputCallbacks* out =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L"errors.txt", &status);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(out->generateError(0, mox::STATUS_OK, L"m"), mox::STATUS_OK);
    std::size_t size = 0;
    const std::uint8_t* bytes = out->getBlock(0, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), "error at shape 0 (status 0): m\r\n");
    EXPECT_EQ(out->progress(1.0f), mox::Callbacks::CONTINUE);
    out->destroy();

    HostCallbacks host;
    EXPECT_EQ(host.lumoGetCoord(0, mox::Callbacks::COORD_PROJECTED_Y, 1, 2, 3, &status), -3.0);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(host.progress(0.5f), mox::Callbacks::CONTINUE);
}

TEST(OutputCallbacksBoundary, FileOutputCreateFailureReportsItsStatus) {
    mox::Status status = mox::STATUS_OK;
    EXPECT_EQ(mox::FileOutputCallbacks::create(nullptr, mox::SimpleOutputCallbacks::SE_UTF8, nullptr, &status),
              nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
}

} // namespace
