#pragma once

// How many CPUs the host may run on.

#include <cstdint>

namespace host {

// The CPUs of the process's affinity mask (taskset, a container's cpuset), else the machine's
// hardware threads; at least 1.
std::int32_t usableCpuCount();

} // namespace host
