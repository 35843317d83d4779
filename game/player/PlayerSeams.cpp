#include "game/player/PlayerSeams.h"

namespace yishou {

void PlayerSeams::Clear() {
  ShowMissonTips = {};
  FindSkill = {};
  SetFree = {};
  BossInfo = {};
  TrapHp = {};
  TrapPanelHit = {};
}

}  // namespace yishou
