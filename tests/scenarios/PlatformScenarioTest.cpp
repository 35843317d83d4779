// Desktop platform features through the real executable: the host test
// scene and its callbacks, save export and import, and the flags a person
// may get wrong.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ScenarioHarness.h"

namespace {
using namespace scn;

// std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
// hence the macros. A shell ended by a signal gives -1, which matches no expected code. The flags
// pass through the shell, so callers must quote paths.
int Exit(const std::string& flags) {
  const int status = std::system((std::string(YISHOU_EXE) + " " + flags + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlatformScenario, HostTestSceneCallsEachOperationAndListsItsCallbacks) {
  auto r = RunScenario(
      "{\"cmd\":\"advance\",\"seconds\":0.5}\n"
      "{\"cmd\":\"press\",\"target\":\"HostTest_showVideo\"}\n"
      "{\"cmd\":\"press\",\"target\":\"HostTest_showNativeImage\"}\n"
      "{\"cmd\":\"press\",\"target\":\"HostTest_androidToast\"}\n"
      "{\"cmd\":\"press\",\"target\":\"HostTest_onEvent\"}\n"
      "{\"cmd\":\"dump\"}\n"
      "{\"cmd\":\"press\",\"target\":\"BackBtn\"}\n"
      "{\"cmd\":\"advance\",\"seconds\":2.5}\n"
      "{\"cmd\":\"dump\"}\n",
      FreshDataDir("host-test"), "--scene host-test");
  ASSERT_EQ(r.exitCode, 0) << r.log;
  ASSERT_EQ(r.dumps.size(), 2u);
  const auto& d = r.dumps[0];
  EXPECT_EQ(d["scene"], 9);
  // The conversion throws if an entry is not a string, which fails the test.
  const std::vector<std::string> lines = d["hostTest"];
  auto has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  EXPECT_TRUE(has("→ showVideo"));
  EXPECT_TRUE(has("← 视频完成: onVideoComplete")) << "ads off: the video pays at once";
  EXPECT_TRUE(has("← onRetrurnBtnStr: (无)")) << "ads off: the native picture receiver gets nothing";
  EXPECT_TRUE(has("→ androidToast"));
  // The toast list shows that the call took effect, beyond the line the scene wrote about it.
  EXPECT_NE(std::find(d["toasts"].begin(), d["toasts"].end(), "宿主接口测试"), d["toasts"].end());
  EXPECT_NE(std::find(d["analytics"].begin(), d["analytics"].end(), "hostTest"), d["analytics"].end());
  EXPECT_EQ(r.dumps[1]["scene"], 1) << "back to the menu";
}

TEST(PlatformScenario, SaveExportAndImportThroughTheCommandLine) {
  auto dir = FreshDataDir("save-flags");
  // Level 23 is saved by one process and exported by another, so it has to travel through the
  // folder.
  ASSERT_EQ(RunScenario("{\"cmd\":\"prefs\",\"int\":{\"lv\":23},\"text\":{\"CurrentSkillName\":\"霜落\"}}\n", dir).exitCode, 0);
  const std::string d = "--data-dir '" + dir.string() + "' ";
  ASSERT_EQ(Exit(d + "--export-save '" + (dir / "save.json").string() + "'"), 0);
  // Overwrites the level after the export. Without this the folder would still hold 23, and the
  // final check would pass even if the import did nothing.
  ASSERT_EQ(RunScenario("{\"cmd\":\"prefs\",\"int\":{\"lv\":2}}\n", dir).exitCode, 0);
  // The right format name but JSON cut off after the comma, so recognising the name is not enough
  // to accept it. The temporary stream closes at the end of the statement, so the file is complete
  // before the import reads it.
  std::ofstream(dir / "junk.json") << "{\"format\":\"yishou-save\",";
  EXPECT_EQ(Exit(d + "--import-save '" + (dir / "junk.json").string() + "'"), 2);
  // Read back by a new start, so the level comes from the disk; at(0) throws if no dump was made.
  auto r = RunScenario("{\"cmd\":\"dump\"}\n", dir);
  EXPECT_EQ(r.dumps.at(0)["prefs"]["lv"], 2) << "a refused import changes nothing";
  ASSERT_EQ(Exit(d + "--import-save '" + (dir / "save.json").string() + "'"), 0);
  r = RunScenario("{\"cmd\":\"dump\"}\n", dir);
  EXPECT_EQ(r.dumps.at(0)["prefs"]["lv"], 23);
  EXPECT_EQ(r.dumps.at(0)["prefs"]["CurrentSkillName"], "霜落");
}

// Headless, --ad-mode 1 reaches the scripted host: a video waits for the
// script's answer, and "failed" is an outcome a script can give.
TEST(PlatformScenario, HeadlessAdModeOneLeavesVideosToTheScript) {
  auto dir = FreshDataDir("ad-mode-1");
  const std::string watch = EnterWorld(CubPrefs()) + Press("ExpUpBtn") + Advance(0.5) + Press("ExpPopupOkay") +
                            Advance(0.5) + "{\"cmd\":\"dump\"}\n";
  auto r = RunScenario(watch + "{\"cmd\":\"host\",\"video\":\"failed\"}\n" + Advance(0.5) + "{\"cmd\":\"dump\"}\n",
                       dir, "--ad-mode 1");
  ASSERT_EQ(r.exitCode, 0) << r.log.substr(r.log.size() > 2000 ? r.log.size() - 2000 : 0);
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.dumps[0]["toasts"], nlohmann::json::array()) << "no outcome before the answer";
  EXPECT_EQ(r.dumps[1]["toasts"], nlohmann::json::array({"暂时无广告"}));
  // Without it every video succeeds at once, so there is nothing to answer.
  EXPECT_EQ(RunScenario(watch + "{\"cmd\":\"host\",\"video\":\"failed\"}\n", FreshDataDir("ad-mode-0")).exitCode, 2);
}

TEST(PlatformScenario, BadFlagsExitWithTwoAndHelpWithZero) {
  const auto folder = FreshDataDir("flag-folder");
  // NaN passes every range check by comparing false; a folder "opens" as an
  // empty script; /dev/zero is one endless line; an empty file name is no file.
  const std::string refused[] = {"--lang fr", "--ad-mode 2", "--width 5", "--no-such-flag", "--scene moon",
                                 "--frame-time nan", "--ad-seconds nan", "--frame-time inf",
                                 "--script '" + folder.string() + "'", "--script /dev/zero",
                                 "--export-save ''", "--import-save ''", "--import-save /dev/zero"};
  for (const std::string& bad : refused)
    EXPECT_EQ(Exit("--headless --data-dir '" + folder.string() + "' " + bad), 2) << bad;
  EXPECT_EQ(Exit("--help"), 0);
}

}  // namespace
