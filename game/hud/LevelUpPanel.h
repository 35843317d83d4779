// The level-up card. Opening it is what applies a level: it shows the
// beast's level and stats before, applies the new level through the player
// table, and shows the stats after. Its close button ends the pause's
// invincibility.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace yishou {

class LevelUpPanel : public Component {
 public:
  static constexpr const char* kTypeName = "LevelUpPanel";

  Handle<ui::Text> CurrentLv, NextLv;
  Handle<ui::Text> CurrentMaxHp, NextMaxHp;
  Handle<ui::Text> CurrentLifeBack, NextLifeBack;
  Handle<ui::Text> CurrentAtk, NextAtk;
  Handle<ui::Text> CurrentDef, NextDef;

  // 0: one level up from the current level; otherwise the level to set.
  void LvUp(int count);
  // The close control: hides the card and ends its protection.
  void Close();
};

}  // namespace yishou
