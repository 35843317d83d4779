// The in-world control canvas against the real player, the scripted host and
// pressed widgets: the sprint cycle, the skill counter, the experience boost,
// the egg-call lock and what the canvas shows when it starts.
#include <vector>

#include "PlayerFixture.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "game/data/Events.h"
#include "game/data/OtherSetting.h"
#include "game/data/PrefKeys.h"
#include "game/host/ADManager.h"
#include "game/host/ScriptedHost.h"
#include "game/hud/GamePanel.h"
#include "game/player/UICanvasControllerInput.h"
#include "game/rules/Progression.h"

namespace yishou::test {
namespace {

constexpr double kFrame = 0.02;

// Adds a scripted host and the control canvas to the player's world. Buttons are pressed through
// the UI and time moves in fixed frames, so each timer is checked shortly before and shortly after
// its limit.
class TouchControls : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    UiSystem::Install();
    host = std::make_shared<ScriptedHost>();
    host->adMode = 1;  // real videos: the host answers each one
    HostBridge::Install(host);
    // The boost is global state and is ended on both sides of a test, so one still running cannot
    // raise the rate in the next.
    rules::ExpBoost::End();
    // The base SetUp installs default settings, so these must come after it. The tests count on
    // them: sprint speed 9 for 4 s, a recharge of 5 s and an experience rate of 1.3.
    OtherSetting s;
    s.Speed = 9;
    s.SpeedCd = 4;
    s.RecoverSpeed = 5;
    s.ExpRate = 1.3f;
    OtherSetting::SetInstance(s);
  }
  void TearDown() override {
    rules::ExpBoost::End();
    HostBridge::Install(nullptr);
    PlayerWorld::TearDown();
  }
  // The player, then the canvas; one frame runs both Starts.
  void Make(int lv = 1) {
    MakePlayer();
    // Set before the canvas is created, because its Start decides from the level which buttons to
    // show.
    PlayerTable::Instance().lv = lv;
    ADManager::Instance();
    canvas = UICanvasControllerInput::Create();
    Frames(1, kFrame);
  }
  // Rounds to the nearest frame. A quotient such as 4.9 / 0.02 can land just under 245, and plain
  // truncation would then lose a frame.
  static void Advance(double seconds) { Frames(int(seconds / kFrame + 0.5), kFrame); }
  // False when the button cannot be pressed, which is how the tests check that a control is
  // locked.
  static bool Press(const char* name) { return bool(Ui::Press(name)); }
  // A missing widget counts as hidden, and so does one whose parent is switched off.
  static bool Shown(const char* name) {
    GameObject* g = Ui::FindWidget(name);
    return g && g->activeInHierarchy();
  }
  std::shared_ptr<ScriptedHost> host;
  UICanvasControllerInput* canvas = nullptr;
};

TEST_F(TouchControls, SprintChargesRunsAtTheSprintSpeedThenFallsBackToSixAndRecharges) {
  Make();
  // Charging from the start: not before RecoverSpeed seconds.
  Advance(4.9);
  EXPECT_FALSE(Press("RunBtn"));
  EXPECT_LT(canvas->SpeedCD->fillAmount(), 1);
  // 4.9 + 0.2 = 5.1 s, just past the 5 s of RecoverSpeed.
  Advance(0.2);
  EXPECT_FLOAT_EQ(canvas->SpeedCD->fillAmount(), 1);
  ASSERT_TRUE(Press("RunBtn"));
  Frames(1, kFrame);
  EXPECT_FLOAT_EQ(pc->RunSpeed, 9);
  // The animation keeps pace with the run: 9 / 6 = 1.5, and back to 1 at speed 6.
  EXPECT_FLOAT_EQ(Anim().speed, 1.5f);
  EXPECT_TRUE(Shown("RunEffect"));
  // A second press while the ring drains would start a second cycle.
  EXPECT_FALSE(Press("RunBtn"));
  Advance(3.9);
  EXPECT_FLOAT_EQ(pc->RunSpeed, 9);
  // With the single frame after the press this makes 0.02 + 3.9 + 0.2 = 4.12 s, past the 4 s of
  // SpeedCd.
  Advance(0.2);
  EXPECT_FLOAT_EQ(pc->RunSpeed, 6);  // a fixed 6, not the stored run speed
  EXPECT_FLOAT_EQ(Anim().speed, 1);
  EXPECT_FALSE(Shown("RunEffect"));
  EXPECT_FALSE(Press("RunBtn"));  // charging again
  Advance(5.1);
  EXPECT_TRUE(Press("RunBtn"));
}

TEST_F(TouchControls, SkillCounterRunsFromTheRosterCooldownDownToZeroWithinTheStoredOne) {
  PlayerTable& t = PlayerTable::Instance();
  // The roster is changed in a copy and put back before Make, since the player takes its beast
  // from the pool when it is built.
  PlayerTable copy(t);
  copy.Y_Pool.Monsters[0].skill = "Skill/霜落";
  copy.Y_Pool.Monsters[0].skillCd = 5;
  PlayerTable::SetInstance(std::move(copy));
  Make();
  // Different from the roster's 5 on purpose, so the test can tell which number the counter uses.
  // It starts from 5 but must reach 0 within these 3 s, so it steps faster than once a second.
  PlayerTable::Instance().skillCD = 3;
  ASSERT_TRUE(Shown("SkillBtn"));
  EXPECT_FALSE(Shown("CDText"));
  ASSERT_TRUE(Press("SkillBtn"));
  EXPECT_TRUE(pc->isGod());
  std::vector<std::string> seen{canvas->CDText->text};
  for (int i = 0; i < int(3.1 / kFrame); ++i) {
    Frames(1, kFrame);
    const std::string& s = canvas->CDText->text;
    // Notes a text only when it changes and only while the counter is visible. The reset to "3"
    // happens as the counter is hidden and so stays out of the list.
    if (canvas->CDText->gameObject()->activeSelf() && (seen.empty() || seen.back() != s)) seen.push_back(s);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
  EXPECT_FALSE(Shown("CDText"));
  EXPECT_TRUE(canvas->SkillBtn->interactable);
  EXPECT_EQ(canvas->CDText->text, "3");  // set up again: the stored cooldown
}

TEST_F(TouchControls, ExperienceBoostCountsDownForThreeMinutesAfterAWatchedVideo) {
  Make();
  ASSERT_TRUE(Press("ExpUpBtn"));
  ASSERT_TRUE(Shown("ExpPopupPanel"));
  ASSERT_TRUE(Press("ExpPopupOkay"));
  // God mode covers the time the video is on screen and is lifted once the host has answered.
  EXPECT_TRUE(pc->isGod());
  ASSERT_TRUE(host->Complete());
  Frames(1, kFrame);
  EXPECT_FALSE(pc->isGod());
  EXPECT_FALSE(Shown("ExpPopupPanel"));
  EXPECT_FLOAT_EQ(rules::ExpBoost::Rate(), 1.3f);
  EXPECT_FALSE(canvas->ExpUpBtn->interactable);
  // With the frame above, 1.52 s of the 180 have passed; 178.48 s are left and show as "178s".
  Advance(1.5);
  EXPECT_EQ(canvas->expText->text, "178s");
  // Now 179.92 s have passed, so the boost still holds; the next 0.2 s go over the three minutes.
  Advance(178.4);
  EXPECT_FLOAT_EQ(rules::ExpBoost::Rate(), 1.3f);
  Advance(0.2);
  EXPECT_FLOAT_EQ(rules::ExpBoost::Rate(), 1);
  EXPECT_EQ(canvas->expText->text, "经验提升");
  EXPECT_FLOAT_EQ(canvas->totalTime, 180);
  EXPECT_TRUE(Press("ExpUpBtn"));
}

TEST_F(TouchControls, AVideoThatDoesNotCompleteGrantsNothingAndLiftsGodMode) {
  Make();
  for (bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "failed" : "closed");
    ASSERT_TRUE(Press("ExpUpBtn"));
    ASSERT_TRUE(Press("ExpPopupOkay"));
    ASSERT_TRUE(fail ? host->Fail() : host->Close());
    Frames(1, kFrame);
    EXPECT_FALSE(pc->isGod());
    EXPECT_FLOAT_EQ(rules::ExpBoost::Rate(), 1);
    EXPECT_TRUE(canvas->ExpUpBtn->interactable);
    // Unlike a completed video, a failed or closed one leaves the pop-up open. It is closed by
    // hand so that the second pass starts from the same state.
    ASSERT_TRUE(Press("ExpPopupCloseBtn"));
  }
}

TEST_F(TouchControls, EggCallIsLockedForTenSecondsAfterASuccessfulCall) {
  Make();
  int coming = 0;
  Subscriptions subs;
  subs += EventBus::On<ev::EggComingEvent>([&] { ++coming; });
  ASSERT_TRUE(Press("EggCallBtn"));
  ASSERT_TRUE(Shown("EggFallPanel"));
  ASSERT_TRUE(Press("EggFallOkayBtn"));
  ASSERT_TRUE(host->Complete());
  Frames(1, kFrame);
  EXPECT_EQ(coming, 1);
  EXPECT_FALSE(Shown("EggFallPanel"));
  EXPECT_FALSE(pc->isGod());
  // The lock counts from the completed video: 0.02 + 9.8 = 9.82 s is still locked, and 0.3 s more
  // makes 10.12 s.
  Advance(9.8);
  EXPECT_FALSE(Press("EggCallBtn"));
  Advance(0.3);
  EXPECT_TRUE(Press("EggCallBtn"));
}

TEST_F(TouchControls, StartShowsWhatTheStoredProgressAllows) {
  // Stored before Make, because the canvas reads the progress once as it starts.
  Write(keys::GameOver, 2);
  Make(9);
  EXPECT_TRUE(Shown("TurnBtn"));
  EXPECT_FALSE(Shown("SkillSelectBtn"));  // level 9: not yet
  EXPECT_FALSE(Shown("EatBtn"));
  EXPECT_FALSE(Shown("ChallengeTip"));
  // No frame runs between these events and the checks, so the canvas must react inside Publish.
  // The level is still 9: it is the event that brings up the skill button.
  EventBus::Publish(ev::BigUpSuccess{});
  EventBus::Publish(ev::CanEat{true});
  EventBus::Publish(ev::BossChallenge{});
  EXPECT_TRUE(Shown("SkillSelectBtn"));
  EXPECT_TRUE(Shown("EatBtn"));
  EXPECT_TRUE(Shown("ChallengeTip"));
  EventBus::Publish(ev::EndToEat{});
  EXPECT_FALSE(Shown("EatBtn"));
}

TEST_F(TouchControls, LookIsScaledByTheStoredSensitivity) {
  Write(keys::Sensitive, 3.f);
  Make();
  // Each axis is multiplied by the stored 3: (2, -1) reaches the player's inputs as (6, -3).
  canvas->VirtualLookInput({2, -1});
  EXPECT_EQ(Inputs().look, glm::vec2(6, -3));
}

TEST_F(TouchControls, HintsNameTheKeysOrThePadButtonsWhileAPadIsConnected) {
  Make();
  auto hint = [](const char* button) {
    return Ui::FindWidget(button)->transform().Find("KeyHint/Text")->gameObject()->GetComponent<ui::Text>()->text;
  };
  const std::pair<const char*, const char*> keys[] = {{"AttackBtn", "J"}, {"RunBtn", "Shift"}, {"EvolveBtn", "空格"},
                                                      {"EggCallBtn", "G"}};
  for (auto [button, key] : keys) EXPECT_EQ(hint(button), key) << button;
  Input::SetGamepadConnected(true);
  // The hints are refreshed by the canvas as frames run, not by the call that connects the pad.
  Frames(2, kFrame);
  const std::pair<const char*, const char*> pad[] = {{"AttackBtn", "A"}, {"RunBtn", "Y"}, {"EvolveBtn", "RB"},
                                                     {"EggCallBtn", "→"}};
  for (auto [button, name] : pad) EXPECT_EQ(hint(button), name) << button;
  // Checks the way back to the keys, and also leaves the global input state without a pad for
  // later tests.
  Input::SetGamepadConnected(false);
  Frames(2, kFrame);
  EXPECT_EQ(hint("AttackBtn"), "J");
}

}  // namespace
}  // namespace yishou::test
