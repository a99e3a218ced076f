#pragma once

#include "mox/API.h"
#include "mox/Status.h"

#include <exception>
#include <string>

namespace moxx {

// An exception carrying a public status; the failure translator turns it into that status.
// Exported with default visibility so it is caught as itself across library boundaries.
class MOX_CORE_API StatusException : public std::exception {
public:
    explicit StatusException(mox::Status status);
    // The stored message is the status's description, a blank and msg.
    StatusException(mox::Status status, const std::string& msg);
    StatusException(const StatusException&) = default;
    StatusException& operator=(const StatusException&) = default;
    ~StatusException() override;

    const char* what() const noexcept override;
    mox::Status getStatus() const { return status; }

private:
    mox::Status status;
    std::string message;
};

} // namespace moxx
