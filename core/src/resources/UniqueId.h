#pragma once

#include <atomic>
#include <cstdint>

namespace resources {

// The process-wide counter behind moxx::URIUtils::getUniqueId: 64 bits, so it never wraps into
// ids already handed out.
std::atomic<std::uint64_t>& uniqueIdCounter();

} // namespace resources
