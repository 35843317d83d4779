/*
 * Both functions replay quads from a private draw list into the caller's: one tightens each clip
 * box, the other turns each corner about the rectangle's centre.
 */
#include "game/hud/HudGraphics.h"

#include <cmath>

#include "engine/core/Transform.h"

namespace yishou {

void AddClipped(const DrawList2D& own, const ui::Rect& w, ui::DrawContext& ctx) {
  for (Quad2D q : own.quads()) {
    // Intersecting keeps a tighter clip the quad already carries.
    q.clip = {std::max(q.clip.x, w.min.x), std::max(q.clip.y, w.min.y), std::min(q.clip.z, w.max.x),
              std::min(q.clip.w, w.max.y)};
    ctx.list->Add(q);
  }
}

void TurnedImage::Emit(ui::DrawContext& ctx) {
  DrawList2D own;
  ui::DrawContext mine{&own, ctx.alpha};
  Image::Emit(mine);
  const ui::Rect r = rectTransform()->ScreenRect();
  const glm::vec2 c = r.center();
  // Screen y runs down, so an anticlockwise turn on screen is a negative angle there.
  const float a = -glm::radians(transform().localEulerAngles().z);
  const float cs = std::cos(a), sn = std::sin(a);
  for (Quad2D q : own.quads()) {
    for (glm::vec2& p : q.corners) {
      // For z = 90, sn is -1, so a corner at (1, 0) goes to (0, -1), up on screen.
      const glm::vec2 d = p - c;
      p = c + glm::vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
    }
    ctx.list->Add(q);
  }
}

}  // namespace yishou
