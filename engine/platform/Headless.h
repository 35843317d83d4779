// The headless front end: the null render back end at 1280 × 720 and a
// fixed frame length, so that a seed and a script give the same game every
// time. Nothing is opened; SDL is not touched.
#pragma once
#include "engine/render/RenderSystem.h"

namespace yishou {

struct Headless {
  static inline double frameLength = 1.0 / 60.0;
  // Installs a fresh NullBackend (again after Runtime::Reset) and returns it.
  static NullBackend* Install(int width = 1280, int height = 720);
  // Runs `frames` frames of frameLength.
  static void RunFrames(int frames);
};

}  // namespace yishou
