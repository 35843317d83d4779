// Fair play through the real executable: protection that ends with what
// granted it, a sprint that speeds every beast up, a death that is paid
// whatever the way out, a boost that ends on time, realm flags that do not
// outlive a stay, levels stored at once, fresh seeds, safe landings and a
// sea boss that fights on every return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>

#include "ScenarioHarness.h"

namespace {

using nlohmann::json;
using scn::LiveGame;

// A beast of `stateType`/`monsterId` at `lv` with these stats, past its first
// stay's offers.
std::string Beast(int stateType, int monsterId, int lv, const json& stats) {
  json line = {{"cmd", "prefs"},
               {"int", {{"isHaveRole", 1}, {"stateType", stateType}, {"monsterId", monsterId}, {"lv", lv},
                        {"isFirstGame", 1}, {"ShowGuide", 1}, {"Haoping", 1}}},
               {"float", {{"exp", 0}, {"originalScale_x", 1}, {"originalScale_y", 1}, {"originalScale_z", 1}}}};
  for (auto& [k, v] : stats.items()) line["float"][k] = v;
  return line.dump() + "\n";
}

// 鸡蛇兽 (a 猛兽 with the skill 憾地), sturdy and strong.
std::string Grown(double runSpeed = 6) {
  return Beast(1, 4, 12, {{"hp", 60000}, {"maxHp", 60000}, {"atkValue", 5000}, {"def", 500}, {"runSpeed", runSpeed},
                          {"maxExp", 1e6}, {"skillCD", 3}});
}

// Bites the nearest living enemy down and stands by it until the eat button
// shows; false when that never happens.
bool FellOneToEat(LiveGame& game) {
  game.Send(scn::Move(0, 1) + scn::Advance(1.5) + scn::Move(0, 0));
  int target = -1;
  for (int step = 0; step < 600; ++step) {
    json d = game.Dump();
    if (!d.is_object()) return false;
    if (target < 0 && (target = scn::NearestLiving(d)) < 0) return false;
    const json& e = d["enemies"][size_t(target)];
    if (e["hp"].get<double>() <= 0 && scn::Has(d["active"], "EatBtn")) return true;
    scn::StepToward(game, d, e, e["hp"].get<double>() > 0);
  }
  return false;
}

// The skill's protection lasted for good when the cast was cut by an eat.
TEST(FairScenario, ASkillCutByAnEatLeavesNoProtectionBehind) {
  LiveGame game(FreshDataDir("fair-skill-eat"));
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(Grown()));
  ASSERT_TRUE(FellOneToEat(game));
  game.Send(scn::Press("SkillBtn") + scn::Press("EatBtn") + scn::Advance(5));
  const json d = game.Dump();
  EXPECT_EQ(d["player"]["isGod"], false) << d["player"].dump();
  EXPECT_EQ(game.Finish(), 0);
}

// A meal worth more than the bar jumps levels: the requirement moved at once
// and the level only with the card a second later, so a quit in between lost
// the levels. Now both are stored together.
TEST(FairScenario, ALevelIsStoredWithItsRequirementBeforeTheCardOpens) {
  LiveGame game(FreshDataDir("fair-level"));
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(scn::CubPrefs(1, 5) + "{\"cmd\":\"prefs\",\"float\":{\"atkValue\":400}}\n"));
  ASSERT_TRUE(FellOneToEat(game));
  for (int step = 0; step < 80; ++step) {
    game.Send(scn::Advance(0.1));
    const json d = game.Dump();
    if (scn::Has(d["active"], "EatBtn")) game.Send(scn::Press("EatBtn"));
    if (d["prefs"]["maxExp"] == 5) continue;
    EXPECT_GE(d["prefs"]["lv"], 2) << "the requirement moved without the level";
    EXPECT_TRUE(d["hud"]["levelUp"].is_null()) << "before the card";
    return;
  }
  FAIL() << "the meal never levelled the cub";
}

// The sprint set every beast to the settings' 6 m/s and left it there.
TEST(FairScenario, ASprintSpeedsTheBeastUpAndGivesItsOwnSpeedBack) {
  LiveGame game(FreshDataDir("fair-sprint"));
  ASSERT_TRUE(game.ok());
  // The sprint ring recharges for its 5 s at the start; a second more keeps the
  // press clear of the recharge's last frame.
  game.Send(scn::EnterWorld(Grown(10)) + scn::Advance(6));
  const json start = game.Dump()["player"]["pos"];
  // From the same spot each time, the fastest of the four ways (a beast or a
  // rock may stand in one of them).
  auto speed = [&] {
    double best = 0;
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {0, -1}, {-1, 0}}) {
      game.Send(json{{"cmd", "teleport"}, {"x", start[0]}, {"y", start[1]}, {"z", start[2]}}.dump() + "\n" +
                scn::Move(x, y) + scn::Advance(0.8));
      json a = game.Dump();
      game.Send(scn::Advance(0.3));
      json b = game.Dump();
      game.Send(scn::Move(0, 0));
      best = std::max(best, scn::Flat(a["player"]["pos"], b["player"]["pos"]) / 0.3);
    }
    return best;
  };
  // The speed the controller moves at, as its highest over a span: a bite
  // makes the beast flinch (the speed drops to 0 and eases back), and which
  // enemies come by depends on the build's seeded story.
  auto peak = [&](double seconds) {
    double best = 0;
    for (double t = 0; t < seconds; t += 0.1) {
      best = std::max(best, game.Dump()["player"]["runSpeed"].get<double>());
      game.Send(scn::Advance(0.1));
    }
    return best;
  };
  const double own = peak(1.5);
  EXPECT_GT(own, 8) << "the beast's own speed, not the settings' 6 m/s";
  EXPECT_NEAR(speed(), own, own * 0.1) << "the beast walks at that speed";
  game.Send(scn::Press("RunBtn"));
  EXPECT_NEAR(game.Dump()["player"]["runSpeed"].get<double>(), 1.5 * own, 1e-3) << "at the press";
  // Late in the sprint: a flinch eases back to the sprint, not to the beast's
  // own speed (a bite used to end the sprint early). A flinch takes 1 s to
  // ease out, so a span of 2 s shows the sprint between bites.
  game.Send(scn::Advance(1.5));
  EXPECT_GT(peak(2), 1.2 * own) << "still sprinting, whatever bit it";
  game.Send(scn::Advance(3));  // the ring drains in the settings' 5 s
  const double after = peak(2);
  EXPECT_NEAR(after, own, own * 0.1) << "its own speed back";
  EXPECT_LE(after, own + 1e-3) << "no sprint left";
  EXPECT_EQ(game.Finish(), 0);
}

// A weak beast at `lv` bites into the nearest enemies until it falls.
bool DieAt(LiveGame& game, int lv) {
  game.Send(scn::EnterWorld(Beast(1, 4, lv, {{"hp", 3000}, {"maxHp", 3000}, {"atkValue", 1}, {"def", 0}, {"runSpeed", 6},
                                             {"maxExp", 1900}, {"exp", 300}})) +
            "{\"cmd\":\"prefs\",\"float\":{\"hp\":2}}\n");
  for (int step = 0; step < 600; ++step) {
    json d = game.Dump();
    if (!d.is_object()) return false;
    if (d["player"]["isDie"].get<bool>()) return true;
    const int e = scn::NearestLiving(d);
    if (e < 0) return false;
    scn::StepToward(game, d, d["enemies"][size_t(e)], true);
  }
  return false;
}

// Escape and the pause panel's way to the menu in the three seconds before
// the lose panel kept the level, the experience and full health.
TEST(FairScenario, ADeathIsPaidWhenThePlayerLeavesForTheMenuBeforeTheLosePanel) {
  LiveGame game(FreshDataDir("fair-death-skip"));
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(DieAt(game, 13));
  game.Send(scn::Move(0, 0) + "{\"cmd\":\"key\",\"key\":\"escape\"}\n" + scn::Advance(0.1));
  json d = game.Dump();
  ASSERT_TRUE(scn::Has(d["panels"], "PausePanel")) << d["panels"].dump();
  game.Send(scn::Press("MenuBtn") + scn::Advance(4));
  d = game.Dump();
  EXPECT_EQ(d["scene"], 1);
  EXPECT_EQ(d["prefs"]["lv"], 11) << "the death's penalty, as a restart pays it";
  EXPECT_EQ(d["prefs"]["exp"], 0);
  EXPECT_EQ(game.Finish(), 0);
}

// Leaving the world kept the x1.3 for the rest of the process while the
// button offered a new boost.
TEST(FairScenario, TheBoostLastsItsThreeMinutesWhereverThePlayerGoes) {
  LiveGame game(FreshDataDir("fair-boost"));
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(Grown()) + scn::Press("ExpUpBtn") + scn::Advance(0.5));
  EXPECT_NEAR(game.Dump()["player"]["expRate"].get<double>(), 1.3, 1e-5);
  game.Send("{\"cmd\":\"load\",\"scene\":1}\n" + scn::Advance(20) + "{\"cmd\":\"load\",\"scene\":2}\n" + scn::Advance(3));
  json d = game.Dump();
  EXPECT_FALSE(scn::Has(d["active"], "ExpPopupPanel"));
  EXPECT_NEAR(d["player"]["expRate"].get<double>(), 1.3, 1e-5) << "still within its three minutes";
  game.Send(scn::Advance(180 - 20));
  d = game.Dump();
  EXPECT_DOUBLE_EQ(d["player"]["expRate"].get<double>(), 1) << "and no longer";
  game.Send(scn::Press("ExpUpBtn") + scn::Advance(0.5));  // offered again once it is over
  EXPECT_NEAR(game.Dump()["player"]["expRate"].get<double>(), 1.3, 1e-5);
  EXPECT_EQ(game.Finish(), 0);
}

const json* PortalNamed(const json& d, const std::string& name) {
  for (const auto& p : d["portals"])
    if (p["name"] == name) return &p;
  return nullptr;
}

void IntoRealm(LiveGame& game, const std::string& door) {
  json d = game.Dump();
  const json* p = PortalNamed(d, door);
  ASSERT_NE(p, nullptr);
  game.Send(json{{"cmd", "teleport"}, {"x", (*p)["pos"][0]}, {"y", (*p)["pos"][1].get<double>() + 0.5}, {"z", (*p)["pos"][2]}}
                .dump() +
            "\n" + scn::Advance(0.6) + scn::Press("ConfirmBtn") + scn::Advance(3.5));
}

std::string Strong(int lv) {
  return Beast(1, 4, lv, {{"hp", 1e6}, {"maxHp", 1e6}, {"atkValue", 10}, {"def", 1e4}, {"runSpeed", 8}, {"maxExp", 1e6}});
}

// A stay that ended inside a realm left "InBossRoom" at 1: no dragon and no
// divine egg came in any later stay.
TEST(FairScenario, AStayEndedInsideARealmLeavesNoRealmFlagForTheNext) {
  LiveGame game(FreshDataDir("fair-realm-flag"));
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(Strong(15)));
  IntoRealm(game, "DesertSceneDoor");
  game.Send(scn::Advance(3));  // the loading cover is gone
  ASSERT_EQ(game.Dump()["prefs"]["InBossRoom"], 1);
  game.Send("{\"cmd\":\"key\",\"key\":\"escape\"}\n" + scn::Advance(0.1) + scn::Press("MenuBtn") + scn::Advance(4) +
            "{\"cmd\":\"load\",\"scene\":2}\n" + scn::Advance(2));
  EXPECT_EQ(game.Dump()["prefs"]["InBossRoom"], 0);
  EXPECT_EQ(game.Finish(), 0);
}

// A step outside stopped the sea boss's tornadoes, wave and shield for good,
// and its tips went on showing in the main world.
TEST(FairScenario, TheSeaBossFightsAgainOnEveryReturn) {
  LiveGame game(FreshDataDir("fair-sea-return"));
  ASSERT_TRUE(game.ok());
  game.Send(scn::EnterWorld(Strong(45)));
  IntoRealm(game, "SeaSceneDoor");
  game.Send(scn::Advance(5.5));
  EXPECT_EQ(game.Dump()["tip"], "噬月巨鲲正在释放水龙卷攻击,请注意躲避!");
  game.Send(scn::Press("SetBtn") + scn::Press("TranslateBtn") + scn::Advance(3));
  std::vector<json> tips;
  for (int s = 0; s < 50; ++s) {
    game.Send(scn::Advance(1));
    tips.push_back(game.Dump()["tip"]);
  }
  for (const json& t : tips)
    EXPECT_FALSE(t.is_string() && t.get<std::string>().find("噬月巨鲲") != std::string::npos) << "in the main world: " << t;
  IntoRealm(game, "SeaSceneDoor");
  game.Send(scn::Advance(5.5));
  EXPECT_EQ(game.Dump()["tip"], "噬月巨鲲正在释放水龙卷攻击,请注意躲避!") << "the tornadoes again";
  EXPECT_EQ(game.Finish(), 0);
}

// Landing in the middle of the region's spawner: a new 猛兽 died three times
// in three minutes there, after a restart too.
TEST(FairScenario, ARestartLandsClearOfEnemiesOrProtected) {
  LiveGame game(FreshDataDir("fair-landing"));
  ASSERT_TRUE(game.ok());
  ASSERT_TRUE(DieAt(game, 13));
  game.Send(scn::Move(0, 0) + scn::Advance(3.2) + scn::Press("ReStartBtn") + scn::Advance(5));
  ASSERT_EQ(game.Dump()["scene"], 1);
  game.Send("{\"cmd\":\"prefs\",\"float\":{\"hp\":3000}}\n{\"cmd\":\"load\",\"scene\":2}\n" + scn::Advance(2));
  const json d = game.Dump();
  double nearest = 1e9;
  for (const auto& e : d["enemies"])
    if (e["active"] == true && e["hp"].get<double>() > 0 && !e.contains("boss"))
      nearest = std::min(nearest, scn::Flat(e["pos"], d["player"]["pos"]));
  EXPECT_TRUE(nearest >= 20 || scn::Has(d["player"]["guards"], "landing")) << nearest;
  EXPECT_EQ(game.Finish(), 0);
}

// The first game's gift reopened at every world entry until the first
// reincarnation, and its video unlocked an egg that does not exist.
TEST(FairScenario, TheFirstGiftOffersItselfOnceAndGivesWhatItSays) {
  LiveGame game(FreshDataDir("fair-gift"));
  ASSERT_TRUE(game.ok());
  game.Send(scn::Advance(3) + scn::NewPlayerIntoWorld());
  json d = game.Dump();
  ASSERT_TRUE(scn::Has(d["panels"], "RewardPanel")) << d["panels"].dump();
  const double exp0 = d["prefs"].value("exp", 0.0);
  game.Send(scn::Press("AdGetBtn") + scn::Advance(0.5));
  d = game.Dump();
  EXPECT_FALSE(scn::Has(d["panels"], "RewardPanel"));
  EXPECT_GT(d["prefs"].value("exp", 0.0) + 100 * (d["prefs"].value("lv", 1) - 1), exp0) << "it gave something";
  game.Send("{\"cmd\":\"load\",\"scene\":1}\n" + scn::Advance(2) + "{\"cmd\":\"load\",\"scene\":2}\n" + scn::Advance(2));
  EXPECT_FALSE(scn::Has(game.Dump()["panels"], "RewardPanel")) << "offered once, not at every entry";
  EXPECT_EQ(game.Finish(), 0);
}

// Every new install hatched the same beast: the seed defaulted to 1.
std::string SeedSaid(const std::string& flags, const std::string& name) {
  auto dir = FreshDataDir(name);
  const std::string log = (dir / "log.txt").string();
  const std::string cmd = std::string(YISHOU_EXE) + " --headless --frames 2 --data-dir '" + dir.string() + "' " + flags +
                          " >/dev/null 2>'" + log + "'";
  if (std::system(cmd.c_str()) != 0) return "exit";
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::smatch m;
  return std::regex_search(text, m, std::regex("random seed ([0-9]+)")) ? m[1].str() : "none";
}

TEST(FairScenario, WithoutASeedEachRunDrawsItsOwnAndSaysWhich) {
  const std::string a = SeedSaid("", "fair-seed-a"), b = SeedSaid("", "fair-seed-b");
  EXPECT_NE(a, "none");
  EXPECT_NE(a, b);
  EXPECT_EQ(SeedSaid("--seed 9", "fair-seed-9"), "9");
}

// Every beast of the roster against each boss and the enemies of the first
// region: a bite whose mouth is over the target takes hit points (a 巨鲲's
// mouth sat metres above the sea boss and every bite passed over it, so six
// seeds of twenty could not be won). The whole roster when YISHOU_BITE_TABLE
// is "all" (a few minutes); otherwise a cub, a 猛兽 and the two tallest 神兽.
struct Roster {
  int stateType, monsterId;
  const char* name;
};
std::vector<Roster> BitingBeasts() {
  if (const char* all = std::getenv("YISHOU_BITE_TABLE"); all && std::string(all) == "all") {
    std::ifstream in(YISHOU_SOURCE_DIR "/content/PlayerTable.json");
    const json t = json::parse(in);
    const char* pools[] = {"Y_Pool", "M_Pool", "H_Pool", "A_Pool", "S_Pool"};
    const std::vector<std::string> ids = {"爪蛙", "仙羊", "猪刚鬣", "巨甲虫", "鸡蛇兽", "白鵺", "举父", "螃蟹",
                                          "麒麟", "合枳", "白虎", "厉诡", "蛊雕", "玄武", "金乌", "烛龙",
                                          "青龙", "朱雀", "巨蝎", "白猿", "火龙", "巨鲲", "猛犸", "精卫",
                                          "鳍牛", "寄居蟹", "当康", "狡", "翼虎", "白泽", "讙", "盘瓠"};
    std::vector<Roster> out;
    for (int p = 0; p < 5; ++p)
      for (const auto& m : t[pools[p]]["Monsters"]) {
        const std::string id = m["monsterId"];
        const int n = int(std::find(ids.begin(), ids.end(), id) - ids.begin());
        static std::vector<std::string> names;
        names.push_back(id);
        out.push_back({p, n, names.back().c_str()});
      }
    return out;
  }
  return {{0, 0, "爪蛙"}, {1, 4, "鸡蛇兽"}, {4, 15, "烛龙"}, {4, 21, "巨鲲"}};
}

// Keeps the mouth over `target`'s centre and bites; the hit points taken
// once one lands (a flying dragon is reached once it comes down), 0 when
// none does in 40 s, -1 without a target.
double BiteFromAbove(LiveGame& game, const std::function<const json*(const json&)>& target) {
  double first = -1;
  for (int step = 0; step < 800; ++step) {
    const json d = game.Dump();
    const json* e = target(d);
    if (!e) return first < 0 ? -1 : first;
    const double hp = (*e)["hp"].get<double>();
    if (first < 0) first = hp;
    if (hp < first) return first - hp;
    const json& m = d["player"]["bitePoint"];
    const double dx = (*e)["pos"][0].get<double>() - m[0].get<double>(), dz = (*e)["pos"][2].get<double>() - m[2].get<double>();
    const double dist = std::hypot(dx, dz);
    if (dist > 1.2) {
      game.Send(scn::Move(dx / dist, dz / dist) + scn::Advance(0.05));
      continue;
    }
    game.Send(scn::Move(0, 0) + scn::Press("AttackBtn") + scn::Advance(1.1));
  }
  return 0;
}

TEST(FairScenario, EveryBeastsBiteTakesHitPointsFromEveryBossAndTheFirstRegionsEnemies) {
  struct Boss {
    int lv;
    const char* door;
    std::string kind;
  };
  const Boss bosses[] = {{15, "DesertSceneDoor", "巨蝎"}, {25, "ForestSceneDoor", "血猿"}, {35, "VolcanoSceneDoor", "火龙"},
                         {45, "SeaSceneDoor", "巨鲲"}};
  for (const Roster& beast : BitingBeasts()) {
    SCOPED_TRACE(beast.name);
    LiveGame game(FreshDataDir(std::string("fair-bites-") + std::to_string(beast.stateType) + "-" + std::to_string(beast.monsterId)));
    ASSERT_TRUE(game.ok());
    auto stats = [&](int lv) {
      return Beast(beast.stateType, beast.monsterId, lv,
                   {{"hp", 1e7}, {"maxHp", 1e7}, {"atkValue", 2000}, {"def", 1e5}, {"runSpeed", 9}, {"maxExp", 1e9}});
    };
    game.Send(scn::EnterWorld(stats(1)) + scn::Move(0, 1) + scn::Advance(1.5) + scn::Move(0, 0));  // into the spawner
    const double onEnemy = BiteFromAbove(game, [](const json& d) -> const json* {
      const int i = scn::NearestLiving(d);
      return i < 0 ? nullptr : &d["enemies"][size_t(i)];
    });
    EXPECT_GT(onEnemy, 0) << "an enemy of the first region";
    for (const Boss& b : bosses) {
      SCOPED_TRACE(b.door);
      game.Send(stats(b.lv) + "{\"cmd\":\"load\",\"scene\":2}\n" + scn::Advance(2));
      IntoRealm(game, b.door);
      game.Send(scn::Advance(2.5));
      const double taken = BiteFromAbove(game, [&](const json& d) -> const json* {
        for (const auto& e : d["enemies"])
          if (e["kind"] == b.kind && e["active"] == true && e["hp"].get<double>() > 0) return &e;
        return nullptr;
      });
      EXPECT_GT(taken, 0);
    }
    EXPECT_EQ(game.Finish(), 0);
  }
}

}  // namespace
