#pragma once

#include "mox/API.h"

#include <cstdint>
#include <string>

namespace moxx {

// One rule error or warning of a rule run: its level (0 error, 1 warning, 2 info), the number of
// the rule method, the bytecode position and the text. Held by shared pointer; never changes.
class MOX_CORE_API LumoError {
public:
    LumoError(std::int32_t level, std::int32_t methodId, std::int32_t pc, const std::wstring& message);
    LumoError(const LumoError&) = default;
    LumoError& operator=(const LumoError&) = delete;
    virtual ~LumoError();

    std::int32_t getLevel() const { return level; }
    std::int32_t getMethodId() const { return methodId; }
    std::int32_t getPC() const { return pc; }
    const std::wstring& getMessage() const { return message; }

private:
    std::int32_t level;
    std::int32_t methodId;
    std::int32_t pc;
    std::wstring message;
};

} // namespace moxx
