// Frame clocks, set by the frame loop. Headless runs use a fixed frame
// length so that a seed and a script give the same game every time.
#pragma once
#include <cstdint>

namespace yishou {

struct Time {
  static inline float deltaTime = 0;
  static inline float unscaledDeltaTime = 0;
  static inline float fixedDeltaTime = 0.02f;
  static inline float timeScale = 1;
  static inline double time = 0;           // game time since start
  static inline double unscaledTime = 0;   // real time since start (frame-stepped)
  static inline double fixedTime = 0;
  static inline double realtimeSinceStartup = 0;
  static inline int64_t frameCount = 0;
  static inline int64_t fixedStepCount = 0;  // fixed steps run since start
  static inline bool inFixedStep = false;
  static void Reset();
};

}  // namespace yishou
