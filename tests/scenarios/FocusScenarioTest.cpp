// The keyboard alone through the real executable: the menu from the start
// button to the world (a double Return on the last button entering once, and
// the loading cover's story and tip while the scene changes), and the
// world's panels answered by keys while plain play keeps Tab and Space.
#include <gtest/gtest.h>

#include <string>

#include "ScenarioHarness.h"

namespace {

using scn::Has;

std::string Key(const std::string& key, bool shift = false) {
  return nlohmann::json{{"cmd", "key"}, {"key", key}, {"shift", shift}}.dump() + "\n";
}

int Count(const std::vector<nlohmann::json>& dumps, const char* field, const std::string& value) {
  int n = 0;
  for (const auto& d : dumps)
    for (const auto& v : d[field]) n += v == value;
  return n;
}

bool StartsAnyWith(const nlohmann::json& texts, const std::string& head) {
  for (const auto& t : texts)
    if (t.get<std::string>().rfind(head, 0) == 0) return true;
  return false;
}

TEST(FocusScenario, TheMenuByKeyboardAloneFromTheStartButtonIntoTheWorld) {
  std::string script = scn::Advance(3) + scn::kDump +
                       Key("tab") + scn::kDump +               // the gear beside it
                       Key("tab", true) + Key("return") +      // back to the start button
                       scn::Advance(0.3) + scn::kDump +
                       Key("space") + scn::Advance(9.5) + scn::kDump +  // the wheel's draw
                       Key("return") + scn::Advance(8) + scn::kDump +   // start hatching
                       Key("return") + Key("return");                   // enter the world, twice
  for (int i = 0; i < 16; ++i) script += scn::Advance(0.4) + scn::kDump;
  const auto r = RunScenario(script, FreshDataDir("focus-menu"), "--seed 4");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 21u);
  EXPECT_EQ(r.dumps[0]["focus"], "StartBtn") << "the menu opens on its start button";
  EXPECT_EQ(r.dumps[1]["focus"], "SettingBtn");
  const auto& wheel = r.dumps[2];
  EXPECT_TRUE(Has(wheel["panels"], "DrawPanel")) << wheel["panels"];
  EXPECT_TRUE(Has(wheel["analytics"], "clickStart"));
  EXPECT_EQ(wheel["focus"], "DrawBtn") << "focus moves to the new screen's button";
  EXPECT_TRUE(Has(r.dumps[3]["panels"], "LuckyGetPanel")) << r.dumps[3]["panels"];
  EXPECT_EQ(r.dumps[3]["focus"], "StartHatchBtn");
  EXPECT_EQ(r.dumps[4]["focus"], "StartGameBtn") << "the button the hatching reveals takes focus";

  // The double Return entered once.
  const std::vector<nlohmann::json> after(r.dumps.begin() + 5, r.dumps.end());
  EXPECT_EQ(Count(r.dumps, "analytics", "ClickStartGame"), 1);
  EXPECT_EQ(Count(r.dumps, "analytics", "enterGameInterface"), 1);
  EXPECT_EQ(after.back()["scene"], 2);
  EXPECT_EQ(after.back()["prefs"]["isHaveRole"], 1);
  // While the scene changes the cover shows a story and a tip; once the world is in, neither.
  bool covered = false;
  for (const auto& d : after)
    if (Has(d["active"], "LoadingPanel") && Has(d["active"], "Story") && StartsAnyWith(d["texts"], "Tips:")) covered = true;
  EXPECT_TRUE(covered) << "no story and tip during the change";
  EXPECT_FALSE(Has(after.back()["panels"], "LoadingPanel")) << after.back()["panels"];
  EXPECT_FALSE(StartsAnyWith(after.back()["texts"], "Tips:")) << after.back()["texts"];
}

TEST(FocusScenario, WorldPanelsAnsweredByKeysWhilePlainPlayKeepsTabAndSpace) {
  const auto r = RunScenario(scn::EnterWorld(scn::CubPrefs(12, 800)) + scn::kDump +
                                 Key("tab") + scn::Advance(0.5) + scn::kDump +     // the skill list opens
                                 Key("tab") + scn::kDump +                         // and Tab now walks it
                                 Key("escape") + scn::Advance(0.5) +
                                 Key("escape") + scn::Advance(0.5) + scn::kDump +  // the pause panel
                                 Key("down") + scn::kDump + Key("up") + Key("return") + scn::Advance(0.5) +
                                 scn::kDump +
                                 Key("space") + scn::Advance(1) + scn::kDump,  // a cub at 12 grows
                             FreshDataDir("focus-world"), "--seed 4");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 7u);
  const auto& play = r.dumps[0];
  EXPECT_TRUE(play["focus"].is_null()) << "plain play has no focus";
  const auto& list = r.dumps[1];
  EXPECT_TRUE(Has(list["panels"], "SkillselectPanel")) << list["panels"];
  ASSERT_TRUE(list["focus"].is_string());
  EXPECT_TRUE(Has(r.dumps[2]["panels"], "SkillselectPanel")) << "Tab inside the list does not close or reopen it";
  EXPECT_NE(r.dumps[2]["focus"], list["focus"]);
  const auto& pause = r.dumps[3];
  EXPECT_FALSE(Has(pause["panels"], "SkillselectPanel"));
  EXPECT_TRUE(Has(pause["panels"], "PausePanel")) << pause["panels"];
  EXPECT_EQ(pause["focus"], "ContinueBtn");
  EXPECT_EQ(r.dumps[4]["focus"], "PauseSettingBtn");
  const auto& resumed = r.dumps[5];
  EXPECT_FALSE(Has(resumed["panels"], "PausePanel")) << "Return pressed the continue button";
  EXPECT_EQ(resumed["scene"], 2);
  EXPECT_FALSE(resumed["player"]["isGod"].get<bool>());
  EXPECT_TRUE(resumed["focus"].is_null());
  EXPECT_TRUE(Has(r.dumps[6]["panels"], "RoleSelectPanel")) << "Space evolves: " << r.dumps[6]["panels"];
}

}  // namespace
