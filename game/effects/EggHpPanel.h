// The bar floating over the divine egg and over a dragon claw: a plain name
// over a gold fill, visible from the start.
#pragma once
#include <string>

#include "game/effects/FloatingBar.h"

namespace yishou {

class EggHpPanel : public FloatingBar {
 public:
  Handle<ui::Text>& Name = label;

  EggHpPanel() : FloatingBar("EggBar", {0.95f, 0.72f, 0.18f, 1}, false) {}
  void InitData(const std::string& name) {
    if (ui::Text* t = Name.Get()) t->text = name;
  }
};

}  // namespace yishou
