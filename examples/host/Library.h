#pragma once

// Ownership of library objects and the failure the host reports with the library's status.

#include "mox/Status.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace host {

// Releases a library object through its destroy().
struct Destroy {
    template <typename T> void operator()(T* object) const {
        if (object != nullptr)
            object->destroy();
    }
};

template <typename T> using Owned = std::unique_ptr<T, Destroy>;

// A library call failed (exit code 1); the message names what failed, the library's status text
// and, when given, the cause in a sentence of its own.
class LibraryError : public std::runtime_error {
public:
    LibraryError(const std::string& what, mox::Status status, const std::string& cause = std::string())
        : std::runtime_error(what + ": " + mox::getStatusDescription(status) + (cause.empty() ? "" : " " + cause)),
          status(status) {}
    mox::Status status;
};

} // namespace host
