#pragma once

#include "moxx/EncodeTasks.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace mox {
class SimpleOutputCallbacks;
}

namespace common {

// Room for the bytes about to be written on a handle of an output that keeps them in memory
// (mox::RoomReservingOutput), faulted in on the tasks' workers rather than by the calling
// thread's writes: on its own that thread waits for the kernel to clear every fresh page it
// reaches, while the workers are idle. Nothing is reserved for other outputs, when the tasks run
// no workers, or for less than MIN_BYTES. Only ever faulted in, never read or written here, so a
// room that a write beyond it has moved is left as it was.
class RoomFaultedAhead {
public:
    static constexpr std::size_t MIN_BYTES = std::size_t{16} << 20;
    // Bytes faulted in per piece of faultInAhead: two huge pages, a power of two.
    static constexpr std::size_t PIECE_BYTES = std::size_t{4} << 20;

    // Reserves room for bytes, the exact count or an estimate (room beyond what is written costs
    // address space only).
    RoomFaultedAhead(mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle, std::size_t bytes,
                     moxx::EncodeTasks& tasks);
    // Waits for the pieces still out.
    ~RoomFaultedAhead();
    RoomFaultedAhead(const RoomFaultedAhead&) = delete;
    RoomFaultedAhead& operator=(const RoomFaultedAhead&) = delete;

    // For bytes known in full: the room is faulted in by pieces started on the tasks, front to back,
    // while the calling thread writes. The calling thread must start no other pieces until finish.
    void faultInAhead();
    // For bytes made in pieces before they are written: the piece that has made count more bytes
    // faults in the next count bytes of the room. On any thread.
    void faultInNext(std::size_t count);
    // Waits for the pieces of faultInAhead still out, taking those no worker has started (their
    // pages are mostly written by then, so there is little left to fault in).
    void finish();

private:
    moxx::EncodeTasks& tasks;
    std::uintptr_t start = 0;
    std::size_t length = 0;
    std::atomic<std::size_t> claimed{0};
    std::function<void(std::size_t)> piece;
    bool started = false;
};

} // namespace common
