// The ad and analytics manager against the scripted host: ad modes, the
// interstitial interval, the delayed interstitial, rewarded video outcomes
// (one per request), host callbacks that misbehave, and the timer service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Canvas.h"
#include "game/data/Localization.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/host/ADGGType.h"
#include "game/host/ADManager.h"
#include "game/host/ScriptedHost.h"
#include "game/host/VivoScript.h"

using namespace yishou;

namespace {

constexpr double kFrame = 0.05;

class ADManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    Time::timeScale = 1;
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    host = std::make_shared<ScriptedHost>();
    HostBridge::Install(host);
    sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096);
    spdlog::default_logger()->sinks().push_back(sink);
    level = spdlog::default_logger()->level();
    spdlog::default_logger()->set_level(spdlog::level::debug);  // the manager's chatter is at debug level
  }
  void TearDown() override {
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    spdlog::default_logger()->set_level(level);
    Runtime::Reset();
    Time::timeScale = 1;
    HostBridge::Install(nullptr);
  }

  // A manager with the host reporting `adMode`; one frame runs its Start.
  ADManager* Make(int adMode, int market = 1, bool notTapTap = true) {
    host->adMode = adMode;
    host->market = market;
    host->notTapTap = notTapTap;
    ADManager* m = ADManager::Instance();
    Runtime::Tick(kFrame);
    return m;
  }
  static void Advance(double seconds) {
    for (int i = 0, n = int(seconds / kFrame + 0.5); i < n; ++i) Runtime::Tick(kFrame);
  }
  // Log lines containing `text`, from this test.
  std::vector<std::string> Logged(const std::string& text) {
    std::vector<std::string> out;
    for (auto& line : sink->last_formatted())
      if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
  }
  std::vector<int> IndexArgs() {
    std::vector<int> out;
    for (auto& c : host->calls)
      if (c.name == "showInsertIdIndex") out.push_back(std::get<int>(c.args.at(0)));
    return out;
  }

  std::shared_ptr<ScriptedHost> host;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
  spdlog::level::level_enum level = spdlog::level::info;
};

struct Listener : ADCallback {
  std::vector<std::string> got;
  void onVideoComplete(int i) override { got.push_back("complete " + std::to_string(i)); }
  void onVideoFailed(int i) override { got.push_back("failed " + std::to_string(i)); }
  void onVideoClose(int i) override { got.push_back("close " + std::to_string(i)); }
  void onVideoShow(int i) override { got.push_back("show " + std::to_string(i)); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Creation: ad mode, market, the single instance, the analytics seam
// ---------------------------------------------------------------------------

TEST_F(ADManagerTest, AdModeComesFromTheHostExceptAbroad) {
  struct Case {
    int hostMode, market;
    bool queryFails;
    int ggtype, interval;
  };
  const Case cases[] = {
      {0, 1, false, 0, 0}, {1, 1, false, 1, 60}, {2, 2, false, 2, 20}, {3, 1, false, 3, 1},
      {1, 0, false, 3, 1},  // outside the domestic market the mode is 3 whatever the host says
      {7, 1, false, 7, 0},  // an unknown mode keeps the configured interval
      {2, 1, true, 0, 0},   // the query failed: the configured mode stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "host mode " << c.hostMode << " market " << c.market);
    Runtime::Reset();
    host->adModeFails = c.queryFails;
    ADManager* m = Make(c.hostMode, c.market);
    EXPECT_EQ(m->ggtype, c.ggtype);
    EXPECT_EQ(m->insertTimeLimit, c.interval);
    EXPECT_EQ(m->isGuoNei, c.market != 0);
    EXPECT_EQ(host->boundClass, "com.game.common.MainActivity");
  }
  EXPECT_FALSE(Logged("==getGGtype==").empty());
}

TEST_F(ADManagerTest, ASecondManagerDestroysItselfAndAnalyticsFlowToTheHost) {
  ADManager* first = Make(1);
  GameObject* other = GameObject::Create("ADManager2");
  Handle<GameObject> otherHandle(other);
  other->AddComponent<ADManager>();
  Runtime::Tick(kFrame);
  EXPECT_FALSE(otherHandle);  // gone at the end of the frame
  EXPECT_EQ(ADManager::instance.Get(), first);
  EXPECT_EQ(ADManager::Instance(), first);

  // The player table's level-up events go out through onEvent.
  ASSERT_TRUE(PlayerTable::analyticsHook);
  PlayerTable::analyticsHook("level2");
  first->onEvent("clickStart");
  EXPECT_EQ(host->analytics, (std::vector<std::string>{"level2", "clickStart"}));
  EXPECT_EQ(host->TakeAnalytics(), nlohmann::json({"level2", "clickStart"}));
  EXPECT_EQ(host->TakeAnalytics(), nlohmann::json::array());  // nothing new since the last take
  EXPECT_EQ(Logged("====unit=====onEvent:clickStart").size(), 1u);
}

// ---------------------------------------------------------------------------
// Interstitials
// ---------------------------------------------------------------------------

TEST_F(ADManagerTest, IntervalRuleWithAdModeTwo) {
  ADManager* m = Make(2);
  m->showInsert();
  EXPECT_EQ(host->CountCalls("showInsert"), 1);

  Advance(10);
  m->showInsert();
  EXPECT_EQ(host->CountCalls("showInsert"), 1);
  auto refused = Logged("==插屏间隔未到==");
  ASSERT_EQ(refused.size(), 1u);
  float left = std::strtof(refused[0].substr(refused[0].find("==插屏间隔未到==") + std::string("==插屏间隔未到==").size()).c_str(), nullptr);
  EXPECT_NEAR(left, 10, 0.06);

  // Boundary pair around 20 s after the first: the rule is shared by all four operations.
  Advance(9.9);
  m->showInsertIdIndex(1);
  m->showInsertId("slot");
  m->showInsertCloseSize(3);
  for (const char* call : {"showInsertIdIndex", "showInsertId", "showInsertSzie"}) EXPECT_EQ(host->CountCalls(call), 0) << call;
  EXPECT_EQ(Logged("==插屏间隔未到==").size(), 4u);
  Advance(0.15);
  m->showInsertCloseSize(3);
  ASSERT_NE(host->LastCall("showInsertSzie"), nullptr);
  EXPECT_EQ(host->LastCall("showInsertSzie")->args, HostArgs{3});
  m->showInsertId("slot");  // the interval restarted
  EXPECT_EQ(host->CountCalls("showInsertId"), 0);
}

TEST_F(ADManagerTest, WithAdsOffEveryAdvertIsRefusedAndVideosSucceedAtOnce) {
  ADManager* m = Make(0);
  m->showInsert();
  m->showInsertIdIndex(0);
  m->showFullScreenVideo();
  m->showBanner();
  m->showNative(1, 2, 3);
  bool gotNone = false;
  m->showNativeImage([&](const std::optional<std::string>& text) { gotNone = !text; });
  for (const char* call : {"showInsert", "showInsertIdIndex", "FullScreenVideo", "showBanner", "showNative",
                           "showNativeImage_self"})
    EXPECT_EQ(host->CountCalls(call), 0) << call;
  EXPECT_TRUE(gotNone);
  EXPECT_GE(Logged("==ggtype == 0==").size(), 4u);

  int rewards = 0;
  m->showVideo([&] { ++rewards; }, nullptr);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(host->CountCalls("showVideo"), 0);
  EXPECT_EQ(host->toasts, std::vector<std::string>{"成功获得奖励"});
  EXPECT_FALSE(m->videoRequested);

  Listener l;
  std::shared_ptr<Listener> listener(&l, [](Listener*) {});
  m->showVideo(listener, 4);
  EXPECT_EQ(l.got, std::vector<std::string>{"complete 4"});
}

TEST_F(ADManagerTest, DelayedInterstitialsRotateTheirIndex) {
  ADManager* m = Make(3);  // 1 s interval
  for (int i = 0; i < 4; ++i) {
    m->showInsertDelay(0.8f, 2);
    Advance(0.75);
    EXPECT_EQ(IndexArgs().size(), size_t(i));  // not yet
    Advance(0.1);
    EXPECT_EQ(IndexArgs().size(), size_t(i + 1));
    Advance(1.5);  // past the interval
  }
  EXPECT_EQ(IndexArgs(), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(Logged("这是插屏: 2").size(), 4u);

  // A second request before the first fires replaces it.
  m->showInsertDelay(0.8f, 12);
  Advance(0.5);
  m->showInsertDelay(0.8f, 13);
  Advance(0.5);
  EXPECT_EQ(IndexArgs().size(), 4u);
  Advance(0.4);
  EXPECT_EQ(IndexArgs().size(), 5u);

  // With hasMore the plain interstitial goes out instead.
  Advance(1.5);
  m->hasMore = true;
  m->showInsertDelay(0.2f, 1);
  Advance(0.3);
  EXPECT_EQ(host->CountCalls("showInsert"), 1);
}

TEST_F(ADManagerTest, TapTapBuildHasNoBannersNorDelayedInterstitialsButVideosWork) {
  ADManager* m = Make(2, 1, /*notTapTap=*/false);
  m->showInsertDelay(0.8f, 1);
  Advance(31);
  EXPECT_EQ(host->CountCalls("showBanner"), 0);
  EXPECT_EQ(IndexArgs().size(), 0u);
  int rewards = 0;
  m->showVideo([&] { ++rewards; }, nullptr);
  EXPECT_EQ(host->CountCalls("showVideo"), 1);
  EXPECT_TRUE(host->Complete());
  EXPECT_EQ(rewards, 1);
}

TEST_F(ADManagerTest, AbroadAnInterstitialComesEveryMinute) {
  Make(1, /*market=*/0);
  Advance(59.9);
  EXPECT_EQ(host->CountCalls("showInsert"), 0);
  Advance(0.2);
  EXPECT_EQ(host->CountCalls("showInsert"), 1);
  Advance(60);
  EXPECT_EQ(host->CountCalls("showInsert"), 2);
  // The periodic banner too, every 30 s (plus the one at start).
  Advance(0.5);
  EXPECT_EQ(host->CountCalls("showBanner"), 5);
}

// The video toasts and the age notice follow the interface language; the
// market switch alone changes neither.
TEST_F(ADManagerTest, ToastsAndTheAgeNoticeFollowTheInterfaceLanguage) {
  struct Case {
    int market;
    const char* lang;
    std::vector<std::string> toasts;
    int ageNotices;
  } cases[] = {
      {1, "zh", {"未观看完整视频无法获得奖励", "暂时无广告", "观看完整视频可获得奖励"}, 1},
      {0, "zh", {"未观看完整视频无法获得奖励", "暂时无广告", "观看完整视频可获得奖励"}, 1},
      {1, "en", {"No reward for not watching full video", "No advertising for the time being",
                 "Watch the full video for a reward"}, 0},
      {0, "en", {"No reward for not watching full video", "No advertising for the time being",
                 "Watch the full video for a reward"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "market " << c.market << " " << c.lang);
    Runtime::Reset();
    host->toasts.clear();
    host->calls.clear();
    Localization::SetLanguage(c.lang);
    ADManager* m = Make(1, c.market);
    m->showVideo(nullptr, nullptr);
    host->Close();
    m->showVideo(nullptr, nullptr);
    host->Fail();
    host->Show();
    EXPECT_EQ(host->toasts, c.toasts);
    m->showslts(12, "适龄提示");
    EXPECT_EQ(host->CountCalls("slts"), c.ageNotices);
  }
  Localization::SetLanguage("zh");
}

TEST_F(ADManagerTest, LogoStepAsksForAnInterstitialForReturningPlayers) {
  Write(keys::firstTimeEnterGame, 1);
  Write(keys::lv, 6);
  Make(3);
  Advance(2.4);
  EXPECT_TRUE(Logged("这是插屏: 0").empty());
  Advance(0.2);
  EXPECT_EQ(Logged("这是插屏: 0").size(), 1u);
  Advance(0.6);
  EXPECT_EQ(IndexArgs(), std::vector<int>{0});
}

// The manager's own canvas: the logo for 2.5 s at start with the Chinese
// interface (never with the English one, whatever the market switch says,
// nor inside another application), and the banner's placeholder moved
// onto the screen's bottom edge at any screen size.
TEST_F(ADManagerTest, TheStartUpLogoAndTheBannerPlace) {
  struct Case {
    glm::vec2 screen;
    int market;
    const char* lang;
    bool inApplication;
    bool logo;
  } cases[] = {{{1280, 720}, 1, "zh", false, true}, {{800, 500}, 1, "zh", false, true},
               {{960, 720}, 0, "zh", false, true},  {{1280, 720}, 1, "en", false, false},
               {{1280, 720}, 0, "en", false, false}, {{1280, 720}, 1, "zh", true, false}};
  for (const Case& c : cases) {
    Runtime::Reset();
    ui::Canvas::screenSize = c.screen;
    host->market = c.market;
    Localization::SetLanguage(c.lang);
    ADManager* m = ADManager::Instance();
    m->isApplication = c.inApplication;
    GameObject* canvas = GameObject::Create("Canvas_AD", m->gameObject());
    canvas->AddComponent<ui::Canvas>();
    GameObject* logo = GameObject::Create("Image", canvas);
    ui::Rt(logo)->Stretch();
    logo->SetActive(false);
    GameObject* tests = GameObject::Create("ADTest", canvas);
    ui::Rt(tests)->Stretch();
    GameObject* banner = GameObject::Create("bannerTest", tests);
    ui::Rt(banner)->Place({0.5f, 0.5f}, {0, 40}, {960, 150});  // left mid-screen in the scene
    Runtime::Tick(kFrame);
    const ui::Rect r = ui::Rt(banner)->ScreenRect();
    EXPECT_NEAR(r.max.y, c.screen.y, 0.5f) << c.screen.x << "x" << c.screen.y << ": not on the bottom edge";
    EXPECT_NEAR(r.center().x, c.screen.x / 2, 0.5f) << "the horizontal place is kept";
    EXPECT_EQ(logo->activeSelf(), c.logo);
    Advance(2.4);
    EXPECT_EQ(logo->activeSelf(), c.logo);
    Advance(0.2);
    EXPECT_FALSE(logo->activeSelf());
  }
  ui::Canvas::screenSize = {1280, 720};
  Localization::SetLanguage("zh");
}

// ---------------------------------------------------------------------------
// Rewarded videos: one outcome per request
// ---------------------------------------------------------------------------

TEST_F(ADManagerTest, TheFirstOutcomeConsumesTheRequest) {
  ADManager* m = Make(2);
  int rewards = 0, failures = 0;
  m->showVideo([&] { ++rewards; }, [&] { ++failures; });
  EXPECT_TRUE(host->videoPending);
  EXPECT_EQ(Logged("==showVideo==").size(), 1u);
  EXPECT_EQ(rewards, 0);  // nothing until the host answers

  EXPECT_TRUE(host->Complete());
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(host->Complete());  // a host repeating its callback
  EXPECT_FALSE(host->Fail());
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(Logged("no rewarded video is pending").size(), 2u);
  // Toasts still go out for every callback, as the host expects.
  EXPECT_EQ(host->toasts, (std::vector<std::string>{"成功获得奖励", "成功获得奖励", "暂时无广告"}));

  // Closed early: the failure action once, never the reward.
  m->showVideo([&] { ++rewards; }, [&] { ++failures; });
  host->Show();  // the video started: not an outcome
  EXPECT_TRUE(m->videoRequested);
  host->Close();
  host->Complete();
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(failures, 1);

  // A new request replaces one that never got its answer.
  m->showVideo([&] { rewards += 10; }, nullptr);
  m->showVideo([&] { rewards += 100; }, nullptr);
  host->Complete();
  EXPECT_EQ(rewards, 101);
}

// A reward that at once asks for the next video: a late repeat of the first
// video's callback must not pay the second request.
TEST_F(ADManagerTest, AnOutcomePaysOnlyTheRequestItAnswers) {
  ADManager* m = Make(2);
  int first = 0, second = 0;
  m->showVideo(
      [&] {
        ++first;
        m->showVideo([&] { ++second; }, nullptr);
      },
      nullptr);
  const int firstId = host->videoId;
  EXPECT_EQ(host->LastCall("showVideo")->args, HostArgs{firstId});
  EXPECT_TRUE(host->Complete());
  EXPECT_EQ(first, 1);
  ASSERT_TRUE(host->videoPending);
  EXPECT_NE(host->videoId, firstId);
  const size_t toasts = host->toasts.size();

  host->Repeat();  // the host repeats the first video's success
  host->Deliver("onVideoClose", std::to_string(firstId));
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(m->videoRequested) << "the second request is still waiting for its own answer";
  EXPECT_EQ(host->toasts.size(), toasts) << "no toast for an answer to another request";
  EXPECT_EQ(Logged("but 2 is pending").size(), 2u);

  EXPECT_TRUE(host->Complete());
  EXPECT_EQ(std::tuple(first, second), std::tuple(1, 1));
}

// A second request while a video is still open: the first caller hears
// "closed" (no reward) before the next video goes out, and never again;
// the answer then pays the second request only.
TEST_F(ADManagerTest, ASecondRequestClosesTheOpenOneFirst) {
  ADManager* m = Make(1);
  auto l = std::make_shared<Listener>();
  m->showVideo(l, 3);
  const int firstId = host->videoId;
  int paid = 0, declined = 0;
  m->showVideo([&] { ++paid; }, [&] { ++declined; });
  EXPECT_EQ(l->got, (std::vector<std::string>{"close 3"}));
  EXPECT_NE(host->videoId, firstId);
  m->showVideo([&] { paid += 10; }, nullptr);
  EXPECT_EQ(std::tuple(paid, declined), std::tuple(0, 1)) << "the action form is closed the same way";
  EXPECT_TRUE(host->Complete());
  host->Deliver("onVideoComplete", std::to_string(firstId));  // a late answer to the first
  EXPECT_EQ(std::tuple(paid, declined), std::tuple(10, 1));
  EXPECT_EQ(l->got, (std::vector<std::string>{"close 3"}));
}

TEST_F(ADManagerTest, ListenerFormGetsOneOutcomeWithItsIndex) {
  ADManager* m = Make(1);
  auto l = std::make_shared<Listener>();
  m->showVideo(l, 7);
  host->Show();
  host->Fail();
  host->Fail();
  EXPECT_EQ(l->got, (std::vector<std::string>{"show 7", "failed 7"}));

  // A listener that is gone by the time the host answers is skipped.
  auto gone = std::make_shared<Listener>();
  m->showVideo(gone, 1);
  gone.reset();
  host->Complete();
  EXPECT_EQ(host->toasts.back(), "成功获得奖励");
}

TEST_F(ADManagerTest, ASuccessCallbackWithNothingRequestedGrantsNothing) {
  Make(2);
  host->Complete();
  EXPECT_EQ(Logged("==onVideoComplete==").size(), 2u);  // its own line and the one about nothing pending
  EXPECT_EQ(host->toasts, std::vector<std::string>{"成功获得奖励"});
}

TEST_F(ADManagerTest, AManagerNotNamedADManagerGrantsNoReward) {
  host->adMode = 0;
  GameObject* g = GameObject::Create("AdRoot");
  ADManager* m = g->AddComponent<ADManager>();
  Runtime::Tick(kFrame);
  int rewards = 0;
  m->showVideo([&] { ++rewards; }, nullptr);
  EXPECT_EQ(rewards, 0);
  EXPECT_TRUE(host->toasts.empty());
}

TEST_F(ADManagerTest, GarbageHostCallbacksAreLoggedAndHarmless) {
  ADManager* m = Make(2);
  int rewards = 0;
  std::optional<std::string> nativeText;
  m->showVideo([&] { ++rewards; }, nullptr);
  m->showNativeImage([&](const std::optional<std::string>& t) { nativeText = t; });

  host->Deliver("onVideoCompleted");  // misspelt
  host->Deliver("");
  host->Deliver("onRetrurnBtnStr");  // without its text
  host->Deliver("onBannerClose");    // nothing stored
  host->Deliver("appExitGame");
  host->Deliver("enterVivoGameCenterSucccess");
  EXPECT_EQ(rewards, 0);
  EXPECT_FALSE(nativeText);
  EXPECT_EQ(Logged("unknown callback").size(), 2u);
  EXPECT_EQ(Logged("without its text").size(), 1u);

  host->Deliver("onVideoComplete", "junk");  // not a request identity: refused
  host->Deliver("onVideoComplete");
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(Logged("without a request identity").size(), 2u);
  host->Deliver("onVideoComplete", std::to_string(host->videoId));
  EXPECT_EQ(rewards, 1);
  host->Deliver("onBannerClose", "junk");  // a stray argument does not stop the callback
  EXPECT_EQ(Logged("takes no argument").size(), 1u);
  host->Deliver("onRetrurnBtnStr", "btn;pic.png");
  EXPECT_EQ(nativeText, "btn;pic.png");

  Runtime::Reset();  // no manager at all
  host->Deliver("onVideoComplete");
  EXPECT_EQ(Logged("no ADManager").size(), 1u);
}

TEST_F(ADManagerTest, StoredActionsOfBannersExitAndGameCentre) {
  ADManager* m = Make(1);
  int closed = 0, exits = 0, visits = 0;
  m->showBanner([&] { ++closed; });
  m->reigstExitCb([&] { ++exits; });
  m->enterVivoGameCenter([&] { ++visits; });
  host->Deliver("onBannerClose");
  host->Deliver("appExitGame");
  host->Deliver("enterVivoGameCenterSucccess");
  EXPECT_EQ(std::tuple(closed, exits, visits), std::tuple(1, 1, 1));
  EXPECT_EQ(Logged("==appExitGame==").size(), 1u);

  m->exitGame();  // an interstitial first (its rules apply), then always the exit
  EXPECT_EQ(host->CountCalls("showInsert"), 1);
  EXPECT_EQ(host->calls.back().name, "exitGame");
  m->showslts(12, "适龄提示");
  EXPECT_EQ(host->LastCall("slts")->args, (HostArgs{12, std::string("适龄提示")}));
  m->showNativeImageId(nullptr, "pos1", "0,0,100,50", "10,10,20,20;btn", 2);
  EXPECT_EQ(host->LastCall("showNativeImage_selfId")->args,
            (HostArgs{std::string("pos1"), std::string("0,0,100,50"), std::string("10,10,20,20;btn"), 2}));
}

// ---------------------------------------------------------------------------
// Timer service and unscaled time
// ---------------------------------------------------------------------------

TEST_F(ADManagerTest, TimeOutsRunOnceInUnscaledTime) {
  ADManager* m = Make(2);
  Time::timeScale = 0;  // the game is paused; the manager's clocks run on
  int runs = 0, keyed = 0;
  m->setTimeOut([&] { ++runs; }, 1);
  m->setTimeOut([&] { ++keyed; }, 1, "native");
  m->setTimeOut([&] { keyed += 10; }, 0.2f, "native");  // already waiting: not registered
  EXPECT_EQ(m->pendingTimeOuts(), 2u);
  Advance(0.95);
  EXPECT_EQ(runs + keyed, 0);
  Advance(0.1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(keyed, 1);
  Advance(2);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(m->pendingTimeOuts(), 0u);

  // An action may register itself again from inside its own run.
  int ticks = 0;
  std::function<void()> again = [&] {
    if (++ticks < 3) m->setTimeOut(again, 0.5f, "again");
  };
  m->setTimeOut(again, 0.5f, "again");
  Advance(2);
  EXPECT_EQ(ticks, 3);

  // The interstitial interval also runs on while paused.
  m->showInsert();
  Advance(20.1);
  m->showInsert();
  EXPECT_EQ(host->CountCalls("showInsert"), 2);
}

// ---------------------------------------------------------------------------
// Small companions: ADGGType and the daily game-centre reward
// ---------------------------------------------------------------------------

TEST_F(ADManagerTest, AdDependentObjectsHideWithoutAds) {
  for (int mode : {0, 2}) {
    Runtime::Reset();
    Make(mode);
    GameObject* button = GameObject::Create("VideoBtn");
    button->AddComponent<ADGGType>();
    Runtime::Tick(kFrame);
    EXPECT_EQ(button->activeSelf(), mode != 0) << mode;
  }
}

TEST_F(ADManagerTest, GameCentreRewardOncePerDayOfTheMonth) {
  Make(1);
  VivoScript::dayOfMonth = [] { return 14; };
  auto build = [] {
    GameObject* root = GameObject::Create("Vivo");
    GameObject* b1 = GameObject::Create("btn1", root);
    GameObject* b2 = GameObject::Create("btn2", root);
    GameObject* layer = GameObject::Create("layer", root);
    layer->SetActive(false);
    auto* v = root->AddComponent<VivoScript>();
    v->btn1 = b1;
    v->btn2 = b2;
    v->gamecenterLayer = layer;
    Runtime::Tick(kFrame);
    return v;
  };
  VivoScript* v = build();
  EXPECT_TRUE(v->btn1->activeSelf());
  v->clickbtn();
  EXPECT_TRUE(v->gamecenterLayer->activeSelf());
  v->open();
  EXPECT_EQ(host->CountCalls("enterVivoGameCenter"), 1);
  host->Deliver("enterVivoGameCenterSucccess");
  EXPECT_FALSE(v->btn1->activeSelf());
  EXPECT_EQ(Read(keys::vivo_gamecenter_day), 14);
  EXPECT_EQ(host->toasts.back(), "恭喜获得奖励");

  EXPECT_FALSE(build()->btn1->activeSelf());  // same day: already claimed
  VivoScript::dayOfMonth = [] { return 15; };
  EXPECT_TRUE(build()->btn1->activeSelf());
  VivoScript::dayOfMonth = nullptr;
}
