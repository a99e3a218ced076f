/*
 * Declares a wrapper that is itself a full set of output callbacks and holds a reference to the
 * writer doing the real work. The library calls the overrides, possibly from several threads, and
 * the host reads the counters afterwards through the getters. A callback that is not overridden
 * here runs the base class's version and does not reach the writer, so a new one needs its own
 * forwarding method. The same instance can serve several runs if resetCounts is called between
 * them.
 */
#pragma once

// The host's output callbacks: everything goes on to a file writer below the output folder; on
// the way the host counts generate errors and rule errors and prints progress.

#include "mox/OutputCallbacks.h"
#include "mox/StringBytesOutput.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace host {

// Streams go on to the file writer unchanged, so its strings may be handed over as their bytes
// just as the writer's own: an encoder then makes them on the workers, not the calling thread.
class HostCallbacks final : public mox::SimpleOutputCallbacks, public mox::StringBytesOutput {
public:
    // files must outlive this object. With a progress stream, progress lines go there, at most
    // five a second, the 100 % line always.
    HostCallbacks(mox::FileOutputCallbacks& files, std::FILE* progressStream);

    // Counts calls of generateError since construction or the last resetCounts, whatever status
    // they carried.
    std::size_t generateErrors() const { return generateErrorCount; }
    // Counts lumoError calls of level LUMO_ERROR; warnings are kept apart, so a run with warnings
    // alone still gives 0 here.
    std::size_t ruleErrors() const { return ruleErrorCount; }
    std::size_t ruleWarnings() const { return ruleWarningCount; }
    std::size_t assetErrors() const { return assetErrorCount; }
    // Also rearms progress, so that the first call of the next run prints without waiting for the
    // interval.
    void resetCounts();

    // The returned status is the writer's, here and in the other overrides that return one;
    // counting an error does not change it.
    mox::Status generateError(std::size_t isIndex, mox::Status status, const wchar_t* message) override;
    mox::Status assetError(std::size_t isIndex, mox::LumoErrorLevel level, const wchar_t* key, const wchar_t* uri,
                           const wchar_t* message) override;
    mox::Status lumoError(std::size_t isIndex, std::int32_t shapeID, mox::LumoErrorLevel level, std::int32_t methodId,
                          std::int32_t pc, const wchar_t* message) override;
    mox::Status lumoPrint(std::size_t isIndex, std::int32_t shapeID, const wchar_t* text) override;
    mox::Status lumoReportBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override;
    mox::Status lumoReportFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override;
    mox::Status lumoReportString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                 const wchar_t* value) override;
    mox::Status evalBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) override;
    mox::Status evalFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) override;
    mox::Status evalString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                           const wchar_t* value) override;
    mox::Status evalBoolArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                              std::size_t count, std::size_t rows) override;
    mox::Status evalFloatArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                               std::size_t count, std::size_t rows) override;
    mox::Status evalStringArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                const wchar_t* const* values, std::size_t count, std::size_t rows) override;
    double lumoGetCoord(std::size_t isIndex, CoordSelector selector, double x, double y, double z,
                        mox::Status* status) override;
    // The writer decides whether to continue; printing has no influence on the answer.
    Continuation progress(float percent) override;

    bool supportsSeeking() const override;
    std::uint64_t open(const wchar_t* encoderId, mox::ContentType contentType, const wchar_t* name,
                       StringEncoding encoding, OpenMode mode, mox::Status* status) override;
    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override;
    mox::Status writeString(std::uint64_t handle, const wchar_t* text) override;
    mox::Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) override;
    std::uint64_t tell(std::uint64_t handle, mox::Status* status) override;
    mox::Status logStats(std::uint64_t handle, const std::size_t* values, std::size_t count,
                         mox::ContentType contentType, const mox::AttributeMap* statistics) override;
    mox::Status close(std::uint64_t handle, const std::size_t* indices, std::size_t count) override;
    mox::Status openLumoErrorBlock(const wchar_t* name) override;
    mox::Status openLumoPrintBlock(const wchar_t* name) override;
    mox::Status openLumoReportBlock(const wchar_t* name) override;
    mox::Status closeLumoErrorBlock() override;
    mox::Status closeLumoPrintBlock() override;
    mox::Status closeLumoReportBlock() override;

    // True only if the writer supports it and agrees for this handle; encoding is meaningful only
    // then.
    bool stringBytesEncoding(std::uint64_t handle, StringEncoding& encoding) const override;

private:
    // Not owned, and a reference, so the writer cannot be exchanged during this object's life.
    mox::FileOutputCallbacks& files;
    // A second view of the same writer, or null if it lacks this interface. It is not owned either
    // and lives as long as files.
    const mox::StringBytesOutput* fileBytes;
    // Null turns the progress lines off. The stream is flushed here but not closed, so closing it
    // is up to the owner.
    std::FILE* progressStream;
    // The counters are atomic so that callbacks on different threads can raise them without a
    // lock.
    std::atomic<std::size_t> generateErrorCount{0};
    std::atomic<std::size_t> ruleErrorCount{0};
    std::atomic<std::size_t> ruleWarningCount{0};
    std::atomic<std::size_t> assetErrorCount{0};
    // Guards progressPrinted and lastProgress, and keeps the printed lines in the order of their
    // time checks.
    std::mutex progressMutex;
    bool progressPrinted = false;
    // Time of the last printed line, from the steady clock, which a change of the system time does
    // not shift. It has meaning only while progressPrinted is true.
    std::chrono::steady_clock::time_point lastProgress;
};

} // namespace host
