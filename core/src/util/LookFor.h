#pragma once

#include <chrono>
#include <mutex>
#include <thread>

namespace util {

// Yields until ready() holds or lookFor has passed; whether it held. For a thread about to sleep
// on something that usually comes within microseconds: waking a sleeper costs the thread that
// wakes it, and a sleeper takes long to run again on a loaded machine.
template <typename Ready> bool lookFor(std::chrono::microseconds lookFor, const Ready& ready) {
    if (ready())
        return true;
    if (lookFor.count() <= 0)
        return false;
    const auto giveUp = std::chrono::steady_clock::now() + lookFor;
    do {
        std::this_thread::yield();
        if (ready())
            return true;
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

// Takes lock (unlocked, of a mutex held only for bookkeeping), trying for up to spinFor before it
// sleeps on it: when several threads reach for such a lock at once, a plain mutex puts most of
// them to sleep and wakes them one by one, each a context switch that takes tens of microseconds
// on a loaded machine. Trying for a while first lets them pass in turn; the bound keeps a thread
// whose holder was descheduled from spinning long.
inline void lockSpinningFirst(std::unique_lock<std::mutex>& lock, std::chrono::microseconds spinFor) {
    if (lock.try_lock())
        return;
    const auto giveUp = std::chrono::steady_clock::now() + spinFor;
    for (;;) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            if (lock.try_lock())
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= giveUp)
            break;
    }
    lock.lock();
}

} // namespace util
