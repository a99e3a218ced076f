#pragma once

#include <cstdint>

namespace bench {

// Calls of the global operator new since the program started (all threads).
std::uint64_t allocationCount();

} // namespace bench
