// The boss brain on flat ground: the wait for the first approach, stuns,
// the hit-point phases, the dragon's flight, the ground circle's judgement,
// death with the exit portal, and revival.
#include "engine/core/Time.h"
#include "tests/game/enemies/BossFixture.h"

using namespace yishou;
using namespace yishou::test;
using S = yishou::AIState;

namespace {

class BossAITest : public BossWorld {};

// A boss in the middle of a melee fight: past its first approach, no skill phase.
BossAI* Fighting(BossAITest& t, EnemyType kind) {
  // Skips the approach and the opening skill phase by setting the fields directly. The clock
  // starts at 5 fight seconds, so tests can count from a known time.
  BossAI* b = t.SpawnBoss(kind);
  b->isFirst = false;
  b->isSkillTime = false;
  b->bossState = S::Chase;
  b->fightTime = 5;
  return b;
}

// ---------------------------------------------------------------------------
// First approach

TEST_F(BossAITest, WaitsUntilThePlayerFirstComesWithinTwentyMetresOnTheGround) {
  struct Case { EnemyType kind; S after; };
  for (Case c : {Case{EnemyType::巨蝎, S::Move}, Case{EnemyType::血猿, S::Idle}, Case{EnemyType::火龙, S::TakeOff}}) {
    SCOPED_TRACE(std::string(NameOf(c.kind)));
    // Half a metre outside the range, then 19.5 m, half a metre inside: the pair brackets the
    // limit of 20 m.
    PlacePlayer({0, 0, 20.5f});
    BossAI* b = SpawnBoss(c.kind);
    Run(3);
    EXPECT_EQ(AIStateName(b->bossState), "Idle");
    EXPECT_TRUE(b->isFirst);
    // Height does not count: 19.5 m along the ground, 15 m above.
    PlacePlayer({0, 15, 19.5f});
    Run(0.1);
    EXPECT_FALSE(b->isFirst);
    EXPECT_EQ(AIStateName(b->bossState), AIStateName(c.after));
    if (c.kind == EnemyType::血猿) {
      EXPECT_TRUE(b->isBellow);
      EXPECT_EQ(b->anim->GetCurrentStateName(), "Bellow");
    }
    Destroy(b->gameObject());
    Run(0.02);
  }
}

TEST_F(BossAITest, TheFirstFightCountsTwoFightSecondsASecond) {
  PlacePlayer({0, 0, 30});
  BossAI* b = SpawnBoss(EnemyType::巨蝎);
  // Before the approach the clock counts once a second, so 2.1 s give 2. The approach starts a
  // second count beside the first, and 10 s add about 20 instead of 10.
  Run(2.1);
  EXPECT_FLOAT_EQ(b->fightTime, 2);
  PlacePlayer({0, 0, 10});
  Run(10);
  EXPECT_GE(b->fightTime, 2 + 2 * 9);  // a lone counter would reach about 12
  EXPECT_LE(b->fightTime, 2 + 2 * 10);
}

// ---------------------------------------------------------------------------
// Stuns: four hits within 15 fight seconds, at most one stun in 20.

TEST_F(BossAITest, FourHitsWithinFifteenFightSecondsStun) {
  // The window is measured from the first hit of a series: 17 - 5 = 12 stuns, 20 - 5 = 15 starts a
  // new count.
  struct Case { const char* name; std::vector<float> hitTimes; bool stunned; };
  const Case cases[] = {
      {"four at once", {5, 5, 5, 5}, true},
      {"spread over twelve seconds", {5, 9, 13, 17}, true},
      {"three are not enough", {5, 5, 5}, false},
      {"the fourth fifteen seconds after the first restarts the count", {5, 10, 15, 20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BossAI* b = Fighting(*this, EnemyType::血猿);
    for (float t : c.hitTimes) {
      // The clock is set by hand, so the spacing of the hits is exact. Hits of 10 take at most 40
      // of 1000 points, far from the half that would start a skill phase and bar the stun.
      b->fightTime = t;
      b->UpdateEnemyHp(10);
    }
    EXPECT_EQ(b->bossState == S::Dizzy, c.stunned) << AIStateName(b->bossState);
    if (c.stunned) {
      EXPECT_TRUE(b->anim->GetBool("isDizzy"));
    }
    Destroy(b->gameObject());
    Run(0.02);
  }
}

TEST_F(BossAITest, AtMostOneStunInTwentyFightSecondsAndItEndsOnTheSecondTick) {
  PlacePlayer({0, 0, 30});
  BossAI* b = Fighting(*this, EnemyType::巨蝎);
  for (int i = 0; i < 4; ++i) b->UpdateEnemyHp(10);
  ASSERT_EQ(b->bossState, S::Dizzy);
  EXPECT_FLOAT_EQ(b->startDizzyTime, 5);
  // The clock ticks once a second: from 5 to 6 here, then to 7 in the next wait, and 7 - 5 = 2
  // ends the stun.
  Run(1.05);  // one tick: 1 fight second is not more than 1.5
  EXPECT_EQ(b->bossState, S::Dizzy);
  Run(1.1);
  EXPECT_NE(b->bossState, S::Dizzy);
  EXPECT_FALSE(b->anim->GetBool("isDizzy"));

  b->bossState = S::Chase;
  b->fightTime = 24;  // 19 after the stun
  // Six hits would be enough to stun, so it is the 20 second gap that refuses them. They stay in
  // the count, which is why a single hit at 25.5 stuns.
  for (int i = 0; i < 6; ++i) b->UpdateEnemyHp(10);
  EXPECT_NE(b->bossState, S::Dizzy);
  b->fightTime = 25.5f;  // 20.5 after it
  b->UpdateEnemyHp(10);
  EXPECT_EQ(b->bossState, S::Dizzy);
}

TEST_F(BossAITest, NoStunInASkillPhaseOrInTheAir) {
  BossAI* inSkill = Fighting(*this, EnemyType::血猿);
  inSkill->isSkillTime = true;
  BossAI* flying = Fighting(*this, EnemyType::火龙);
  // The raised base offset alone marks the dragon as flying; its state is still Chase.
  flying->navMeshAgent->SetBaseOffset(4);
  for (BossAI* b : {inSkill, flying})
    for (int i = 0; i < 5; ++i) b->UpdateEnemyHp(10);
  EXPECT_NE(inSkill->bossState, S::Dizzy);
  EXPECT_NE(flying->bossState, S::Dizzy);
}

// ---------------------------------------------------------------------------
// Hit-point phases

TEST_F(BossAITest, CrossingBelowAHalfAndAQuarterSendsAGroundBossToMoveWithoutCountingTheHit) {
  // The 1000 points run down as 970, 490, 260, 240 and 40. The limits are 500 and 250, and a hit
  // that crosses one starts the next phase and is left out of the stun count.
  for (EnemyType kind : {EnemyType::巨蝎, EnemyType::血猿}) {
    SCOPED_TRACE(std::string(NameOf(kind)));
    PlacePlayer({0, 0, 10});
    BossAI* b = Fighting(*this, kind);
    for (int i = 0; i < 3; ++i) b->UpdateEnemyHp(10);  // 970 left, three hits counted
    b->UpdateEnemyHp(480);                             // 490: below a half
    EXPECT_EQ(AIStateName(b->bossState), "Move");
    EXPECT_EQ(b->bossStep, 2);
    EXPECT_EQ(b->atkCount, 3);  // the crossing hit is not a fourth
    EXPECT_TRUE(b->isSkillTime);
    b->UpdateEnemyHp(230);  // 260: still above a quarter, counted
    EXPECT_EQ(b->bossStep, 2);
    EXPECT_EQ(b->atkCount, 4);
    // Put back to Chase, so that the Move below has to come from the second crossing.
    b->bossState = S::Chase;
    b->UpdateEnemyHp(20);  // 240: below a quarter
    EXPECT_EQ(AIStateName(b->bossState), "Move");
    EXPECT_EQ(b->bossStep, 3);
    b->bossState = S::Chase;
    b->UpdateEnemyHp(200);  // no fourth phase
    EXPECT_EQ(b->bossStep, 3);
    EXPECT_EQ(AIStateName(b->bossState), "Chase");
    Destroy(b->gameObject());
    Run(0.02);
  }
}

TEST_F(BossAITest, TheDragonKeepsFightingThroughItsPhases) {
  BossAI* b = Fighting(*this, EnemyType::火龙);
  // 600 leaves 400, below a half and above a quarter, so one phase is crossed. A ground boss would
  // go to Move here.
  b->UpdateEnemyHp(600);
  EXPECT_EQ(b->bossStep, 2);
  EXPECT_EQ(AIStateName(b->bossState), "Chase");
}

// ---------------------------------------------------------------------------
// The dragon's flight

TEST_F(BossAITest, TheDragonMakesExactlyThreeAirSkillsAFlightAlternatingInFrontAndBehind) {
  PlacePlayer({0, 0, 0});
  // With the player at the origin facing +z, the z of a flight goal is its distance in front, and
  // negative behind.
  player->transform().SetRotation(glm::quat(1, 0, 0, 0));  // facing +z
  BossAI* b = SpawnBoss(EnemyType::火龙, {0, 0, 15});
  std::vector<float> sides;  // along the player's forward, per flight goal
  int circles = 0, landings = 0;
  S seen = b->bossState;
  bool wasShown = false;
  // At most 3000 ticks of 0.02 s, 60 s of game time, so a dragon that fails to land ends in a
  // failed check instead of an endless loop.
  for (int i = 0; i < 60 * 50 && landings == 0; ++i) {
    Runtime::Tick(0.02);
    // Compares with the state of the tick before, so a state that lasts many ticks counts once.
    // The circle is counted the same way, when it turns visible.
    if (b->bossState != seen && b->bossState == S::Skill) sides.push_back(b->navMeshAgent->destination().z);
    if (b->bossState != seen && b->bossState == S::Land) ++landings;
    seen = b->bossState;
    bool shown = b->skillIndicator && b->skillIndicator->gameObject()->activeSelf();
    if (shown && !wasShown) ++circles;
    wasShown = shown;
  }
  ASSERT_EQ(landings, 1);
  EXPECT_EQ(circles, 3);
  ASSERT_EQ(sides.size(), 3u);  // the fourth Skill entry lands instead of flying
  EXPECT_GE(sides[0], 10 - 1e-3f);
  EXPECT_LE(sides[1], -10 + 1e-3f);
  EXPECT_GE(sides[2], 10 - 1e-3f);
  EXPECT_EQ(b->skillCount, 0);
  EXPECT_TRUE(RunUntil(20, [&] { return b->bossState == S::Chase || b->bossState == S::Attack; }));
  EXPECT_FLOAT_EQ(b->navMeshAgent->baseOffset(), 0);
  EXPECT_FALSE(b->isSkillTime);
}

// ---------------------------------------------------------------------------
// The ground circle

TEST_F(BossAITest, AProjectileLandingAfterThePlayerLeftTheCircleDealsNothingAndTheScorpionCirclesAgain) {
  PlacePlayer({0, 0, 20});
  BossAI* b = Fighting(*this, EnemyType::巨蝎);
  b->isSkillTime = true;
  b->skillIndicator->nearObj = player;
  // The moved player has to reach the physics world before GetSkillPos casts its ray, because no
  // tick runs in between.
  Physics::SyncTransforms();
  b->skillIndicator->ShowSkillArea(b->skillIndicator->GetSkillPos(), 5, 20, b);
  EXPECT_NEAR(b->skillIndicator->transform().position().y, 0.2f, 1e-3f);
  EXPECT_FLOAT_EQ(b->skillIndicator->radius, 2.5f);
  // Fired while the player is still in the circle and landing after it left: the hit is judged at
  // the landing.
  b->ShotBall();
  PlacePlayer({0, 0, 24});  // 4 m from the centre: its body is outside too
  ASSERT_TRUE(RunUntil(3, [&] { return !b->skillIndicator->gameObject()->activeSelf(); }));
  EXPECT_FLOAT_EQ(Hp(), 100000);
  EXPECT_EQ(AIStateName(b->bossState), "Move");
}

TEST_F(BossAITest, AProjectileOnThePlayerHurtsItWithoutDefenceAndTheScorpionSlowsItForThreeSeconds) {
  PlacePlayer({0, 0, 20});
  ctrl->_speed = 6;
  BossAI* b = Fighting(*this, EnemyType::巨蝎);
  b->isSkillTime = true;
  Physics::SyncTransforms();
  b->skillIndicator->ShowSkillArea(b->skillIndicator->GetSkillPos(), 5, 20, b);
  b->ShotBall();
  ASSERT_TRUE(RunUntil(3, [&] { return !b->skillIndicator->gameObject()->activeSelf(); }));
  // 100 x 1.5 = 150, spread by 15 % either way: 127.5 to 172.5. The slow cuts the speed from 6 to
  // a quarter, 1.5.
  const float lost = 100000 - Hp();
  EXPECT_GE(lost, 150 * 0.85f - 1e-2f);  // 100 × 1.5, the defence does not apply
  EXPECT_LE(lost, 150 * 1.15f + 1e-2f);
  EXPECT_FLOAT_EQ(ctrl->_speed, 1.5f);
  EXPECT_EQ(b->ang, 0);
  EXPECT_EQ(AIStateName(b->bossState), "Chase");
  Run(2.9);
  EXPECT_FLOAT_EQ(ctrl->_speed, 1.5f);
  Run(0.2);
  EXPECT_FLOAT_EQ(ctrl->_speed, 6);
}

// The player carries its body and the 15 m sphere it notices enemies with,
// both on its layer. A circle hurts what stands inside what it shows, once,
// and lands no sooner than its warning can be read.
TEST_F(BossAITest, ACircleHurtsTheBodyInsideItOnceAndNoSoonerThanItCanBeRead) {
  GameObject* sense = GameObject::Create("CheckEnemy", player);
  sense->tag = "Player";
  sense->layer = LayerMask::NameToLayer("Player");
  auto* sphere = sense->AddComponent<SphereCollider>();
  sphere->isTrigger = true;
  sphere->radius = 15;
  struct Case {
    float fromCentre;  // the body's distance from the circle's centre (radius 2.5)
    bool hurt;
  };
  const Case cases[] = {{0, true}, {2.3f, true}, {3.5f, false}, {10, false}, {16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromCentre);
    PlacePlayer({0, 0, 20});
    BossAI* b = Fighting(*this, EnemyType::血猿);
    b->isSkillTime = true;
    b->skillIndicator->nearObj = player;
    Physics::SyncTransforms();
    b->skillIndicator->ShowSkillArea(b->skillIndicator->GetSkillPos(), 5, 20, b);
    PlacePlayer({0, 0, 20 + c.fromCentre});
    Run(0.04);
    const float before = Hp();
    b->skillIndicator->CheckDamage(0);  // the projectile lands at once
    Run(SkillIndicator::kReadSeconds - 0.1);
    EXPECT_FLOAT_EQ(Hp(), before) << "not before the warning could be read";
    Run(0.2);
    EXPECT_FALSE(b->skillIndicator->gameObject()->activeSelf());
    const float lost = before - Hp();
    if (c.hurt) {
      EXPECT_GE(lost, 150 * 0.85f - 1e-2f);
      EXPECT_LE(lost, 150 * 1.15f + 1e-2f) << "the body counts once";
    } else {
      EXPECT_FLOAT_EQ(lost, 0);
    }
    Destroy(b->gameObject());
    Run(0.04);
  }
}

TEST_F(BossAITest, AGroundCircleWithNoTerrainBelowThePlayerGoesToTheOrigin) {
  PlacePlayer({0, 30, 20});  // 30 m up: the ray reaches 10 m
  BossAI* b = Fighting(*this, EnemyType::血猿);
  b->skillIndicator->nearObj = player;
  EXPECT_EQ(b->skillIndicator->GetSkillPos(), glm::vec3(0));
}

// ---------------------------------------------------------------------------
// Bites

TEST_F(BossAITest, ABiteTakesAttackMinusDefenceAndNothingInGodMode) {
  BossAI* b = Fighting(*this, EnemyType::巨蝎);
  b->transform().SetRotation(glm::quat(1, 0, 0, 0));
  PlacePlayer({0, 0, 2.5f});
  Run(0.04);  // the physics world sees the bodies where they stand
  b->AttackEvent();
  EXPECT_GE(100000 - Hp(), 90 * 0.85f - 1e-2f);
  EXPECT_LE(100000 - Hp(), 90 * 1.15f + 1e-2f);
  rules::Protection::Grant(rules::Guard::Debug);
  const float before = Hp();
  b->AttackEvent();
  EXPECT_FLOAT_EQ(Hp(), before);
}

// ---------------------------------------------------------------------------
// Death, the exit portal and revival

TEST_F(BossAITest, TheExitShowsThreeSecondsAfterDeathWhereTheRealmPutItOrAtTheBoss) {
  for (EnemyType kind : {EnemyType::巨蝎, EnemyType::血猿}) {
    SCOPED_TRACE(std::string(NameOf(kind)));
    GameObject* door = GameObject::Create("BigSceneDoor");
    door->transform().SetLocalPosition({7, 0, 7});
    BossAI* b = SpawnBoss(kind, {3, 0, -4});
    b->OutDoor = door;
    door->SetActive(false);
    b->UpdateEnemyHp(5000);
    EXPECT_EQ(AIStateName(b->bossState), "Die");
    EXPECT_TRUE(b->isDying);
    Run(2.9);
    EXPECT_FALSE(door->activeSelf());
    Run(0.2);
    EXPECT_TRUE(door->activeSelf());
    // The scorpion's door keeps the place it was given, (7, 0, 7); the ape's is moved to the boss.
    glm::vec3 expected = kind == EnemyType::巨蝎 ? glm::vec3(7, 0, 7) : b->transform().localPosition();
    EXPECT_NEAR(glm::distance(door->transform().localPosition(), expected), 0, 1e-3f);
    Destroy(b->gameObject());
    Destroy(door);
    Run(0.02);
  }
}

TEST_F(BossAITest, AHitOnTheDeadBodyDoesNotDieAgain) {
  BossAI* b = Fighting(*this, EnemyType::血猿);
  // After the killing hit isDying is true, as the exit test shows; the next hit turns it false, so
  // it marks the one hit that killed.
  b->UpdateEnemyHp(5000);
  b->UpdateEnemyHp(10);
  EXPECT_FALSE(b->isDying);
  EXPECT_FALSE(b->AICollider->enabled());
  EXPECT_EQ(AIStateName(b->bossState), "Die");
}

TEST_F(BossAITest, AfterTheRealmIsLeftInMidFightTheClockCountsOnAndTheBossBitesAgain) {
  GameObject* realm = GameObject::Create("Realm");
  PlacePlayer({0, 0, 40});
  BossAI* b = SpawnBoss(EnemyType::巨蝎);
  // Parented to the realm, so that switching the realm off switches the boss off with it.
  b->transform().SetParent(&realm->transform());
  PlacePlayer({0, 0, 10});
  Run(4);
  ASSERT_FALSE(b->isFirst);
  realm->SetActive(false);  // the player left for the main world
  Run(5);
  const float stopped = b->fightTime;
  realm->SetActive(true);
  b->atkTime = stopped;  // its last bite came at the clock's last second
  Run(3.1);
  // In 3.1 s one clock adds 3 or 4. Two clocks, as in the first fight, would add about 6, and a
  // clock that did not restart would add none.
  EXPECT_GE(b->fightTime, stopped + 3);
  EXPECT_LE(b->fightTime, stopped + 4) << "one clock, not two, after coming back";
}

TEST_F(BossAITest, ARevivedBossWaitsForTheNextApproachAndAFlyerClimbsAgain) {
  PlacePlayer({0, 0, 40});
  BossAI* b = Fighting(*this, EnemyType::火龙);
  b->isAttack = true;  // it bit in its first life
  b->UpdateEnemyHp(5000);
  // The state of an eaten boss is set by hand: dead layer and inactive. The revival after 30 s
  // therefore has to work on an inactive object and put back layer, hit points, collider and
  // state.
  b->gameObject()->layer = LayerMask::NameToLayer("EnemyDie");
  b->gameObject()->SetActive(false);  // eaten
  Run(30.1);
  ASSERT_TRUE(b->gameObject()->activeSelf());
  EXPECT_EQ(b->gameObject()->layer, LayerMask::NameToLayer("Enemy"));
  EXPECT_FLOAT_EQ(b->currentEnemyInfo.hp, 1000);
  EXPECT_TRUE(b->isFirst);
  EXPECT_EQ(AIStateName(b->bossState), "Idle");
  EXPECT_TRUE(b->AICollider->enabled());
  PlacePlayer({0, 0, 10});
  EXPECT_TRUE(RunUntil(5, [&] { return b->navMeshAgent->baseOffset() > 5; }));
}

}  // namespace
