// The smallest world the player needs: a flat ground collider, the player
// with its mover and model node, a beast template built from the beast
// animator controller, and in-memory preferences.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "game/data/PlayerTable.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerInputs.h"
#include "game/player/PlayerModelCtrl.h"

namespace yishou::test {

class PlayerWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Frames of `dt` seconds each.
  static void Frames(int n, double dt = 0.02);
  // Stores beast `index` of the first pool as the current one, then builds
  // the player (its Start runs on the first frame).
  void MakePlayer(int index = 0);
  Animator& Anim() { return *pc->_animator.Get(); }
  PlayerModelCtrl& Model() { return *pc->PlayerModel->GetComponent<PlayerModelCtrl>(); }
  PlayerInputs& Inputs() { return *pc->_input.Get(); }

  PlayerCtrl* pc = nullptr;
  GameObject* player = nullptr;
  std::vector<std::string> analytics;
  std::vector<std::string> animEvents;  // functions fired by the model's animator
};

}  // namespace yishou::test
