// The player's little world (PlayerWorld) with the HUD canvas on top and a
// roster with a pool for every class.
#pragma once
#include <string>

#include "../player/PlayerFixture.h"
#include "game/hud/GamePanel.h"
#include "game/hud/LevelUpPanel.h"

namespace yishou::test {

class HudWorld : public PlayerWorld {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The current beast at level `lv` with these stored values, then the HUD.
  void MakeHud(int lv, float maxExp, float exp = 0);
  void Seconds(double s) { Frames(int(s / 0.02 + 0.5)); }
  LevelUpPanel& Panel() { return *hud->LvUpPanel.Get(); }
  static std::string Text(const Handle<ui::Text>& t) { return t ? t->text : "<missing>"; }

  GamePanel* hud = nullptr;
};

}  // namespace yishou::test
