#include "game/player/PlayerSeams.h"

namespace yishou {

void PlayerSeams::Clear() {
  ShowLosePanel = {};
  ShowWinPanel = {};
  ShowMissonTips = {};
  OpenEggPopup = {};
  FindSkill = {};
  SetFree = {};
  BossInfo = {};
  TrapHp = {};
  TrapPanelHit = {};
}

}  // namespace yishou
