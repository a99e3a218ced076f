#pragma once

#include "mox/API.h"

#include <cstddef>
#include <cstdint>

namespace mox {

// Implemented by outputs that hold a handle's bytes in memory (the memory output, OutputCallbacks.h).
// An encoder that knows how many bytes it is about to write on a handle may make room for them
// first and have its other threads fault that room's fresh pages in while it writes, rather than
// the writing thread meeting every one of them alone: the kernel clears each fresh page as it is
// first touched, and the writes of one handle come in order from one thread.
class MOX_CORE_API RoomReservingOutput {
public:
    virtual ~RoomReservingOutput();
    // Makes room for bytes more from the handle's position on. Returns the length of the part of
    // that room no write has reached yet, and its start in fresh, to be faulted in for writing
    // (madvise MADV_POPULATE_WRITE) and never read or written through fresh: a later write beyond
    // the room may move it. Returns 0 when the handle is unknown, the room too small to be worth
    // it or not to be had (the writes then fail as they would have).
    virtual std::size_t reserveRoom(std::uint64_t handle, std::size_t bytes, void** fresh) = 0;

protected:
    RoomReservingOutput() = default;
    RoomReservingOutput(const RoomReservingOutput&) = default;
    RoomReservingOutput& operator=(const RoomReservingOutput&) = default;
};

} // namespace mox
