// The enemy's bite against the real player controller: reach, facing, god
// mode and a dead player.
#include "game/player/PlayerCtrl.h"
#include "game/rules/Protection.h"
#include "tests/game/enemies/EnemyFixture.h"

using namespace yishou;
using namespace yishou::test;

namespace {

class EnemyBiteTest : public EnemyWorld {
 protected:
  void SetUp() override {
    EnemyWorld::SetUp();
    ctrl = player->AddComponent<PlayerCtrl>();
    ctrl->SetEnabled(false);  // a body to bite, not a beast that moves
    PlayerTable::Instance().hp = 1000;
    PlayerTable::Instance().maxHp = 1000;
    PlayerTable::Instance().def = 5;
  }
  // An enemy facing +z with the player `metres` away at `degrees` off its nose.
  EnemyAi* Facing(float metres, float degrees) {
    EnemyAi* e = Spawn({1, 0, 1});
    e->SetEnabled(false);
    e->transform().SetRotation(glm::quat(1, 0, 0, 0));
    float r = glm::radians(degrees);
    PlacePlayer(e->transform().position() + metres * glm::vec3(std::sin(r), 0, std::cos(r)));
    e->attackTarget = player;
    return e;
  }
  static float Hp() { return PlayerTable::Instance().hp; }
  PlayerCtrl* ctrl = nullptr;
};

TEST_F(EnemyBiteTest, ABiteInReachAndAheadTakesAttackMinusDefenceTimesTheRoll) {
  EnemyAi* e = Facing(1.2f, 0);
  e->AttackEvent();
  // atkValue 20 - def 5 = 15, times [0.85, 1.15].
  EXPECT_GE(1000 - Hp(), 15 * 0.85f - 1e-3f);
  EXPECT_LE(1000 - Hp(), 15 * 1.15f + 1e-3f);
}

TEST_F(EnemyBiteTest, MoreDefenceNeverMeansMoreDamage) {
  // The enemy's attack is 20; the roll is taken out by the bounds.
  float lastHigh = 1e9f;
  for (float def : {0.f, 5.f, 19.f, 20.f, 25.f, 100.f}) {
    SCOPED_TRACE(def);
    PlayerTable::Instance().hp = 1000;
    PlayerTable::Instance().def = def;
    Facing(1.2f, 0)->AttackEvent();
    const float lost = 1000 - Hp();
    const float high = std::max(20 - def, 0.f) * 1.15f;
    EXPECT_GE(lost, std::max(20 - def, 0.f) * 0.85f - 1e-3f);
    EXPECT_LE(lost, high + 1e-3f);
    EXPECT_LE(high, lastHigh);
    lastHigh = high;
  }
}

TEST_F(EnemyBiteTest, NoDamageOffTheNoseOutOfReachOrInGodMode) {
  struct Case { const char* why; float metres, degrees; bool god; };
  const Case cases[] = {{"12 degrees off", 1.2f, 12, false}, {"out of reach", 2.0f, 0, false}, {"god mode", 1.2f, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PlayerTable::Instance().hp = 1000;
    if (c.god) rules::Protection::Grant(rules::Guard::Debug);
    Facing(c.metres, c.degrees)->AttackEvent();
    EXPECT_FLOAT_EQ(Hp(), 1000);
  }
}

TEST_F(EnemyBiteTest, NoAttackStartsOnADeadPlayerAndOneLockAtATime) {
  EnemyAi* e = Facing(1.2f, 0);
  ctrl->isDie = true;
  e->Attack();
  EXPECT_FALSE(e->isAttack);
  ctrl->isDie = false;
  e->Attack();
  EXPECT_TRUE(e->isAttack);
  Run(1.9);  // the lock lasts atkTime x 2 = 2 s
  EXPECT_TRUE(e->isAttack);
  Run(0.2);
  EXPECT_FALSE(e->isAttack);
}

}  // namespace
