// The libraries' frame hooks through the real boot: every world load
// installs the crowd again, and that must replace its hook, not add a
// second one that sits dead (or steps the crowd twice).
#include <gtest/gtest.h>

#include <array>

#include "engine/assets/Content.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "game/scenes/Game.h"
#include "tools/scenario/Scenario.h"

namespace yishou {
namespace {

std::array<size_t, size_t(Hook::Count)> HookCounts() {
  std::array<size_t, size_t(Hook::Count)> n{};
  for (size_t h = 0; h < n.size(); ++h) n[h] = Runtime::HookCount(Hook(h));
  return n;
}

TEST(FrameHooks, WorldLoadsLeaveOneHookPerLibrary) {
  Content::ClearFailure();
  GameOptions o;
  o.installTools = Scenario::Install;  // the scenario vocabulary
  o.headless = true;
  o.memoryStore = true;
  ASSERT_EQ(Game::Boot(o), "");
  Scenario::AdvanceSeconds(4);
  ASSERT_EQ(SceneManager::activeSceneIndex(), 1);
  const auto booted = HookCounts();
  // Input: the devices and the interface; physics and crowd steps; triggers; tweens; overlay and renderer.
  EXPECT_EQ(booted[size_t(Hook::Input)], 2u);
  EXPECT_EQ(booted[size_t(Hook::PhysicsStep)], 2u);
  EXPECT_EQ(booted[size_t(Hook::Render)], 2u);
  for (int load = 0; load < 3; ++load) {
    SceneManager::LoadScene(2);
    Scenario::AdvanceFrames(3);
    ASSERT_EQ(SceneManager::activeSceneIndex(), 2);
    EXPECT_EQ(HookCounts(), booted) << "after world load " << load + 1;
  }
  Game::Shutdown();
}

}  // namespace
}  // namespace yishou
