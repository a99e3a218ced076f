/*
 * Stands between the library and a file writer: each callback is passed on with its arguments
 * unchanged, and the writer's answer is returned as the result. Three error callbacks also raise
 * counters, two of them print to stderr, and progress prints throttled lines to its own stream.
 * Counting and printing come before the forwarding, so an event is recorded whatever the writer
 * answers. The counters are atomics, while the progress state sits behind a mutex. resetCounts
 * starts both afresh for another run.
 */
#include "HostCallbacks.h"

#include "Text.h"

namespace host {

namespace {

// Progress lines are at least this far apart (five a second), but for the last one.
constexpr std::chrono::milliseconds PROGRESS_INTERVAL{200};

} // namespace

// The cast asks at run time whether the writer also offers StringBytesOutput. If it does not,
// fileBytes is null and stringBytesEncoding answers false from then on.
HostCallbacks::HostCallbacks(mox::FileOutputCallbacks& files, std::FILE* progressStream)
    : files(files), fileBytes(dynamic_cast<const mox::StringBytesOutput*>(&files)), progressStream(progressStream) {}

// Meant for the time between runs: the counters are cleared one after the other, so an error
// reported meanwhile may be wiped or kept.
void HostCallbacks::resetCounts() {
    generateErrorCount = 0;
    ruleErrorCount = 0;
    ruleWarningCount = 0;
    assetErrorCount = 0;
    std::lock_guard<std::mutex> held(progressMutex);
    // Enough to make the next progress call print at once; lastProgress can keep its old value
    // because it is not looked at while this is false.
    progressPrinted = false;
}

// A null message is printed as empty text, but the writer still receives the null pointer.
mox::Status HostCallbacks::generateError(std::size_t isIndex, mox::Status status, const wchar_t* message) {
    ++generateErrorCount;
    std::fprintf(stderr, "generate error (initial shape %zu, status %d): %s\n", isIndex, static_cast<int>(status),
                 narrow(message != nullptr ? message : L"").c_str());
    return files.generateError(isIndex, status, message);
}

mox::Status HostCallbacks::assetError(std::size_t isIndex, mox::LumoErrorLevel level, const wchar_t* key,
                                      const wchar_t* uri, const wchar_t* message) {
    // Lower levels are passed on uncounted. No line is printed here for any level, so on the
    // host's side an asset error shows only in assetErrors().
    if (level == mox::LUMO_ERROR)
        ++assetErrorCount;
    return files.assetError(isIndex, level, key, uri, message);
}

// Errors and warnings are counted apart and printed; any other level goes to the writer without a
// trace here.
mox::Status HostCallbacks::lumoError(std::size_t isIndex, std::int32_t shapeID, mox::LumoErrorLevel level,
                                     std::int32_t methodId, std::int32_t pc, const wchar_t* message) {
    if (level == mox::LUMO_ERROR)
        ++ruleErrorCount;
    else if (level == mox::LUMO_WARNING)
        ++ruleWarningCount;
    if (level == mox::LUMO_ERROR || level == mox::LUMO_WARNING)
        std::fprintf(stderr, "rule %s (initial shape %zu, shape %d): %s\n", level == mox::LUMO_ERROR ? "error" : "warning",
                     isIndex, static_cast<int>(shapeID), narrow(message != nullptr ? message : L"").c_str());
    return files.lumoError(isIndex, shapeID, level, methodId, pc, message);
}

mox::Status HostCallbacks::lumoPrint(std::size_t isIndex, std::int32_t shapeID, const wchar_t* text) {
    return files.lumoPrint(isIndex, shapeID, text);
}

mox::Status HostCallbacks::lumoReportBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) {
    return files.lumoReportBool(isIndex, shapeID, key, value);
}

mox::Status HostCallbacks::lumoReportFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                           double value) {
    return files.lumoReportFloat(isIndex, shapeID, key, value);
}

mox::Status HostCallbacks::lumoReportString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                            const wchar_t* value) {
    return files.lumoReportString(isIndex, shapeID, key, value);
}

mox::Status HostCallbacks::evalBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) {
    return files.evalBool(isIndex, shapeID, key, value);
}

mox::Status HostCallbacks::evalFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) {
    return files.evalFloat(isIndex, shapeID, key, value);
}

mox::Status HostCallbacks::evalString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                      const wchar_t* value) {
    return files.evalString(isIndex, shapeID, key, value);
}

mox::Status HostCallbacks::evalBoolArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                         const bool* values, std::size_t count, std::size_t rows) {
    return files.evalBoolArray(isIndex, shapeID, key, values, count, rows);
}

mox::Status HostCallbacks::evalFloatArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                          const double* values, std::size_t count, std::size_t rows) {
    return files.evalFloatArray(isIndex, shapeID, key, values, count, rows);
}

mox::Status HostCallbacks::evalStringArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                           const wchar_t* const* values, std::size_t count, std::size_t rows) {
    return files.evalStringArray(isIndex, shapeID, key, values, count, rows);
}

// Both the coordinate and the status behind the pointer come from the writer; nothing is filled in
// here.
double HostCallbacks::lumoGetCoord(std::size_t isIndex, CoordSelector selector, double x, double y, double z,
                                   mox::Status* status) {
    return files.lumoGetCoord(isIndex, selector, x, y, z, status);
}

mox::Callbacks::Continuation HostCallbacks::progress(float percent) {
    if (progressStream != nullptr) {
        // Held while printing, so that the time check, the line and the update of lastProgress are
        // one step and two threads cannot both print for the same interval. It is released before
        // the writer's progress is called.
        std::lock_guard<std::mutex> held(progressMutex);
        const auto now = std::chrono::steady_clock::now();
        // After a line at 0 ms, a call at 150 ms prints nothing and one at 210 ms prints and
        // restarts the interval. Calls that print nothing leave lastProgress alone, so frequent
        // calls cannot hold the next line back. The test uses the unrounded value: 99.7 is shown
        // as 100% but is still throttled.
        if (percent >= 100.0f || !progressPrinted || now - lastProgress >= PROGRESS_INTERVAL) {
            std::fprintf(progressStream, "progress: %.0f%%\n", static_cast<double>(percent));
            // A stream to a file or pipe is often fully buffered; without the flush the lines
            // would arrive late and in bulk.
            std::fflush(progressStream);
            progressPrinted = true;
            lastProgress = now;
        }
    }
    return files.progress(percent);
}

// Has to be the writer's own answer, because seek and tell end up there.
bool HostCallbacks::supportsSeeking() const {
    return files.supportsSeeking();
}

// The handle is the writer's own and is given out untranslated. That is why write, seek, tell and
// close can pass it straight back, and why stringBytesEncoding can ask the writer about it.
std::uint64_t HostCallbacks::open(const wchar_t* encoderId, mox::ContentType contentType, const wchar_t* name,
                                  StringEncoding encoding, OpenMode mode, mox::Status* status) {
    return files.open(encoderId, contentType, name, encoding, mode, status);
}

mox::Status HostCallbacks::write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) {
    return files.write(handle, bytes, size);
}

mox::Status HostCallbacks::writeString(std::uint64_t handle, const wchar_t* text) {
    return files.writeString(handle, text);
}

// Without the writer's support this returns false before encoding is touched.
bool HostCallbacks::stringBytesEncoding(std::uint64_t handle, StringEncoding& encoding) const {
    return fileBytes != nullptr && fileBytes->stringBytesEncoding(handle, encoding);
}

mox::Status HostCallbacks::seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) {
    return files.seek(handle, offset, origin);
}

std::uint64_t HostCallbacks::tell(std::uint64_t handle, mox::Status* status) {
    return files.tell(handle, status);
}

mox::Status HostCallbacks::logStats(std::uint64_t handle, const std::size_t* values, std::size_t count,
                                    mox::ContentType contentType, const mox::AttributeMap* statistics) {
    return files.logStats(handle, values, count, contentType, statistics);
}

mox::Status HostCallbacks::close(std::uint64_t handle, const std::size_t* indices, std::size_t count) {
    return files.close(handle, indices, count);
}

// The open and close calls for the error, print and report blocks are passed on in the order they
// arrive; no nesting is tracked here.
mox::Status HostCallbacks::openLumoErrorBlock(const wchar_t* name) {
    return files.openLumoErrorBlock(name);
}

mox::Status HostCallbacks::openLumoPrintBlock(const wchar_t* name) {
    return files.openLumoPrintBlock(name);
}

mox::Status HostCallbacks::openLumoReportBlock(const wchar_t* name) {
    return files.openLumoReportBlock(name);
}

mox::Status HostCallbacks::closeLumoErrorBlock() {
    return files.closeLumoErrorBlock();
}

mox::Status HostCallbacks::closeLumoPrintBlock() {
    return files.closeLumoPrintBlock();
}

mox::Status HostCallbacks::closeLumoReportBlock() {
    return files.closeLumoReportBlock();
}

} // namespace host
