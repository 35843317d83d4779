// Standard Penner-style curves, written out so each reads as its formula.
#include "engine/tween/Ease.h"

#include <algorithm>

namespace yishou {
namespace {

float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  // The four parabolas meet at 1 where they join: at t = 1/d this one gives n/d² = 1, and the next
  // gives 0.25 + 0.75 = 1. The last one also ends at 1 for t = 1.
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
  if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float u = 1 - t;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - u * u;
    // Both halves give 0.5 at t = 0.5, so there is no jump.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
    case Ease::OutCubic: return 1 - u * u * u;
    case Ease::OutBounce: return OutBounce(t);
  }
  return t;
}

}  // namespace yishou
