// The online reward's countdown (game time, per scene), its reward paid once
// per press of the open box, plain or doubled, and the video locks.
#include "PanelFixture.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/menus/TimerReward.h"

namespace yishou::test {
namespace {

// Seconds take two digits while time is left, so 65 is one minute and "05". Zero and anything
// below it share one fixed text with a single digit, which is why 0 does not read like 60.
TEST(NumberToMinute, MinutesAndTwoDigitSeconds) {
  struct Case { int num; const char* text; } cases[] = {
      {299, "4分59秒"}, {65, "1分05秒"}, {5, "0分05秒"}, {60, "1分00秒"}, {300, "5分00秒"}, {0, "0分0秒"}, {-7, "0分0秒"},
  };
  for (auto c : cases) EXPECT_EQ(TimerReward::NumberToMinute(c.num), c.text) << c.num;
}

// Payment is observed through the experience event: each one adds its amount to paid, so the size
// of paid counts the payments and its entries give their sums.
struct TimerRewardTest : PanelFixture {
  TimerReward* box = nullptr;
  std::vector<float> paid;
  void SetUp() override {
    PanelFixture::SetUp();
    Build();
  }
  void Build() {
    box = TimerReward::Create(canvasGo);
    Handle<TimerReward> h(box);
    subs += EventBus::On<ev::UpdatePlayerExp>([this](const ev::UpdatePlayerExp& e) { paid.push_back(e.exp); });
  }
  std::string Label() { return box->Time->text; }
  // After 300.5 seconds the 300th tick has brought the count to 0, but the 301st, which draws the
  // box open, is still to come. A press already counts at that point.
  void RunOut() { Advance(300.5, 0.25); }
};

TEST_F(TimerRewardTest, CountsDownEachSecondThenOpens) {
  Ads(0);
  Advance(0.9);
  EXPECT_EQ(box->finishTime, 300) << "the first tick comes a second after set-up";
  Advance(0.2);
  EXPECT_EQ(box->finishTime, 299);
  EXPECT_EQ(Label(), "4分59秒");
  // The clock stood at 1.1 s with one tick done; 299 s more makes 300.1 s and 300 ticks, hence 0.
  // Steps of 0.25 add up exactly in binary, so a long run does not drift across a tick.
  Advance(299, 0.25);
  EXPECT_EQ(box->finishTime, 0);
  EXPECT_EQ(Label(), "0分0秒") << "for one second before it opens";
  EXPECT_FALSE(box->shines->activeSelf());
  Advance(1, 0.25);
  EXPECT_EQ(Label(), "点击领取");
  EXPECT_TRUE(box->shines->activeSelf());
  EXPECT_EQ(box->UnopenBox->sprite, box->openSprite);
  Advance(5, 0.25);
  EXPECT_EQ(box->finishTime, 0) << "an open box stops ticking and never goes negative";
}

TEST_F(TimerRewardTest, APauseStopsTheCountdownAndANewSceneStartsItAgain) {
  Ads(0);
  // Ten whole seconds fit into 10.5, so 300 falls to 290.
  Advance(10.5, 0.25);
  EXPECT_EQ(box->finishTime, 290);
  Time::timeScale = 0;
  Advance(30, 0.25);
  EXPECT_EQ(box->finishTime, 290) << "game time stands still while paused";
  Time::timeScale = 1;
  // Game time is now 11.5 s, which makes eleven ticks; the 30 s spent at time scale 0 add none.
  Advance(1, 0.25);
  EXPECT_EQ(box->finishTime, 289);

  // The reset comes first, then the tween and UI systems, then a canvas, and only then the box
  // that needs them. Build points box at the new object, whose count begins at 300 because nothing
  // of the old one is carried over.
  Runtime::Reset();  // the world scene is left and loaded again
  TweenSystem::Install();
  UiSystem::Install();
  NewCanvas();
  Ads(0);
  Build();
  EXPECT_EQ(box->finishTime, 300);
  Advance(1.5, 0.25);
  EXPECT_EQ(box->finishTime, 299);
}

TEST_F(TimerRewardTest, PressingDuringTheCountdownChangesNothing) {
  Ads(0);
  Advance(3.1, 0.25);
  box->OnButtonClick();
  EXPECT_FALSE(box->ReceivePanel->activeSelf());
  EXPECT_EQ(box->finishTime, 297);
  // Called directly, past the hidden panel: with no press of an open box to settle, neither may
  // pay.
  box->NormalReward();
  box->DoubleReward();
  EXPECT_TRUE(paid.empty());
}

TEST_F(TimerRewardTest, AnOpenBoxOffersLevelScaledExperienceAndRestartsTheCountdown) {
  Ads(1);
  PlayerTable::Instance().lv = 10;
  RunOut();
  box->OnButtonClick();
  EXPECT_TRUE(box->ReceivePanel->activeSelf());
  EXPECT_GE(box->RewardExp, 400);
  EXPECT_LE(box->RewardExp, 600);
  // The panel shows the amount cut to a whole number, while the payment is compared with RewardExp
  // itself.
  EXPECT_EQ(box->RewardPanelText->text, "获得 " + std::to_string(int(box->RewardExp)) + " 经验");
  EXPECT_EQ(box->finishTime, 300);
  EXPECT_EQ(Label(), "5分00秒");
  EXPECT_FALSE(box->shines->activeSelf());
  // The new countdown runs while the panel is still waiting for an answer.
  Advance(1.1, 0.25);
  EXPECT_EQ(box->finishTime, 299) << "the next five minutes start at the press";
  Press("NormalGetBtn");
  box->NormalReward();  // a second take of the same press
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_FLOAT_EQ(paid[0], box->RewardExp);
}

TEST_F(TimerRewardTest, TheDoubledRewardIsPaidOnceAfterItsVideo) {
  Ads(1);
  PlayerTable::Instance().lv = 10;
  RunOut();
  box->OnButtonClick();
  Press("DoubleGetBtn");
  EXPECT_TRUE(paid.empty()) << "nothing before the video ends";
  host->Complete();
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_GE(paid[0], 800);
  EXPECT_LE(paid[0], 1200);
  EXPECT_FLOAT_EQ(paid[0], 2 * box->RewardExp);
  // One press may be paid once, whichever way a second claim arrives: the host answering twice, a
  // plain take, or another request for the doubled one.
  host->Complete();  // a host repeating itself
  box->NormalReward();
  box->DoubleReward();
  host->Complete();
  EXPECT_EQ(paid.size(), 1u);
}

// The video is asked for first and the plain reward taken before it ends. That take settles the
// press, so the late answer must find nothing left to pay.
TEST_F(TimerRewardTest, ADoubleVideoAnsweredAfterAPlainTakePaysNothing) {
  Ads(1);
  RunOut();
  box->OnButtonClick();
  box->DoubleReward();
  box->NormalReward();
  host->Complete();
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_FLOAT_EQ(paid[0], box->RewardExp);
}

TEST_F(TimerRewardTest, LocksUnderParentsOfOneNameShareTheirKey) {
  Ads(0);
  // Each call makes a new parent, so the two "Shop" parents are separate objects with only their
  // name in common.
  auto locked = [this](const char* parentName, const char* name) {
    GameObject* parent = GameObject::Create(parentName, canvasGo);
    ui::Rt(parent)->Stretch();
    GameObject* item = GameObject::Create(name, parent);
    ui::Rt(item)->Place({0.5f, 0.5f}, {0, 0}, {100, 100});
    item->AddComponent<ui::Image>();
    return RewardUnLock::Attach(item->AddComponent<ui::Button>());
  };
  RewardUnLock* a = locked("Shop", "ItemA");
  RewardUnLock* b = locked("Shop", "ItemB");
  RewardUnLock* other = locked("Other", "ItemC");
  Frames(1);
  EXPECT_EQ(a->ItemName, "Shop");
  EXPECT_FALSE(a->Items->interactable);
  a->AdToUnLock->onClick.Invoke();  // the video completes at once with ads off
  Frames(1);
  EXPECT_EQ(PlayerPrefs::GetInt("Shop"), 1);
  // The second lock was never pressed. It opens because it reads the same stored key, and it needs
  // the frame above to notice.
  for (RewardUnLock* r : {a, b}) {
    EXPECT_TRUE(r->Items->interactable);
    EXPECT_FALSE(r->AdToUnLock->gameObject()->activeSelf());
  }
  EXPECT_FALSE(other->Items->interactable);
}

// With videos off an open box pays on its press the doubled reward (which
// needs no video then), with no panel to answer and once only.
TEST_F(TimerRewardTest, WithVideosOffTheOpenBoxPaysOnThePress) {
  Ads(0);
  PlayerTable::Instance().lv = 10;
  RunOut();
  box->OnButtonClick();
  Frames(1);
  EXPECT_FALSE(box->ReceivePanel->activeSelf());
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_FLOAT_EQ(paid[0], 2 * box->RewardExp);
  EXPECT_EQ(box->finishTime, 300) << "the next five minutes start at the press";
  // The press has already been settled, so later calls add no second payment.
  box->NormalReward();
  box->DoubleReward();
  EXPECT_EQ(paid.size(), 1u);
}

}  // namespace
}  // namespace yishou::test
