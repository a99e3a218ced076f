#pragma once

#include "mox/API.h"

#include <stdexcept>
#include <string>

namespace util {

// A runtime error that also carries the stack-trace text of where it was made. Exported so it is
// caught as itself across library boundaries.
class MOX_CORE_API RuntimeErrorST : public std::runtime_error {
public:
    explicit RuntimeErrorST(const std::string& message);
    explicit RuntimeErrorST(const std::wstring& message);
    ~RuntimeErrorST() override;

    const std::string& getStackTrace() const { return stackTrace; }

private:
    std::string stackTrace;
};

} // namespace util
