// Spawning regions and landing points, driven by the player walking in and
// out of their trigger spheres.
#include "engine/core/Time.h"
#include "game/data/Events.h"
#include "game/enemies/BornPoint.h"
#include "game/enemies/EnemyBorn.h"
#include "tests/game/enemies/EnemyFixture.h"

using namespace yishou;
using namespace yishou::test;

namespace {

// The tests build regions by hand and drive them by moving the player, then ticking so that the
// trigger can react.
class EnemyBornTest : public EnemyWorld {
 protected:
  // The templates go in after the base SetUp, which clears Resources and would wipe them.
  void SetUp() override {
    EnemyWorld::SetUp();
    RegisterTemplate(EnemyType::鸡);
    RegisterTemplate(EnemyType::牛);
  }

  // A quota entry holds a kind, the number wanted and the number already made. The radius goes
  // both to the collider, which notices the player, and to the region's own field, so the two
  // agree.
  EnemyBorn* Region(glm::vec3 at, std::vector<EnemyCount> quota, float radius = 8) {
    GameObject* g = GameObject::Create("Region");
    g->transform().SetPosition(at);
    auto* sphere = g->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = radius;
    auto* b = g->AddComponent<EnemyBorn>();
    b->radius = radius;
    b->enemyBorn = std::move(quota);
    return b;
  }
  // Children are listed in the order they were made, so the result also shows the fill order. Each
  // child must carry an EnemyAi.
  static std::vector<EnemyType> Kinds(EnemyBorn& b) {
    std::vector<EnemyType> out;
    for (Transform* c : b.transform().children()) out.push_back(c->gameObject()->GetComponent<EnemyAi>()->enemyType);
    return out;
  }
};

TEST_F(EnemyBornTest, FirstEntryFillsInListOrderFiftyMillisecondsApart) {
  EnemyBorn* b = Region({0, 0, 0}, {{EnemyType::鸡, 3, 0}, {EnemyType::牛, 2, 0}});
  Run(0.1, 0.01);
  EXPECT_EQ(b->transform().childCount(), 0u);  // nothing before the player comes
  PlacePlayer({0, 0, 0});
  // Holds, for each new child, the time of the tick that made it. The loop steps by 0.01 s instead
  // of the usual 0.02 to measure the gaps more finely.
  std::vector<double> made;
  double entered = -1;
  for (int i = 0; i < 100; ++i) {
    Runtime::Tick(0.01);
    if (entered < 0 && b->isPlayerIn) entered = Time::time;
    while (made.size() < b->transform().childCount()) made.push_back(Time::time);
  }
  ASSERT_GE(entered, 0) << "the trigger never saw the player";
  using K = EnemyType;
  EXPECT_EQ(Kinds(*b), (std::vector<K>{K::鸡, K::鸡, K::鸡, K::牛, K::牛}));
  ASSERT_EQ(made.size(), 5u);
  // One every 0.05 s, each within a frame (0.01 s) of its wait ending.
  for (size_t i = 0; i < made.size(); ++i) {
    // The first wait runs from the player's entry, the others from the enemy made before.
    double gap = made[i] - (i == 0 ? entered : made[i - 1]);
    EXPECT_GE(gap, 0.05 - 1e-6) << i;
    EXPECT_LE(gap, 0.06 + 1e-6) << i;
  }
  EXPECT_EQ(b->enemyBorn[0].count, 3);
  EXPECT_EQ(b->enemyBorn[1].count, 2);
  for (Transform* c : b->transform().children()) {
    EXPECT_NEAR(c->position().y, 0, 0.5f);  // on the ground
    glm::vec3 home = c->gameObject()->GetComponent<EnemyAi>()->startPoint;
    EXPECT_LE(glm::length(glm::vec2(home.x, home.z)), 8.f + 1.f);  // set up where it was placed
  }

  // About 56 m out, well beyond the 8 m radius, so coming back counts as a second entry.
  PlacePlayer({40, 0, 40});
  Run(0.2);
  PlacePlayer({0, 0, 0});
  Run(0.5);
  EXPECT_EQ(b->transform().childCount(), 5u);  // filled once
}

TEST_F(EnemyBornTest, PresetCountsAndFullEntriesCreateOnlyTheRest) {
  // The first entry lacks 3 - 1 = 2 and the second lacks none. The third already has 4 where 1 is
  // wanted: nothing is made for it and its count isn't pulled down.
  EnemyBorn* b = Region({0, 0, 0}, {{EnemyType::鸡, 3, 1}, {EnemyType::牛, 2, 2}, {EnemyType::牛, 1, 4}});
  PlacePlayer({0, 0, 0});
  Run(1);
  EXPECT_EQ(Kinds(*b), (std::vector<EnemyType>{EnemyType::鸡, EnemyType::鸡}));
  EXPECT_EQ(b->enemyBorn[2].count, 4);
}

TEST_F(EnemyBornTest, LeavingDuringTheFillResumesItOnTheNextEntry) {
  EnemyBorn* b = Region({0, 0, 0}, {{EnemyType::鸡, 5, 0}});
  PlacePlayer({0, 0, 0});
  ASSERT_TRUE(RunUntil(1, [&] { return b->transform().childCount() == 2; }));
  PlacePlayer({40, 0, 40});
  // The exit may be noticed only after another enemy has appeared, so the checks below accept 2 to
  // 4 and go on with the number found.
  Run(0.5);
  EXPECT_FALSE(b->isPlayerIn);
  size_t left = b->transform().childCount();
  EXPECT_GE(left, 2u);
  EXPECT_LT(left, 5u);
  // Only made enemies are counted, so the quota still tells what is missing.
  EXPECT_EQ(b->enemyBorn[0].count, int(left));
  PlacePlayer({0, 0, 0});
  Run(1);
  EXPECT_EQ(b->transform().childCount(), 5u);
  EXPECT_EQ(b->enemyBorn[0].count, 5);
  PlacePlayer({40, 0, 40});
  Run(0.2);
  PlacePlayer({0, 0, 0});
  Run(1);
  EXPECT_EQ(b->transform().childCount(), 5u) << "a full region never grows";
}

TEST_F(EnemyBornTest, ReEntryReactivatesAllButTheFirstChildAndKeepsEatenBodiesAway) {
  EnemyBorn* b = Region({0, 0, 0}, {{EnemyType::鸡, 4, 0}});
  PlacePlayer({0, 0, 0});
  Run(0.5);
  ASSERT_EQ(b->transform().childCount(), 4u);
  auto child = [&](size_t i) { return b->transform().GetChild(i)->gameObject(); };
  // Child 3 was killed and eaten: dead, and hidden until its revival.
  child(3)->GetComponent<EnemyAi>()->UpdateEnemyHp(1e9f);
  ASSERT_EQ(child(3)->GetComponent<EnemyAi>()->AIState, yishou::AIState::Die);
  // With all four hidden, one that is active later must have been switched on by the re-entry.
  for (size_t i = 0; i < 4; ++i) child(i)->SetActive(false);
  PlacePlayer({40, 0, 40});
  Run(0.2);
  PlacePlayer({0, 0, 0});
  Run(0.2);
  EXPECT_FALSE(child(0)->activeSelf());
  EXPECT_TRUE(child(1)->activeSelf());
  EXPECT_TRUE(child(2)->activeSelf());
  EXPECT_FALSE(child(3)->activeSelf()) << "an eaten body must not come back edible";
}

TEST_F(EnemyBornTest, OtherCollidersAreIgnored) {
  EnemyBorn* b = Region({0, 0, 0}, {{EnemyType::鸡, 2, 0}});
  GameObject* rock = GameObject::Create("Rock");
  // A mover like the player's but without the Player tag, standing at the centre for ten times the
  // 0.05 s wait.
  rock->AddComponent<CharacterController>();
  rock->transform().SetPosition({0, 0, 0});
  Run(0.5);
  EXPECT_EQ(b->transform().childCount(), 0u);
  EXPECT_FALSE(b->isPlayerIn);
}

TEST_F(EnemyBornTest, RandomPointGivesUpOnASphereAwayFromTheMesh) {
  EnemyBorn* b = Region({0, 0, 0}, {});
  glm::vec3 p;
  EXPECT_TRUE(b->RandomPoint({0, 0, 0}, 5, p));
  // The point has to lie on the mesh itself, within 1 cm. The sphere in the next call is 200 m up
  // with a radius of 5, so no mesh is in reach.
  EXPECT_TRUE(NavMesh::SamplePosition(p, 0.01f).has_value());
  EXPECT_FALSE(b->RandomPoint({0, 200, 0}, 5, p));
}

TEST_F(EnemyBornTest, LandingPointRecordsTheVisitAndHidesItsMarker) {
  GameObject* g = GameObject::Create("XLYPoint");
  g->transform().SetPosition({-20, 0, 0});
  g->AddComponent<SphereCollider>()->isTrigger = true;
  auto* bp = g->AddComponent<BornPoint>();
  GameObject* tip = GameObject::Create("HudTip", g);
  bp->HudTip = tip;
  bp->PointName = "XLY";
  GameObject* rock = GameObject::Create("Rock");
  rock->AddComponent<CharacterController>();
  rock->transform().SetPosition({-20, 0, 0});
  // The rock goes first: an untagged mover must leave the marker shown and the visit unrecorded.
  // The prefs store is new for each test, so no earlier visit can show up here.
  Run(0.1);
  EXPECT_TRUE(tip->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("XLY", 0), 0);
  PlacePlayer({-20, 0, 0});
  Run(0.1);
  EXPECT_FALSE(tip->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("XLY", 0), 1);
}

}  // namespace
