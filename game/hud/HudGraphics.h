// Two pictures the minimap needs that plain images cannot draw: one cut to
// the rectangle of a window (the map sliding under the minimap's frame) and
// one turned by its object's z rotation (the player arrow).
#pragma once
#include "engine/ui/Graphic.h"

namespace yishou {

class ClippedImage : public ui::Image {
 public:
  Handle<ui::RectTransform> window;  // nothing outside it is drawn
  void Emit(ui::DrawContext& ctx) override;
};

class TurnedImage : public ui::Image {
 public:
  void Emit(ui::DrawContext& ctx) override;  // turned anticlockwise by localEulerAngles().z
};

}  // namespace yishou
