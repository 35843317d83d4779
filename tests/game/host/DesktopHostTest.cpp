// The desktop host: analytics as JSON lines in the data folder, the ad mode
// setting, and rewarded videos through the presenter seam, answered on a
// later frame with exactly one outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "game/host/ADManager.h"
#include "game/host/DesktopHost.h"

using namespace yishou;

namespace {
// The overlay double only stores the three callbacks it is given, so a test decides when, how
// often and in what order they fire. The fixture puts a DesktopHost behind HostBridge, with
// preferences in memory, and the tests go through ADManager to reach it. Runtime::Tick plays the
// frames on which delayed answers are delivered, so counts are checked both before and after a
// tick.
struct ScriptedOverlay : VideoPresenter {
  std::function<void()> complete, fail, close;
  void Show(std::function<void()> c, std::function<void()> f, std::function<void()> x) override {
    complete = std::move(c);
    fail = std::move(f);
    close = std::move(x);
  }
};

class DesktopHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    // The process id keeps test processes running at the same time out of each other's folders.
    dir = std::filesystem::temp_directory_path() / ("yishou-host-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    host = std::make_shared<DesktopHost>(dir / "data");
    HostBridge::Install(host);
  }
  void TearDown() override {
    Runtime::Reset();
    HostBridge::Install(nullptr);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
  std::shared_ptr<DesktopHost> host;
};
}  // namespace

TEST_F(DesktopHostTest, AnalyticsBecomeJsonLinesInTheDataFolder) {
  ADManager* m = ADManager::Instance();
  m->onEvent("enterGame");
  m->onEvent("firstAttack");
  // The host is still alive here, so every event must have reached the file by the time onEvent
  // returns.
  std::ifstream in(host->analyticsPath());
  std::string line;
  std::vector<std::string> events;
  while (std::getline(in, line)) events.push_back(nlohmann::json::parse(line).at("event"));
  EXPECT_EQ(events, (std::vector<std::string>{"enterGame", "firstAttack"}));
  EXPECT_EQ(host->analyticsPath(), dir / "data" / "analytics.jsonl");
}

TEST_F(DesktopHostTest, AnUnwritableDataFolderDropsEventsWithoutStopping) {
  std::filesystem::create_directories(dir);
  // A regular file in the path makes creating the folder fail for any user, even one whom
  // permission bits would not stop.
  std::ofstream(dir / "file") << "x";
  auto blocked = std::make_shared<DesktopHost>(dir / "file" / "data");  // a file where the folder should be
  HostBridge::Install(blocked);
  ADManager* m = ADManager::Instance();
  // The counter runs on across tests, so only the difference counts: two dropped events, one
  // warning.
  int warnings = Log::warnings;
  m->onEvent("a");
  m->onEvent("b");
  EXPECT_EQ(Log::warnings, warnings + 1);  // said once
}

TEST_F(DesktopHostTest, AdsOffByDefaultSoVideosPayAtOnce) {
  ADManager* m = ADManager::Instance();
  EXPECT_EQ(m->ggtype, 0);
  int rewards = 0;
  m->showVideo([&] { ++rewards; }, nullptr);
  // No tick has run, so the reward came within showVideo itself.
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(host->toasts(), std::vector<std::string>{"成功获得奖励"});
}

TEST_F(DesktopHostTest, VideosGoThroughTheOverlayWithOneOutcome) {
  host->adMode = 2;
  ADManager* m = ADManager::Instance();
  int rewards = 0, failures = 0;

  // No overlay: the video cannot be shown and fails, on a later frame.
  m->showVideo([&] { ++rewards; }, [&] { ++failures; });
  EXPECT_EQ(failures, 0);
  Runtime::Tick(0.02);
  EXPECT_EQ(failures, 1);

  auto overlay = std::make_shared<ScriptedOverlay>();
  host->videoPresenter = overlay;
  m->showVideo([&] { ++rewards; }, [&] { ++failures; });
  ASSERT_TRUE(overlay->complete);
  // Three answers for one video: the first must win, and the repeated complete and the late close
  // must add nothing.
  overlay->complete();
  overlay->complete();
  overlay->close();
  EXPECT_EQ(rewards, 0);  // answers arrive on a later frame
  Runtime::Tick(0.02);
  // A second frame would bring out a duplicate that was queued behind the first answer.
  Runtime::Tick(0.02);
  EXPECT_EQ(rewards, 1);
  // This one failure is left from the video without an overlay; the close after complete did not
  // add another.
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(host->toasts().back(), "成功获得奖励");
}
