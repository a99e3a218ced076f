#pragma once

// What every fuzz target shares: the library started once per process with the adaptors and
// codecs plug-ins (as a host starts it), owners of its objects, and memory URIs over an input.
#include "mox/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Starts the library on first use, logging nothing (logging would dominate the run time);
// aborts when it cannot start.
void startLibrary();

// The text of a "memory:" URI over the bytes, with the extension that picks the decoder.
std::wstring memoryURI(const std::uint8_t* data, std::size_t size, const std::wstring& extension);

// Releases a library object through destroy().
template <typename T> struct Owned {
    explicit Owned(T* object = nullptr) : object(object) {}
    ~Owned() {
        if (object != nullptr)
            object->destroy();
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }
    T* object;
};

} // namespace fuzz
