#pragma once

#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace moxx {
class EncodeTasks;
}

namespace i3s {

// Statistics that travel with one written file to the host's logStats: the items are always
// empty here; the content type is 0 for node reports, 1 for geometry, 3 for texture paths.
struct ReportRecord {
    std::vector<std::size_t> items;
    std::int32_t contentType = 0;
    std::shared_ptr<const mox::AttributeMap> attributes;
};
using ReportList = std::vector<ReportRecord>;

// Shares an attribute map built by an AttributeMapBuilder; the last holder destroys it.
std::shared_ptr<const mox::AttributeMap> shareAttributeMap(const mox::AttributeMap* map);

// Where a file's bytes go as they are made.
class ByteSink {
public:
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;

protected:
    ~ByteSink() = default;
};

// The sink that keeps the bytes.
class VectorSink final : public ByteSink {
public:
    void write(const std::uint8_t* data, std::size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    std::vector<std::uint8_t> bytes;
};

// Deflate level 6, gzip wrapper (window bits 31), memory level 8, default strategy, fed as the
// bytes come: the stream is the one gzipCompress makes of them all at once.
class GzipSink final : public ByteSink {
public:
    GzipSink();
    ~GzipSink();
    GzipSink(const GzipSink&) = delete;
    GzipSink& operator=(const GzipSink&) = delete;
    void write(const std::uint8_t* data, std::size_t size) override;
    // Ends the stream; the sink takes no more bytes.
    std::vector<std::uint8_t> finish();

private:
    void* stream;
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint8_t> out;
    void drain();
};

// The sink of every file of a scene layer. Paths are relative with "/" separators.
class Writer {
public:
    virtual ~Writer();
    virtual void open() = 0;
    virtual void close() = 0;
    // True when the whole text was written.
    virtual bool writeText(const std::wstring& path, const std::string& text, const ReportList& reports) = 0;
    bool writeText(const std::wstring& path, const std::string& text) { return writeText(path, text, {}); }
    // The count of bytes written.
    virtual std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                                      bool compress, const ReportList& reports) = 0;
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress) {
        return writeBinary(path, data, size, compress, {});
    }
    // As writeBinary, for bytes the writer may keep instead of copying them.
    virtual std::uint64_t writeOwnedBinary(const std::wstring& path, std::vector<std::uint8_t>&& bytes, bool compress,
                                           const ReportList& reports) {
        return writeBinary(path, bytes.data(), bytes.size(), compress, reports);
    }
    // As writeOwnedBinary, for the size bytes build hands its sink: a writer that compresses on
    // the request's threads may run build there later, as a piece (it must not call the host), at
    // the latest in flush or close, and compress the bytes as they come.
    using Build = std::function<void(ByteSink&)>;
    virtual std::uint64_t writeBuiltBinary(const std::wstring& path, std::uint64_t size, const Build& build,
                                           bool compress, const ReportList& reports);
    // Hands down what is held back, so that what a held build reads may go.
    virtual void flush() {}
    virtual bool reportsEnabled() const = 0;

protected:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
};

// The identity every output entity of the writers is opened under.
inline const wchar_t* const ENCODER_ID = L"com.vorn.mox.codecs.I3SEncoder";

// Opens an output entity (content type geometry, create or overwrite); a failed open throws
// "Error when opening output file. Name: <name>, Status: <status>".
std::uint64_t openOutput(mox::SimpleOutputCallbacks& callbacks, const std::wstring& name,
                         mox::SimpleOutputCallbacks::StringEncoding encoding);
// Hands bytes to an open entity; a failed write throws "Couldn't write to callbacks. File
// handle: <handle>, Status: <status>".
void writeOutput(mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle, const std::uint8_t* data,
                 std::size_t size);
void logReports(mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle, const ReportList& reports);

// Writes each file as its own output entity below a base path (ending with "/").
class FileSystemWriter final : public Writer {
public:
    FileSystemWriter(std::wstring base, mox::SimpleOutputCallbacks* callbacks, bool reportsEnabled);
    void open() override {}
    void close() override {}
    using Writer::writeBinary;
    using Writer::writeText;
    bool writeText(const std::wstring& path, const std::string& text, const ReportList& reports) override;
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress,
                              const ReportList& reports) override;
    bool reportsEnabled() const override { return reports; }

private:
    void writeEntity(const std::wstring& path, const std::uint8_t* data, std::uint64_t size,
                     mox::SimpleOutputCallbacks::StringEncoding encoding, const ReportList& reportList);

    std::wstring base;
    mox::SimpleOutputCallbacks* callbacks;
    bool reports;
};

struct GzipFile;
struct GzipRound;
class GzipQueue;

// Gzip-compresses documents and the binary resources that ask for it, appending ".gz" to their
// paths; owns the writer below it.
// With tasks, the files to compress are copied (or, when built, kept as their builds) and held
// back in rounds (at most MAX_HELD_FILES or MAX_HELD_BYTES each), made and compressed on the
// request's threads and written in the order they came, before any file that is not compressed,
// at flush and at close; a write then reports the bytes it was given, and a failure below passes
// on from the write, flush or close that hands it down. Where the tasks start pieces, the workers
// compress each file as it comes while the caller makes the next ones; a round is written when
// the one after it is full or at flush, close or a file that is not compressed, whichever comes
// first, its first failure in writing order passing on before any of its files is written.
// Elsewhere a round is compressed side by side, largest first, when it would be written. A round
// must hold several node geometry buffers (a few MiB each) for every thread to get one; a build
// holds only its inputs until it runs, and the held outputs are compressed.
class GZipWriter final : public Writer {
public:
    static constexpr std::size_t MAX_HELD_FILES = 64;
    static constexpr std::uint64_t MAX_HELD_BYTES = std::uint64_t{32} << 20;

    explicit GZipWriter(std::unique_ptr<Writer> inner, moxx::EncodeTasks* tasks = nullptr);
    ~GZipWriter() override;
    void open() override { inner->open(); }
    void close() override;
    using Writer::writeBinary;
    using Writer::writeText;
    bool writeText(const std::wstring& path, const std::string& text, const ReportList& reports) override;
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress,
                              const ReportList& reports) override;
    // A file to compress is held as given, without a copy.
    std::uint64_t writeOwnedBinary(const std::wstring& path, std::vector<std::uint8_t>&& bytes, bool compress,
                                   const ReportList& reports) override;
    // A file to compress is held as its build, made in the piece that compresses it.
    std::uint64_t writeBuiltBinary(const std::wstring& path, std::uint64_t size, const Build& build, bool compress,
                                   const ReportList& reports) override;
    void flush() override { writeHeld(); }
    bool reportsEnabled() const override { return inner->reportsEnabled(); }

private:
    void hold(const std::wstring& path, std::vector<std::uint8_t> bytes, const ReportList& reports, std::uint64_t size,
              Build build = {});
    // Writes the round before and closes the one being filled.
    void closeRound();
    // Waits for the closed round (or compresses it) and writes its files in order.
    void writeClosed();
    // Compresses what is held and writes it in order.
    void writeHeld();

    std::unique_ptr<Writer> inner;
    moxx::EncodeTasks* tasks;
    std::unique_ptr<GzipRound> filling;
    std::unique_ptr<GzipRound> closed;
    // Declared after the rounds, so that it goes first: its pieces read them.
    std::unique_ptr<GzipQueue> queue;
    bool queueRefused = false;
};

// Deflate level 6, gzip wrapper (window bits 31), memory level 8, default strategy; out is
// replaced by the stream. Inputs past 32 bits are fed to zlib in pieces.
void gzipCompress(const std::uint8_t* data, std::uint64_t size, std::vector<std::uint8_t>& out);

// Collects the files as stored entries of a zip archive in an exclusive temporary file, then
// streams the archive to one output entity in 50 MiB pieces on close. A writer destroyed
// without close (or after a failed one) closes the archive and deletes the temporary file.
class PackageWriter final : public Writer {
public:
    PackageWriter(std::wstring packageName, mox::SimpleOutputCallbacks* callbacks, bool reportsEnabled);
    ~PackageWriter() override;
    void open() override;
    void close() override;
    using Writer::writeBinary;
    using Writer::writeText;
    bool writeText(const std::wstring& path, const std::string& text, const ReportList& reports) override;
    std::uint64_t writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool compress,
                              const ReportList& reports) override;
    bool reportsEnabled() const override { return reports; }

    // The temporary archive while the package is open (empty otherwise).
    const std::string& temporaryPath() const { return tempPath; }

private:
    void copyToCallbacks();
    void discard() noexcept;

    std::wstring packageName;
    std::string tempPath;
    // The temporary file's descriptor from its exclusive creation until the zip takes it.
    int createdFile = -1;
    void* zip = nullptr;
    mox::SimpleOutputCallbacks* callbacks;
    bool reports;
};

} // namespace i3s
