/*
 * Drives the game with short scripts of one JSON command per line and judges each run by its exit
 * code, its log and the dumps it printed. Every run takes a data directory, and that directory is
 * all that links two runs: a test passes the same one twice to check what is kept, or two
 * different ones to keep runs apart. Scripts that play through end with code 0, while a bad line
 * or bad content ends with 2. Dump counts are asserted before a dump is indexed, so a run that
 * stopped early fails the test instead of reading past the end.
 */
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

TEST(Scenario, PrefsAdvanceDump) {
  auto dir = FreshDataDir("basic");
  auto r = RunScenario(
      "{\"cmd\":\"prefs\",\"int\":{\"lv\":12},\"float\":{\"exp\":30.5},\"text\":{\"CurrentSkillName\":\"霜落\"}}\n"
      "{\"cmd\":\"advance\",\"seconds\":2.5}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"frames\",\"count\":10}\n"
      "{\"cmd\":\"dump\"}\n",
      dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 2u);
  const auto& d = r.dumps[0];
  EXPECT_EQ(d["prefs"]["lv"], 12);
  EXPECT_EQ(d["prefs"]["CurrentSkillName"], "霜落");
  // The stored level must also reach the live player, not just the store.
  EXPECT_EQ(d["player"]["lv"], 12);
  EXPECT_FLOAT_EQ(d["player"]["exp"].get<float>(), 30.5f);
  // Time moves in whole frames, so it may pass the target by less than a thirtieth of a second:
  // 2.52 is accepted, 2.54 is not.
  EXPECT_GE(d["time"].get<double>(), 2.5);
  EXPECT_LT(d["time"].get<double>(), 2.5 + 1.0 / 30);
  EXPECT_EQ(r.dumps[1]["frame"].get<int>(), d["frame"].get<int>() + 10);
}

TEST(Scenario, ProgressSurvivesARestart) {
  auto dir = FreshDataDir("restart");
  // No dump is needed here; the level 7 read below can only come from what this run left in the
  // directory.
  ASSERT_EQ(RunScenario("{\"cmd\":\"prefs\",\"int\":{\"lv\":7}}\n", dir).exitCode, 0);
  auto r = RunScenario("{\"cmd\":\"dump\"}\n", dir);
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(r.dumps[0]["player"]["lv"], 7);
}

TEST(Scenario, BadLinesStopWithCodeTwoNamingTheLine) {
  // Each entry is wrong in its own way: 1.5 is a number but not an integer, and [1,2] parses but
  // is not a command object.
  const char* bad[] = {
      "{\"cmd\":\"fly\"}",
      "not json",
      "{\"cmd\":\"advance\"}",
      "{\"cmd\":\"advance\",\"seconds\":-1}",
      "{\"cmd\":\"frames\",\"count\":\"ten\"}",
      "{\"cmd\":\"prefs\",\"int\":{\"lv\":1.5}}",
      "[1,2]",
  };
  for (const char* line : bad) {
    auto dir = FreshDataDir("bad");
    auto r = RunScenario(std::string("{\"cmd\":\"frames\",\"count\":1}\n") + line + "\n{\"cmd\":\"dump\"}\n", dir);
    EXPECT_EQ(r.exitCode, 2) << line;
    EXPECT_NE(r.log.find("script line 2"), std::string::npos) << r.log;
    EXPECT_TRUE(r.dumps.empty()) << line;  // nothing after the failing line runs
  }
}

TEST(Scenario, SameSeedSameGame) {
  auto a = RunScenario("{\"cmd\":\"advance\",\"seconds\":3}\n{\"cmd\":\"dump\"}\n", FreshDataDir("seedA"), "--seed 5");
  auto b = RunScenario("{\"cmd\":\"advance\",\"seconds\":3}\n{\"cmd\":\"dump\"}\n", FreshDataDir("seedB"), "--seed 5");
  ASSERT_EQ(a.dumps.size(), 1u);
  ASSERT_EQ(b.dumps.size(), 1u);
  // Comparing the whole dump as text makes a difference in any field fail.
  EXPECT_EQ(a.dumps[0].dump(), b.dumps[0].dump());
}

TEST(Scenario, BrokenContentStopsWithCodeTwo) {
  auto dir = FreshDataDir("content");
  auto content = dir / "content";
  std::filesystem::create_directories(content);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // game starts.
  std::ofstream(content / "PlayerTable.json") << "{\"Y_Pool\": 3}";
  auto r = RunScenario("{\"cmd\":\"dump\"}\n", dir, "--content '" + content.string() + "'");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.log.find("PlayerTable.json"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("Y_Pool"), std::string::npos) << r.log;
}

// A folder without the game's tables says where an installed game keeps
// them; a folder with a bad table names the table and nothing else.
TEST(Scenario, MissingContentSaysWhereToLook) {
  auto dir = FreshDataDir("nocontent");
  std::filesystem::create_directories(dir / "bad");
  std::ofstream(dir / "bad" / "PlayerTable.json") << "{\"Y_Pool\": 3}";
  struct Case {
    std::filesystem::path content;
    bool hint;
  } cases[] = {{dir / "missing", true}, {dir / "bad", false}};
  for (const Case& c : cases) {
    auto r = RunScenario("{\"cmd\":\"dump\"}\n", dir, "--content '" + c.content.string() + "'");
    EXPECT_EQ(r.exitCode, 2) << c.content;
    EXPECT_EQ(r.log.find("no game content in") != std::string::npos, c.hint) << r.log;
    if (c.hint) {
      EXPECT_NE(r.log.find("../share/yishou"), std::string::npos) << r.log;
    }
  }
}

TEST(Scenario, GarbageStoreIsMovedAsideAndPlayStarts) {
  auto dir = FreshDataDir("garbage");
  std::ofstream(dir / "prefs.sqlite3") << "this is not a database, just some text that fills a page";
  auto r = RunScenario("{\"cmd\":\"dump\"}\n", dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  bool movedAside = false;
  // rfind at position 0 is a prefix test, which leaves the rest of the name free.
  for (auto& e : std::filesystem::directory_iterator(dir))
    movedAside |= e.path().filename().string().rfind("prefs.sqlite3.broken-", 0) == 0;
  EXPECT_TRUE(movedAside);
  EXPECT_NE(r.log.find("存档损坏"), std::string::npos) << r.log;  // the player is told
}

// The whole world, enemies and player, from one seed and one script twice.
TEST(Scenario, SameSeedSameWorld) {
  const std::string script =
      // Past the first stay's gift and guide, which would hold the world still.
      scn::EnterWorld("{\"cmd\":\"prefs\",\"int\":{\"isHaveRole\":1,\"stateType\":0,\"monsterId\":0,\"lv\":1,"
                      "\"isFirstGame\":1,\"ShowGuide\":1}}", 3) +
      "{\"cmd\":\"move\",\"x\":0.3,\"y\":1}\n"
      "{\"cmd\":\"advance\",\"seconds\":6}\n"
      "{\"cmd\":\"dump\"}\n";
  auto a = RunScenario(script, FreshDataDir("worldA"), "--seed 9");
  auto b = RunScenario(script, FreshDataDir("worldB"), "--seed 9");
  ASSERT_EQ(a.exitCode, 0) << a.log;
  ASSERT_EQ(b.exitCode, 0) << b.log;
  ASSERT_EQ(a.dumps.size(), 1u);
  ASSERT_EQ(b.dumps.size(), 1u);
  // Without these two checks, two runs that never reached a populated world could compare equal
  // and pass.
  EXPECT_EQ(a.dumps[0]["scene"], 2);
  EXPECT_FALSE(a.dumps[0]["enemies"].empty());
  EXPECT_EQ(a.dumps[0]["player"].dump(), b.dumps[0]["player"].dump());
  EXPECT_EQ(a.dumps[0]["enemies"].dump(), b.dumps[0]["enemies"].dump());
}
