#include "common/RoomFaultedAhead.h"

#include "mox/Callbacks.h"
#include "mox/RoomReservingOutput.h"

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace common {

RoomFaultedAhead::RoomFaultedAhead(mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle, std::size_t bytes,
                                   moxx::EncodeTasks& tasks)
    : tasks(tasks) {
#ifdef MADV_POPULATE_WRITE
    auto* output = dynamic_cast<mox::RoomReservingOutput*>(&callbacks);
    if (output == nullptr || bytes < MIN_BYTES || !tasks.runsOnWorkers())
        return;
    void* fresh = nullptr;
    const std::size_t room = output->reserveRoom(handle, bytes, &fresh);
    if (room < MIN_BYTES)
        return;
    page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    start = reinterpret_cast<std::uintptr_t>(fresh);
    length = room;
#else
    (void)callbacks;
    (void)handle;
    (void)bytes;
#endif
}

RoomFaultedAhead::~RoomFaultedAhead() {
    try {
        finish();
    } catch (...) {
        // the pieces only fault pages in and fail silently: nothing to pass on
    }
}

void RoomFaultedAhead::faultIn(std::size_t offset, std::size_t count) const {
#ifdef MADV_POPULATE_WRITE
    if (offset >= length)
        return;
    // Whole pages: the first and the last may hold bytes written already, which faulting in keeps.
    const std::uintptr_t from = (start + offset) & ~(page - 1);
    const std::uintptr_t to = (start + std::min(length, offset + count) + page - 1) & ~(page - 1);
    (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)offset;
    (void)count;
#endif
}

void RoomFaultedAhead::faultInAhead() {
    const std::size_t count = (length + PIECE_BYTES - 1) / PIECE_BYTES;
    if (count == 0 || started)
        return;
    piece = [this](std::size_t i) { faultIn(i * PIECE_BYTES, PIECE_BYTES); };
    started = tasks.start(count, piece);
}

void RoomFaultedAhead::faultInNext(std::size_t count) {
    if (length == 0 || count == 0)
        return;
    faultIn(claimed.fetch_add(count, std::memory_order_relaxed), count);
}

void RoomFaultedAhead::finish() {
    if (!started)
        return;
    started = false;
    tasks.finishStarted();
}

} // namespace common
