/*
 * Puts every clock back to its starting value, the adjustable fixed step and time scale included.
 */
#include "engine/core/Time.h"

namespace yishou {
void Time::Reset() {
  deltaTime = unscaledDeltaTime = 0;
  fixedDeltaTime = 0.02f;
  timeScale = 1;
  time = unscaledTime = fixedTime = realtimeSinceStartup = 0;
  frameCount = 0;
  fixedStepCount = 0;
  inFixedStep = false;
}
}  // namespace yishou
