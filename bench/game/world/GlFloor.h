// The floor a window frame is measured against: the least a GL program must
// do to show a frame's 3D content. A full-screen sky (a gradient, one colour
// a corner) and the frame's own meshes and matrices, lit and fogged per
// corner, drawn opaque in as many instanced draws as the frame's batches;
// no interface, outlines, blending, circles or post pass. It keeps GL objects
// of its own, so it runs in the game's context between the game's frames
// and restores the state the game's back end expects.
#pragma once
#include <memory>

#include "engine/render/RenderSystem.h"

namespace yishou::bench {

class GlFloor {
 public:
  GlFloor();
  ~GlFloor();
  GlFloor(const GlFloor&) = delete;
  GlFloor& operator=(const GlFloor&) = delete;
  bool ok() const;
  // Draws `frame`'s 3D content into the window's back buffer (swap after).
  void Draw(const RenderFrame& frame);
  int drawCalls() const;  // of the last Draw

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace yishou::bench
