// The world's side panels through the real executable: each is opened by its
// button, used and closed as a player would, and the dump shows the stored
// keys and the applied settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ScenarioHarness.h"

namespace {

// A cub at `lv` standing in the world, past the first-visit guide and reward
// offer; `extraPrefs` is a further "prefs" line.
std::string World(int lv, const std::string& extraPrefs = "") {
  // CubPrefs ends its line itself and EnterWorld ends the last one, so `extraPrefs` may come
  // without a newline. It runs after the cub's values, so a key in both takes the value from
  // `extraPrefs`, and both are stored before the world loads.
  return scn::EnterWorld(scn::CubPrefs(lv, 800) + extraPrefs);
}
const char* kDump = "{\"cmd\":\"dump\"}\n";
// Unlike scn::Press, this also lets `then` seconds pass, so the game has run on before the next
// line or dump.
std::string Press(const std::string& target, double then = 0.5) {
  return "{\"cmd\":\"press\",\"target\":\"" + target + "\"}\n{\"cmd\":\"advance\",\"seconds\":" + std::to_string(then) + "}\n";
}
// Adds no time after the slide, so several in a row follow each other directly.
std::string Slide(const std::string& target, double v) {
  return "{\"cmd\":\"slide\",\"target\":\"" + target + "\",\"value\":" + std::to_string(v) + "}\n";
}
// A null value iterates as an empty list and gives false.
bool Has(const nlohmann::json& names, const std::string& name) {
  for (auto& n : names)
    if (n == name) return true;
  return false;
}

TEST(SidePanelsScenario, SettingsAreStoredOnSaveAndAppliedInTheWorld) {
  auto dir = FreshDataDir("settings");
  // The first dump is taken with the panel open and nothing changed yet, as the baseline for the
  // frame cap; the second comes after the save.
  auto r = RunScenario(World(12) + Press("SetBtn") + kDump + Press("MusicmuteButton") + Press("High") +
                           Slide("ViewSlider", 150) + Slide("SensitiveSlider", 3.5) + Slide("MusicVolumeSlider", 0.4) +
                           Press("SaveSettingBtn") + kDump,
                       dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 2u);
  const auto& open = r.dumps[0];
  EXPECT_TRUE(open["settings"]["open"].get<bool>());
  EXPECT_EQ(open["settings"]["frameCap"], 60) << "low quality with nothing stored";
  const auto& d = r.dumps[1];
  EXPECT_FALSE(d["settings"]["open"].get<bool>());
  EXPECT_EQ(d["prefs"]["MusicMute"], 1);
  EXPECT_EQ(d["prefs"]["Quality"], 1);
  EXPECT_FLOAT_EQ(d["prefs"]["View"].get<float>(), 150);
  EXPECT_FLOAT_EQ(d["prefs"]["Sensitive"].get<float>(), 3.5f);
  EXPECT_NEAR(d["prefs"]["MusicVolume"].get<float>(), 0.4f, 1e-4);
  // The stored and the applied number are not the same scale: the press on High stores Quality 1,
  // while the level reported here is 0 and the frame cap drops from 60 to 30.
  EXPECT_EQ(d["settings"]["qualityLevel"], 0);
  EXPECT_EQ(d["settings"]["frameCap"], 30);
  EXPECT_FLOAT_EQ(d["settings"]["farClip"].get<float>(), 150) << "the high preset draws the whole view";
  EXPECT_FLOAT_EQ(d["settings"]["sensitivity"].get<float>(), 3.5f);
  // Muting leaves the stored MusicVolume at 0.4 and silences just the applied one, so the two must
  // be checked apart.
  EXPECT_FLOAT_EQ(d["settings"]["musicVolume"].get<float>(), 0) << "muted";
  EXPECT_EQ(d["tip"], "设置已保存!");

  // The next run starts with them.
  auto again = RunScenario(World(12) + kDump, dir);
  ASSERT_EQ(again.exitCode, 0) << again.log;
  // World writes none of the settings keys, so these values can come only from the store the first
  // run left in `dir`.
  EXPECT_EQ(again.dumps[0]["settings"]["frameCap"], 30);
  EXPECT_FLOAT_EQ(again.dumps[0]["settings"]["farClip"].get<float>(), 150);
}

// Whether the main-world portal of a realm (0 desert … 3 sea) stands open in a dump.
bool PortalOpen(const nlohmann::json& dump, int realm) {
  // A portal named BigSceneDoor is passed over even when its realm matches; the first other match
  // decides.
  for (const auto& p : dump["portals"])
    if (p["realm"] == realm && p["name"] != "BigSceneDoor") return p["active"].get<bool>();
  // Without this failure, a realm missing from the dump would look like a shut portal and satisfy
  // an EXPECT_FALSE.
  ADD_FAILURE() << "no main-world portal of realm " << realm << " in " << dump["portals"];
  return false;
}

TEST(SidePanelsScenario, ReturningToTheMainWorldAtLevelTwentyFiveWithTheScorpionBeaten) {
  auto dir = FreshDataDir("return");
  // The world is entered at level 15, and the level and InBossRoom are raised while it is already
  // running. The portal of realm 1 must therefore change between the two dumps within one session,
  // without a restart.
  auto r = RunScenario(World(15, "{\"cmd\":\"prefs\",\"int\":{\"ScoIsDead\":1}}") + kDump +
                           "{\"cmd\":\"prefs\",\"int\":{\"lv\":25,\"InBossRoom\":1}}\n" +
                           Press("SetBtn") + Press("TranslateBtn", 3) + kDump,
                       dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_FALSE(PortalOpen(r.dumps[0], 1));
  const auto& d = r.dumps[1];
  EXPECT_TRUE(PortalOpen(d, 1)) << d["portals"];
  EXPECT_FALSE(PortalOpen(d, 0)) << "its boss is beaten";
  // The script itself stored 1 before the press, so a 0 here was written by the game.
  EXPECT_EQ(d["prefs"]["InBossRoom"], 0) << "out of the realm: the dragon and the egg may come again";
  EXPECT_TRUE(d["player"]["canMove"].get<bool>());
  EXPECT_FALSE(d["settings"]["open"].get<bool>());
}

TEST(SidePanelsScenario, APropCardEarnedAtLevelTenIsTakenOnceAndKept) {
  auto dir = FreshDataDir("props");
  // One offer is waiting because the stored PropOfferLv is 9 while the beast is level 10. The
  // three dumps show it waiting, the cards open, and the state 1.5 seconds after the default card
  // is taken.
  auto r = RunScenario(World(10, "{\"cmd\":\"prefs\",\"int\":{\"PropOfferLv\":9}}") + kDump + Press("PropBtn") + kDump + Press("PropDefaultBtn", 1.5) +
                           kDump,
                       dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_EQ(r.dumps[0]["propCards"]["offers"], 1);
  EXPECT_TRUE(Has(r.dumps[0]["active"], "PropBtn"));
  EXPECT_TRUE(r.dumps[1]["propCards"]["open"].get<bool>());
  EXPECT_TRUE(r.dumps[1]["player"]["isGod"].get<bool>()) << "safe while choosing";
  // Taken with the cards open, the last dump before the choice, so the comparison below spans
  // little more than the card itself.
  const auto& before = r.dumps[1]["prefs"];
  const auto& d = r.dumps[2];
  EXPECT_FALSE(d["propCards"]["open"].get<bool>());
  EXPECT_FALSE(d["player"]["isGod"].get<bool>());
  EXPECT_EQ(d["prefs"]["PropOffers"], 0);
  EXPECT_FALSE(Has(d["active"], "PropBtn"));
  // The test does not fix which stat the card raises, so a change in one of the seven is enough. A
  // key absent from both dumps reads as 0.0 twice and counts as unchanged.
  bool changed = false;
  for (const char* k : {"atkValue", "def", "maxHp", "runSpeed", "skillDamage", "skillCD", "originalScale_x"})
    changed |= before.value(k, 0.0) != d["prefs"].value(k, 0.0);
  EXPECT_TRUE(changed) << "the free card added its bonus to the stored stats";
}

// With videos off (the desktop's default) the open box pays on its press the
// doubled reward, with no panel to answer.
TEST(SidePanelsScenario, TheOnlineRewardUnlocksCountsDownAndPaysDoubleOnce) {
  auto dir = FreshDataDir("reward");
  auto r = RunScenario(World(10) + kDump + Press("AdToUnLock") + Press("BoxBtn") + kDump +
                           "{\"cmd\":\"advance\",\"seconds\":300}\n" + kDump + Press("BoxBtn", 2) + kDump +
                           Press("BoxBtn") + kDump,
                       dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 5u);
  EXPECT_TRUE(r.dumps[0]["onlineReward"]["locked"].get<bool>());
  EXPECT_EQ(r.dumps[1]["prefs"]["OnlineReward"], 1) << "the lock's key";
  EXPECT_EQ(r.dumps[1]["tip"], "在线奖励时间未到, 请耐心等待哦");
  EXPECT_EQ(r.dumps[2]["onlineReward"]["label"], "点击领取");
  EXPECT_TRUE(r.dumps[3]["onlineReward"]["offer"].is_null()) << "no panel asks";
  EXPECT_GE(r.dumps[3]["onlineReward"]["finishTime"], 298) << "the next five minutes start at the press";
  // Level 10: 50 a level, give or take a fifth, doubled (past level 10's
  // requirement, so the beast levels up on it).
  EXPECT_GT(r.dumps[3]["player"]["lv"].get<int>(), 10);
  EXPECT_EQ(r.dumps[4]["prefs"].value("exp", 0.0), r.dumps[3]["prefs"].value("exp", 0.0)) << "a second press pays nothing";
  EXPECT_EQ(r.dumps[4]["tip"], "在线奖励时间未到, 请耐心等待哦");
}

// The carousel turns on its own, so the card at the front is read first
// and the same script (same frames) then presses it.
// With videos off the unlock button unlocks on its first press.
TEST(SidePanelsScenario, TheFrontSkillIsUnlockedByVideoAndEquipped) {
  const std::string open = World(12) + Press("SkillSelectBtn");
  auto first = RunScenario(open + kDump, FreshDataDir("skills-a"));
  ASSERT_EQ(first.exitCode, 0) << first.log;
  ASSERT_TRUE(first.dumps[0]["skillList"]["open"].get<bool>());
  const std::string front = first.dumps[0]["skillList"]["front"].get<std::string>();
  const std::string card = "SkillselectPanel/SkillCircleList/SkillCard_" + front;

  auto unlock = RunScenario(open + Press(card + "/AdUnLockBtn") + Press("SkillListCloseBtn") + kDump,
                            FreshDataDir("skills-b"));
  ASSERT_EQ(unlock.exitCode, 0) << unlock.log;
  const auto& d = unlock.dumps[0];
  EXPECT_EQ(d["prefs"][front], front) << "unlocked";
  EXPECT_FALSE(d["skillList"]["open"].get<bool>());
  EXPECT_FALSE(d["player"]["isGod"].get<bool>());

  auto equip = RunScenario(World(12) + "{\"cmd\":\"prefs\",\"text\":{\"" + front + "\":\"" + front + "\"}}\n" +
                               Press("SkillSelectBtn") + Press(card + "/EquipBtn", 1.5) + kDump,
                           FreshDataDir("skills-c"));
  ASSERT_EQ(equip.exitCode, 0) << equip.log;
  const auto& e = equip.dumps[0];
  EXPECT_EQ(e["prefs"]["CurrentSkillName"], front);
  std::ifstream table(std::string(YISHOU_SOURCE_DIR) + "/content/SkillTable.json");
  const nlohmann::json skills = nlohmann::json::parse(table);  // kept: the loop walks into it
  for (const auto& s : skills["skillInfos"])
    if (s["skillName"] == front) {
      EXPECT_FLOAT_EQ(e["prefs"]["skillCD"].get<float>(), s["skillCd"].get<float>());
    }
  EXPECT_FALSE(e["skillList"]["open"].get<bool>()) << "equipping closes the list";
  EXPECT_FALSE(e["player"]["isGod"].get<bool>()) << "and play is no longer protected";
}

}  // namespace
