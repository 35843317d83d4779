// The whole game booted headless and in memory, fed the way the window's
// event pump feeds it: each frame SDL's queued events go through
// Input::HandleSdlEvent before the game runs. For tests of real devices.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>

#include "engine/assets/Content.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "game/scenes/Game.h"
#include "tools/scenario/Scenario.h"

namespace yishou {

class LiveWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Content::ClearFailure();
    GameOptions o;
    o.installTools = Scenario::Install;  // the scenario vocabulary
    o.headless = true;
    o.memoryStore = true;
    ASSERT_EQ(Game::Boot(o), "");
  }
  void TearDown() override { Game::Shutdown(); }

  // One game frame per call, after SDL has turned what happened into events.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      SDL_PumpEvents();
      for (SDL_Event e; SDL_PollEvent(&e);) Input::HandleSdlEvent(e);
      Scenario::AdvanceFrames(1);
    }
  }
  static void Run(const nlohmann::json& line) {
    std::ostringstream out;
    ASSERT_EQ(Scenario::Execute(line, out), "") << line;
  }
  // A cub of level `lv` in the world, nothing open over it.
  static void EnterWorld(int lv) {
    Run({{"cmd", "prefs"},
         {"int", {{"isHaveRole", 1}, {"stateType", 0}, {"monsterId", 0}, {"lv", lv}, {"isFirstGame", 1}, {"ShowGuide", 1}}},
         {"float",
          {{"hp", 60000}, {"maxHp", 60000}, {"atkValue", 30}, {"def", 8}, {"runSpeed", 6}, {"maxExp", 800}, {"exp", 0},
           {"originalScale_x", 1}, {"originalScale_y", 1}, {"originalScale_z", 1}}}});
    Frames(180);
    Run({{"cmd", "load"}, {"scene", 2}});
    Frames(240);
    ASSERT_EQ(SceneManager::activeSceneIndex(), 2);
  }
  static nlohmann::json Dump() { return Scenario::Dump(); }
};

}  // namespace yishou
