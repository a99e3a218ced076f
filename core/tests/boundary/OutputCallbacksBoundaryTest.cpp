// A host links only the shipped library: the output callbacks must be reachable through its
// exports, and a host may derive its own callbacks from the exported interfaces.

#include "mox/Callbacks.h"
#include "mox/OutputCallbacks.h"
#include "mox/RoomReservingOutput.h"
#include "mox/StringBytesOutput.h"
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

// A host's callbacks that forward streams to a built-in output answer for string bytes with that
// output's answer, which a host reaches only by a cast across the library's exports.
TEST(OutputCallbacksBoundary, BuiltInOutputsTellTheirStringBytesThroughTheSharedLibrary) {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    mox::MemoryOutputCallbacks* out =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L"", &status);
    ASSERT_NE(out, nullptr);
    const auto* bytes = dynamic_cast<const mox::StringBytesOutput*>(static_cast<mox::SimpleOutputCallbacks*>(out));
    ASSERT_NE(bytes, nullptr);
    const std::uint64_t handle =
        out->open(L"test.encoder", mox::CT_UNDEFINED, L"a.txt", mox::SimpleOutputCallbacks::SE_NATIVE,
                  mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    auto encoding = mox::SimpleOutputCallbacks::SE_UTF16;
    EXPECT_TRUE(bytes->stringBytesEncoding(handle, encoding));
    EXPECT_EQ(encoding, mox::SimpleOutputCallbacks::SE_NATIVE);
    EXPECT_FALSE(bytes->stringBytesEncoding(handle + 1, encoding));
    // The codecs reserve the memory output's room through the same kind of cast.
    EXPECT_NE(dynamic_cast<mox::RoomReservingOutput*>(static_cast<mox::SimpleOutputCallbacks*>(out)), nullptr);
    EXPECT_EQ(out->close(handle, nullptr, 0), mox::STATUS_OK);
    out->destroy();
}

} // namespace
