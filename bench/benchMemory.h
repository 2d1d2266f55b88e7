#pragma once

// What a benchmark's own process holds, as the kernel counts it.

#include <cstdlib>
#include <fstream>
#include <string>

// The entry key ("VmRSS" now, "VmHWM" at the peak) of /proc/self/status in kB; 0 where the
// entry is missing.
inline double ProcessStatusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ':', 0) == 0) return std::atof(line.c_str() + key.size() + 1);
    return 0;
}
