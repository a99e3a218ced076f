#include "i3s/GzipQueue.h"

#include "moxx/EncodeTasks.h"

namespace i3s {

void compressFile(GzipFile& file) noexcept {
    try {
        if (file.build) {
            // Made straight into the stream: the file's bytes are never held whole.
            GzipSink sink;
            file.build(sink);
            file.build = nullptr;
            file.bytes = sink.finish();
            return;
        }
        std::vector<std::uint8_t> z;
        gzipCompress(file.bytes.data(), file.bytes.size(), z);
        file.bytes = std::move(z);
    } catch (...) {
        file.failure = std::current_exception();
    }
}

GzipQueue::GzipQueue(moxx::EncodeTasks& tasks) : tasks(tasks), piece([this](std::size_t) { drain(); }) {}

GzipQueue::~GzipQueue() {
    try {
        close();
    } catch (...) {
    }
}

bool GzipQueue::start() {
    started = tasks.start(PIECES, piece);
    return started;
}

void GzipQueue::queueLast(GzipRound& round) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        queued.push_back({&round.files.back(), &round});
    }
    work.notify_one();
}

void GzipQueue::compressOne(std::unique_lock<std::mutex>& lock, bool largest) {
    auto pick = queued.begin();
    for (auto it = queued.begin(); it != queued.end() && it->round == queued.front().round; ++it)
        if (largest ? it->file->size > pick->file->size : it->file->size < pick->file->size)
            pick = it;
    const Queued next = *pick;
    queued.erase(pick);
    lock.unlock();
    compressFile(*next.file);
    lock.lock();
    ++next.round->compressed;
    progress.notify_one();
}

void GzipQueue::drain() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        work.wait(lock, [this] { return closing || !queued.empty(); });
        if (queued.empty())
            return;
        compressOne(lock, true);
    }
}

void GzipQueue::complete(GzipRound& round) {
    std::unique_lock<std::mutex> lock(mutex);
    while (round.compressed < round.files.size()) {
        // While the workers finish this round's last files, this thread takes the next round's
        // rather than wait: the workers have the rest of it.
        if (!queued.empty())
            compressOne(lock, false);
        else
            progress.wait(lock);
    }
}

void GzipQueue::close() {
    if (!started)
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        closing = true;
    }
    work.notify_all();
    started = false;
    // The pieces not taken yet run here and find the queue empty once the workers are through it.
    tasks.finishStarted();
}

} // namespace i3s
