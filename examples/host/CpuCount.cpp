/*
 * Takes the CPU count from the affinity mask, else from the hardware thread count, which may be 0
 * for unknown and then becomes 1.
 */
#include "CpuCount.h"

#include <sched.h>

#include <thread>

namespace host {

std::int32_t usableCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<std::int32_t>(hardware) : 1;
}

} // namespace host
