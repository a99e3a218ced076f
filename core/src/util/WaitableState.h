#pragma once

#include "util/LookFor.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace util {

// A state that one thread sets once and others wait for. A waiter looks for the state for a
// while before it sleeps, and setting it makes a system call only when a waiter sleeps: where
// pieces wait for a producer that sets one state after the other, waking each sleeping waiter
// took the producer longer than its own work.
class WaitableState {
public:
    static constexpr std::uint32_t UNSET = 0;

    // Sets the state to value (neither UNSET nor SLEEPING) unless it was set before; returns whether
    // it was this call that set it.
    bool set(std::uint32_t value) noexcept {
        std::uint32_t seen = state.load(std::memory_order_relaxed);
        while (seen == UNSET || seen == SLEEPING) {
            if (state.compare_exchange_weak(seen, value, std::memory_order_acq_rel, std::memory_order_relaxed)) {
                if (seen == SLEEPING)
                    state.notify_all();
                return true;
            }
        }
        return false;
    }

    // The state once it is set: looks for it for up to lookFor, then sleeps until it is set.
    std::uint32_t wait(std::chrono::microseconds lookFor) noexcept {
        std::uint32_t seen = UNSET;
        util::lookFor(lookFor, [&] { return (seen = state.load(std::memory_order_acquire)) != UNSET; });
        while (seen == UNSET || seen == SLEEPING) {
            // A failed exchange leaves the state seen in seen.
            if (seen == UNSET && !state.compare_exchange_strong(seen, SLEEPING, std::memory_order_acquire))
                continue;
            state.wait(SLEEPING, std::memory_order_acquire);
            seen = state.load(std::memory_order_acquire);
        }
        return seen;
    }

    static constexpr std::uint32_t SLEEPING = 0xFFFFFFFFu;

private:
    std::atomic<std::uint32_t> state{UNSET};
};

} // namespace util
