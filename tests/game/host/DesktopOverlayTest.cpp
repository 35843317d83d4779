// The desktop host's overlays: the rewarded video's countdown, skip and close
// controls pressed the way a script presses them, no fill, removal while
// showing, and toasts that fade after their time.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/text/Font.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/host/ADManager.h"
#include "game/host/DesktopOverlay.h"

using namespace yishou;

namespace {

struct Outcomes {
  int complete = 0, fail = 0, close = 0;
  int total() const { return complete + fail + close; }
};

class DesktopOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    Input::Reset();
    TweenSystem::Install();
    UiSystem::Install();
    UiSystem::SetScreenSize({1280, 720});
    Fonts::SetDefault(Font::BoxFont());
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
  }
  void TearDown() override {
    Runtime::Reset();
    Input::Reset();
    Time::timeScale = 1;
    HostBridge::Install(nullptr);
  }

  // Frames of 20 ms until `seconds` of real time have passed since the start.
  static void RunUntil(double seconds) {
    while (Time::unscaledTime + 1e-9 < seconds) Runtime::Tick(0.02);
  }
  void ShowVideo() {
    video.Show([this] { ++got.complete; }, [this] { ++got.fail; }, [this] { ++got.close; });
  }
  static std::string CountdownText() {
    GameObject* g = Ui::FindWidget("VideoCountdown");
    return g ? g->GetComponent<ui::Text>()->text : "";
  }

  DesktopVideoPresenter video;
  Outcomes got;
};

TEST_F(DesktopOverlayTest, SkipOpensWhenTheCountdownEndsInUnscaledTime) {
  Time::timeScale = 0;  // the game is paused: the advert's clock runs on
  struct Case {
    float seconds;  // advert length
    double at;      // real time of the press
    bool pressable;
    const char* countdown;
  } cases[] = {
      {5, 0, false, "广告剩余 5 秒"},
      {5, 2.5, false, "广告剩余 3 秒"},
      {5, 4.9, false, "广告剩余 1 秒"},
      {5, 5.1, true, "广告剩余 0 秒"},
      {2, 1.9, false, "广告剩余 1 秒"},
      {2, 2.1, true, "广告剩余 0 秒"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s advert at " << c.at << " s");
    Runtime::Reset(false);
    Time::timeScale = 0;
    got = {};
    video.seconds = c.seconds;
    ShowVideo();
    RunUntil(c.at);
    EXPECT_EQ(CountdownText(), c.countdown);
    EXPECT_EQ(bool(Ui::Press("VideoSkipBtn")), c.pressable);
    EXPECT_EQ(got.complete, c.pressable ? 1 : 0);
    EXPECT_EQ(got.total(), got.complete);
    EXPECT_EQ(Time::timeScale, 0);  // left alone
  }
}

TEST_F(DesktopOverlayTest, SkipCompletesOnceAndTheOverlayGoes) {
  ShowVideo();
  EXPECT_TRUE(video.showing());
  RunUntil(5.1);
  ASSERT_TRUE(Ui::Press("VideoSkipBtn")) << Ui::Press("VideoSkipBtn").error;
  EXPECT_FALSE(Ui::Press("VideoSkipBtn"));  // hidden at once, within the same frame
  EXPECT_FALSE(Ui::Press("VideoCloseBtn"));
  RunUntil(6);
  EXPECT_EQ(got.complete, 1);
  EXPECT_EQ(got.total(), 1);
  EXPECT_FALSE(video.showing());
  EXPECT_EQ(Ui::FindWidget("VideoOverlay"), nullptr);
}

TEST_F(DesktopOverlayTest, CloseEndsEarlyWithTheCloseOutcomeOnce) {
  ShowVideo();
  RunUntil(1);
  EXPECT_GT(video.remaining(), 3.9f);
  ASSERT_TRUE(Ui::Press("VideoCloseBtn"));
  EXPECT_FALSE(Ui::Press("VideoCloseBtn"));
  RunUntil(7);  // past the countdown: nothing more arrives
  EXPECT_EQ(got.close, 1);
  EXPECT_EQ(got.total(), 1);
  EXPECT_FALSE(video.showing());
}

TEST_F(DesktopOverlayTest, NoFillFailsAtOnceWithoutShowing) {
  video.noFill = true;
  ShowVideo();
  EXPECT_EQ(got.fail, 1);
  EXPECT_EQ(got.total(), 1);
  EXPECT_FALSE(video.showing());
  EXPECT_EQ(Ui::FindWidget("VideoOverlay"), nullptr);
  RunUntil(6);
  EXPECT_EQ(got.total(), 1);
}

TEST_F(DesktopOverlayTest, ANewRequestReplacesTheOneShowing) {
  Outcomes first;
  video.Show([&] { ++first.complete; }, [&] { ++first.fail; }, [&] { ++first.close; });
  RunUntil(3);
  ShowVideo();  // same frame as the old overlay's removal: presses reach the new one
  EXPECT_FALSE(Ui::Press("VideoSkipBtn"));  // a fresh countdown
  RunUntil(8.1);
  ASSERT_TRUE(Ui::Press("VideoSkipBtn"));
  RunUntil(9);
  EXPECT_EQ(first.total(), 0);
  EXPECT_EQ(got.complete, 1);
  EXPECT_EQ(got.total(), 1);
}

TEST_F(DesktopOverlayTest, RemovedMidVideoReportsCloseOnceAndLateCallsAreHarmless) {
  ShowVideo();
  GameObject* skip = Ui::FindWidget("VideoSkipBtn");
  ASSERT_NE(skip, nullptr);
  auto* button = skip->GetComponent<ui::Button>();
  auto lateClick = button->onClick;  // the listeners, to call once the overlay is gone
  RunUntil(1);
  Destroy(Ui::FindWidget("VideoOverlay"));
  button->onClick.Invoke();  // a click in the frame of the removal counts for nothing
  RunUntil(2);
  lateClick.Invoke();
  EXPECT_EQ(got.close, 1);
  EXPECT_EQ(got.total(), 1);
  EXPECT_FALSE(video.showing());
  EXPECT_EQ(video.remaining(), 0);

  // A whole reset with an overlay up: the presenter outlives it and shows again.
  got = {};
  ShowVideo();
  Runtime::Reset(false);
  EXPECT_EQ(got.close, 1);
  EXPECT_FALSE(video.showing());
  ShowVideo();
  RunUntil(5.1);
  EXPECT_TRUE(Ui::Press("VideoSkipBtn"));
  EXPECT_EQ(got.complete, 1);
}

TEST_F(DesktopOverlayTest, RewardedVideoThroughTheDesktopHost) {
  auto host = std::make_shared<DesktopHost>(std::filesystem::temp_directory_path() /
                                            ("yishou-overlay-" + std::to_string(::getpid())));
  auto toasts = std::make_shared<DesktopToastPresenter>();
  host->adMode = 2;
  host->videoPresenter = std::make_shared<DesktopVideoPresenter>();
  host->toastPresenter = toasts;
  HostBridge::Install(host);
  ADManager* m = ADManager::Instance();
  Runtime::Tick(0.02);
  int rewards = 0, failures = 0;
  m->showVideo([&] { ++rewards; }, [&] { ++failures; });
  RunUntil(0.5);
  EXPECT_EQ(toasts->text(), "观看完整视频可获得奖励");  // shown over the advert, never in the way
  RunUntil(5.2);
  ASSERT_TRUE(Ui::Press("VideoSkipBtn")) << Ui::Press("VideoSkipBtn").error;
  RunUntil(5.4);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(toasts->text(), "成功获得奖励");
  std::filesystem::remove_all(host->analyticsPath().parent_path());
}

TEST_F(DesktopOverlayTest, ToastsFadeAfterTheirTimeAndTheNewestReplaces) {
  DesktopToastPresenter toast;
  toast.Show("第一条");
  EXPECT_EQ(toast.text(), "第一条");
  GameObject* panel = Ui::FindWidget("Toast");
  ASSERT_NE(panel, nullptr);
  EXPECT_GT(ui::Rt(panel)->sizeDelta.x, 48);  // sized to its text
  auto* group = Ui::FindWidget("ToastOverlay")->GetComponent<ui::CanvasGroup>();

  Time::timeScale = 0;  // fades in real time
  RunUntil(1.5);
  EXPECT_TRUE(toast.showing());
  EXPECT_EQ(group->alpha, 1);
  RunUntil(1.9);
  EXPECT_LT(group->alpha, 1);
  RunUntil(2.05);
  EXPECT_FALSE(toast.showing());
  EXPECT_EQ(toast.text(), "");

  toast.Show("第二条");
  RunUntil(3);
  toast.Show("第三条");  // replaces, with a fresh two seconds
  EXPECT_EQ(toast.text(), "第三条");
  EXPECT_EQ(group->alpha, 1);
  RunUntil(4.5);
  EXPECT_EQ(toast.text(), "第三条");
  RunUntil(5.1);
  EXPECT_FALSE(toast.showing());

  // Its canvas destroyed mid-fade (a reset): the fade's late steps do nothing, and the next toast rebuilds it.
  toast.Show("第四条");
  RunUntil(6);
  Runtime::Reset(false);
  RunUntil(3);
  EXPECT_FALSE(toast.showing());
  toast.Show("第五条");
  EXPECT_EQ(toast.text(), "第五条");
  RunUntil(4.9);
  EXPECT_TRUE(toast.showing());
  RunUntil(5.05);
  EXPECT_FALSE(toast.showing());
}

}  // namespace
