#pragma once

#include "mox/OutputCallbacks.h"
#include "testsupport/AcceptingCallbacks.h"

#include <cstddef>
#include <cstdint>
#include <cwchar>

// Output callbacks of the encoder benchmarks that only count the bytes they receive, one stream
// without seeking.
struct ByteCountingOutput final : testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    bool supportsSeeking() const override { return false; }
    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       mox::Status* status) override {
        ++files;
        *status = mox::STATUS_OK;
        return 1;
    }
    mox::Status write(std::uint64_t, const std::uint8_t*, std::size_t size) override {
        bytes += size;
        return mox::STATUS_OK;
    }
    // Text counts a byte per character: the encoders' text is ASCII.
    mox::Status writeString(std::uint64_t, const wchar_t* text) override {
        bytes += std::wcslen(text);
        return mox::STATUS_OK;
    }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_OK; }
    std::uint64_t tell(std::uint64_t, mox::Status*) override { return 0; }
    mox::Status close(std::uint64_t, const std::size_t*, std::size_t) override { return mox::STATUS_OK; }
};
