// A new player's way from an empty data folder into the world, and the
// second start from the same folder, through the real executable.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScenarioHarness.h"

namespace {

// Matches a whole element exactly, so "DrawPanel" is not found inside a longer name. An empty list
// simply gives false.
bool Has(const nlohmann::json& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(MenuScenario, ANewPlayerDrawsHatchesAndEntersTheWorldThenTheNextStartSkipsTheWheel) {
  // Both starts share this folder: what the first run saves is the only thing that lets the second
  // skip the draw.
  auto dir = FreshDataDir("menu");
  // The four dumps fall after the start button, after the 9.5 s draw, 1 s into the hatching and 6
  // s after entering. StartGameBtn is pressed 8 s after StartHatchBtn (1 + 7).
  auto first = RunScenario(
      "{\"cmd\":\"advance\",\"seconds\":3}\n"
      "{\"cmd\":\"press\",\"target\":\"StartBtn\"}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"press\",\"target\":\"DrawBtn\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":9.5}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"press\",\"target\":\"StartHatchBtn\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":1}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":7}\n"
      "{\"cmd\":\"press\",\"target\":\"StartGameBtn\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":6}\n"
      "{\"cmd\":\"dump\"}\n",
      dir, "--seed 4");
  ASSERT_EQ(first.exitCode, 0) << first.log;
  // Asserted rather than expected, because indexes 0 to 3 are read below and a shorter vector
  // would be read past its end.
  ASSERT_EQ(first.dumps.size(), 4u);
  const auto& wheel = first.dumps[0];
  EXPECT_EQ(wheel["scene"], 1);
  EXPECT_TRUE(Has(wheel["active"], "DrawPanel")) << wheel["active"];
  EXPECT_TRUE(Has(wheel["analytics"], "enterSelectionInterface")) << wheel["analytics"];
  const auto& lucky = first.dumps[1];
  EXPECT_TRUE(Has(lucky["active"], "LuckyGetPanel")) << lucky["active"];
  EXPECT_TRUE(lucky["prefs"].contains("EggId"));
  const auto& hatching = first.dumps[2];
  EXPECT_TRUE(Has(hatching["active"], "HatchPanel"));
  EXPECT_EQ(hatching["prefs"]["GameOver"], 0);
  EXPECT_EQ(hatching["music"], 5);
  // A reference into `first`, which must outlive the second run: the cub's id is compared with it
  // at the end.
  const auto& world = first.dumps[3];
  EXPECT_EQ(world["scene"], 2);
  EXPECT_EQ(world["prefs"]["isHaveRole"], 1);
  EXPECT_EQ(world["player"]["stateType"], 0);
  EXPECT_EQ(world["player"]["lv"], 1);

  // No draw or hatching here. StartGameBtn has to be up 0.2 s after StartBtn, which only a stored
  // beast allows.
  auto second = RunScenario(
      "{\"cmd\":\"advance\",\"seconds\":3}\n"
      "{\"cmd\":\"press\",\"target\":\"StartBtn\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":0.2}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"press\",\"target\":\"StartGameBtn\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":6}\n"
      "{\"cmd\":\"dump\"}\n",
      dir, "--seed 4");
  ASSERT_EQ(second.exitCode, 0) << second.log;
  ASSERT_EQ(second.dumps.size(), 2u);
  EXPECT_TRUE(Has(second.dumps[0]["active"], "StartGameBtn")) << second.dumps[0]["active"];
  EXPECT_FALSE(Has(second.dumps[0]["active"], "DrawPanel"));
  EXPECT_EQ(second.dumps[1]["scene"], 2);
  EXPECT_EQ(second.dumps[1]["player"]["monsterId"], world["player"]["monsterId"]);  // the same cub
}

// The demo bot: one seed gives the same milestones twice, starting with the hatching.
TEST(MenuScenario, AutoplayPrintsTheSameMilestonesForOneSeed) {
  // Uses a pipe instead of RunScenario because the printed milestones themselves are compared.
  // Standard error is dropped so that log lines cannot make two equal runs differ.
  auto run = [](const std::string& name) {
    auto dir = FreshDataDir(name);
    std::string cmd = std::string(YISHOU_EXE) + " --headless --autoplay --seed 5 --frames 4800 --data-dir '" +
                      dir.string() + "' 2>/dev/null";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // Reached only once the output has been read to its end, so the child is not cut off while
    // writing. Zero means a normal exit with code 0.
    EXPECT_EQ(pclose(p), 0);
    return out;
  };
  // Separate folders, so that the second run does not start from the first one's save.
  const std::string a = run("botA"), b = run("botB");
  EXPECT_EQ(a, b);
  // Two empty outputs would also be equal, so the text is searched for real milestones as well.
  EXPECT_NE(a.find("] hatched "), std::string::npos) << a;
  EXPECT_NE(a.find("(幼兽)"), std::string::npos) << a;
  EXPECT_NE(a.find("] summary: "), std::string::npos) << a;
}

}  // namespace
