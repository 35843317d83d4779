// The save as a player meets it: a save an earlier start set aside is
// offered back on the menu and restored by a press.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

TEST(StoreScenario, ASetAsideSaveIsOfferedOnTheMenuAndBroughtBack) {
  auto dir = FreshDataDir("restore");
  ASSERT_EQ(RunScenario("{\"cmd\":\"prefs\",\"int\":{\"lv\":12,\"isHaveRole\":1}}\n", dir).exitCode, 0);
  std::filesystem::rename(dir / "prefs.sqlite3", dir / "prefs.sqlite3.broken-20260101-120000");
  auto r = RunScenario(
      "{\"cmd\":\"advance\",\"seconds\":3}\n{\"cmd\":\"dump\"}\n{\"cmd\":\"press\",\"target\":\"RestoreSaveBtn\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":4}\n{\"cmd\":\"dump\"}\n",
      dir);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_FALSE(r.dumps[0]["prefs"].contains("lv"));
  EXPECT_EQ(r.dumps[1]["prefs"]["lv"], 12);
  EXPECT_EQ(r.dumps[1]["prefs"]["isHaveRole"], 1);
}
