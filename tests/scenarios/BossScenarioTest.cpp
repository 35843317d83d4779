// The four bosses through the real executable: a beast at each boss's
// recommended level walks into the boss's portal, confirms, bites the boss
// down in its realm, eats it and leaves through the exit that shows where
// it fell; after the sea boss the win panel shows. The beast is seeded
// strong (one bite fells a boss) so the run stays short. And the world
// dragon's pass over the first region when the beast reaches level 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ScenarioHarness.h"

namespace {

using nlohmann::json;

struct Boss {
  int lv;
  const char* kind;
  const char* door;
  const char* key;
};
const Boss kBosses[4] = {{15, "巨蝎", "DesertSceneDoor", "ScoIsDead"},
                         {25, "血猿", "ForestSceneDoor", "ApeIsDead"},
                         {35, "火龙", "VolcanoSceneDoor", "DarIsDead"},
                         {45, "巨鲲", "SeaSceneDoor", "KunIsDead"}};

std::string Prefs(int lv, double atk = 1e6) {
  json line = {{"cmd", "prefs"},
               {"int", {{"isHaveRole", 1}, {"stateType", 1}, {"monsterId", 4}, {"lv", lv}, {"isFirstGame", 1}, {"ShowGuide", 1}}},
               {"float",
                {{"hp", 1e6}, {"maxHp", 1e6}, {"atkValue", atk}, {"def", 1e4}, {"runSpeed", 8}, {"maxExp", 1e6}, {"exp", 0},
                 {"originalScale_x", 1}, {"originalScale_y", 1}, {"originalScale_z", 1}}}};
  return line.dump() + "\n";
}

std::string Level(int lv) { return json{{"cmd", "prefs"}, {"int", {{"lv", lv}}}}.dump() + "\n"; }

std::string Teleport(const json& pos) {
  return json{{"cmd", "teleport"}, {"x", pos[0]}, {"y", pos[1].get<double>() + 0.5}, {"z", pos[2]}}.dump() + "\n";
}

const json* Portal(const json& d, const std::string& name, int realm) {
  for (const auto& p : d["portals"])
    if (p["name"] == name && p["realm"] == realm) return &p;
  return nullptr;
}

const json* LiveBoss(const json& d, const std::string& kind) {
  for (const auto& e : d["enemies"])
    if (e["kind"] == kind && e["active"] == true) return &e;
  return nullptr;
}

double Flat(const json& a, const json& b) {
  return std::hypot(a[0].get<double>() - b[0].get<double>(), a[2].get<double>() - b[2].get<double>());
}

// Into a portal, and yes to its question: 3 s later the teleport is done.
void Through(scn::LiveGame& game, const json& portal) {
  game.Send(Teleport(portal["pos"]) + scn::Advance(0.6));
  json d = game.Dump();
  ASSERT_TRUE(scn::Has(d["panels"], "BossTipPanel")) << portal["name"] << " asked nothing";
  game.Send(scn::Press("ConfirmBtn") + scn::Advance(3.5));
}

// Walks at the boss with the stick and bites when close; then stands by the
// body until the eat button shows and eats it (the dragon is bitten once it
// has landed). False when it never fell.
bool FellAndAte(scn::LiveGame& game, const std::string& kind) {
  bool fallen = false;
  double lastDist = 1e9;
  int held = 0;
  for (int step = 0; step < 1200; ++step) {
    json d = game.Dump();
    const json* boss = LiveBoss(d, kind);
    if (!boss) return fallen;  // eaten: its body is gone
    fallen = fallen || (*boss)["hp"].get<double>() <= 0;
    if (scn::Has(d["panels"], "HaopingPanel")) {  // the rating prompt after a victory: later
      game.Send(scn::Press("HaopingCloseBtn") + scn::Advance(0.5));
      continue;
    }
    if (fallen && scn::Has(d["active"], "EatBtn")) {
      game.Send(json{{"cmd", "move"}, {"x", 0}, {"y", 0}}.dump() + "\n" + scn::Press("EatBtn") + scn::Advance(1.5));
      continue;
    }
    const json& me = d["player"]["pos"];
    const double dx = (*boss)["pos"][0].get<double>() - me[0].get<double>();
    const double dz = (*boss)["pos"][2].get<double>() - me[2].get<double>();
    const double dist = std::hypot(dx, dz);
    // A big body holds the beast off: pressed against it, it is in reach.
    held = dist < 8 && dist > lastDist - 0.02 ? held + 1 : 0;
    lastDist = dist;
    const std::string state = (*boss)["state"];
    if (state == "TakeOff" || state == "FlyIdle" || state == "Skill" || state == "Land") {
      // In the air, or on its way to a skill: keep clear and let it come down.
      game.Send(json{{"cmd", "move"}, {"x", -dz / dist}, {"y", dx / dist}}.dump() + "\n" + scn::Advance(0.5));
      continue;
    }
    if (dist > 3.5 && held < 4) {
      // The camera has not been turned, so the stick's "up" is north (+z).
      game.Send(json{{"cmd", "move"}, {"x", dx / dist}, {"y", dz / dist}}.dump() + "\n" + scn::Advance(0.1));
      continue;
    }
    game.Send(json{{"cmd", "move"}, {"x", 0}, {"y", 0}}.dump() + "\n");
    if (!fallen) game.Send(scn::Press("AttackBtn"));
    game.Send(scn::Advance(fallen ? 0.3 : 1.0));
  }
  return false;
}

TEST(BossScenario, EachBossAtItsLevelThroughItsPortalBeatenEatenAndLeftThenTheWin) {
  auto dir = FreshDataDir("bosses");
  scn::LiveGame game(dir, "--seed 5");
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(Prefs(kBosses[0].lv)));
  for (int i = 0; i < 4; ++i) {
    const Boss& b = kBosses[i];
    SCOPED_TRACE(b.kind);
    json d = game.Dump();
    ASSERT_TRUE(d.is_object());
    const json* door = Portal(d, b.door, i);
    ASSERT_NE(door, nullptr);
    ASSERT_EQ((*door)["active"], true) << "open at level " << b.lv;
    Through(game, *door);
    d = game.Dump();
    EXPECT_EQ(d["prefs"]["InBossRoom"], 1);
    const json* boss = LiveBoss(d, b.kind);
    ASSERT_NE(boss, nullptr) << "the realm shows its boss";
    EXPECT_LT(Flat(d["player"]["pos"], (*boss)["pos"]), 60) << "the beast stands in the boss's realm";
    ASSERT_TRUE(FellAndAte(game, b.kind));
    // Stored with the meal: a quit while the exit's question holds the world
    // still must not lose the boss.
    EXPECT_EQ(game.Dump()["prefs"][b.key], 1) << "the defeat waits for the meal's tip";
    game.Send(scn::Advance(4));  // the tip and the record's other effects follow the meal
    d = game.Dump();
    if (scn::Has(d["panels"], "BossTipPanel")) {  // the exit rose under the beast and asks: not yet
      const json& me = d["player"]["pos"];
      game.Send(scn::Press("BossTipCloseBtn") +
                scn::Teleport(me[0].get<double>() + 12, me[1].get<double>(), me[2].get<double>()) + scn::Advance(4));
      d = game.Dump();
    }
    EXPECT_EQ(d["prefs"][b.key], 1) << d["panels"];
    if (i == 3) {
      EXPECT_TRUE(scn::Has(d["panels"], "WinPanel")) << "eating the sea boss wins";
      break;
    }
    const json* exit = Portal(d, "BigSceneDoor", i);
    ASSERT_NE(exit, nullptr);
    ASSERT_EQ((*exit)["active"], true) << "the exit shows once the boss has fallen";
    game.Send(Level(kBosses[i + 1].lv));  // grown meanwhile: the return opens the next portal
    Through(game, *exit);
    game.Send(scn::Advance(2.5));
    d = game.Dump();
    EXPECT_EQ(d["prefs"]["InBossRoom"], 0);
    EXPECT_LT(Flat(d["player"]["pos"], (*Portal(d, b.door, i))["pos"]), 15) << "back beside the portal";
    EXPECT_EQ((*Portal(d, b.door, i))["active"], false) << "a beaten boss's portal goes";
  }
  EXPECT_EQ(game.Finish(), 0);
}

// A beast whose attack is below the desert boss's defence (45) still wears it
// down: with the attack less the defence it did nothing, and the realm has no
// way out before its boss falls.
TEST(BossScenario, ABeastWeakerThanTheBossDefenceStillHurtsIt) {
  auto dir = FreshDataDir("weak-bite");
  scn::LiveGame game(dir, "--seed 5");
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(Prefs(kBosses[0].lv, 30)));
  json d = game.Dump();
  const json* door = Portal(d, kBosses[0].door, 0);
  ASSERT_NE(door, nullptr);
  Through(game, *door);
  double first = -1, last = -1;
  for (int step = 0; step < 400 && last < 0; ++step) {
    d = game.Dump();
    const json* boss = LiveBoss(d, kBosses[0].kind);
    ASSERT_NE(boss, nullptr);
    const double hp = (*boss)["hp"].get<double>();
    if (first < 0) first = hp;
    if (hp < first) last = hp;
    const json& me = d["player"]["pos"];
    const double dx = (*boss)["pos"][0].get<double>() - me[0].get<double>();
    const double dz = (*boss)["pos"][2].get<double>() - me[2].get<double>();
    const double dist = std::hypot(dx, dz);
    if (dist > 3.5) {
      game.Send(json{{"cmd", "move"}, {"x", dx / dist}, {"y", dz / dist}}.dump() + "\n" + scn::Advance(0.1));
      continue;
    }
    game.Send(json{{"cmd", "move"}, {"x", 0}, {"y", 0}}.dump() + "\n" + scn::Press("AttackBtn") + scn::Advance(1.0));
  }
  ASSERT_GT(last, 0) << "no bite got through the boss's defence";
  EXPECT_LT(last, first);
  EXPECT_GT(first - last, 0.5 * 0.1 * 30) << "about a tenth of the attack, after the random factor";
  game.Finish();
}

// A cub one meal short of level 6 bites and eats until it gets there (the
// level that sends the dragon), then closes the level-up card. It first
// walks into the nearest spawner's ground, which fills as it enters.
double GrowToSix(scn::LiveGame& game) {
  game.Send(scn::Move(0, 1) + scn::Advance(3) + scn::Move(0, 0));
  for (int step = 0; step < 2000; ++step) {
    json d = game.Dump();
    if (d["player"]["lv"] >= 6) {
      // The level is stored at the meal; its card opens a second later.
      game.Send(scn::Move(0, 0) + scn::Advance(1.2));
      if (scn::Has(game.Dump()["panels"], "LevelUpPanel")) game.Send(scn::Press("LvUpCloseBtn"));
      return d["time"].get<double>();
    }
    if (scn::Has(d["active"], "EatBtn")) {
      game.Send(scn::Move(0, 0) + scn::Press("EatBtn") + scn::Advance(1.5));
      continue;
    }
    const int e = scn::NearestLiving(d);
    if (e < 0) game.Send(scn::Advance(0.5));
    else scn::StepToward(game, d, d["enemies"][size_t(e)], true);
  }
  return -1;
}

TEST(BossScenario, AtLevelSixTheDragonCirclesTheFirstRegionInItsSkyThenLeaves) {
  auto dir = FreshDataDir("dragon");
  scn::LiveGame game(dir, "--seed 3");
  ASSERT_TRUE(game.ok());
  json cub = json::parse(scn::CubPrefs(5));
  cub["float"]["exp"] = 79;
  cub["float"]["atkValue"] = 60;
  game.Send(scn::EnterWorld(cub.dump()));
  json d = game.Dump();
  ASSERT_TRUE(d["dragon"].is_object());
  EXPECT_EQ(d["dragon"]["active"], false) << "no dragon before its level";
  const double grown = GrowToSix(game);
  ASSERT_GT(grown, 0) << "the cub never reached level 6";
  // While the sky is dark and the claws fall it flies round the beast, far
  // and low enough to show in the follow camera's strip of sky, not over
  // its head and not across the view.
  json last;
  for (double at : {12.0, 16.0, 20.0, 24.0}) {
    SCOPED_TRACE(at);
    d = game.Dump();
    game.Send(scn::Advance(grown + at - d["time"].get<double>()));
    d = game.Dump();
    ASSERT_EQ(d["dragon"]["active"], true);
    const json& pos = d["dragon"]["pos"];
    const double away = scn::Flat(pos, d["player"]["pos"]);
    const double up = pos[1].get<double>() - d["player"]["pos"][1].get<double>();
    EXPECT_GT(away, 50);
    EXPECT_LT(away, 170);
    EXPECT_GT(up, 5);
    EXPECT_LT(up / away, 0.2) << "above the top of the view";
    if (last.is_array()) {
      EXPECT_GT(scn::Flat(pos, last), 40) << "it flies on";
    }
    last = pos;
    // Head first: it faces the way it goes (within a turn's lag).
    game.Send(scn::Advance(0.5));
    const json next = game.Dump()["dragon"];
    const double gx = next["pos"][0].get<double>() - pos[0].get<double>(), gz = next["pos"][2].get<double>() - pos[2].get<double>();
    const json& f = next["forward"];
    const double along = (gx * f[0].get<double>() + gz * f[2].get<double>()) / std::max(1e-6, std::hypot(gx, gz));
    EXPECT_GT(along, 0.8) << "facing " << f << " while flying " << gx << ", " << gz;
  }
  d = game.Dump();
  game.Send(scn::Advance(grown + 61 - d["time"].get<double>()));
  EXPECT_EQ(game.Dump()["dragon"]["active"], false) << "gone once its route is flown";
  EXPECT_EQ(game.Finish(), 0);
}

TEST(BossScenario, ABadDragonLookIsNamedInTheLogAndTheDragonKeepsItsDefaults) {
  namespace fs = std::filesystem;
  auto dir = FreshDataDir("dragon-look");
  fs::copy(YISHOU_SOURCE_DIR "/content", dir / "content", fs::copy_options::recursive);
  const fs::path events = dir / "content" / "world" / "events.json";
  json j = json::parse(std::ifstream(events));
  j["dragon"]["model"]["scale"] = "huge";
  j["dragon"]["model"]["tail"]["segments"] = 400;
  j["dragon"]["model"]["colors"]["primary"] = "red";
  std::ofstream(events, std::ios::trunc) << j.dump();
  auto r = RunScenario(scn::EnterWorld(scn::CubPrefs()) + scn::kDump, dir, "--content '" + (dir / "content").string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.log;
  for (const char* field : {"dragon.model.scale", "dragon.model.tail.segments", "dragon.model.colors.primary"})
    EXPECT_NE(r.log.find(field), std::string::npos) << field;
  ASSERT_FALSE(r.dumps.empty());
  EXPECT_EQ(r.dumps.back()["dragon"]["active"], false) << "built all the same, waiting for its level";
}


// A boss's warning circle hurts the beast whose body stands inside it, once,
// and nothing beside it: the beast's 15 m sphere for noticing enemies used
// to count too, so a circle reached 15 m past its ring and hit twice inside.
// 巨蝎 at its level drops a circle under the beast as it starts a skill; the
// beast is put 8 m off the first (outside its 2.5 m, inside 17.5 m) and
// stays in the second. Its defence is above the boss's attack, so a bite
// costs nothing and every loss of hit points is a circle's.
TEST(BossScenario, ACircleHurtsTheBeastInsideItOnceAndNotOneBesideIt) {
  const json table = json::parse(std::ifstream(YISHOU_SOURCE_DIR "/content/EnemyTable.json"));
  double bossAtk = 0;
  for (const auto& e : table["enemyInfos"])
    if (e["enemyType"] == "巨蝎") bossAtk = e["atkValue"];
  ASSERT_GT(bossAtk, 0);
  const double hit = 1.5 * bossAtk;  // one circle's blow, give or take 15 %
  auto dir = FreshDataDir("circles");
  scn::LiveGame game(dir, "--seed 5");
  ASSERT_TRUE(game.ok());
  json beast = json::parse(Prefs(15));
  beast["float"].update({{"hp", 3000}, {"maxHp", 3000}, {"atkValue", 139}, {"def", 1e4}});
  game.Send(scn::EnterWorld(beast.dump()));
  json d = game.Dump();
  const json* door = Portal(d, "DesertSceneDoor", 0);
  ASSERT_NE(door, nullptr);
  Through(game, *door);
  // Waits beside the boss, never biting it, until the boss's skill turns into
  // its throw (the moment the circle shows under the beast); false if none came.
  auto awaitCircle = [&](json& circle, json& bossPos, double& shownAt) {
    std::string last;
    for (int step = 0; step < 400; ++step) {
      d = game.Dump();
      const json* boss = LiveBoss(d, "巨蝎");
      if (!boss) return false;
      const std::string state = (*boss)["state"];
      if (last == "Skill" && state == "Attack") {
        circle = d["player"]["pos"];
        bossPos = (*boss)["pos"];
        shownAt = d["time"];
        return true;
      }
      last = state;
      const json& me = d["player"]["pos"];
      const double dx = (*boss)["pos"][0].get<double>() - me[0].get<double>();
      const double dz = (*boss)["pos"][2].get<double>() - me[2].get<double>();
      const double dist = std::hypot(dx, dz);
      game.Send((dist > 6 && state != "Skill" ? scn::Move(dx / dist, dz / dist) : scn::Move(0, 0)) + scn::Advance(0.1));
    }
    return false;
  };
  // Hit points lost over the next 3 s, blow by blow, with when each fell.
  auto blows = [&](const json& circle, double& farthest, double& nearest) {
    std::vector<std::pair<double, double>> out;
    double hp = game.Dump()["player"]["hp"];
    farthest = 0, nearest = 1e9;
    for (int step = 0; step < 30; ++step) {
      game.Send(scn::Advance(0.1));
      d = game.Dump();
      const double now = d["player"]["hp"];
      if (hp - now > 1) out.push_back({hp - now, d["time"].get<double>()});
      hp = now;
      farthest = std::max(farthest, Flat(d["player"]["pos"], circle));
      nearest = std::min(nearest, Flat(d["player"]["pos"], circle));
    }
    return out;
  };
  json circle, bossPos;
  double shownAt = 0, farthest = 0, nearest = 0;
  ASSERT_TRUE(awaitCircle(circle, bossPos, shownAt)) << "巨蝎 never threw";
  {
    SCOPED_TRACE("beside the circle");
    const double ax = circle[0].get<double>() - bossPos[0].get<double>();
    const double az = circle[2].get<double>() - bossPos[2].get<double>();
    const double a = std::max(1e-6, std::hypot(ax, az));
    game.Send(scn::Teleport(circle[0].get<double>() + 8 * ax / a, circle[1].get<double>() + 0.5,
                            circle[2].get<double>() + 8 * az / a));
    const auto got = blows(circle, farthest, nearest);
    EXPECT_GT(nearest, 6) << "the beast stood well outside the ring";
    EXPECT_LT(farthest, 15) << "and well within the old reach";
    EXPECT_TRUE(got.empty()) << got.size() << " blow(s), the first of " << got.front().first;
  }
  ASSERT_TRUE(awaitCircle(circle, bossPos, shownAt)) << "巨蝎 threw only once";
  {
    SCOPED_TRACE("inside the circle");
    const auto got = blows(circle, farthest, nearest);
    EXPECT_LT(farthest, 1) << "the beast stood still on the circle";
    ASSERT_EQ(got.size(), 1u);
    EXPECT_GT(got[0].first, 0.8 * hit);
    EXPECT_LT(got[0].first, 1.2 * hit) << "one blow, not the body's and the sphere's";
    EXPECT_GE(got[0].second - shownAt, 1.0) << "the circle waits until it can be read";
  }
  EXPECT_EQ(game.Finish(), 0);
}

}  // namespace
