// The interface in English through the real executable: the menu, the HUD
// and the settings panel, a live switch back to Chinese, and the choice
// kept for the next start.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScenarioHarness.h"

namespace {

bool Shows(const nlohmann::json& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Any visible text with a Chinese character in it (all of them are in U+4E00..U+9FFF here).
bool AnyChinese(const nlohmann::json& texts) {
  for (const auto& t : texts) {
    const std::string s = t.get<std::string>();
    for (size_t i = 0; i + 2 < s.size(); ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b >= 0xE4 && b <= 0xE9) return true;
    }
  }
  return false;
}

TEST(LanguageScenario, EnglishMenuHudAndSettingsThenALiveSwitchAndTheNextStartKeepsTheChoice) {
  auto dir = FreshDataDir("lang");
  auto run = RunScenario(
      scn::Advance(3) + scn::kDump + scn::NewPlayerIntoWorld() + scn::kDump +
      // The gift first: the guide waits its turn behind it.
      "{\"cmd\":\"press\",\"target\":\"RewardCloseBtn\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":2}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"press\",\"target\":\"GuideCloseBtn\"}\n"
      "{\"cmd\":\"press\",\"target\":\"SetBtn\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":1}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"press\",\"target\":\"LangZhToggle\"}\n"
      "{\"cmd\":\"frames\",\"count\":1}\n"
      "{\"cmd\":\"dump\"}\n",
      dir, "--seed 4 --lang en --strict");
  ASSERT_EQ(run.exitCode, 0) << run.log;
  ASSERT_EQ(run.dumps.size(), 5u);
  const auto& menu = run.dumps[0];
  EXPECT_EQ(menu["lang"], "en");
  EXPECT_TRUE(Shows(menu["texts"], "Start Game")) << menu["texts"];
  EXPECT_FALSE(AnyChinese(menu["texts"])) << menu["texts"];

  const auto& world = run.dumps[1];
  ASSERT_EQ(world["scene"], 2);
  for (const char* t : {"Lv 1", "Starter Gift", "No Thanks", "Sprint"}) EXPECT_TRUE(Shows(world["texts"], t)) << t << world["texts"];
  EXPECT_FALSE(AnyChinese(world["texts"])) << world["texts"];
  const auto& guide = run.dumps[2];  // its turn once the gift is answered
  for (const char* t : {"How to Play", "Got It"}) EXPECT_TRUE(Shows(guide["texts"], t)) << t << guide["texts"];
  EXPECT_FALSE(AnyChinese(guide["texts"])) << guide["texts"];

  const auto& settings = run.dumps[3];
  for (const char* t : {"Settings", "Music Volume", "Camera Distance", "Back to World", "English", "中文"})
    EXPECT_TRUE(Shows(settings["texts"], t)) << t << settings["texts"];

  const auto& chinese = run.dumps[4];  // the settings switch changes every visible text at once
  EXPECT_EQ(chinese["lang"], "zh");
  for (const char* t : {"设置", "音乐音量", "等级 1", "返回主世界"}) EXPECT_TRUE(Shows(chinese["texts"], t)) << t << chinese["texts"];
  EXPECT_FALSE(Shows(chinese["texts"], "Settings"));
  EXPECT_EQ(chinese["prefs"]["Language"], "zh");

  // Without --lang the next start takes the stored choice; --lang wins for its run only.
  auto next = RunScenario("{\"cmd\":\"advance\",\"seconds\":3}\n{\"cmd\":\"dump\"}\n", dir, "--seed 4");
  ASSERT_EQ(next.exitCode, 0) << next.log;
  EXPECT_EQ(next.dumps.at(0)["lang"], "zh");
  EXPECT_TRUE(Shows(next.dumps.at(0)["texts"], "开始游戏")) << next.dumps.at(0)["texts"];
}

}  // namespace
