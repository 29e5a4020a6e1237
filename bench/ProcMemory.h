#pragma once
// The process's memory as the kernel counts it, for the benchmarks' peak and resident figures.
#include <fstream>
#include <string>

namespace bench {

// A "/proc/self/status" field in kB ("VmRSS", "VmHWM"); 0 when missing.
inline long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return 0;
}

// Starts the peak (VmHWM) anew from the current resident size.
inline void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
