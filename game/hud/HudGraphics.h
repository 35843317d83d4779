// Pictures the maps need that plain graphics cannot draw: ones cut to the
// rectangle of a window (the map, its markers and their labels sliding under
// the minimap's frame) and one turned by its object's z rotation (the player
// arrow).
#pragma once
#include "engine/ui/Graphic.h"

namespace yishou {

// Adds `own`'s quads to `ctx`, each cut to `window` (screen pixels).
void AddClipped(const DrawList2D& own, const ui::Rect& window, ui::DrawContext& ctx);

template <class G>
class Clipped : public G {
 public:
  Handle<ui::RectTransform> window;  // nothing outside it is drawn
  void Emit(ui::DrawContext& ctx) override {
    DrawList2D own;
    ui::DrawContext mine{&own, ctx.alpha};
    G::Emit(mine);
    AddClipped(own, window ? window->ScreenRect() : this->rectTransform()->ScreenRect(), ctx);
  }
};
using ClippedImage = Clipped<ui::Image>;
using ClippedText = Clipped<ui::Text>;

class TurnedImage : public ui::Image {
 public:
  void Emit(ui::DrawContext& ctx) override;  // turned anticlockwise by localEulerAngles().z
};

}  // namespace yishou
