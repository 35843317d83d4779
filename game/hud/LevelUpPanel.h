// The level-up card: the beast's level and stats before and after a level
// that the experience bar has already stored (rules::RaiseLevel); it only
// shows and confirms. Its close button ends the card's protection.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "game/rules/Progression.h"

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
  // Applies the level as one act and shows it.
  void LvUp(int count);
  // Shows the stored level against the stats it had before.
  void Show(const rules::LevelSnapshot& before);
  // The close control: hides the card and ends its protection.
  void Close();
};

}  // namespace yishou
