#include "common/RoomFaultedAhead.h"

#include "mox/Callbacks.h"
#include "mox/RoomReservingOutput.h"
#include "util/common/PagePopulation.h"

#include <algorithm>

namespace common {

RoomFaultedAhead::RoomFaultedAhead(mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle, std::size_t bytes,
                                   moxx::EncodeTasks& tasks)
    : tasks(tasks) {
    auto* output = dynamic_cast<mox::RoomReservingOutput*>(&callbacks);
    if (output == nullptr || bytes < MIN_BYTES || !tasks.runsOnWorkers())
        return;
    void* fresh = nullptr;
    const std::size_t room = output->reserveRoom(handle, bytes, &fresh);
    if (room < MIN_BYTES)
        return;
    start = reinterpret_cast<std::uintptr_t>(fresh);
    length = room;
}

RoomFaultedAhead::~RoomFaultedAhead() {
    try {
        finish();
    } catch (...) {
        // the pieces only fault pages in and fail silently: nothing to pass on
    }
}

void RoomFaultedAhead::faultInAhead() {
    const auto* room = reinterpret_cast<const void*>(start);
    const std::size_t count = util::pageRunCount(room, length, PIECE_BYTES);
    if (count == 0 || started)
        return;
    piece = [this, room](std::size_t r) { util::populatePageRun(room, length, r, PIECE_BYTES); };
    started = tasks.start(count, piece);
}

void RoomFaultedAhead::faultInNext(std::size_t count) {
    if (length == 0 || count == 0)
        return;
    const std::size_t offset = claimed.fetch_add(count, std::memory_order_relaxed);
    if (offset >= length)
        return;
    // Out to whole pages: the first and the last may hold bytes written already, or the next
    // claim's, which faulting in keeps.
    util::populatePagesTouched(reinterpret_cast<const void*>(start + offset), std::min(length - offset, count));
}

void RoomFaultedAhead::finish() {
    if (!started)
        return;
    started = false;
    tasks.finishStarted();
}

} // namespace common
