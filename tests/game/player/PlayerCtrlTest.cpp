// Movement, regeneration, attacks and damage of the player controller.
#include <algorithm>
#include <set>

#include "PlayerFixture.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Physics.h"
#include "engine/render/FloatingText.h"
#include "game/data/Events.h"
#include "game/world/GameManager.h"

namespace yishou::test {
namespace {

using PlayerCtrlTest = PlayerWorld;

// Two things are followed after the stick is let go: the body, which slides on to a near stop, and
// the animator's "Speed", which must reach exactly 0 within 40 frames.
TEST_F(PlayerCtrlTest, WithoutInputDeceleratesAlongLastHeadingAndSpeedParameterFallsFast) {
  MakePlayer();
  Inputs().move = {1, 0};  // to the right: heading +X without a camera
  Frames(100);
  EXPECT_FLOAT_EQ(pc->_speed, 6.f);
  const glm::vec3 stopAt = player->transform().position();

  Inputs().move = {0, 0};
  float blend = Anim().GetFloat("Speed");
  float pureLerp = blend;
  int framesToZero = -1;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    // This repeats the plain easing for comparison. At 0.02 s a frame and a rate of 10 it keeps
    // 0.8 of the value each time, so it shrinks for ever without reaching 0 in these 60 frames;
    // the controller has to cut the rest off.
    pureLerp += (0 - pureLerp) * 0.02f * pc->SpeedChangeRate;
    if (framesToZero < 0 && Anim().GetFloat("Speed") == 0) framesToZero = i + 1;
  }
  const glm::vec3 rest = player->transform().position();
  EXPECT_GT(rest.x - stopAt.x, 0.3f) << "keeps sliding along the last heading";
  EXPECT_NEAR(rest.z, stopAt.z, 1e-3f);
  EXPECT_LT(pc->_speed, 0.01f);
  ASSERT_GT(framesToZero, 0);
  EXPECT_LE(framesToZero, 40);
  EXPECT_GT(pureLerp, 0.f) << "the lerp alone never reaches 0";
}

TEST_F(PlayerCtrlTest, SpeedRoundsToThreeDecimalsAndSnapsNearTarget) {
  MakePlayer();
  // Four decimals tell the two results apart: a rounded speed would end at 6.123, while the snap
  // gives 6.1234 exactly. That is why the last check uses EXPECT_EQ.
  pc->RunSpeed = 6.1234f;
  Inputs().move = {0, 1};
  Frames(1);
  // lerp(0, 6.1234, 0.2) = 1.22468 -> 1.225
  EXPECT_FLOAT_EQ(pc->_speed, 1.225f);
  Frames(120);
  EXPECT_EQ(pc->_speed, 6.1234f) << "within 0.1 of the target: the target itself, unrounded";
}

// From 95 the ticks give 98, then 101 cut to 100. Reaching the maximum clears isAutoRecive, so the
// third stretch of three seconds raises no event and the count stays at 2.
TEST_F(PlayerCtrlTest, RegenerationTicksEveryThreeSecondsAndStopsAtMaximum) {
  MakePlayer();
  PlayerTable& t = PlayerTable::Instance();
  ASSERT_FLOAT_EQ(t.maxHp, 100.f);
  pc->canMove = false;
  t.hp = 95;
  pc->isAutoRecive = true;
  int hpEvents = 0;
  Subscriptions subs;
  subs += EventBus::On<ev::UpdatePlayerHp>([&] { ++hpEvents; });
  FloatingText::Clear();

  // A step of 0.125 is exact in binary, so 23 frames stop just short of the tick and the 24th
  // lands on 3 s.
  Frames(23, 0.125);  // 2.875 s
  EXPECT_FLOAT_EQ(t.hp, 95.f);
  Frames(1, 0.125);  // 3 s: +0.3 × 10
  EXPECT_FLOAT_EQ(t.hp, 98.f);
  EXPECT_EQ(hpEvents, 1);
  ASSERT_FALSE(FloatingText::Entries().empty());
  EXPECT_EQ(FloatingText::Entries().back().text, "+ 3");
  EXPECT_EQ(FloatingText::Entries().back().style, FloatingTextStyle::Recover);

  Frames(24, 0.125);
  EXPECT_FLOAT_EQ(t.hp, 100.f) << "capped, never 101";
  EXPECT_FALSE(pc->isAutoRecive);
  Frames(24, 0.125);
  EXPECT_EQ(hpEvents, 2);
}

TEST_F(PlayerCtrlTest, TwoAttacksWithinCooldownStartOneAnimation) {
  MakePlayer();
  pc->Attack();
  const std::string first = Anim().GetCurrentStateName();
  ASSERT_TRUE(first == "Atk_1" || first == "Atk_2");
  Frames(10);
  const float before = Anim().GetCurrentNormalizedTime();
  // Only 0.2 s have passed, so this call falls inside the cooldown. The same state name would not
  // prove it was refused, as the bite could have been started afresh; the normalized time not
  // going back does.
  pc->Attack();
  EXPECT_EQ(Anim().GetCurrentStateName(), first);
  EXPECT_GE(Anim().GetCurrentNormalizedTime(), before) << "not restarted";
  Frames(60);
  EXPECT_EQ(std::count(animEvents.begin(), animEvents.end(), "AttackEvent"), 1);
  EXPECT_EQ(std::count(analytics.begin(), analytics.end(), "firstAttack"), 1) << "sent once a stay";
  // The flag reads the other way round from its name: true means ready to attack, false means
  // still cooling down.
  EXPECT_TRUE(pc->isAtkCD) << "cooldown over after AtkSpeed";
  pc->Attack();
  Frames(30);
  EXPECT_EQ(std::count(animEvents.begin(), animEvents.end(), "AttackEvent"), 2);
}

// The cast is checked before anything else in an attack. The refused call sends no event, uses up
// no cooldown and leaves the cast's flag alone; once the cast is complete, the next attack clears
// that flag.
TEST_F(PlayerCtrlTest, AttackDuringSkillCastDoesNothing) {
  MakePlayer();
  pc->Skill();
  EXPECT_TRUE(pc->SetFreeSkill);
  pc->Attack();
  EXPECT_TRUE(analytics.empty()) << "not even the analytics event";
  EXPECT_TRUE(pc->SetFreeSkill);
  EXPECT_TRUE(pc->isAtkCD);
  Frames(76);  // 1.52 s
  EXPECT_TRUE(pc->SkillComplete);
  pc->Attack();
  EXPECT_EQ(analytics, std::vector<std::string>{"firstAttack"});
  EXPECT_FALSE(pc->SetFreeSkill);
}

TEST_F(PlayerCtrlTest, BiteStateByBeast) {
  struct Case {
    int index;
    std::set<std::string> expected;
  };
  for (const Case& c : {Case{1, {"Atk_2"}}, Case{0, {"Atk_1", "Atk_2"}}}) {
    SCOPED_TRACE(c.index);
    // Each beast needs a fresh world, so the fixture is taken down and set up by hand. The test
    // framework still does the first set-up and the last take-down.
    TearDown();
    SetUp();
    MakePlayer(c.index);
    std::set<std::string> seen;
    // The bite is picked at random for beast 0. If both are equally likely, the chance that thirty
    // tries miss one is about two in a billion.
    for (int i = 0; i < 30; ++i) {
      // Ends the cooldown by hand, so that the next attack starts without waiting.
      pc->Delay_ResetAtkCD();
      pc->Attack();
      seen.insert(Anim().GetCurrentStateName());
    }
    EXPECT_EQ(seen, c.expected);
  }
}

TEST_F(PlayerCtrlTest, ModelWithoutSecondBiteFallsBackToFirst) {
  auto parsed = AnimatorControllers::Parse(
      R"({"name":"plain","states":[{"name":"Idle_1","length":1,"loop":true},{"name":"Atk_1","length":0.8},
          {"name":"Die","length":1}]})",
      "plain.json");
  ASSERT_TRUE(parsed.ok());
  AnimatorControllers::Register(parsed.controller);
  MakePlayer(1);  // 玄武 asks for "Atk_2"
  // The controller is swapped after the player is made, so the beast still asks for "Atk_2" while
  // its animator has no such state.
  Anim().SetController("plain");
  pc->Attack();
  EXPECT_EQ(Anim().GetCurrentStateName(), "Atk_1");
  pc->Delay_ResetAtkCD();
  pc->Eat();
  EXPECT_EQ(Anim().GetCurrentStateName(), "Atk_1");
}

TEST_F(PlayerCtrlTest, DamageBelowZeroStoresZeroAndDiesOnce) {
  MakePlayer();
  GameManager* gm = GameManager::Create();
  // The argument is damage, taken off the health: 100 - 30 leaves 70, and 70 - 500 is stored as 0
  // rather than -430.
  pc->UpdatePlayerHp(30);
  EXPECT_FLOAT_EQ(PlayerTable::Instance().hp, 70.f);
  EXPECT_EQ(Anim().GetCurrentStateName(), "Hurt");
  pc->UpdatePlayerHp(500);
  EXPECT_EQ(PlayerTable::Instance().hp.get(), 0.f);
  EXPECT_TRUE(pc->isDie);
  EXPECT_TRUE(pc->isGod());
  EXPECT_FALSE(pc->canMove);
  // A hit on a dead beast must not bring the panel up early or start the death again.
  pc->UpdatePlayerHp(10);
  EXPECT_FALSE(gm->LosePanel->activeSelf()) << "the beast falls first";
  // 160 frames are 3.2 s, long enough for the fall and the delay before the panel.
  Frames(160);
  EXPECT_TRUE(gm->LosePanel->activeSelf());
  EXPECT_EQ(GameManager::OpenPanels().back(), "LosePanel") << "drawn over the other panels";
}

// The hit is an event on the bite's own animation. If the flinch replaced the bite before that
// frame, the event would never fire and the attack would do nothing.
TEST_F(PlayerCtrlTest, AHurtBeforeTheHitFrameLetsTheBiteLand) {
  MakePlayer();
  pc->Attack();
  const std::string bite = Anim().GetCurrentStateName();
  Frames(3);  // well before the hit frame
  pc->UpdatePlayerHp(5);
  EXPECT_EQ(Anim().GetCurrentStateName(), bite);
  Frames(60);  // past the end of the longer bite
  EXPECT_EQ(std::count(animEvents.begin(), animEvents.end(), "AttackEvent"), 1);
  pc->UpdatePlayerHp(5);  // once the swing is over the flinch plays again
  EXPECT_EQ(Anim().GetCurrentStateName(), "Hurt");
}

TEST_F(PlayerCtrlTest, AFallStopsAcceleratingAtTheTerminalSpeed) {
  MakePlayer();
  Frames(1);
  // High enough that six seconds of falling do not end on the ground, which would stop the fall
  // before the speed is measured.
  player->transform().SetPosition({0, 3000, 0});  // far above the ground
  float fastest = 0;
  for (int i = 0; i < 300; ++i) {  // six seconds of free fall
    Frames(1);
    // Falling speed is negative, so the fastest fall is the smallest value.
    fastest = std::min(fastest, pc->_verticalVelocity);
  }
  EXPECT_FLOAT_EQ(fastest, -pc->_terminalVelocity);
  // At no more than the terminal speed for six seconds, the drop has to stay under six times that
  // speed.
  EXPECT_GT(player->transform().position().y, 3000 - 6 * pc->_terminalVelocity);
}

TEST_F(PlayerCtrlTest, ModelPlacedByInstanceName) {
  MakePlayer();
  EXPECT_EQ(pc->PlayerModel->name, "爪蛙(Clone)");
  EXPECT_EQ(pc->PlayerModel->transform().localPosition(), glm::vec3(0, -0.1f, -0.5f));
  // Compares addresses, so the model must hang directly under this player's own node and not
  // merely under one like it.
  EXPECT_EQ(pc->PlayerModel->transform().parent(), &pc->ModelNode->transform());
}

// The skill's protection ends with the cast however the cast ends: cut by an
// eat in its swing, by a death, or by leaving the world.
TEST_F(PlayerCtrlTest, SkillProtectionEndsWithAnAbortedCastADeathAndASceneChange) {
  MakePlayer();
  Write(keys::ShowGuide, 1);  // the first stay's guide would add a grant of its own
  GameManager::Create();
  Frames(1);
  pc->Skill();
  EXPECT_TRUE(pc->isGod()) << "a cast protects the beast";
  pc->Eat();  // in the swing: the cast is cancelled and its zones never come out
  EXPECT_FALSE(pc->isGod());
  // Two seconds outlast a full cast of about 1.5 s, so a timer left over from the cancelled one
  // would have shown itself by now.
  Frames(100);
  EXPECT_FALSE(pc->isGod()) << "nothing left behind once the swing is over";

  pc->Skill();
  // The damage lands although the cast's grant is held, so UpdatePlayerHp itself does not look at
  // the protection.
  pc->UpdatePlayerHp(1e6f);
  EXPECT_EQ(rules::Protection::Names(), (std::vector<std::string>{"death"})) << "the cast's grant died with the beast";
  pc->Skill();
  // isGod would be true here anyway because of the death grant, so the check asks about the
  // skill's guard alone.
  EXPECT_FALSE(rules::Protection::Holds(rules::Guard::Skill)) << "a dead beast casts nothing";

  // This grant belongs to neither the cast nor the death, which shows that removing the player
  // clears them all and not just its own.
  rules::Protection::Grant(rules::Guard::Video);
  Destroy(player);
  // Destruction takes effect with the frame, so the grants are checked after it.
  Frames(1);
  EXPECT_FALSE(rules::Protection::Active()) << "leaving the world ends every grant";
}

}  // namespace
}  // namespace yishou::test
