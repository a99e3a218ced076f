#pragma once

#include <chrono>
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

} // namespace util
