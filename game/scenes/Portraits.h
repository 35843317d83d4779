// Portraits and card icons of every creature kind, rendered from the kind's
// own model: "Portrait/<kind>" (round, head and shoulders, for the HUD and
// the enemy card) and "BigIcon/<kind>" (the whole creature standing, for
// the growth cards and the boss cards). The sprite factory asks for them
// by name; each is baked the first time it is asked for (the model drawn
// into a render target at twice the size, read back and filtered down, so
// its edges are smooth), then kept as an ordinary picture. A headless game
// draws nothing, so there every name gets one blank sprite and no model is
// built.
#pragma once
#include <map>
#include <string>

#include "engine/render/Image.h"

namespace yishou {

struct Portraits {
  static constexpr int kPortraitSize = 128, kIconSize = 256;
  // Serves "Portrait/" and "BigIcon/" from the sprite factory for every kind a recipe lists.
  static void Install();
  // Bakes now (whether or not installed); a blank sprite where frames are not drawn.
  static SpritePtr Bake(const std::string& kind, bool bigIcon);

  // What the bakes cost so far, for the note and the gallery.
  struct Cost {
    int baked = 0;
    double milliseconds = 0;  // wall time, model builds included
    size_t bytes = 0;         // pixels kept (the texture the renderer uploads holds as many again)
  };
  static const Cost& cost();
  // The triangles each kind's last bake drew (0: its model drew nothing).
  static const std::map<std::string, int>& trianglesDrawn();
};

}  // namespace yishou
