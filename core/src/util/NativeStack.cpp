/*
 * Measures how much native stack the running thread has left, and runs bodies on pthreads with a
 * chosen stack size. The measuring half looks up the thread's low stack address once and subtracts
 * it from the address of the current frame. In the thread half, the constructor hands a heap copy
 * of the body to runBody, and the started flag then records whether the handle still has to be
 * joined or detached.
 */
#include "util/NativeStack.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <system_error>

namespace util {

namespace {

// The lowest address of the running thread's stack, or 0 when it cannot be found.
std::uintptr_t stackLowAddress() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void* low = nullptr;
    std::size_t size = 0;
    const int found = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return found == 0 ? reinterpret_cast<std::uintptr_t>(low) : 0;
}

void* runBody(void* argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

} // namespace

std::size_t remainingNativeStack() {
    thread_local const std::uintptr_t low = stackLowAddress();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // With unknown bounds the result is the largest size, so nativeStackBelow reports no shortage
    // instead of stopping all recursion.
    if (low == 0)
        return SIZE_MAX;
    return here > low ? here - low : 0;
}

bool nativeStackBelow(std::size_t margin) {
    return remainingNativeStack() < margin;
}

SizedThread::SizedThread(std::size_t stackBytes, std::function<void()> body) {
    pthread_attr_t attributes;
    int result = pthread_attr_init(&attributes);
    if (result == 0) {
        result = pthread_attr_setstacksize(&attributes, stackBytes);
        if (result == 0) {
            auto owned = std::make_unique<std::function<void()>>(std::move(body));
            // The new thread takes over the body only when pthread_create succeeds, so owned lets
            // go after that and still frees the body on failure.
            result = pthread_create(&handle, &attributes, &runBody, owned.get());
            if (result == 0)
                (void)owned.release();
        }
        pthread_attr_destroy(&attributes);
    }
    if (result != 0)
        throw std::system_error(result, std::generic_category(), "cannot start a thread");
    started = true;
}

SizedThread::SizedThread(SizedThread&& other) noexcept : handle(other.handle), started(other.started) {
    other.started = false;
}

SizedThread& SizedThread::operator=(SizedThread&& other) noexcept {
    if (this != &other) {
        // Overwriting the handle of a joinable thread would leave nobody able to join it, so this
        // ends the process as the destructor does.
        if (started)
            std::terminate();
        handle = other.handle;
        started = other.started;
        other.started = false;
    }
    return *this;
}

SizedThread::~SizedThread() {
    if (started)
        std::terminate();
}

bool SizedThread::isCurrent() const {
    return started && pthread_equal(handle, pthread_self()) != 0;
}

void SizedThread::join() {
    const int result = pthread_join(handle, nullptr);
    if (result != 0)
        throw std::system_error(result, std::generic_category(), "cannot join a thread");
    started = false;
}

void SizedThread::detach() {
    if (pthread_detach(handle) == 0)
        started = false;
}

} // namespace util
