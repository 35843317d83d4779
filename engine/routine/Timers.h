// One-shot timers on the main thread, in game time or unscaled time.
// A timer never fires inside the call that made it, nor in the frame that
// made it: DelayCallBack(0, f) runs f on a later frame.
#pragma once
#include <cstdint>
#include <functional>

namespace yishou {

using TimerId = uint64_t;

class Timers {
 public:
  static TimerId After(double seconds, std::function<void()> fn);
  static TimerId AfterUnscaled(double seconds, std::function<void()> fn);
  static bool Cancel(TimerId id);
  static size_t Pending();
  static void Clear();  // drops every timer and rewinds the clocks (scene reset, tests)
  // Frame loop: called at the start of each frame with this frame's clocks.
  static void SetClocks(double gameTime, double realTime, int64_t frame);
  // Frame loop: clocks after this frame's advance; fires every due timer made in an earlier frame.
  static void Tick(double gameTime, double realTime, int64_t frame);
};

}  // namespace yishou
