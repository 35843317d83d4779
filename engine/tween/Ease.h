// Easing curves for tweens: a pure map from linear progress in [0, 1] to
// eased progress (1 at the end for every curve). OutQuad is the default.
#pragma once

namespace yishou {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, OutBounce };

float Evaluate(Ease ease, float t);

}  // namespace yishou
