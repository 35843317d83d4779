// Headless front end: null renderer and fixed-length frames.
#include "engine/platform/Headless.h"

#include "engine/core/Runtime.h"
#include "engine/render/Screen.h"

namespace yishou {

NullBackend* Headless::Install(int width, int height) {
  Screen::width = width;
  Screen::height = height;
  auto b = std::make_unique<NullBackend>();
  NullBackend* raw = b.get();
  RenderSystem::Install(std::move(b));
  return raw;
}

void Headless::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Runtime::Tick(frameLength);
}

}  // namespace yishou
