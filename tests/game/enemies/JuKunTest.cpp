// The sea boss's skill driver on flat ground: its schedule, the cycles
// stopping after the boss dies, the wave and the tornadoes hurting once per
// entry, and the shield's immunity.
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "game/data/Events.h"
#include "game/rules/Protection.h"
#include "game/enemies/JuKun.h"
#include "tests/game/enemies/BossFixture.h"

using namespace yishou;
using namespace yishou::test;

namespace {

class JuKunTest : public BossWorld {
 protected:
  void SetUp() override {
    BossWorld::SetUp();
    SetInfo(EnemyType::巨鲲, [](EnemyInfo& i) { i.atkValue = 100; });
    PlacePlayer({0, 0, 0});
    sea = Spawn({40, 0, 40}, EnemyType::巨鲲);
    sea->SetEnabled(false);  // its bites are the enemy brain's business
    GameObject* realm = GameObject::Create("SeaScene");
    realm->SetActive(false);
    driverGo = GameObject::Create("JuKun", realm);
    driver = driverGo->AddComponent<JuKun>();
    driver->bossAI = sea;
    roll = GameObject::Create("BigWaterRoll", realm)->AddComponent<BigWaterRoll>();
    roll->waterRolls.emplace_back(Volume<WaterRoll>(roll->gameObject()));
    impact = GameObject::Create("BigWaterImpact", realm)->AddComponent<BigWaterImpact>();
    impact->waterImpact = Volume<WaterImpact>(impact->gameObject());
    GameObject* coverGo = GameObject::Create("DefenseCover", realm);
    auto* sphere = coverGo->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 3;
    cover = coverGo->AddComponent<DefenseCover>();
    GameObject* dome = GameObject::Create("Dome", coverGo);
    dome->SetActive(false);
    cover->defCover = dome;
    Hear<ev::Skill1>(0);
    Hear<ev::Skill2>(1);
    Hear<ev::Skill3>(2);
    realm->SetActive(true);
    Run(0.02);  // the listeners subscribe when they start
  }
  // A harmful volume 2 m wide with its warning and effect, inactive until called.
  template <class T> static T* Volume(GameObject* parent) {
    GameObject* g = GameObject::Create("Water", parent);
    g->SetActive(false);
    auto* box = g->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {2, 2, 2};
    box->center = {0, 1, 0};
    GameObject* area = GameObject::Create("SkillArea", g);
    auto* r = area->AddComponent<MeshRenderer>();
    r->mesh = Meshes::Disc(1);
    r->SetMaterial(std::make_shared<Material>(Shaders::Unlit));
    T* v = g->AddComponent<T>();
    v->SkillArea = area;
    v->Skill = GameObject::Create("Skill", g);
    v->meshRenderer = r;
    v->boxCollider = box;
    return v;
  }
  template <class E>
  void Hear(int i) {
    subs += EventBus::On<E>([this, i] { heard[i].push_back(float(Time::time)); });
  }
  EnemyAi* sea = nullptr;
  GameObject* driverGo = nullptr;
  JuKun* driver = nullptr;
  BigWaterRoll* roll = nullptr;
  BigWaterImpact* impact = nullptr;
  DefenseCover* cover = nullptr;
  std::vector<float> heard[3];
  Subscriptions subs;
};

TEST_F(JuKunTest, TheScheduleFiresTornadoesFromFiveSecondsAndTheWaveFromThirtyFive) {
  Run(10);
  EXPECT_EQ(heard[0].size(), 1u);
  EXPECT_TRUE(heard[1].empty());
  Run(30);
  ASSERT_EQ(heard[0].size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(heard[0][i], 5 + 10 * float(i), 0.2f);  // a frame of slack a wait
  ASSERT_EQ(heard[1].size(), 1u);
  EXPECT_NEAR(heard[1][0], 35, 0.1f);
  EXPECT_TRUE(heard[2].empty());
  Run(6);
  ASSERT_EQ(heard[2].size(), 1u);
  EXPECT_NEAR(heard[2][0], 45, 0.1f);
}

// A step outside ends the showing's schedule (nothing fires in the main
// world, not even the announcements still pending) and a return starts it
// again; it used to stay stopped for good.
TEST_F(JuKunTest, LeavingTheRealmStopsTheScheduleAndReturningStartsItAgain) {
  Run(6);
  ASSERT_EQ(heard[0].size(), 1u);
  GameObject* realm = driverGo->transform().parent()->gameObject();
  realm->SetActive(false);
  Run(60);  // past the wave's 35 s and the shield's 45 s
  EXPECT_EQ(heard[0].size(), 1u);
  EXPECT_TRUE(heard[1].empty()) << "the wave of a realm left behind";
  EXPECT_TRUE(heard[2].empty()) << "the shield of a realm left behind";
  realm->SetActive(true);
  Run(4.9);
  EXPECT_EQ(heard[0].size(), 1u) << "five seconds of grace on each return";
  Run(0.2);
  EXPECT_EQ(heard[0].size(), 2u) << "the tornadoes again";
  Run(45);
  EXPECT_FALSE(heard[1].empty());
  EXPECT_FALSE(heard[2].empty());
}

TEST_F(JuKunTest, TheCyclesStopAtTheirNextCheckAfterTheSeaBossDies) {
  Run(12);
  sea->isDying = true;
  Run(90);
  EXPECT_EQ(heard[0].size(), 1u);  // the check at 15 s ends it
  EXPECT_EQ(heard[1].size(), 1u);  // started by the schedule, then ends at its first check
  EXPECT_EQ(heard[2].size(), 1u);
}

TEST_F(JuKunTest, TheWaveHitsAPlayerStandingStillThreeSecondsAfterItsEventAndNotOneWhoLeft) {
  for (bool leaves : {false, true}) {
    SCOPED_TRACE(leaves ? "left" : "stayed");
    PlayerTable::Instance().hp = 100000;
    PlacePlayer({5, 0, 5});
    EventBus::Publish(ev::Skill2{glm::vec3(5, 0, 5)});
    Run(2.9);
    EXPECT_FLOAT_EQ(Hp(), 100000);
    if (leaves) PlacePlayer({12, 0, 5});
    Run(0.3);
    const float lost = 100000 - Hp();
    if (leaves) {
      EXPECT_FLOAT_EQ(lost, 0);
    } else {
      EXPECT_GE(lost, 85 - 1e-2f);  // the sea boss's attack, no defence
      EXPECT_LE(lost, 115 + 1e-2f);
    }
    Run(2.5);
    EXPECT_FALSE(impact->waterImpact->gameObject()->activeSelf());
  }
}

TEST_F(JuKunTest, ATornadoTouchingTwiceInOneAttackHurtsTwice) {
  PlacePlayer({5, 0, 5});
  EventBus::Publish(ev::Skill1{glm::vec3(5, 0, 5)});
  Run(3.9);
  EXPECT_FLOAT_EQ(Hp(), 100000);  // still the warning
  Run(0.3);
  const float once = 100000 - Hp();
  EXPECT_GT(once, 0);
  PlacePlayer({12, 0, 5});
  Run(0.5);
  PlacePlayer({5, 0, 5});
  Run(0.5);
  EXPECT_GT(100000 - Hp(), once + 80);
}

TEST_F(JuKunTest, InsideTheShieldTheWaterDoesNothingAndLeavingEndsOnlyTheShieldsOwnImmunity) {
  EventBus::Publish(ev::Skill3{glm::vec3(5, 0, 5)});
  EXPECT_TRUE(cover->defCover->activeSelf());
  cover->transform().SetPosition({5, 0, 5});
  PlacePlayer({5, 0, 5});
  Run(0.1);
  EXPECT_TRUE(ctrl->isGod());
  EventBus::Publish(ev::Skill2{glm::vec3(5, 0, 5)});
  Run(3.5);
  EXPECT_FLOAT_EQ(Hp(), 100000);
  PlacePlayer({15, 0, 5});
  Run(0.1);
  EXPECT_FALSE(ctrl->isGod());

  // Invincible from something else (a pause panel) before stepping in: kept on leaving.
  rules::Protection::Grant(rules::Guard::Debug);
  PlacePlayer({5, 0, 5});
  Run(0.1);
  PlacePlayer({15, 0, 5});
  Run(0.1);
  EXPECT_TRUE(ctrl->isGod());
}

}  // namespace
