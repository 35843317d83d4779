// Bodies and the capsule mover: falling onto the terrain, turning kinematic
// on request, climbing gentle slopes, refusing steep ones, stopping at walls.
#include "PhysicsFixture.h"

using namespace yishou;
using namespace yishou::test;

namespace {
nlohmann::json Hill(float height, float radius) {
  return {{"layers", {{{"kind", "hill"}, {"center", {0, 0}}, {"radius", radius}, {"height", height}}}}};
}
}  // namespace

TEST_F(PhysicsTest, FallingBodyLandsOnTheTerrainAndStopsWhenMadeKinematic) {
  MakeTerrain(Hill(6, 60));
  GameObject* box = Make("Box", {10, 20, 5});
  Collide<BoxCollider>(box);
  auto* rb = box->AddComponent<Rigidbody>();
  Steps(25);
  EXPECT_NEAR(box->transform().position().y, 20 - 0.5f * 9.81f * 0.25f, 0.1f);
  EXPECT_LT(rb->velocity().y, -1.f);
  Steps(150);
  const float ground = terrain->HeightAt(10, 5);
  EXPECT_NEAR(box->transform().position().y, ground + 0.5f, 0.15f);
  EXPECT_LT(glm::length(rb->velocity()), 0.3f);

  // Dropped again, it freezes where it is made kinematic.
  box->transform().SetPosition({-20, 30, 0});
  rb->SetVelocity({0, 0, 0});
  Steps(20);
  rb->isKinematic = true;
  Steps(1);
  const glm::vec3 held = box->transform().position();
  Steps(30);
  EXPECT_EQ(box->transform().position(), held);
  EXPECT_GT(held.y, terrain->HeightAt(-20, 0) + 5);
  // Kinematic bodies follow MovePosition.
  rb->MovePosition({-20, 12, 3});
  Steps(1);
  EXPECT_EQ(box->transform().position(), glm::vec3(-20, 12, 3));
}

TEST_F(PhysicsTest, BodyWithoutColliderStillFalls) {
  GameObject* g = Make("Loose", {0, 10, 0});
  g->AddComponent<Rigidbody>();
  Steps(50);  // one second
  EXPECT_NEAR(g->transform().position().y, 10 - 0.5f * 9.81f, 0.3f);
}

TEST_F(PhysicsTest, MoverClimbsAGentleSlopeAndStopsAtAWall) {
  MakeTerrain(Hill(10, 60));  // at most ~15 degrees
  GameObject* p = Make("Player", {-50, 0, 0}, LayerMask::NameToLayer("Player"));
  auto* cc = p->AddComponent<CharacterController>();
  cc->center = {0, 1, 0};
  p->transform().SetPosition({-50, terrain->HeightAt(-50, 0) + 0.5f, 0});
  // Settle, then walk east up the hill at 5 m/s with gravity.
  for (int i = 0; i < 10; ++i) { cc->Move({0, -0.2f, 0}); Steps(1); }
  EXPECT_TRUE(cc->isGrounded());
  for (int i = 0; i < 200; ++i) {
    cc->Move({0.1f, -0.2f, 0});
    Steps(1);
  }
  glm::vec3 at = p->transform().position();
  EXPECT_NEAR(at.x, -30, 0.05f);
  EXPECT_NEAR(at.y, terrain->HeightAt(at.x, at.z), 0.05f);
  EXPECT_GT(at.y, 2.f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(cc->velocity().x, 5.f, 0.05f);

  // A wall across the way: the mover stops in front of it, sliding along it sideways.
  GameObject* wall = Make("Wall", {-27, terrain->HeightAt(-27, 0), 0});
  Collide<BoxCollider>(wall)->size = {1, 6, 20};
  Steps(1);
  int flags = 0;
  for (int i = 0; i < 50; ++i) { flags |= cc->Move({0.1f, -0.2f, 0.02f}); Steps(1); }
  at = p->transform().position();
  EXPECT_LT(at.x, -27.5f - 0.5f + 0.05f);
  EXPECT_GT(at.x, -28.2f);
  EXPECT_GT(at.z, 0.5f);  // slid along it
  EXPECT_TRUE(flags & CollidedSides);
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(PhysicsTest, MoverRefusesSteepSlopesAndStepsOverLowRocks) {
  MakeTerrain(Hill(30, 15));  // up to ~70 degrees
  GameObject* p = Make("Player", {-25, 0.5f, 0});
  auto* cc = p->AddComponent<CharacterController>();
  cc->center = {0, 1, 0};
  for (int i = 0; i < 5; ++i) { cc->Move({0, -0.2f, 0}); Steps(1); }
  for (int i = 0; i < 200; ++i) { cc->Move({0.1f, -0.2f, 0}); Steps(1); }
  glm::vec3 at = p->transform().position();
  const glm::vec3 n = terrain->NormalAt(at.x, at.z);
  EXPECT_LT(at.y, 12.f);  // stuck low on the hill's side, not on its top (30 m)
  EXPECT_GT(glm::degrees(std::acos(n.y)), 35.f);

  // A low rock (under stepOffset) on flat ground is stepped over; a tall one is not.
  GameObject* q = Make("Walker", {40, 0.05f, 0});
  auto* w = q->AddComponent<CharacterController>();
  w->center = {0, 1, 0};
  GameObject* low = Make("Low", {43, 0.1f, 0});
  Collide<BoxCollider>(low)->size = {1, 0.2f, 4};
  GameObject* tall = Make("Tall", {47, 1, 0});
  Collide<BoxCollider>(tall)->size = {1, 2, 4};
  Steps(1);
  for (int i = 0; i < 5; ++i) { w->Move({0, -0.2f, 0}); Steps(1); }
  for (int i = 0; i < 100; ++i) { w->Move({0.1f, -0.2f, 0}); Steps(1); }
  at = q->transform().position();
  EXPECT_GT(at.x, 44.f);
  EXPECT_LT(at.x, 46.6f);
  EXPECT_NEAR(at.y, 0.f, 0.05f);
}

TEST_F(PhysicsTest, MoverIsSeenByTriggersAndQueries) {
  GameObject* region = Make("Region", {0, 0, 0});
  Collide<SphereCollider>(region, true)->radius = 5;
  region->AddComponent<TriggerLog>(&log);
  GameObject* p = Make("Player", {20, 0, 0}, LayerMask::NameToLayer("Player"));
  auto* cc = p->AddComponent<CharacterController>();
  cc->center = {0, 1, 0};
  // The eat zone under the player rides with it and never pairs with the player's own capsule.
  GameObject* zone = GameObject::Create("EatZone", p);
  Collide<SphereCollider>(zone, true)->radius = 1;
  zone->AddComponent<TriggerLog>(&log);
  Steps(1);
  cc->Move({-18, 0, 0});
  Steps(1);
  EXPECT_NE(std::find(log.begin(), log.end(), "Region.enter:Player"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Region.enter:EatZone"), log.end());
  for (auto& s : log) EXPECT_EQ(s.find("Player.enter:EatZone"), std::string::npos);
  auto found = Physics::OverlapSphere({2, 1, 0}, 0.5f, LayerMask::GetMask({"Player"}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], cc);
}
