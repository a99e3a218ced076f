/*
 * Carries the files of a scene layer to the host's callbacks, either as one output entity per file
 * or through a gzip stage that sits on top of another writer. Host failures become exceptions that
 * travel up through the writers. Without tasks the gzip stage compresses and hands down each file
 * at once. With tasks, hold fills a round, closeRound retires it and writeClosed passes its files
 * down, so at most two rounds exist at a time. Held files reach the writer below only through a
 * later write, flush or close, so a run has to end with close.
 */
#include "i3s/Writer.h"

#include "i3s/GzipQueue.h"

#include "moxx/EncodeTasks.h"
#include "moxx/MOXUtils.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <stdexcept>

namespace i3s {

Writer::~Writer() = default;

// Runs the build at once into memory and passes the result to writeOwnedBinary, a virtual call, so
// a derived writer can still take the buffer over. Here size only reserves space; the length
// written is what the build really produced.
std::uint64_t Writer::writeBuiltBinary(const std::wstring& path, std::uint64_t size, const Build& build, bool compress,
                                       const ReportList& reports) {
    VectorSink sink;
    sink.bytes.reserve(static_cast<std::size_t>(size));
    build(sink);
    return writeOwnedBinary(path, std::move(sink.bytes), compress, reports);
}

// The map is released through ObjectDestroyer, not plain delete. Each call starts a reference
// count of its own, so a map may be passed here only once and its maker must no longer destroy it.
std::shared_ptr<const mox::AttributeMap> shareAttributeMap(const mox::AttributeMap* map) {
    return std::shared_ptr<const mox::AttributeMap>(map, moxx::MOXUtils::ObjectDestroyer());
}

std::uint64_t openOutput(mox::SimpleOutputCallbacks& callbacks, const std::wstring& name,
                         mox::SimpleOutputCallbacks::StringEncoding encoding) {
    mox::Status status = mox::STATUS_OK;
    const std::uint64_t handle = callbacks.open(ENCODER_ID, mox::CT_GEOMETRY, name.c_str(), encoding,
                                                mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    // A failed open leaves by exception, so a returned handle is open and the caller has to close
    // it.
    if (status != mox::STATUS_OK)
        throw std::runtime_error("Error when opening output file. Name: " + util::StringUtils::toOSNarrow(name) +
                                 ", Status: " + std::to_string(static_cast<std::int32_t>(status)));
    return handle;
}

// The entity stays open when this throws; closing it is left to the caller, as writeEntity does.
void writeOutput(mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle, const std::uint8_t* data,
                 std::size_t size) {
    const mox::Status status = callbacks.write(handle, data, size);
    if (status != mox::STATUS_OK)
        throw std::runtime_error("Couldn't write to callbacks. File handle: " + std::to_string(handle) +
                                 ", Status: " + std::to_string(static_cast<std::int32_t>(status)));
}

// Needs an entity that is still open, so it runs between the write and the close. A record without
// items passes a null pointer and a count of 0.
void logReports(mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle, const ReportList& reports) {
    for (const ReportRecord& r : reports)
        callbacks.logStats(handle, r.items.empty() ? nullptr : r.items.data(), r.items.size(),
                           static_cast<mox::ContentType>(r.contentType), r.attributes.get());
}

FileSystemWriter::FileSystemWriter(std::wstring base, mox::SimpleOutputCallbacks* callbacks, bool reportsEnabled)
    : base(std::move(base)), callbacks(callbacks), reports(reportsEnabled) {}

void FileSystemWriter::writeEntity(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                   mox::SimpleOutputCallbacks::StringEncoding encoding, const ReportList& reportList) {
    const std::wstring name = base + path;
    const std::uint64_t handle = openOutput(*callbacks, name, encoding);
    try {
        writeOutput(*callbacks, handle, data, static_cast<std::size_t>(size));
        logReports(*callbacks, handle, reportList);
    } catch (...) {
        // The status of this close is ignored so that the first failure is the one that passes on.
        callbacks->close(handle, nullptr, 0);
        throw;
    }
    // On the normal path the close counts too: a file whose close fails is reported as an error
    // even though its bytes were accepted.
    const mox::Status status = callbacks->close(handle, nullptr, 0);
    if (status != mox::STATUS_OK)
        throw std::runtime_error("Error when closing output file. Name: " + util::StringUtils::toOSNarrow(name) +
                                 ", Status: " + std::to_string(static_cast<std::int32_t>(status)));
}

// Returns true or throws; there is no false result.
bool FileSystemWriter::writeText(const std::wstring& path, const std::string& text, const ReportList& reportList) {
    writeEntity(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                mox::SimpleOutputCallbacks::SE_UTF8, reportList);
    return true;
}

// The compress flag is ignored and the bytes go out as given. Compression belongs to GZipWriter,
// which passes false to the writer below it.
std::uint64_t FileSystemWriter::writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                            bool, const ReportList& reportList) {
    writeEntity(path, data, size, mox::SimpleOutputCallbacks::SE_NATIVE, reportList);
    return size;
}

// A null tasks selects direct compression in the calling thread. The tasks are not owned and must
// outlive this writer.
GZipWriter::GZipWriter(std::unique_ptr<Writer> inner, moxx::EncodeTasks* tasks)
    : inner(std::move(inner)), tasks(tasks) {}

// What is still held when the writer goes unclosed is dropped, as the writers below drop theirs;
// the queue goes first and waits for its pieces, which read the rounds.
GZipWriter::~GZipWriter() = default;

// What is held must go down while the inner writer still takes files. If that throws, the inner
// writer is not closed here.
void GZipWriter::close() {
    writeHeld();
    inner->close();
}

// Needs tasks. A file comes either with its bytes or, with bytes empty, as a build; size is its
// uncompressed length in both cases and is what the limits count.
void GZipWriter::hold(const std::wstring& path, std::vector<std::uint8_t> bytes, const ReportList& reports,
                      std::uint64_t size, Build build) {
    if (!filling)
        filling = std::make_unique<GzipRound>(MAX_HELD_FILES);
    filling->files.push_back({path, std::move(bytes), reports, std::move(build), size, nullptr});
    filling->bytes += size;
    // The queue is started by the first held file and again after writeHeld has ended it. Once a
    // start is refused it is not tried again, and rounds are compressed in writeClosed.
    if (!queue && !queueRefused) {
        queue = std::make_unique<GzipQueue>(*tasks);
        if (!queue->start()) {
            queue.reset();
            queueRefused = true;
        }
    }
    if (queue)
        queue->queueLast(*filling);
    // Checked after the file is added, so the last one may carry the round past the byte limit: 20
    // MiB held plus a file of 15 MiB closes a round of 35 MiB.
    if (filling->files.size() >= MAX_HELD_FILES || filling->bytes >= MAX_HELD_BYTES)
        closeRound();
}

// The older round is written first, which keeps the files in order and empties closed for the next
// one. filling is null afterwards, and hold makes a new round when needed.
void GZipWriter::closeRound() {
    writeClosed();
    closed = std::move(filling);
}

void GZipWriter::writeClosed() {
    if (!closed)
        return;
    // The round is let go however this ends.
    const std::unique_ptr<GzipRound> round = std::move(closed);
    std::vector<GzipFile>& files = round->files;
    if (queue) {
        // The files may be read only after this returns, since workers may still be filling them.
        queue->complete(*round);
    } else {
        // Largest first: the round lasts as long as its last piece, and one geometry buffer takes
        // many times a document's time.
        std::vector<std::size_t> order(files.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Only the order of compression changes: sizes 1, 9, 4 give the indices 1, 2, 0, while the
        // files themselves stay in the order they came.
        std::stable_sort(order.begin(), order.end(),
                         [&files](std::size_t a, std::size_t b) { return files[a].size > files[b].size; });
        tasks->run(files.size(), [&](std::size_t k) { compressFile(files[order[k]]); });
    }
    // The first file's failure in writing order passes on, whatever the order the pieces ran in.
    for (const GzipFile& file : files)
        if (file.failure)
            std::rethrow_exception(file.failure);
    for (GzipFile& file : files) {
        // The bytes are a gzip stream already, hence false for compress. Each buffer is let go
        // right after its write, so memory falls as the round is written.
        inner->writeBinary(file.path + L".gz", file.bytes.data(), file.bytes.size(), false, file.reports);
        file.bytes = {};
    }
}

void GZipWriter::writeHeld() {
    // Two steps, oldest first: closeRound writes the closed round and moves the filling one into
    // its place, then writeClosed writes that one. With nothing held both do nothing.
    closeRound();
    writeClosed();
    // Nothing is held: the run ends, and the workers are free for other pieces.
    if (queue) {
        queue->close();
        queue.reset();
    }
}

bool GZipWriter::writeText(const std::wstring& path, const std::string& text, const ReportList& reports) {
    if (tasks != nullptr) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        // The text is copied because the caller may drop it before the round is compressed. The
        // true returned below means accepted; a later failure shows as an exception.
        hold(path, std::vector<std::uint8_t>(bytes, bytes + text.size()), reports, text.size());
        return true;
    }
    std::vector<std::uint8_t> z;
    gzipCompress(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), z);
    // Compares with the compressed length, since that is what the inner writer was given.
    return inner->writeBinary(path + L".gz", z.data(), z.size(), false, reports) == z.size();
}

std::uint64_t GZipWriter::writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                      bool compress, const ReportList& reports) {
    if (!compress) {
        // Files held earlier go down before this one, so the inner writer sees them in the order
        // of the calls.
        if (tasks != nullptr)
            writeHeld();
        return inner->writeBinary(path, data, size, false, reports);
    }
    if (tasks != nullptr) {
        hold(path, std::vector<std::uint8_t>(data, data + size), reports, size);
        return size;
    }
    std::vector<std::uint8_t> z;
    gzipCompress(data, size, z);
    // Returns the inner writer's count of compressed bytes, whereas the held branch returns the
    // uncompressed size.
    return inner->writeBinary(path + L".gz", z.data(), z.size(), false, reports);
}

std::uint64_t GZipWriter::writeOwnedBinary(const std::wstring& path, std::vector<std::uint8_t>&& bytes, bool compress,
                                           const ReportList& reports) {
    if (!compress || tasks == nullptr)
        return writeBinary(path, bytes.data(), bytes.size(), compress, reports);
    // Read before the move, which takes the contents of bytes.
    const std::uint64_t size = bytes.size();
    hold(path, std::move(bytes), reports, size);
    return size;
}

std::uint64_t GZipWriter::writeBuiltBinary(const std::wstring& path, std::uint64_t size, const Build& build,
                                           bool compress, const ReportList& reports) {
    // The qualified call runs the base version, which builds in memory and comes back through this
    // class's writeOwnedBinary and writeBinary.
    if (!compress || tasks == nullptr)
        return Writer::writeBuiltBinary(path, size, build, compress, reports);
    hold(path, {}, reports, size, build);
    return size;
}

} // namespace i3s
