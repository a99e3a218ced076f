#pragma once

#include "i3s/Writer.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moxx {
class EncodeTasks;
}

namespace i3s {

// A file the gzip writer holds: its input (bytes, or the build that makes them), then its gzip
// stream or the failure that stopped it.
struct GzipFile {
    std::wstring path;
    std::vector<std::uint8_t> bytes;
    ReportList reports;
    Writer::Build build;
    std::uint64_t size = 0; // of the input
    std::exception_ptr failure;
};

// Replaces the file's input by its gzip stream, or keeps the failure.
void compressFile(GzipFile& file) noexcept;

// Files checked and written together: a failure among them passes on before any is written. Its
// list never grows past its reserve, so that the files stay where the workers find them.
struct GzipRound {
    explicit GzipRound(std::size_t capacity) { files.reserve(capacity); }
    std::vector<GzipFile> files;
    std::uint64_t bytes = 0;
    std::size_t compressed = 0; // under the queue's lock
};

// One started run on the request's workers whose pieces compress files round after round as
// they are queued, until the queue is closed: no worker waits at the end of a round while others
// still compress its last files.
class GzipQueue {
public:
    // The pieces handed out: one for each worker there may be; those left over when the queue
    // closes find it empty.
    static constexpr std::size_t PIECES = 64;

    explicit GzipQueue(moxx::EncodeTasks& tasks);
    // Closes the queue: what is queued is still compressed, since the pieces read the rounds.
    ~GzipQueue();
    GzipQueue(const GzipQueue&) = delete;
    GzipQueue& operator=(const GzipQueue&) = delete;

    // False when the tasks started nothing: the caller compresses the rounds itself.
    bool start();
    // Queues the round's last file.
    void queueLast(GzipRound& round);
    // Returns once every file of the round is compressed; until then compresses queued files here.
    void complete(GzipRound& round);
    // Compresses what is queued and ends the run.
    void close();

private:
    struct Queued {
        GzipFile* file;
        GzipRound* round;
    };
    void drain();
    // Compresses one queued file of the oldest round and counts it with that round; the lock is
    // held on entry and exit. A round lasts as long as its last file, and one geometry buffer takes
    // many times a document's time: the workers take the largest first, while the calling thread,
    // which waits for a round, takes the smallest, so as not to hold the round up itself.
    void compressOne(std::unique_lock<std::mutex>& lock, bool largest);

    moxx::EncodeTasks& tasks;
    std::function<void(std::size_t)> piece;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable progress;
    std::deque<Queued> queued;
    bool closing = false;
    bool started = false;
};

} // namespace i3s
