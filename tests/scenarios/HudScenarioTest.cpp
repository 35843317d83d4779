// The HUD's top centre through the real executable: the pause button works on
// its own and lies under the settings panel like every other panel's.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

namespace {

TEST(HudScenario, PauseButtonPausesButTheSettingsPanelCoversIt) {
  const std::string world = scn::EnterWorld(scn::CubPrefs(), 1);
  auto free = RunScenario(world + scn::Press("PauseBtn") + scn::kDump, FreshDataDir("hud-pause"));
  ASSERT_EQ(free.exitCode, 0) << free.log;
  ASSERT_EQ(free.dumps.size(), 1u);
  EXPECT_TRUE(scn::Has(free.dumps[0]["panels"], "PausePanel"));

  auto covered = RunScenario(world + scn::Press("SetBtn") + scn::Advance(0.5) + scn::kDump + scn::Press("PauseBtn"),
                             FreshDataDir("hud-settings"));
  ASSERT_EQ(covered.dumps.size(), 1u) << covered.log;
  EXPECT_TRUE(scn::Has(covered.dumps[0]["panels"], "SettingPanel"));
  EXPECT_EQ(covered.exitCode, 2) << "a player cannot reach the pause button through the settings";
  EXPECT_NE(covered.log.find("PauseBtn\" is covered"), std::string::npos) << covered.log;
}

}  // namespace
