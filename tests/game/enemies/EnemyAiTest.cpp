// The enemy brain on flat ground: its state table, size variants, temperament
// switches, regeneration, death and revival and the boss panic.
#include "game/data/Events.h"
#include "engine/core/Time.h"
#include "game/data/PrefKeys.h"
#include "tests/game/enemies/EnemyFixture.h"

using namespace yishou;
using namespace yishou::test;
using S = yishou::AIState;

namespace {

// Adds only a suite name to EnemyWorld. The fixture resets the runtime and reloads the enemy table
// before each test, so edits made with SetInfo don't leak from one test to the next.
class EnemyAiTest : public EnemyWorld {};

// ---------------------------------------------------------------------------
// Size variants

TEST_F(EnemyAiTest, OnlyFactorsOneAndAHalfAndOneAndThreeQuartersGiveABonus) {
  // hpFactor multiplies attack and experience as well as hit points, and lvPlus is added to the
  // level. At scale 1.5 the base record of 90 hp and level 2 becomes 99 hp and level 3; at 2.0 it
  // stays at 90 and 2, so a bigger beast isn't always a stronger one.
  struct Case { float scale; float hpFactor; int lvPlus; };
  const Case cases[] = {{1.0f, 1, 0}, {1.25f, 1, 0}, {1.5f, 1.1f, 1}, {1.75f, 1.3f, 3}, {2.0f, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    EnemyAi* e = Spawn({1, 0, 1}, EnemyType::鸡, {c.scale});
    const EnemyInfo& i = e->currentEnemyInfo;
    EXPECT_EQ(e->scale, c.scale);
    EXPECT_FLOAT_EQ(i.hp, 90 * c.hpFactor);
    EXPECT_FLOAT_EQ(i.maxHp, 90 * c.hpFactor);
    EXPECT_FLOAT_EQ(i.atkValue, 20 * c.hpFactor);
    EXPECT_FLOAT_EQ(i.exp, 10 * c.hpFactor);
    EXPECT_EQ(i.lv, 2 + c.lvPlus);
    // The extra 0.1 applies at normal size too: scale 1 gives 150 x 1.1 = 165 cm, scale 2 gives
    // 150 x 2.1 = 315 cm.
    EXPECT_FLOAT_EQ(i.atkDis, 150 * (c.scale + 0.1f));  // reach grows with every size
    EXPECT_FLOAT_EQ(e->transform().localScale().x, c.scale);
    EXPECT_FLOAT_EQ(EnemyTable::Instance().GetEnemyInfo(EnemyType::鸡).hp, 90);  // the table never changes
  }
}

TEST_F(EnemyAiTest, SetUpSavesSpeedsAndTemperamentAndStartsPatrolling) {
  EnemyAi* e = Spawn({2, 0, 3});
  EXPECT_EQ(e->startPoint, glm::vec3(2, 0, 3));
  EXPECT_EQ(e->currentWSpeed, 1.5f);
  EXPECT_EQ(e->currentRSpeed, 4.5f);
  EXPECT_EQ(e->TmpatkType, EnemyAtkType::ActiveAtk);
  EXPECT_EQ(e->AIState, S::Patrol);  // Idle hands over at once on the mesh
  EXPECT_FALSE(e->AITrigger->enabled());
  EXPECT_FLOAT_EQ(e->navMeshAgent->speed(), 1.5f);
}

// ---------------------------------------------------------------------------
// The state table: one row per transition.

struct Row {
  const char* name;
  EnemyAtkType temperament;
  // Runs after the spawn and may tick the world or check a state halfway, which is how a row
  // proves that a wait hasn't ended too early.
  std::function<void(EnemyAiTest&, EnemyAi&)> arrange;
  // Zero runs no tick here, so the row expects its state straight from the setup or from the calls
  // in arrange.
  double seconds;  // game time run after arranging
  S expected;
  std::function<void(EnemyAiTest&, EnemyAi&)> check = {};
};

class EnemyStateTable : public EnemyAiTest, public ::testing::WithParamInterface<Row> {};

// Sets the temperament, spawns, arranges, runs the clock and compares. SetInfo has to come before
// Spawn, because an edited record reaches only enemies set up after it.
TEST_P(EnemyStateTable, Transition) {
  const Row& r = GetParam();
  SetInfo(EnemyType::鸡, [&](EnemyInfo& i) { i.enemyAtkType = r.temperament; });
  EnemyAi* e = Spawn({1, 0, 1});
  r.arrange(*this, *e);
  if (r.seconds > 0) Run(r.seconds);
  EXPECT_EQ(AIStateName(e->AIState), AIStateName(r.expected));
  if (r.check) r.check(*this, *e);
}

// The fixture's numbers decide the rows: territorialLimits T = 10 m, safeDistance S = 6 m, 90 hp
// and steps of 0.02 s, so 0.04 s is two steps. Rows that test a wait run to just before its end
// and then just past it. The flight limit includes a third itself: a hit of 60 leaves 30 of 90 and
// the beast flees, a hit of 59 leaves 31 and it stays on patrol.
const Row kRows[] = {
    {"InitDataOnTheMeshPatrols", EnemyAtkType::ActiveAtk, [](auto&, auto&) {}, 0, S::Patrol},
    {"OffTheMeshStaysIdle", EnemyAtkType::ActiveAtk,
     [](auto&, EnemyAi& e) {
       e.navMeshAgent->SetEnabled(false);  // no mesh under it: Patrol falls back
       e.SetEnemyState(S::Patrol);
     },
     0, S::Idle},
    {"FinishedLegStartsANewOne", EnemyAtkType::DoNo,
     [](auto&, EnemyAi& e) {
       e.currentEnemyInfo.walkSpeed = 6;
       e.point = e.transform().position();  // remembered by the check
     },
     0, S::Patrol,
     [](EnemyAiTest& t, EnemyAi& e) {
       // arrange set the point to the beast's own position, so a changed point means Patrol has
       // picked a new leg.
       glm::vec3 first = e.point;
       EXPECT_TRUE(t.RunUntil(20, [&] { return e.point != first; })) << "a second leg never started";
       EXPECT_EQ(e.AIState, S::Patrol);
     }},
    {"ActivePlayerNearGetsReadyToChase", EnemyAtkType::ActiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) { t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 4)); }, 0.04,
     S::ReadyToChase},
    {"ActivePlayerNearButFarFromHomeKeepsPatrolling", EnemyAtkType::ActiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       // Moves home instead of the player: home is now at x = -29, about 30 m from the player and
       // past the limit of 12, while the player is still only 4 m from the beast.
       e.startPoint += glm::vec3(-30, 0, 0);  // the player stands > 1.2 T from home
       t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 4));
     },
     0.1, S::Patrol},
    {"ReadyToChaseTurnsThenChases", EnemyAtkType::ActiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 5));
       e.SetEnemyState(S::ReadyToChase);
       t.Run(0.9);
       EXPECT_EQ(e.AIState, S::ReadyToChase);
     },
     0.2, S::Chase},
    {"PassivePlayerNearGetsReadyToEscape", EnemyAtkType::PassiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) { t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 4)); }, 0.04,
     S::ReadyToEscape},
    {"ReadyToEscapeEscapesAfterHalfASecond", EnemyAtkType::PassiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 4));
       e.SetEnemyState(S::ReadyToEscape);
       t.Run(0.46);
       EXPECT_EQ(e.AIState, S::ReadyToEscape);
     },
     0.1, S::Escape},
    {"DoNoIgnoresThePlayer", EnemyAtkType::DoNo,
     [](EnemyAiTest& t, EnemyAi& e) { t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 2)); }, 0.5,
     S::Patrol},
    {"ChaseInReachAndAheadAttacks", EnemyAtkType::ActiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       // The identity rotation faces +z, so the player is dead ahead, and 1.2 m is inside the 1.65
       // m reach of a beast at scale 1. Both conditions in the row's name hold.
       e.transform().SetRotation(glm::quat(1, 0, 0, 0));
       t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 1.2f));
       e.SetEnemyState(S::Chase);
     },
     0.04, S::Attack, [](auto&, EnemyAi& e) { EXPECT_TRUE(e.isAttack); }},
    {"ChasePlayerFarFromHomeGivesUp", EnemyAtkType::ActiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       t.PlacePlayer(e.startPoint + glm::vec3(0, 0, 12.5f));  // 1.2 T = 12
       e.SetEnemyState(S::Chase);
     },
     0.04, S::ChaseOver},
    {"ChaseOverWalksHomeAfterASecondAndRegenerates", EnemyAtkType::ActiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       e.currentEnemyInfo.hp = 50;
       t.PlacePlayer(e.startPoint + glm::vec3(0, 0, 30));
       e.SetEnemyState(S::ChaseOver);
       t.Run(0.96);
       EXPECT_EQ(e.AIState, S::ChaseOver);
     },
     0.1, S::Patrol,
     [](auto&, EnemyAi& e) {
       EXPECT_EQ(e.point, e.startPoint);
       EXPECT_TRUE(e.regenerating());
     }},
    {"AttackOverEventChasesAgain", EnemyAtkType::ActiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 5));
       e.SetEnemyState(S::Attack);
       e.OnAnimationEvent("AttackOverEvent");
     },
     0, S::Chase},
    {"EscapeFarEnoughEndsTheEscape", EnemyAtkType::PassiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       e.attackTarget = t.player;
       e.SetEnemyState(S::Escape);
       t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 9.5f));  // 1.5 S = 9
     },
     0.04, S::EscapeOver},
    {"EscapeOverPatrolsAfterASecond", EnemyAtkType::PassiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       e.currentEnemyInfo.hp = 60;
       t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 30));
       e.SetEnemyState(S::EscapeOver);
       t.Run(0.96);
       EXPECT_EQ(e.AIState, S::EscapeOver);
     },
     0.1, S::Patrol, [](auto&, EnemyAi& e) { EXPECT_TRUE(e.regenerating()); }},
    {"HitWhilePassiveChases", EnemyAtkType::PassiveAtk, [](auto&, EnemyAi& e) { e.UpdateEnemyHp(10); }, 0, S::Chase,
     [](auto&, EnemyAi& e) { EXPECT_EQ(e.currentEnemyInfo.enemyAtkType, EnemyAtkType::ActiveAtk); }},
    {"ActiveAtAThirdFlees", EnemyAtkType::ActiveAtk, [](auto&, EnemyAi& e) { e.UpdateEnemyHp(60); }, 0, S::Escape,
     [](auto&, EnemyAi& e) { EXPECT_EQ(e.currentEnemyInfo.enemyAtkType, EnemyAtkType::PassiveAtk); }},
    {"ActiveAboveAThirdKeepsItsState", EnemyAtkType::ActiveAtk, [](auto&, EnemyAi& e) { e.UpdateEnemyHp(59); }, 0,
     S::Patrol},
    {"NoHitPointsDies", EnemyAtkType::ActiveAtk, [](auto&, EnemyAi& e) { e.UpdateEnemyHp(90); }, 0, S::Die},
    {"DeadIgnoresEveryStateButDie", EnemyAtkType::ActiveAtk,
     [](auto&, EnemyAi& e) {
       e.UpdateEnemyHp(500);
       // None of these may pull a body out of Die; the way back is the timed revival in the last
       // row.
       for (S s : {S::Idle, S::Patrol, S::Chase, S::Escape, S::Attack}) e.SetEnemyState(s);
     },
     0, S::Die},
    {"BossComingPanicsAfterHalfASecond", EnemyAtkType::DoNo,
     [](EnemyAiTest& t, EnemyAi& e) {
       t.Run(0.04);  // subscribed once it has started
       t.PlacePlayer(e.transform().position() + glm::vec3(0, 0, 5));  // an escape ends 1.5 S from the player
       EventBus::Publish(ev::BossComing{});
       // The panic is delayed: at 0.46 s the beast still patrols, at 0.56 s it flees, even with
       // the DoNo temperament that ignores a nearby player.
       t.Run(0.46);
       EXPECT_EQ(e.AIState, S::Patrol);
     },
     0.1, S::Escape},
    {"DeadRevivesAfterResetTime", EnemyAtkType::ActiveAtk,
     [](EnemyAiTest& t, EnemyAi& e) {
       e.UpdateEnemyHp(500);
       t.Run(29.9);
       EXPECT_EQ(e.AIState, S::Die);
     },
     0.2, S::Patrol},
};

INSTANTIATE_TEST_SUITE_P(Enemy, EnemyStateTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Temperament, regeneration, death

TEST_F(EnemyAiTest, PassiveTurnsActiveWhenBittenAndPassiveAgainAtAThird) {
  SetInfo(EnemyType::鸡, [](EnemyInfo& i) { i.enemyAtkType = EnemyAtkType::PassiveAtk; });
  EnemyAi* e = Spawn({1, 0, 1});
  e->UpdateEnemyHp(30);  // 60 of 90 left
  EXPECT_EQ(e->currentEnemyInfo.enemyAtkType, EnemyAtkType::ActiveAtk);
  EXPECT_EQ(e->AIState, S::Chase);
  e->UpdateEnemyHp(30);  // 30 = a third
  EXPECT_EQ(e->currentEnemyInfo.enemyAtkType, EnemyAtkType::PassiveAtk);
  EXPECT_EQ(e->AIState, S::Escape);
}

// One beast runs through the timer's life: the first tick comes 6 s after AutoLifeBack, later ones
// 3 s apart, and each adds hpReceiveRate, here 5, up to the maximum. The timer keeps going while
// the component is disabled.
TEST_F(EnemyAiTest, RegenerationTickFlipsTheTemperamentBackWhileStillLow) {
  EnemyAi* e = Spawn({1, 0, 1});
  e->SetEnabled(false);  // keep the per-step actions out: only the timer acts
  e->currentEnemyInfo.hp = 20;
  e->currentEnemyInfo.enemyAtkType = EnemyAtkType::PassiveAtk;
  e->AutoLifeBack();
  Run(5.96);
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.hp, 20);  // first tick at 6 s
  Run(0.1);
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.hp, 25);
  // The tick made it ActiveAtk and chasing, then at a third or below fled again.
  EXPECT_EQ(e->currentEnemyInfo.enemyAtkType, EnemyAtkType::PassiveAtk);
  EXPECT_EQ(e->AIState, S::Escape);

  // The clock is at 6.06 s; 2.9 s more gives 8.96, just short of the tick at 9. That tick makes
  // 45, which is above 30, so this time the switch to ActiveAtk holds.
  e->currentEnemyInfo.hp = 40;  // above a third after the next tick
  Run(2.9);
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.hp, 40);  // then every 3 s
  Run(0.15);
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.hp, 45);
  EXPECT_EQ(e->currentEnemyInfo.enemyAtkType, EnemyAtkType::ActiveAtk);
  EXPECT_EQ(e->AIState, S::Chase);

  // 88 + 5 would be 93; the value is capped at maxHp, and a full bar also ends the timer.
  e->currentEnemyInfo.hp = 88;  // the next tick fills the bar, never past it
  Run(3.05);
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.hp, 90);
  EXPECT_FALSE(e->regenerating());
}

TEST_F(EnemyAiTest, RegenerationIsStoppedByDeathAndByNoticingThePlayer) {
  EnemyAi* e = Spawn({1, 0, 1});
  e->currentEnemyInfo.hp = 50;
  e->AutoLifeBack();
  ASSERT_TRUE(e->regenerating());
  PlacePlayer(e->transform().position() + glm::vec3(0, 0, 4));
  Run(0.6);  // ReadyToChase's wait ends
  EXPECT_FALSE(e->regenerating());
  // Started again by hand so that the killing hit has a running timer to stop.
  e->AutoLifeBack();
  e->UpdateEnemyHp(100);
  EXPECT_FALSE(e->regenerating());
}

// Follows one body from death to revival. Death swaps the colliders, body box off and trigger on,
// and turns the agent off; revival reverses all three and restores the hit points and the layer.
// The revival timer keeps running while the object is inactive.
TEST_F(EnemyAiTest, DeathLeavesAnEdibleBodyThatRevivesWhereItDied) {
  EnemyAi* e = Spawn({3, 0, 3});
  Run(1);
  e->UpdateEnemyHp(500);
  glm::vec3 deathPos = e->transform().position();
  EXPECT_TRUE(e->isDying);
  EXPECT_TRUE(e->AITrigger->enabled());
  EXPECT_FALSE(e->AICollider->enabled());
  EXPECT_EQ(e->AICollider->center, e->AITrigger->center);
  EXPECT_FALSE(e->navMeshAgent->enabled());
  // The eater moves it to "EnemyDie" and deactivates it once eaten.
  e->gameObject()->layer = LayerMask::NameToLayer("EnemyDie");
  Run(2);
  e->gameObject()->SetActive(false);
  Run(27.9);
  EXPECT_FALSE(e->gameObject()->activeSelf());
  Run(0.2);
  EXPECT_TRUE(e->gameObject()->activeSelf());
  EXPECT_EQ(e->gameObject()->layer, LayerMask::NameToLayer("Enemy"));
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.hp, e->currentEnemyInfo.maxHp);
  EXPECT_FALSE(e->isDying);
  EXPECT_TRUE(e->AICollider->enabled());
  EXPECT_FALSE(e->AITrigger->enabled());
  EXPECT_TRUE(e->navMeshAgent->enabled());
  // The half metre leaves room for patrolling since the revival: about 0.1 s at 1.5 m/s, or 0.15
  // m.
  EXPECT_LT(glm::distance(e->transform().position(), deathPos), 0.5f);
  EXPECT_EQ(e->AIState, S::Patrol);
}

// The first hit on a body only clears isDying and turns the body box off. The hit after that
// counts as a new death, which the next test relies on.
TEST_F(EnemyAiTest, AHitOnABodyDoesNotRunTheDeathAgain) {
  EnemyAi* e = Spawn({3, 0, 3});
  e->UpdateEnemyHp(500);
  // Death has already turned this box off; switching it on by hand makes it visible that the
  // second hit turns it off again.
  e->AICollider->SetEnabled(true);
  e->UpdateEnemyHp(10);
  EXPECT_FALSE(e->isDying);
  EXPECT_FALSE(e->AICollider->enabled());
  EXPECT_EQ(e->AIState, S::Die);
}

TEST_F(EnemyAiTest, OnlyTheLatestDeathRevives) {
  EnemyAi* e = Spawn({3, 0, 3});
  e->UpdateEnemyHp(500);  // death 1 at t=0
  Run(10);
  e->UpdateEnemyHp(1);  // clears the flag
  e->UpdateEnemyHp(1);  // death 2 at t=10, its own revival at 40
  // The clock reaches 30.2 s, past the first death's revival time of 30 but short of the second's
  // at 40; the last run ends at 40.2.
  Run(20.2);
  EXPECT_EQ(e->AIState, S::Die) << "the first death's revival must not fire";
  Run(10);
  EXPECT_EQ(e->AIState, S::Patrol);
}

// ---------------------------------------------------------------------------
// Facing and distances

TEST_F(EnemyAiTest, StraightAheadMeansWithinAboutElevenAndAHalfDegrees) {
  EnemyAi* e = Spawn({1, 0, 1});
  e->SetEnabled(false);
  e->transform().SetRotation(glm::quat(1, 0, 0, 0));
  auto at = [&](float deg) {
    // The angle is measured from +z, the beast's nose, so the sine goes to x and the cosine to z.
    float r = glm::radians(deg);
    return e->transform().position() + 3.f * glm::vec3(std::sin(r), 0, std::cos(r));
  };
  EXPECT_TRUE(e->CheckTargetIsForword(at(11), false));
  EXPECT_FALSE(e->CheckTargetIsForword(at(12), false));
  glm::quat before = e->transform().localRotation();
  // With true the call also turns the beast, yet it reports false here because one step doesn't
  // cover 90 degrees.
  EXPECT_FALSE(e->CheckTargetIsForword(at(90), true));  // turns one step
  EXPECT_NE(e->transform().localRotation(), before);
  // The call in the condition does the turning, so the body is empty. The cap of 200 keeps a beast
  // that never gets round from hanging the test; the check below then fails.
  for (int i = 0; i < 200 && !e->CheckTargetIsForword(at(90), true);) ++i;
  EXPECT_TRUE(e->CheckTargetIsForword(at(90), false));
}

TEST_F(EnemyAiTest, DistancesInMetresOrCentimetresFlatOrFull) {
  EnemyAi* e = Spawn({1, 0, 1});
  e->SetEnabled(false);
  // A 3-4-5 triangle with 4 as the height: 5 m in full, 3 m once the last argument drops the
  // height.
  PlacePlayer(e->transform().position() + glm::vec3(3, 4, 0));
  EXPECT_NEAR(e->GetDistanceWithTarget(DisUnit::M, player, false), 5, 1e-4);
  EXPECT_NEAR(e->GetDistanceWithTarget(DisUnit::CM, player, false), 500, 1e-2);
  EXPECT_NEAR(e->GetDistanceWithTarget(DisUnit::M, player, true), 3, 1e-4);
}

TEST_F(EnemyAiTest, FarEnemiesAreHiddenAndPaused) {
  EnemyAi* e = Spawn({1, 0, 1});
  // 44 m away, past the 40 m sight limit. Run(0.5) is 25 steps, enough to include a visibility
  // check, which comes every 20 frames.
  PlacePlayer({45, 0, 1});
  auto* pose = e->GetComponent<ProceduralPose>();
  Run(0.5);
  EXPECT_FALSE(e->anim->enabled());
  EXPECT_FALSE(pose->enabled());
  EXPECT_TRUE(e->navMeshAgent->isStopped());
  PlacePlayer({10, 0, 1});
  Run(0.5);
  EXPECT_TRUE(e->anim->enabled());
  EXPECT_TRUE(pose->enabled());
  EXPECT_FALSE(e->navMeshAgent->isStopped());
}

// A hidden beast thinks only now and then; it must still notice a player who
// comes back within reach, as soon as the next visibility check shows it.
TEST_F(EnemyAiTest, AHiddenBeastStillNoticesThePlayerComingBack) {
  struct Case { EnemyAtkType type; S reaction; };
  for (const Case c : {Case{EnemyAtkType::ActiveAtk, S::ReadyToChase}, Case{EnemyAtkType::PassiveAtk, S::ReadyToEscape}}) {
    SCOPED_TRACE(int(c.type));
    SetInfo(EnemyType::鸡, [&](EnemyInfo& i) { i.enemyAtkType = c.type; });
    EnemyAi* e = Spawn({1, 0, 1});
    PlacePlayer({45, 0, 1});
    Run(1);
    ASSERT_FALSE(e->anim->enabled());
    ASSERT_EQ(e->AIState, S::Patrol);
    PlacePlayer(e->transform().position() + glm::vec3(0, 0, 4));
    // Within one far think (8 steps), and shown by the next visibility check (20 frames).
    EXPECT_TRUE(RunUntil(0.2, [&] { return e->AIState == c.reaction; })) << AIStateName(e->AIState);
    Run(0.4);
    EXPECT_TRUE(e->anim->enabled());
    Destroy(e->gameObject());
    // One tick lets the destruction take effect before the next case spawns its own beast.
    Run(0.02);
  }
}

// ---------------------------------------------------------------------------
// The boss panic

TEST_F(EnemyAiTest, BossPanicRaisesSpeedsForTwentySeconds) {
  SetInfo(EnemyType::鸡, [](EnemyInfo& i) { i.enemyAtkType = EnemyAtkType::DoNo; });
  EnemyAi* e = Spawn({1, 0, 1});
  Run(0.04);
  PlacePlayer(e->transform().position() + glm::vec3(0, 0, 5));  // an escape ends 1.5 S from the player
  EventBus::Publish(ev::BossComing{});
  Run(0.56);
  ASSERT_EQ(e->AIState, S::Escape);
  EXPECT_FLOAT_EQ(e->navMeshAgent->speed(), 4.5f);  // the escape keeps its entry speed
  // Both speeds gain 6: 1.5 becomes 7.5 and 4.5 becomes 10.5.
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.walkSpeed, 7.5f);
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.runSpeed, 10.5f);
  EXPECT_EQ(e->anim->GetCurrentStateName(), "Run_1");  // the beast set's run clip
  EXPECT_FLOAT_EQ(e->anim->speed, 2);
  e->SetEnemyState(S::Chase);  // a state entered now takes the raised speed
  EXPECT_FLOAT_EQ(e->navMeshAgent->speed(), 10.5f);
  // The twenty seconds count from the start of the panic, half a second after the event. This run
  // ends 20.46 s after the event, just before the panic is over, and the next one at 20.66.
  Run(19.9);
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.runSpeed, 10.5f);
  Run(0.2);
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.walkSpeed, 1.5f);
  EXPECT_FLOAT_EQ(e->currentEnemyInfo.runSpeed, 4.5f);
  EXPECT_FLOAT_EQ(e->anim->speed, 1);
}

TEST_F(EnemyAiTest, PreyFleesAwayFromThePlayerFromEverySide) {
  SetInfo(EnemyType::鸡, [](EnemyInfo& i) { i.enemyAtkType = EnemyAtkType::PassiveAtk; });
  for (glm::vec3 side : {glm::vec3(4, 0, 0), glm::vec3(-4, 0, 0), glm::vec3(0, 0, 4), glm::vec3(0, 0, -4)}) {
    SCOPED_TRACE(side.x + 10 * side.z);
    // (20, 20) leaves room on all four sides: the longest run allowed below is about 28.3 m, which
    // stays on a plane reaching 60 m from its centre.
    EnemyAi* e = Spawn({20, 0, 20});
    PlacePlayer(e->transform().position() + side);
    e->SetEnemyState(S::Escape);
    const glm::vec3 run = e->point - e->transform().position();
    EXPECT_LT(glm::dot(glm::vec2(run.x, run.z), glm::vec2(side.x, side.z)), 0) << "ran toward the player";
    // Dividing by the square root of 2 turns the run's length into the range checked below: 14.1 m
    // gives 10, 28.3 m gives 20.
    const float r = glm::length(glm::vec2(run.x, run.z)) / 1.41421356f;
    EXPECT_GE(r, 10 - 1e-3f);
    EXPECT_LE(r, 20 + 1e-3f);
    Destroy(e->gameObject());
    Run(0.02);
  }
}

TEST_F(EnemyAiTest, OnlyAHunterFlyerCruisesOutOfBiteReach) {
  struct Case { EnemyAtkType type; float ceiling; };
  for (const Case c : {Case{EnemyAtkType::PassiveAtk, 1.3f}, Case{EnemyAtkType::DoNo, 1.3f}, Case{EnemyAtkType::ActiveAtk, 10.f}}) {
    SCOPED_TRACE(int(c.type));
    SetInfo(EnemyType::鸡, [&](EnemyInfo& i) { i.enemyAtkType = c.type; });
    PlacePlayer({200, 0, 200});  // far out of notice
    EnemyAi* e = Spawn({1, 0, 1});
    e->canFly = true;
    float highest = 0;
    // Six seconds sampled at each step, so the peak is found wherever it falls and a climb past
    // the ceiling is caught as well.
    for (int i = 0; i < 300; ++i) {
      Run(0.02);
      highest = std::max(highest, e->navMeshAgent->baseOffset());
    }
    EXPECT_NEAR(highest, c.ceiling, 0.051f);
    Destroy(e->gameObject());
    Run(0.02);
  }
}

TEST_F(EnemyAiTest, AllListsLivingAndDeadEnemies) {
  EnemyAi* a = Spawn({1, 0, 1});
  EnemyAi* b = Spawn({4, 0, 4});
  b->UpdateEnemyHp(500);
  // The dead beast is still in the list, which is in spawn order here; a destroyed one is gone
  // after the next tick.
  auto all = EnemyAi::All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], a);
  EXPECT_EQ(all[1], b);
  Destroy(a->gameObject());
  Run(0.02);
  EXPECT_EQ(EnemyAi::All().size(), 1u);
}

}  // namespace
