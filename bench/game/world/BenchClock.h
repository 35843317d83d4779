// The benches' clocks: wall milliseconds between two steady-clock points, and
// the CPU time of every thread of the process (the rasteriser's included),
// which wanders far less than wall time with a shared host's load.
#pragma once
#include <chrono>
#include <ctime>

namespace yishou::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace yishou::bench
