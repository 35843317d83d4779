// The world through the real executable: a young beast in XLY walks with the
// stick to an enemy, bites it until it falls, eats it and gains its
// experience; the driver reads each dump and answers as a player would
// (--script - takes commands as they arrive).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ScenarioHarness.h"

namespace {

using scn::Flat;
using scn::Has;
using scn::LiveGame;
using scn::NearestLiving;
using scn::StepToward;

TEST(WorldScenario, BeastWalksToAnEnemyBitesItDownAndEatsIt) {
  auto dir = FreshDataDir("world-bite");
  LiveGame game(dir);
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(scn::CubPrefs()));
  nlohmann::json d = game.Dump();
  ASSERT_TRUE(d.is_object());
  ASSERT_EQ(d["scene"], 2);
  ASSERT_TRUE(d["player"]["pos"].is_array()) << d.dump();
  EXPECT_TRUE(d["enemies"].empty()) << "regions fill only when the beast walks in";
  const double z0 = d["player"]["pos"][2].get<double>();
  // North into XLY's nearest spawning ground (18 m away, 12 m across).
  game.Send("{\"cmd\":\"move\",\"x\":0,\"y\":1}");
  game.Send("{\"cmd\":\"advance\",\"seconds\":1.5}");
  game.Send("{\"cmd\":\"move\",\"x\":0,\"y\":0}");
  game.Send("{\"cmd\":\"advance\",\"seconds\":1}");
  d = game.Dump();
  ASSERT_TRUE(d.is_object());
  EXPECT_GT(d["player"]["pos"][2].get<double>(), z0 + 6) << "the stick's up did not walk north";
  ASSERT_FALSE(d["enemies"].empty()) << "walking into XLY filled no enemies";
  const float exp0 = d["player"]["exp"].get<float>();

  int target = -1;
  bool fell = false, ate = false;
  int bites = 0, eatPresses = 0;
  for (int step = 0; step < 400; ++step) {
    d = game.Dump();
    ASSERT_TRUE(d.is_object());
    ASSERT_FALSE(d["player"]["isDie"].get<bool>()) << "the beast died";
    const auto& enemies = d["enemies"];
    if (target < 0) {
      target = NearestLiving(d);
      ASSERT_GE(target, 0);
    }
    const auto& e = enemies[size_t(target)];
    if (e["hp"].get<double>() <= 0) fell = true;
    if (fell && d["player"]["exp"].get<float>() > exp0) {
      ate = true;
      break;
    }
    if (fell && Has(d["active"], "EatBtn")) {
      // A press during the bite's cool-down does nothing; a player presses again.
      game.Send("{\"cmd\":\"move\",\"x\":0,\"y\":0}");
      game.Send("{\"cmd\":\"press\",\"target\":\"EatBtn\"}");
      game.Send("{\"cmd\":\"advance\",\"seconds\":1.5}");
      ++eatPresses;
      continue;
    }
    if (StepToward(game, d, e, !fell) && !fell) ++bites;
  }
  ASSERT_TRUE(fell) << "no bite brought the enemy down after " << bites << " bites";
  ASSERT_TRUE(ate) << "no experience from the body after " << eatPresses << " presses of the eat button";
  d = game.Dump();
  ASSERT_TRUE(d.is_object());
  // The least a body of these regions is worth is a chicken's 20.
  EXPECT_GE(d["player"]["exp"].get<float>() - exp0, 19.9f) << "no experience after the eat: " << d["player"].dump();
  EXPECT_GT(bites, 0);
  EXPECT_TRUE(game.heard.count(4)) << "the eat button's sound";
  EXPECT_TRUE(game.heard.count(6)) << "the experience gain's sound";
  EXPECT_EQ(game.Finish(), 0);
}

TEST(WorldScenario, MoveLookTeleportCheckTheirArguments) {
  const char* bad[] = {
      "{\"cmd\":\"move\",\"x\":0}",
      "{\"cmd\":\"move\",\"x\":2,\"y\":0}",
      "{\"cmd\":\"look\",\"x\":\"left\",\"y\":0}",
      "{\"cmd\":\"teleport\",\"x\":1,\"y\":2}",
  };
  for (const char* line : bad) {
    auto r = RunScenario(std::string(line) + "\n", FreshDataDir("world-bad"));
    EXPECT_EQ(r.exitCode, 2) << line;
    EXPECT_NE(r.log.find("script line 1"), std::string::npos) << r.log;
  }
  // Teleport needs a body to move.
  auto r = RunScenario("{\"cmd\":\"teleport\",\"x\":1,\"y\":2,\"z\":3}\n", FreshDataDir("world-nobody"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.log.find("no player"), std::string::npos) << r.log;
}

TEST(WorldScenario, TeleportMovesTheBeastAndTheDumpShowsIt) {
  auto r = RunScenario(scn::EnterWorld(scn::CubPrefs(), 0.5) +
                       "{\"cmd\":\"teleport\",\"x\":-80,\"y\":6,\"z\":-222}\n{\"cmd\":\"advance\",\"seconds\":1}\n{\"cmd\":\"dump\"}\n",
                       FreshDataDir("world-teleport"));
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 1u);
  const auto& p = r.dumps[0]["player"];
  EXPECT_NEAR(p["pos"][0].get<double>(), -80, 1.0);
  EXPECT_NEAR(p["pos"][2].get<double>(), -222, 1.0);
  EXPECT_EQ(p["canMove"], true);
  EXPECT_EQ(p["isDie"], false);
  EXPECT_EQ(r.dumps[0]["prefs"]["JXHA"], 1) << "landing in 苣薢海岸 records the visit";
}

TEST(WorldScenario, TheSeaIsSwumAndTheEdgeGivesTheBeastBack) {
  auto r = RunScenario(scn::EnterWorld(scn::CubPrefs(), 0.5) +
                       // deep water off the south coast: swim at the surface, not on the seabed
                       "{\"cmd\":\"teleport\",\"x\":-150,\"y\":3,\"z\":-292}\n{\"cmd\":\"advance\",\"seconds\":1}\n{\"cmd\":\"dump\"}\n"
                       // past the island's edge: back on walkable land within a second
                       "{\"cmd\":\"teleport\",\"x\":-150,\"y\":3,\"z\":-340}\n{\"cmd\":\"advance\",\"seconds\":1}\n{\"cmd\":\"dump\"}\n"
                       "{\"cmd\":\"advance\",\"seconds\":1}\n{\"cmd\":\"dump\"}\n",
                       FreshDataDir("world-bounds"));
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 3u);
  const auto& swim = r.dumps[0]["player"]["pos"];
  EXPECT_NEAR(swim[1].get<double>(), -0.9, 0.25) << "at the surface (water level 0)";
  EXPECT_NEAR(swim[2].get<double>(), -292, 1.0);
  const auto& back = r.dumps[1]["player"]["pos"];
  EXPECT_LE(std::abs(back[0].get<double>()), 300);
  EXPECT_LE(std::abs(back[2].get<double>()), 300);
  // On walkable ground at the shore (at most ankle-deep), and standing there.
  EXPECT_GT(back[1].get<double>(), -0.5);
  EXPECT_NEAR(r.dumps[2]["player"]["pos"][1].get<double>(), back[1].get<double>(), 0.1);
  EXPECT_EQ(r.dumps[1]["player"]["isDie"], false);
}

// The first region's kinds that bite first. Prey that runs or only answers a
// bite can be felled without a scratch, so it would not end a frail beast.
bool BitesFirst(const std::string& kind) {
  for (const char* k : {"寄居蟹", "花蟹", "红巨甲虫", "豺狼"})
    if (kind == k) return true;
  return false;
}

}  // namespace

// A beast of level 25 is bitten to death, the lose panel opens, and its
// restart button sends it back to the menu at 21 with that band's values.
TEST(WorldScenario, ADeathAtLevel25RestartsFromTheLosePanelAt21) {
  auto dir = FreshDataDir("world-death");
  LiveGame game(dir);
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(scn::CubPrefs()));
  // Beside XLY's crabs and beetles, which bite whoever comes near.
  game.Send("{\"cmd\":\"teleport\",\"x\":-203,\"y\":4,\"z\":-190}");
  // Stored values are read on every access: from here the beast is a frail level 25.
  game.Send("{\"cmd\":\"prefs\",\"int\":{\"lv\":25},\"float\":{\"hp\":2,\"def\":0,\"exp\":300,\"maxExp\":1900}}");
  game.Send("{\"cmd\":\"advance\",\"seconds\":1}");
  nlohmann::json d;
  for (int step = 0; step < 600; ++step) {
    d = game.Dump();
    ASSERT_TRUE(d.is_object());
    if (d["player"]["isDie"].get<bool>()) break;
    const auto& enemies = d["enemies"];
    int target = -1;
    double best = 1e9;
    for (size_t i = 0; i < enemies.size(); ++i) {
      double dist = Flat(enemies[i]["pos"], d["player"]["pos"]);
      if (enemies[i]["hp"].get<double>() > 0 && enemies[i]["active"].get<bool>() && dist < best &&
          BitesFirst(enemies[i]["kind"].get<std::string>()))
        best = dist, target = int(i);
    }
    ASSERT_GE(target, 0) << "nobody left to pick a fight with";
    StepToward(game, d, enemies[size_t(target)], true);
  }
  ASSERT_TRUE(d["player"]["isDie"].get<bool>()) << "the beast never fell";
  const nlohmann::json before = d["prefs"];
  EXPECT_FALSE(Has(d["panels"], "LosePanel")) << "the beast falls before the panel opens";
  game.Send("{\"cmd\":\"move\",\"x\":0,\"y\":0}");
  game.Send("{\"cmd\":\"advance\",\"seconds\":3.2}");
  d = game.Dump();
  ASSERT_TRUE(Has(d["panels"], "LosePanel")) << d["panels"].dump();
  EXPECT_TRUE(Has(d["active"], "ReStartBtn"));
  game.Send("{\"cmd\":\"press\",\"target\":\"ReStartBtn\"}");
  game.Send("{\"cmd\":\"frames\",\"count\":1}");
  d = game.Dump();
  const auto& p = d["prefs"];
  EXPECT_EQ(p["lv"], 21);
  EXPECT_EQ(p["exp"], 0);
  EXPECT_EQ(p["maxExp"], 1710);
  // Not the band's table stats (far above this beast's): a restart never
  // leaves a stat higher than it was at the death.
  for (const char* k : {"hpReceiveRate", "maxHp", "atkValue", "def"})
    EXPECT_LE(p.value(k, 0.0), before.value(k, 0.0)) << k;
  EXPECT_TRUE(Has(d["panels"], "LoadingPanel"));
  game.Send("{\"cmd\":\"advance\",\"seconds\":5}");
  d = game.Dump();
  EXPECT_EQ(d["scene"], 1) << "the restart goes back to the menu";
  EXPECT_EQ(d["prefs"]["lv"], 21);
  EXPECT_EQ(game.Finish(), 0);
}

// A beast of level 9 one point short of level 10 eats one enemy: the
// level-up card opens on 9 → 10 with the stats either side, and the evolve
// button shows (a 幼兽 may grow from level 10).
TEST(WorldScenario, OneMealAtTheEdgeOfLevel10OpensTheLevelUpCard) {
  auto dir = FreshDataDir("world-levelup");
  LiveGame game(dir);
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(scn::CubPrefs() +
                            "{\"cmd\":\"prefs\",\"int\":{\"lv\":9,\"isFirstGame\":1,\"ShowGuide\":1,\"Haoping\":1},"
                            "\"float\":{\"exp\":319,\"maxExp\":320}}"));
  game.Send("{\"cmd\":\"move\",\"x\":0,\"y\":1}");  // into XLY's nearest spawning ground
  game.Send("{\"cmd\":\"advance\",\"seconds\":1.5}");
  game.Send("{\"cmd\":\"move\",\"x\":0,\"y\":0}");
  nlohmann::json d;
  int target = -1;
  for (int step = 0; step < 400; ++step) {
    d = game.Dump();
    ASSERT_TRUE(d.is_object());
    if (!d["hud"]["levelUp"].is_null()) break;
    const auto& enemies = d["enemies"];
    if (target < 0) {
      target = NearestLiving(d);
      ASSERT_GE(target, 0);
    }
    const auto& e = enemies[size_t(target)];
    const bool fell = e["hp"].get<double>() <= 0;
    if (fell && Has(d["active"], "EatBtn")) {
      game.Send("{\"cmd\":\"move\",\"x\":0,\"y\":0}");
      game.Send("{\"cmd\":\"press\",\"target\":\"EatBtn\"}");
      game.Send("{\"cmd\":\"advance\",\"seconds\":0.5}");
      continue;
    }
    double dx = e["pos"][0].get<double>() - d["player"]["pos"][0].get<double>();
    double dz = e["pos"][2].get<double>() - d["player"]["pos"][2].get<double>();
    double dist = std::hypot(dx, dz);
    if (dist > 2.2) {
      game.Send("{\"cmd\":\"move\",\"x\":" + std::to_string(dx / dist) + ",\"y\":" + std::to_string(dz / dist) + "}");
      game.Send("{\"cmd\":\"advance\",\"seconds\":0.1}");
    } else {
      game.Send("{\"cmd\":\"move\",\"x\":0,\"y\":0}");
      if (!fell) game.Send("{\"cmd\":\"press\",\"target\":\"AttackBtn\"}");
      game.Send("{\"cmd\":\"advance\",\"seconds\":0.5}");
    }
  }
  const auto& card = d["hud"]["levelUp"];
  ASSERT_TRUE(card.is_object()) << "no level-up card after the meal: " << d["player"].dump();
  EXPECT_EQ(d["player"]["lv"], 10);
  EXPECT_EQ(card["CurrentLv"], "9");
  EXPECT_EQ(card["NextLv"], "10");
  // CubPrefs' stats before; level 10 adds 55 hit points, 27.5 regeneration, 5 attack and 3 defence.
  EXPECT_EQ(card["CurrentMaxHp"], "600");
  EXPECT_EQ(card["NextMaxHp"], "655");
  EXPECT_EQ(card["CurrentAtk"], "30");
  EXPECT_EQ(card["NextAtk"], "35");
  EXPECT_EQ(card["CurrentDef"], "8");
  EXPECT_EQ(card["NextDef"], "11");
  EXPECT_EQ(card["NextLifeBack"], std::to_string(int(d["prefs"]["hpReceiveRate"].get<double>())));
  EXPECT_EQ(d["hud"]["lv"], "等级 10");
  EXPECT_TRUE(d["player"]["isGod"].get<bool>()) << "invincible while the card is open";
  EXPECT_EQ(d["focus"], "LvUpCloseBtn") << "the card takes the keys while it is open";
  EXPECT_TRUE(Has(d["active"], "EvolveBtn")) << "a 幼兽 at level 10 is offered its growth";
  game.Send("{\"cmd\":\"advance\",\"seconds\":0.5}");
  game.Send("{\"cmd\":\"press\",\"target\":\"LvUpCloseBtn\"}");
  d = game.Dump();
  EXPECT_TRUE(d["hud"]["levelUp"].is_null());
  EXPECT_FALSE(d["player"]["isGod"].get<bool>());
  EXPECT_TRUE(game.heard.count(6)) << "the meal's experience";
  EXPECT_TRUE(game.heard.count(3)) << "the level-up's sound";
  EXPECT_EQ(game.Finish(), 0);
}
