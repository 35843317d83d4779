// The bar floating over an enemy or a boss (on the enemy's "HpPanel" child):
// "等级 12 白虎" over a red fill. It starts hidden and shows when the enemy is bitten.
#pragma once
#include <string>

#include "game/data/SharedTools.h"
#include "game/effects/FloatingBar.h"

namespace yishou {

class HeadHPPanel : public FloatingBar {
 public:
  Handle<ui::Text>& LvAndName = label;

  HeadHPPanel() : FloatingBar("HeadBar", {0.86f, 0.2f, 0.16f, 1}, true) {}
  void InitData(int lv, const std::string& name) {
    if (ui::Text* t = LvAndName.Get()) t->text = LevelText(lv) + " " + name;
  }
  void HideHeadPanel() { gameObject()->SetActive(false); }
};

}  // namespace yishou
