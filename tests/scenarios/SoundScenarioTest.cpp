// The core loop heard through the real executable (the "voices" dump field
// lists the world's one-shots): a bite on air and a bite that lands sound
// apart, the bitten creature cries with its kind's voice, attackers call
// with theirs, the beast cries when hurt, steps grow heavy with the beast,
// and muted sound silences them all.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ScenarioHarness.h"

namespace {

using nlohmann::json;

std::multiset<std::string> Voices(const json& d) {
  std::multiset<std::string> out;
  for (const auto& v : d["voices"]) out.insert(v.get<std::string>());
  return out;
}
bool AnyWith(const std::multiset<std::string>& v, const std::string& head) {
  for (const auto& s : v)
    if (s.rfind(head, 0) == 0) return true;
  return false;
}

TEST(SoundScenario, ABiteOnAirAndABiteThatLandsSoundApartAndTheBittenCries) {
  auto dir = FreshDataDir("sound-bite");
  scn::LiveGame game(dir, "--seed 3");
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(scn::CubPrefs(3)) + scn::Press("AttackBtn") + scn::Advance(1));
  const auto air = Voices(game.Dump());
  game.Send(scn::Move(0, 1) + scn::Advance(3) + scn::Move(0, 0));  // into the first region's spawner
  EXPECT_EQ(air.count("bite_miss"), 1u);
  EXPECT_EQ(air.count("creature_bite"), 0u);
  // Up to the nearest creature; the first bite that lands.
  std::multiset<std::string> landed;
  std::string kind;
  for (int step = 0; step < 400 && landed.empty(); ++step) {
    json d = game.Dump();
    const int e = scn::NearestLiving(d);
    if (e < 0) { game.Send(scn::Advance(0.5)); continue; }
    const double hp = d["enemies"][size_t(e)]["hp"].get<double>();
    kind = d["enemies"][size_t(e)]["kind"].get<std::string>();
    if (!scn::StepToward(game, d, d["enemies"][size_t(e)], true)) continue;
    d = game.Dump();
    if (d["enemies"][size_t(e)]["hp"].get<double>() < hp) landed = Voices(d);
  }
  ASSERT_FALSE(landed.empty()) << "no bite landed";
  EXPECT_GE(landed.count("creature_bite"), 1u);
  EXPECT_EQ(landed.count("bite_miss"), 0u);
  EXPECT_TRUE(landed.count("hurt_" + kind) || landed.count("creature_die")) << kind << " made no sound";
  EXPECT_EQ(game.Finish(), 0);
}

TEST(SoundScenario, AttackersCallWithTheirKindsVoiceTheBeastCriesAndMutingSilencesThem) {
  auto dir = FreshDataDir("sound-fight");
  scn::LiveGame game(dir, "--seed 3");
  ASSERT_TRUE(game.ok());
  json cub = json::parse(scn::CubPrefs(20, 800));
  cub["float"]["hp"] = cub["float"]["maxHp"] = 60000;  // stands among a level-20 pack and lives
  game.Send(scn::EnterWorld(cub.dump()));
  std::multiset<std::string> heard;
  std::set<std::string> attackers;
  double hpBefore = game.Dump()["player"]["hp"].get<double>(), hpAfter = hpBefore;
  for (int i = 0; i < 6; ++i) {
    game.Send(scn::Advance(1));
    const json d = game.Dump();
    for (const auto& v : Voices(d)) heard.insert(v);
    for (const auto& e : d["enemies"])
      if (e["state"] == "Attack") attackers.insert(e["kind"].get<std::string>());
    hpAfter = d["player"]["hp"].get<double>();
  }
  ASSERT_LT(hpAfter, hpBefore) << "nothing attacked the beast";
  EXPECT_GE(heard.count("hurt_爪蛙"), 1u) << "the beast cries when hurt";
  ASSERT_FALSE(attackers.empty());
  for (const auto& k : attackers) EXPECT_GE(heard.count("voice_" + k), 1u) << k << " never called";
  EXPECT_TRUE(AnyWith(heard, "voice_"));
  game.Send(scn::Prefs({{"SoundMute", 1}}, json::object()) + scn::Advance(3));
  EXPECT_TRUE(game.Dump()["voices"].empty()) << "muted sound is silent";
  EXPECT_EQ(game.Finish(), 0);
}

TEST(SoundScenario, StepsGrowHeavyWithTheBeast) {
  const std::string walk = scn::Move(0, 1) + scn::Advance(2) + scn::kDump;
  json god = json::parse(scn::CubPrefs(20));  // a grown 麒麟 (幻兽), sturdy enough for its region
  god["int"]["stateType"] = 3;
  god["int"]["monsterId"] = 8;
  god["float"]["hp"] = god["float"]["maxHp"] = 60000;
  const auto cub = RunScenario(scn::EnterWorld(scn::CubPrefs(1)) + walk, FreshDataDir("sound-steps-cub"), "--seed 3");
  const auto big = RunScenario(scn::EnterWorld(god.dump()) + walk, FreshDataDir("sound-steps-god"), "--seed 3");
  ASSERT_EQ(cub.exitCode, 0) << cub.log;
  ASSERT_EQ(big.exitCode, 0) << big.log;
  const auto small = Voices(cub.dumps.back()), heavy = Voices(big.dumps.back());
  EXPECT_TRUE(AnyWith(small, "step_0_")) << cub.dumps.back()["voices"];
  EXPECT_FALSE(AnyWith(small, "step_3_"));
  EXPECT_TRUE(AnyWith(heavy, "step_3_")) << big.dumps.back()["voices"];
  EXPECT_FALSE(AnyWith(heavy, "step_0_"));
}

}  // namespace
