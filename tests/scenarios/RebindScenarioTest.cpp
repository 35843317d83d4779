// Rebinding through the real executable: the settings' controls page in the
// world (a taken key refused with the other control named, a free one bound
// and used at once, the key hint following), the controls file kept for the
// next start, a taken pad button refused and the defaults restored from the
// menu, and a hand-broken file.
#include <gtest/gtest.h>

#include <fstream>

#include "ScenarioHarness.h"

namespace {

using scn::Has;

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(RebindScenario, ATakenKeyIsRefusedAFreeOneBindsAndPlaysAtOnceAndIsKept) {
  const auto dir = FreshDataDir("rebind");
  auto r = RunScenario(scn::EnterWorld(scn::CubPrefs(), 0.5) +
                           "{\"cmd\":\"press\",\"target\":\"SetBtn\"}\n{\"cmd\":\"advance\",\"seconds\":0.5}\n"
                           "{\"cmd\":\"press\",\"target\":\"KeyBindBtn\"}\n"
                           "{\"cmd\":\"press\",\"target\":\"BindKey_Attack\"}\n{\"cmd\":\"key\",\"key\":\"k\"}\n"
                           "{\"cmd\":\"frames\",\"count\":2}\n{\"cmd\":\"dump\"}\n"
                           "{\"cmd\":\"press\",\"target\":\"BindKey_Attack\"}\n{\"cmd\":\"key\",\"key\":\"h\"}\n"
                           "{\"cmd\":\"frames\",\"count\":2}\n{\"cmd\":\"dump\"}\n"
                           "{\"cmd\":\"press\",\"target\":\"BindCloseBtn\"}\n{\"cmd\":\"press\",\"target\":\"SettingCloseBtn\"}\n"
                           "{\"cmd\":\"advance\",\"seconds\":0.5}\n{\"cmd\":\"dump\"}\n"
                           "{\"cmd\":\"key\",\"key\":\"j\"}\n{\"cmd\":\"advance\",\"seconds\":0.3}\n{\"cmd\":\"dump\"}\n"
                           "{\"cmd\":\"key\",\"key\":\"h\"}\n{\"cmd\":\"advance\",\"seconds\":0.3}\n{\"cmd\":\"dump\"}\n",
                       dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 5u) << r.log;
  const auto& refused = r.dumps[0];
  EXPECT_TRUE(Has(refused["texts"], "按键 K 已被「吞噬」使用")) << refused["texts"];
  EXPECT_EQ(refused["controls"]["Attack"]["keys"], nlohmann::json::array({"j"}));
  EXPECT_FALSE(Has(refused["analytics"], "firstEat")) << "a key pressed for the page eats nothing";
  EXPECT_TRUE(Has(r.dumps[1]["texts"], "「攻击」已设为 H")) << r.dumps[1]["texts"];
  EXPECT_EQ(r.dumps[1]["controls"]["Attack"]["keys"], nlohmann::json::array({"h"}));
  EXPECT_FALSE(Has(r.dumps[1]["analytics"], "firstAttack"));
  // Back in play the attack button's hint names the new key, the old one bites no more, the new one does.
  EXPECT_TRUE(Has(r.dumps[2]["texts"], "H"));
  EXPECT_FALSE(Has(r.dumps[2]["texts"], "J"));
  EXPECT_FALSE(Has(r.dumps[3]["analytics"], "firstAttack"));
  EXPECT_TRUE(Has(r.dumps[4]["analytics"], "firstAttack"));
  EXPECT_NE(Read(dir / "controls.txt").find("\nAttack = h | a\n"), std::string::npos);

  // The next start plays with the file; the menu's settings restore the defaults.
  auto next = RunScenario("{\"cmd\":\"advance\",\"seconds\":3}\n{\"cmd\":\"dump\"}\n"
                          "{\"cmd\":\"press\",\"target\":\"SettingBtn\"}\n{\"cmd\":\"advance\",\"seconds\":0.5}\n"
                          "{\"cmd\":\"press\",\"target\":\"KeyBindBtn\"}\n"
                          "{\"cmd\":\"press\",\"target\":\"BindPad_Attack\"}\n{\"cmd\":\"pad\",\"button\":\"right shoulder\"}\n"
                          "{\"cmd\":\"frames\",\"count\":2}\n{\"cmd\":\"dump\"}\n"
                          "{\"cmd\":\"press\",\"target\":\"BindDefaultsBtn\"}\n"
                          "{\"cmd\":\"frames\",\"count\":2}\n{\"cmd\":\"dump\"}\n",
                          dir);
  ASSERT_EQ(next.exitCode, 0) << next.log;
  ASSERT_EQ(next.dumps.size(), 3u);
  EXPECT_EQ(next.dumps[0]["controls"]["Attack"]["keys"], nlohmann::json::array({"h"}));
  EXPECT_TRUE(Has(next.dumps[1]["texts"], "手柄 RB 已被「进化」使用")) << next.dumps[1]["texts"];
  EXPECT_EQ(next.dumps[1]["controls"]["Attack"]["pad"], nlohmann::json::array({"a"}));
  EXPECT_EQ(next.dumps[2]["controls"]["Attack"]["keys"], nlohmann::json::array({"j"}));
  EXPECT_TRUE(Has(next.dumps[2]["texts"], "已恢复默认按键"));
  EXPECT_NE(Read(dir / "controls.txt").find("\nAttack = j | a\n"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(RebindScenario, ABrokenLineIsLoggedAndItsControlKeepsTheDefault) {
  const auto dir = FreshDataDir("rebind-bad");
  std::ofstream(dir / "controls.txt") << "Attack = banana | a\nEat = h\n";
  auto r = RunScenario("{\"cmd\":\"advance\",\"seconds\":0.5}\n{\"cmd\":\"dump\"}\n", dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(r.dumps[0]["controls"]["Attack"]["keys"], nlohmann::json::array({"j"}));
  EXPECT_EQ(r.dumps[0]["controls"]["Eat"]["keys"], nlohmann::json::array({"h"}));
  EXPECT_NE(r.log.find("line 1: unknown key \"banana\""), std::string::npos) << r.log;
  std::filesystem::remove_all(dir);
}

}  // namespace
