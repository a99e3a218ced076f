#include "util/mesh/HugePageAdvice.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace util {

namespace {
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
constexpr std::size_t PAGE = 4096;
// Below this the faults saved do not pay for the call.
constexpr std::size_t MIN_BYTES = 4 * HUGE_PAGE;
} // namespace

void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (data == nullptr || bytes < MIN_BYTES)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + PAGE - 1) & ~std::uintptr_t(PAGE - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~std::uintptr_t(PAGE - 1);
    if (end <= begin)
        return;
    // Advice only: a refusal changes nothing but the page size.
    (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace util
