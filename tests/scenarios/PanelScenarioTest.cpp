// Panels over the world through the real executable: the divine egg, the
// level-up card and the boss pop-up that follow a big meal each show alone,
// take the focus and are closed by Escape, after which Space evolves; a
// panel holds the world still; Escape closes the settings opened from the
// pause panel, then the pause panel, and the menu's settings and controls.
#include <gtest/gtest.h>

#include <string>

#include "ScenarioHarness.h"

namespace {

using nlohmann::json;
using scn::Has;

std::string Key(const std::string& key) { return json{{"cmd", "key"}, {"key", key}}.dump() + "\n"; }

// The open panels other than the head-up display.
std::vector<std::string> Open(const json& d) {
  std::vector<std::string> out;
  for (const auto& p : d["panels"])
    if (p != "GamePanel") out.push_back(p.get<std::string>());
  return out;
}

// A cub at level 20 (a growth waits), sturdy and strong, alone on a hill.
std::string StrongCub() {
  json cub = json::parse(scn::CubPrefs(20, 800));
  cub["float"]["atkValue"] = 3000;
  cub["float"]["hp"] = cub["float"]["maxHp"] = 600000;
  return scn::EnterWorld(cub.dump()) + scn::Teleport(50, 30, -150) + scn::Advance(2);
}

TEST(PanelScenario, TheEggsMealChainShowsOnePanelAtATimeAndEndsWithSpaceEvolving) {
  auto dir = FreshDataDir("panel-chain");
  scn::LiveGame game(dir, "--seed 3");
  ASSERT_TRUE(game.ok());
  // The divine egg called (ads off: at once), bitten open where it lands and eaten.
  game.Send(StrongCub() + Key("g") + scn::Advance(0.5) + Key("return") + scn::Advance(9));
  // It lands beside the beast in a direction of its own: walk up to it, then bite.
  json d;
  for (int i = 0; i < 90 && !Has((d = game.Dump())["active"], "EatBtn"); ++i) {
    if (d["eggs"].empty()) game.Send(scn::Advance(1));  // still falling
    else scn::StepToward(game, d, d["eggs"][0], true);
  }
  ASSERT_TRUE(Has(d["active"], "EatBtn"));
  game.Send(scn::Advance(0.5) + scn::Press("EatBtn"));  // the last bite's swing over first
  // Every panel that follows shows alone with the focus on it; Escape answers it.
  std::vector<std::string> shown;
  for (int step = 0; step < 80 && shown.size() < 3; ++step) {
    game.Send(scn::Advance(0.5));
    d = game.Dump();
    const auto open = Open(d);
    if (open.empty()) continue;
    ASSERT_EQ(open.size(), 1u) << d["panels"];
    ASSERT_TRUE(d["focus"].is_string()) << open[0] << " took no focus";
    shown.push_back(open[0]);
    game.Send(Key("escape") + scn::Advance(1));
  }
  for (const char* p : {"LevelUpPanel", "EggPopPanel", "BossFightPanel"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), p), shown.end()) << p << " never showed";
  d = game.Dump();
  EXPECT_TRUE(Open(d).empty()) << d["panels"];
  EXPECT_TRUE(d["focus"].is_null()) << "the keys are the world's again: " << d["focus"];
  EXPECT_FALSE(Has(d["texts"], "强大的Boss出现了,是否前往挑战?")) << "nothing of the boss pop-up stays drawn";
  game.Send(Key("space") + scn::Advance(1));
  d = game.Dump();
  EXPECT_TRUE(Has(d["panels"], "RoleSelectPanel")) << "Space evolves: " << d["panels"];
  EXPECT_EQ(game.Finish(), 0);
}

TEST(PanelScenario, APanelHoldsTheWorldStillAndEscapeClosesEachInTurn) {
  const std::string script =
      scn::EnterWorld(scn::CubPrefs(12, 800)) + scn::Advance(3) + scn::kDump +
      Key("c") + scn::Advance(3) + scn::kDump +                      // the boss list: 3 s pass for the player
      Key("escape") + scn::Advance(0.5) + scn::kDump +               // closed; the world moves again
      Key("escape") + scn::Press("PauseSettingBtn") + scn::Advance(0.5) + scn::kDump +
      Key("escape") + scn::Advance(0.5) + scn::kDump +               // the settings close: the world again
      Key("escape") + scn::Advance(0.5) + scn::kDump;                // Escape in plain play pauses
  const auto r = RunScenario(script, FreshDataDir("panel-pause"), "--seed 4");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 6u);
  const auto &before = r.dumps[0], &list = r.dumps[1];
  EXPECT_TRUE(Has(list["panels"], "ChallengePanel")) << list["panels"];
  EXPECT_NEAR(list["time"].get<double>(), before["time"].get<double>(), 0.05) << "game time stands still";
  ASSERT_EQ(list["enemies"].size(), before["enemies"].size());
  for (size_t i = 0; i < list["enemies"].size(); ++i) {
    EXPECT_LT(scn::Flat(list["enemies"][i]["pos"], before["enemies"][i]["pos"]), 0.05) << "enemy " << i << " moved";
    EXPECT_EQ(list["enemies"][i]["state"], before["enemies"][i]["state"]);
  }
  EXPECT_EQ(list["player"]["hp"], before["player"]["hp"]);
  EXPECT_TRUE(Open(r.dumps[2]).empty()) << r.dumps[2]["panels"];
  EXPECT_GT(r.dumps[2]["time"].get<double>(), list["time"].get<double>());
  EXPECT_TRUE(Has(r.dumps[3]["panels"], "SettingPanel")) << "the pause panel's settings open in the world";
  EXPECT_FALSE(Has(r.dumps[3]["panels"], "PausePanel"));
  EXPECT_TRUE(Open(r.dumps[4]).empty()) << r.dumps[4]["panels"];
  EXPECT_TRUE(r.dumps[4]["focus"].is_null());
  EXPECT_EQ(Open(r.dumps[5]), std::vector<std::string>{"PausePanel"});
}

TEST(PanelScenario, EscapeClosesTheMenusSettingsAndControlsPages) {
  const std::string script = scn::Advance(3) + scn::Press("SettingBtn") + scn::Advance(0.5) + scn::kDump +
                             scn::Press("KeyBindBtn") + scn::Advance(0.5) + scn::kDump +
                             Key("escape") + scn::Advance(0.5) + scn::kDump +
                             Key("escape") + scn::Advance(0.5) + scn::kDump;
  const auto r = RunScenario(script, FreshDataDir("panel-menu"), "--seed 4");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 4u);
  EXPECT_TRUE(Has(r.dumps[0]["panels"], "SettingPanel")) << r.dumps[0]["panels"];
  EXPECT_TRUE(Has(r.dumps[1]["panels"], "KeyBindPanel")) << r.dumps[1]["panels"];
  EXPECT_FALSE(Has(r.dumps[2]["panels"], "KeyBindPanel")) << "Escape closes the controls page";
  EXPECT_TRUE(Has(r.dumps[2]["panels"], "SettingPanel"));
  EXPECT_FALSE(Has(r.dumps[3]["panels"], "SettingPanel")) << "then the settings";
  EXPECT_EQ(r.dumps[3]["scene"], 1);
}

}  // namespace

namespace {

TEST(PanelScenario, AReturningPlayersFirstReturnEntersTheWorldAndTheLosePanelOffersTheFreeRevive) {
  json beast = json::parse(scn::CubPrefs(3));
  // The title's start button, then the beast's screen: its first Return enters.
  const std::string script = beast.dump() + "\n" + scn::Advance(4) + Key("return") + scn::Advance(1) + scn::kDump +
                             Key("return") + scn::Advance(4) + scn::kDump;
  const auto r = RunScenario(script, FreshDataDir("panel-return"), "--seed 4");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.dumps[0]["focus"], "StartGameBtn");
  EXPECT_EQ(r.dumps[1]["scene"], 2) << "one Return into the world";

  json frail = json::parse(scn::CubPrefs(20, 800));
  frail["float"]["hp"] = frail["float"]["maxHp"] = 30;  // falls to the level-20 pack at once
  const auto lose = RunScenario(scn::EnterWorld(frail.dump()) + scn::Advance(8) + scn::kDump, FreshDataDir("panel-lose"), "--seed 3");
  ASSERT_EQ(lose.exitCode, 0) << lose.log;
  ASSERT_TRUE(Has(lose.dumps[0]["panels"], "LosePanel")) << lose.dumps[0]["panels"];
  EXPECT_EQ(lose.dumps[0]["focus"], "AdReceiveBtn") << "Return takes the choice that costs no levels";
}

}  // namespace

namespace {

// A prop card offer waits (its button sits where the full map has its close
// button): the map still closes by its button and by Escape.
TEST(PanelScenario, TheFullMapClosesWhileAPropCardOfferWaits) {
  json cub = json::parse(scn::CubPrefs(6));
  cub["int"]["PropOffers"] = 1;
  cub["int"]["PropOfferLv"] = 6;
  const std::string script = scn::EnterWorld(cub.dump()) + scn::kDump + scn::Press("MapBtn") + scn::Advance(0.5) +
                             scn::kDump + scn::Press("MapCloseBtn") + scn::Advance(0.5) + scn::kDump +
                             scn::Press("MapBtn") + scn::Advance(0.5) + Key("escape") + scn::Advance(0.5) + scn::kDump;
  const auto r = RunScenario(script, FreshDataDir("panel-map"), "--seed 4");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 4u);
  EXPECT_TRUE(Has(r.dumps[0]["active"], "PropBtn")) << "an offer waits";
  EXPECT_TRUE(Has(r.dumps[1]["panels"], "MapPanel"));
  EXPECT_FALSE(Has(r.dumps[2]["panels"], "MapPanel")) << "its close button is not covered";
  EXPECT_TRUE(Has(r.dumps[2]["active"], "PropBtn")) << "the offer's button is back";
  EXPECT_FALSE(Has(r.dumps[3]["panels"], "MapPanel")) << "Escape closes it";
  EXPECT_FALSE(Has(r.dumps[3]["panels"], "PausePanel")) << "and only it";
}

}  // namespace
