#pragma once

#include "util/Sanitizers.h"

#include <cstddef>
#include <functional>

#include <pthread.h>

namespace util {

// Bytes of native stack left below the caller on the running thread (the stack grows down);
// the thread's stack bounds are looked up once per thread.
std::size_t remainingNativeStack();

// Whether less than `margin` bytes of native stack are left: recursion driven by rule code
// stops there with a clear error instead of overflowing on a small host thread.
bool nativeStackBelow(std::size_t margin);

// The stack every natively nested rule interpretation keeps in reserve for the work one level
// does between two checks (geometry, decoding, unwinding and logging of the error). Frames are
// several times larger under AddressSanitizer.
#if defined(MOX_ADDRESS_SANITIZER)
constexpr std::size_t RULE_STACK_MARGIN = std::size_t(384) << 10;
#else
constexpr std::size_t RULE_STACK_MARGIN = std::size_t(128) << 10;
#endif

// A joinable thread with a stack of a given size (std::thread offers no size).
class SizedThread {
public:
    SizedThread() = default;
    // Throws std::system_error when the thread cannot be started.
    SizedThread(std::size_t stackBytes, std::function<void()> body);
    SizedThread(SizedThread&& other) noexcept;
    SizedThread& operator=(SizedThread&& other) noexcept;
    SizedThread(const SizedThread&) = delete;
    SizedThread& operator=(const SizedThread&) = delete;
    // Like std::thread: destroying a joinable thread terminates the process.
    ~SizedThread();

    bool joinable() const { return started; }
    bool isCurrent() const;
    // Throws std::system_error when joining fails (the thread stays joinable).
    void join();
    void detach();

private:
    pthread_t handle{};
    bool started = false;
};

} // namespace util
