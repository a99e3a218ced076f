/*
 * An output sink with one slot: write copies the caller's bytes into it, data and size look at it,
 * and release hands it over and leaves it empty. The open flag matters to open and close alone;
 * writing and reading the slot work regardless of it. Messages, reports and statistics are
 * accepted and dropped, while text output and positioning answer with a failure status.
 */
#pragma once

#include "mox/Callbacks.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Output callbacks that keep the bytes of the last write in memory: the RAW texture encoder run as
// an image scaler writes its pixels here. Every write replaces what an earlier one left; close
// makes the object ready to be opened again.
class SingleWriteOutputCallbacks final : public mox::SimpleOutputCallbacks {
public:
    SingleWriteOutputCallbacks() = default;
    ~SingleWriteOutputCallbacks() override = default;

    // Success is answered and the message is lost, so nobody can learn of an encoder's error by
    // asking this object.
    mox::Status generateError(std::size_t, mox::Status, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status assetError(std::size_t, mox::LumoErrorLevel, const wchar_t*, const wchar_t*, const wchar_t*) override {
        return mox::STATUS_OK;
    }
    mox::Status lumoError(std::size_t, std::int32_t, mox::LumoErrorLevel, std::int32_t, std::int32_t,
                          const wchar_t*) override {
        return mox::STATUS_OK;
    }
    mox::Status lumoPrint(std::size_t, std::int32_t, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status lumoReportBool(std::size_t, std::int32_t, const wchar_t*, bool) override { return mox::STATUS_OK; }
    mox::Status lumoReportFloat(std::size_t, std::int32_t, const wchar_t*, double) override { return mox::STATUS_OK; }
    mox::Status lumoReportString(std::size_t, std::int32_t, const wchar_t*, const wchar_t*) override {
        return mox::STATUS_OK;
    }
    mox::Status evalBool(std::size_t, std::int32_t, const wchar_t*, bool) override { return mox::STATUS_OK; }
    mox::Status evalFloat(std::size_t, std::int32_t, const wchar_t*, double) override { return mox::STATUS_OK; }
    mox::Status evalString(std::size_t, std::int32_t, const wchar_t*, const wchar_t*) override {
        return mox::STATUS_OK;
    }
    mox::Status evalBoolArray(std::size_t, std::int32_t, const wchar_t*, const bool*, std::size_t,
                              std::size_t) override {
        return mox::STATUS_OK;
    }
    mox::Status evalFloatArray(std::size_t, std::int32_t, const wchar_t*, const double*, std::size_t,
                               std::size_t) override {
        return mox::STATUS_OK;
    }
    mox::Status evalStringArray(std::size_t, std::int32_t, const wchar_t*, const wchar_t* const*, std::size_t,
                                std::size_t) override {
        return mox::STATUS_OK;
    }
    // The status pointer is left untouched, so a caller that reads it finds its own earlier value.
    double lumoGetCoord(std::size_t, CoordSelector, double, double, double, mox::Status*) override { return 0.0; }
    // This object never asks the encoder to stop.
    Continuation progress(float) override { return CONTINUE; }

    // Agrees with seek and tell, which both fail.
    bool supportsSeeking() const override { return false; }
    // Status 8 when already open; the object is open afterwards in both cases. Handle 0.
    std::uint64_t open(const wchar_t* encoderId, mox::ContentType contentType, const wchar_t* name,
                       StringEncoding encoding, OpenMode mode, mox::Status* status) override;
    // Replaces rather than appends: after writes of 10 and then 4 bytes, size() is 4. An encoder
    // must therefore deliver its output in one call.
    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override;
    // Fails without touching the kept bytes.
    mox::Status writeString(std::uint64_t, const wchar_t*) override { return mox::STATUS_FILE_WRITE_FAILED; }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_FILE_SEEK_FAILED; }
    // The 0 returned is no position; the failure shows only in the status, if one is passed.
    std::uint64_t tell(std::uint64_t, mox::Status* status) override;
    mox::Status logStats(std::uint64_t, const std::size_t*, std::size_t, mox::ContentType,
                         const mox::AttributeMap*) override {
        return mox::STATUS_OK;
    }
    // Status 9 when not open.
    mox::Status close(std::uint64_t handle, const std::size_t* indices, std::size_t count) override;
    // Blocks are not tracked, so opening and closing calls need not pair up.
    mox::Status openLumoErrorBlock(const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status openLumoPrintBlock(const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status openLumoReportBlock(const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status closeLumoErrorBlock() override { return mox::STATUS_OK; }
    mox::Status closeLumoPrintBlock() override { return mox::STATUS_OK; }
    mox::Status closeLumoReportBlock() override { return mox::STATUS_OK; }

    // Still owned here: the pointer holds until the next write, release or destruction, and is
    // null before the first write.
    const std::uint8_t* data() const { return kept.get(); }
    std::size_t size() const { return keptSize; }
    // Hands the kept bytes (allocated with new[]) to the caller.
    std::uint8_t* release();

private:
    // Neither open nor close clears the slot, so the bytes can be fetched after close.
    bool isOpen = false;
    // Byte count of kept; the two must change together.
    std::size_t keptSize = 0;
    std::unique_ptr<std::uint8_t[]> kept;
};
