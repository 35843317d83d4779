/*
 * Draws every number from one shared engine with a fixed first seed, so runs repeat unless Seed is
 * given another value.
 */
#include "engine/core/Random.h"

namespace yishou {
std::mt19937_64& Random::Engine() {
  static std::mt19937_64 e(20261223);
  return e;
}
void Random::Seed(uint64_t seed) { Engine().seed(seed); }
float Random::Value() {
  // 24 random bits over 2^24 - 1 reaches both 0 and 1 exactly.
  return float(Engine()() >> 40) / float((1u << 24) - 1);
}
float Random::Range(float a, float b) { return a + (b - a) * Value(); }
int Random::Range(int a, int b) {
  if (b <= a) return a;
  // With a = 3 and b = 7 the remainder is 0 to 3, so the result is 3 to 6.
  return a + int(Engine()() % uint64_t(int64_t(b) - a));
}
}  // namespace yishou
