#pragma once

#include <string>

namespace util {

// Stack traces are not captured; failures carry a fixed text instead.
class StackTrace {
public:
    static StackTrace& instance();
    std::string getText() const;
};

} // namespace util
