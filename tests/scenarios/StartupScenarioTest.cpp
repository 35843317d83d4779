// Start-up as a player meets it: the first run wipes the store once and goes
// to the menu with its music; the start button answers presses by name.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

namespace {
bool Has(const nlohmann::json& names, const std::string& name) {
  for (auto& n : names)
    if (n == name) return true;
  return false;
}
}  // namespace

TEST(StartupScenario, FirstRunReachesTheMenuWithItsMusicAndWipesOnlyOnce) {
  auto dir = FreshDataDir("startup");
  auto first = RunScenario(
      "{\"cmd\":\"advance\",\"seconds\":2.5}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"prefs\",\"int\":{\"lv\":9}}\n",
      dir);
  ASSERT_EQ(first.exitCode, 0) << first.log;
  ASSERT_EQ(first.dumps.size(), 1u);
  const auto& d = first.dumps[0];
  EXPECT_EQ(d["scene"], 1);
  EXPECT_EQ(d["music"], 0);
  EXPECT_EQ(d["prefs"]["ClearDat"], 1);
  EXPECT_TRUE(Has(d["active"], "StartBtn")) << d["active"];
  EXPECT_TRUE(Has(d["active"], "Loading"));

  // The second start keeps what the first one wrote.
  auto second = RunScenario("{\"cmd\":\"advance\",\"seconds\":2.5}\n{\"cmd\":\"dump\"}\n", dir);
  ASSERT_EQ(second.exitCode, 0) << second.log;
  ASSERT_EQ(second.dumps.size(), 1u);
  EXPECT_EQ(second.dumps[0]["prefs"]["lv"], 9);
  EXPECT_EQ(second.dumps[0]["scene"], 1);
}

TEST(StartupScenario, PressingStartPlaysItsSoundAndBadPressesStopTheRun) {
  auto dir = FreshDataDir("press");
  auto r = RunScenario(
      "{\"cmd\":\"advance\",\"seconds\":2.5}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"press\",\"target\":\"Canvas/StartPanel/StartBtn\"}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"dump\"}\n",
      dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_EQ(r.dumps[1]["sounds"], nlohmann::json::array({0}));
  EXPECT_EQ(r.dumps[2]["sounds"], nlohmann::json::array());  // only since the last dump
  EXPECT_TRUE(r.dumps[2]["music"].is_null()) << r.dumps[2]["music"];  // the start button pauses the menu music
  EXPECT_TRUE(r.dumps[2]["toasts"].is_array());
  EXPECT_TRUE(r.dumps[2]["analytics"].is_array());

  const char* bad[] = {
      "{\"cmd\":\"press\",\"target\":\"NoSuchBtn\"}",
      "{\"cmd\":\"press\"}",
      "{\"cmd\":\"host\",\"video\":\"complete\"}",  // no video is waiting
      "{\"cmd\":\"host\",\"video\":\"maybe\"}",
  };
  for (const char* line : bad) {
    auto b = RunScenario(std::string("{\"cmd\":\"advance\",\"seconds\":2.5}\n") + line + "\n{\"cmd\":\"dump\"}\n",
                         FreshDataDir("badpress"));
    EXPECT_EQ(b.exitCode, 2) << line;
    EXPECT_NE(b.log.find("script line 2"), std::string::npos) << b.log;
    EXPECT_TRUE(b.dumps.empty()) << line;
  }
}

// The logo covers the first seconds while the menu comes in under it (its
// start button already answers), then goes.
TEST(StartupScenario, TheLogoShowsForTheFirstSecondsThenTheMenu) {
  auto r = RunScenario(scn::Advance(1) + scn::kDump + scn::Press("StartBtn") + scn::Advance(1.6) + scn::kDump,
                       FreshDataDir("logo"));
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_TRUE(Has(r.dumps[0]["active"], "Canvas_AD")) << r.dumps[0]["active"];
  EXPECT_TRUE(Has(r.dumps[0]["active"], "Emblem")) << r.dumps[0]["active"];
  EXPECT_TRUE(Has(r.dumps[0]["texts"], "异兽"));
  EXPECT_FALSE(Has(r.dumps[1]["active"], "Emblem")) << r.dumps[1]["active"];
  EXPECT_FALSE(Has(r.dumps[1]["active"], "bannerTest")) << "the banner's placeholder is a test object";
  EXPECT_TRUE(Has(r.dumps[1]["panels"], "DrawPanel")) << "the start press reached the menu under the logo";
}
