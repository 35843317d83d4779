// Guidance through the executable: the maps' markers where the world's
// layout puts them, labelled with the levels of what lives there and the
// realm each portal leads to, in both languages and at both ends of the
// interface scale; the objective line as the beast's progress moves on; the
// guide naming the keys actually bound; and, with videos off, offers that
// pay on their first press.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "ScenarioHarness.h"

namespace {

using nlohmann::json;
using scn::Advance;
using scn::Has;
using scn::kDump;
using scn::Press;

json ReadJson(const std::string& rel) {
  std::ifstream in(std::string(YISHOU_SOURCE_DIR) + "/content/" + rel);
  return json::parse(in);
}

struct Expected {
  std::string kind, zh, en;
  double x, z;
};

// What the maps must show, worked out from the content files alone: region
// names at their terrain area's northern rim, each spawner's ground with the
// levels of its kinds, each portal with its realm and its boss's level.
std::vector<Expected> FromLayout() {
  const json terrain = ReadJson("world/terrain.json");
  const json layout = ReadJson("world/layout.json");
  const json enemies = ReadJson("EnemyTable.json")["enemyInfos"];
  std::map<std::string, int> lv;
  for (const auto& e : enemies) lv[e["enemyType"]] = e["lv"];
  std::map<std::string, json> areas;
  for (const auto& a : terrain["areas"]) areas[a["name"]] = a;
  std::vector<Expected> out;
  for (const auto& r : layout["regions"]) {
    const json& a = areas.at(r["name"]);
    const double cx = a["center"][0], cz = a["center"][1];
    out.push_back({"region", r["title"], "", cx, cz + a["radius"].get<double>() + 4});
    for (const auto& s : r["spawners"]) {
      int lo = 1 << 30, hi = 0;
      for (const auto& e : s["enemies"]) lo = std::min(lo, lv.at(e["kind"])), hi = std::max(hi, lv.at(e["kind"]));
      const std::string span = std::to_string(lo) + "–" + std::to_string(hi);
      out.push_back({"ground", "等级 " + span, "Lv " + span, cx + s["at"][0].get<double>(), cz + s["at"][1].get<double>()});
    }
  }
  const char* realms[4][2] = {{"黄金沙漠", "Golden Desert"}, {"旷野森林", "Wild Forest"}, {"炎热地狱", "Scorching Hell"},
                              {"无尽大海", "Endless Sea"}};
  const char* bosses[4] = {"巨蝎", "血猿", "火龙", "巨鲲"};
  for (int i = 0; i < 4; ++i) {
    const auto& p = layout["realms"][size_t(i)];
    const std::string l = std::to_string(lv.at(bosses[i]));
    out.push_back({"portal", std::string(realms[i][0]) + " · 推荐等级 " + l, std::string(realms[i][1]) + " · Lv " + l + " advised",
                   p["door"][0], p["door"][1]});
  }
  return out;
}

const json* Find(const json& markers, const Expected& e) {
  for (const auto& m : markers)
    if (m["kind"] == e.kind && std::abs(m["world"][0].get<double>() - e.x) < 0.5 &&
        std::abs(m["world"][1].get<double>() - e.z) < 0.5)
      return &m;
  return nullptr;
}

std::string UiScale(double s) { return scn::Prefs(json::object(), {{"UiScale", s}}); }

// The full map at the smallest and the largest interface scale, in Chinese
// and in English: every region, ground and portal of the layout is there
// with its label, readable (12 px and up on screen), and the map fits the
// 1280 x 720 window.
TEST(GuideScenario, TheFullMapMarksEveryRegionGroundAndPortalOfTheLayout) {
  const std::vector<Expected> want = FromLayout();
  ASSERT_EQ(want.size(), 8u + 11u + 4u);
  struct Case {
    const char* lang;
    double scale;
  };
  for (const Case c : {Case{"zh", 0.75}, Case{"en", 1.5}}) {
    SCOPED_TRACE(std::string(c.lang) + " at " + std::to_string(c.scale));
    const auto r = RunScenario(UiScale(c.scale) + scn::EnterWorld(scn::CubPrefs()) + kDump +
                                   "{\"cmd\":\"key\",\"key\":\"m\"}\n" + Advance(0.5) + kDump,
                               FreshDataDir(std::string("guide-map-") + c.lang), std::string("--lang ") + c.lang);
    ASSERT_EQ(r.exitCode, 0) << r.log;
    ASSERT_EQ(r.dumps.size(), 2u);
    EXPECT_TRUE(r.dumps[0]["map"]["full"].is_null()) << "closed until asked for";
    const json& map = r.dumps[1]["map"];
    ASSERT_TRUE(Has(r.dumps[1]["panels"], "MapPanel")) << "the map key opens it";
    for (const Expected& e : want) {
      const json* m = Find(map["full"], e);
      ASSERT_NE(m, nullptr) << e.kind << " " << e.zh << " at " << e.x << ", " << e.z << " missing";
      if (std::string(c.lang) == "zh") EXPECT_EQ((*m)["label"], e.zh);
      else if (!e.en.empty()) EXPECT_EQ((*m)["label"], e.en);
      else EXPECT_NE((*m)["label"].get<std::string>().find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos)
          << (*m)["label"] << " untranslated";
      EXPECT_GE((*m)["fontPx"].get<double>(), 12) << (*m)["label"];
    }
    const json& rect = map["fullRect"];
    EXPECT_GE(rect[0].get<double>(), 0);
    EXPECT_GE(rect[1].get<double>(), 0);
    EXPECT_LE(rect[2].get<double>(), 1280);
    EXPECT_LE(rect[3].get<double>(), 720) << "the full map fits the window";
  }
}

// The minimap shows what lies around the beast: the ground it stands by
// with its levels, and the living beasts close to it, each inside the window.
TEST(GuideScenario, TheMinimapShowsTheNearGroundsAndTheLivingBeastsAround) {
  const std::vector<Expected> want = FromLayout();
  // A few steps into the nearest ground, which fills as the beast walks in.
  const auto r = RunScenario(scn::EnterWorld(scn::CubPrefs()) + scn::Move(0, 1) + Advance(1.5) + scn::Move(0, 0) +
                                 Advance(1.5) + kDump,
                             FreshDataDir("guide-mini"));
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const json& d = r.dumps[0];
  const json& mini = d["map"]["mini"];
  const double px = d["player"]["pos"][0], pz = d["player"]["pos"][2];
  int grounds = 0, beasts = 0;
  for (const Expected& e : want) {
    if (e.kind != "ground" || std::hypot(e.x - px, e.z - pz) > 60) continue;
    const json* m = Find(mini, e);
    ASSERT_NE(m, nullptr) << e.zh << " lies " << std::hypot(e.x - px, e.z - pz) << " m off";
    EXPECT_EQ((*m)["label"], e.zh);
    ++grounds;
  }
  EXPECT_GE(grounds, 1) << "the first region's grounds are close to the start";
  for (const auto& m : mini) {
    if (m["kind"] != "enemy") continue;
    ++beasts;
    EXPECT_LE(std::abs(m["picture"][0].get<double>() - px * 0.8), 92);  // inside the window
  }
  int living = 0;
  for (const auto& e : d["enemies"])
    if (e["active"] == true && e["hp"].get<double>() > 0 &&
        std::hypot(e["pos"][0].get<double>() - px, e["pos"][2].get<double>() - pz) < 50)
      ++living;
  EXPECT_GE(beasts, living) << "every living beast within 50 m has its dot";
  EXPECT_GT(living, 0);
}

// The objective moves with the beast: where to hunt and the next growth for
// a cub, the evolve key at its growth level, the boss once its level is
// reached and its portal open, and past a beaten boss the next band.
TEST(GuideScenario, TheObjectiveFollowsTheBeastsProgress) {
  auto beast = [](int lv, int stateType, int sco) {
    json p = json::parse(scn::CubPrefs(lv, 900));
    p["int"]["stateType"] = stateType;
    p["int"]["ScoIsDead"] = sco;
    return p.dump() + "\n{\"cmd\":\"load\",\"scene\":2}\n" + Advance(2) + kDump;
  };
  const auto r = RunScenario(scn::EnterWorld(scn::CubPrefs()) + kDump + beast(3, 0, 0) + beast(10, 0, 0) +
                                 beast(12, 1, 0) + beast(16, 1, 0) + beast(16, 1, 1),
                             FreshDataDir("guide-objective"));
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 6u);
  const char* want[] = {
      "在溪林野狩猎(等级 1–2) · 等级 10 可进化",
      "在溪林野狩猎(等级 3–5) · 等级 10 可进化",
      "按 空格 进化为更强的异兽",
      "在苣薢海岸狩猎(等级 11–14) · 等级 15 挑战魔鏖巨蝎",
      "前往传送门挑战魔鏖巨蝎(推荐等级 15)",
      "在征皇岛狩猎(等级 16–19) · 等级 20 可进化",
  };
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(r.dumps[i]["hud"]["objective"], want[i]) << i;

  const auto en = RunScenario(scn::EnterWorld(scn::CubPrefs()) + kDump, FreshDataDir("guide-objective-en"), "--lang en");
  ASSERT_EQ(en.exitCode, 0) << en.log;
  EXPECT_EQ(en.dumps[0]["hud"]["objective"], "Hunt in Xilin Wilds (Lv 1–2) · evolve at Lv 10");
}

// The first stay's guide names the keys bound now (a rebinding shows in
// it), in the interface's language.
TEST(GuideScenario, TheGuideNamesTheBoundKeys) {
  json first = json::parse(scn::CubPrefs());
  first["int"]["ShowGuide"] = 0;
  auto guide = [](const json& d) {
    for (const auto& t : d["texts"])
      if (t.get<std::string>().find("打开地图") != std::string::npos || t.get<std::string>().find("for the map") != std::string::npos)
        return t.get<std::string>();
    return std::string();
  };
  const auto dir = FreshDataDir("guide-keys");
  const auto plain = RunScenario(scn::EnterWorld(first.dump(), 3) + kDump, dir);
  ASSERT_EQ(plain.exitCode, 0) << plain.log;
  ASSERT_TRUE(Has(plain.dumps[0]["panels"], "UserGuidePanel"));
  EXPECT_EQ(guide(plain.dumps[0]),
            "按 WASD 移动,↑←↓→ 或按住鼠标右键拖动转动视角\n按 J 撕咬怪物,击败后按 K 吞噬获得经验\n"
            "经验满后升级,达到条件时按 空格 进化为更强的异兽\n按 M 打开地图,绿色标记是适合你等级的猎场");

  const auto rebound = FreshDataDir("guide-rebound");
  std::ofstream(rebound / "controls.txt") << "Attack = h | a\nMap = n\n";
  const auto en = RunScenario(scn::EnterWorld(first.dump(), 3) + kDump, rebound, "--lang en");
  ASSERT_EQ(en.exitCode, 0) << en.log;
  const std::string text = guide(en.dumps[0]);
  EXPECT_NE(text.find("Press H to bite"), std::string::npos) << text;
  EXPECT_NE(text.find("Press N for the map"), std::string::npos) << text;
  EXPECT_NE(text.find("press Space to evolve"), std::string::npos) << text;
  EXPECT_EQ(text.find("stick"), std::string::npos) << "no touch words on the desktop: " << text;
}

// Videos off (the desktop's default): a fallen beast's revive, a growth
// card, the prop cards and the boost each pay on the first press, with no
// "watch a video?" question between.
TEST(GuideScenario, WithVideosOffEveryOfferPaysOnTheFirstPress) {
  json frail = json::parse(scn::CubPrefs(20, 800));
  frail["float"]["hp"] = frail["float"]["maxHp"] = 30;  // falls to the level-20 pack at once
  const auto revive = RunScenario(scn::EnterWorld(frail.dump()) + Advance(8) + kDump + Press("AdReceiveBtn") +
                                      Advance(0.5) + kDump,
                                  FreshDataDir("guide-revive"), "--seed 3");
  ASSERT_EQ(revive.exitCode, 0) << revive.log;
  ASSERT_TRUE(Has(revive.dumps[0]["panels"], "LosePanel"));
  EXPECT_TRUE(revive.dumps[0]["player"]["isDie"].get<bool>());
  const json& after = revive.dumps[1];
  EXPECT_FALSE(Has(after["panels"], "RevivePanel")) << "no second question";
  EXPECT_FALSE(Has(after["panels"], "LosePanel"));
  EXPECT_FALSE(after["player"]["isDie"].get<bool>());
  EXPECT_EQ(after["player"]["hp"], after["player"]["maxHp"]);

  // A cub at its growth level: the second card's evolve button starts the
  // growth itself.
  json cub = json::parse(scn::CubPrefs(10, 550));
  const auto grow = RunScenario(scn::EnterWorld(cub.dump()) + Press("EvolveBtn") + Advance(1) + Press("SelectBtn1") +
                                    Advance(0.3) + kDump,
                                FreshDataDir("guide-evolve"));
  ASSERT_EQ(grow.exitCode, 0) << grow.log;
  EXPECT_FALSE(Has(grow.dumps[0]["active"], "RoleSelectPopup"));
  EXPECT_FALSE(grow.dumps[0]["hud"]["growing"].is_null()) << "the growth bar runs";

  // A prop card offer: the second card is taken on its press.
  json offered = json::parse(scn::CubPrefs(6));
  offered["int"]["PropOffers"] = 1;
  offered["int"]["PropOfferLv"] = 6;
  const auto card = RunScenario(scn::EnterWorld(offered.dump()) + kDump + Press("PropBtn") + Advance(0.5) +
                                    Press("PropSelectBtn1") + Advance(0.3) + kDump,
                                FreshDataDir("guide-prop"));
  ASSERT_EQ(card.exitCode, 0) << card.log;
  EXPECT_FALSE(Has(card.dumps[1]["active"], "LevelUpPopup"));
  EXPECT_EQ(card.dumps[1]["prefs"]["PropOffers"], 0) << "the card was taken";
  EXPECT_NE(card.dumps[1]["prefs"], card.dumps[0]["prefs"]);
}

}  // namespace
