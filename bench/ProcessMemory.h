#pragma once

// The process's resident size as /proc/self/status reports it, for the export benchmarks.

#include <fstream>
#include <string>

namespace benchsupport {

// The VmRSS or VmHWM line of /proc/self/status in bytes (0 where it cannot be read).
inline double statusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return 1024.0 * std::stod(line.substr(prefix.size()));
    return 0.0;
}

// Resets the peak (VmHWM) to the current size and returns that size in bytes.
inline double resetPeakResident() {
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    return statusBytes("VmRSS");
}

} // namespace benchsupport
