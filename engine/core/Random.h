// Seeded random numbers. A float range [a, b] includes both ends; an
// integer range [a, b) excludes its upper end.
#pragma once
#include <cstdint>
#include <random>

namespace yishou {

struct Random {
  static void Seed(uint64_t seed);
  static float Range(float a, float b);   // inclusive
  static int Range(int a, int b);         // [a, b); returns a when b <= a
  static float Value();                   // [0, 1]
  static std::mt19937_64& Engine();
};

}  // namespace yishou
