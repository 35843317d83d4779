// Overlap spheres and rays: layer filtering, trigger policy, the terrain
// taking part only by its layer, and the documented result order.
#include "PhysicsFixture.h"

using namespace yishou;
using namespace yishou::test;

namespace {
std::vector<std::string> Names(const std::vector<Collider*>& cs) {
  std::vector<std::string> out;
  for (Collider* c : cs) out.push_back(c->name());
  return out;
}
}  // namespace

TEST_F(PhysicsTest, LayerNamesAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("Enemy"), 10);
  EXPECT_EQ(LayerMask::LayerToName(9), "Player");
  EXPECT_EQ(LayerMask::GetMask({"Enemy", "Boss"}), (1 << 10) | (1 << 15));
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::GetMask({"Nope"}), 0);
  LayerMask::SetLayerName(20, "Portal");
  EXPECT_EQ(LayerMask::GetMask(std::vector<std::string>{"Portal", "Egg"}), (1 << 20) | (1 << 12));
  LayerMask::SetLayerName(40, "Bad");  // logged, ignored
  EXPECT_EQ(LayerMask::LayerToName(40), "");
}

TEST_F(PhysicsTest, OverlapSphereFiltersByLayerAndSortsByDistanceThenId) {
  const int enemy = LayerMask::NameToLayer("Enemy"), item = LayerMask::NameToLayer("Item");
  MakeTerrain();
  // Two enemies at the same distance (ties go to the older), one nearer, one item, one far away.
  Collide<SphereCollider>(Make("E_tieA", {2, 1, 0}, enemy))->radius = 0.5f;
  Collide<SphereCollider>(Make("E_tieB", {-2, 1, 0}, enemy))->radius = 0.5f;
  Collide<BoxCollider>(Make("E_near", {0, 1, 1}, enemy));
  Collide<SphereCollider>(Make("Item", {0, 1, -1.5f}, item), true)->radius = 0.5f;
  Collide<SphereCollider>(Make("E_far", {20, 1, 0}, enemy));
  Steps(1);

  const glm::vec3 c{0, 1, 0};
  // Equal distances go by instance id (stable for a given run, not creation order).
  const bool aFirst = GameObject::Find("E_tieA")->GetComponent<Collider>()->instanceId() <
                      GameObject::Find("E_tieB")->GetComponent<Collider>()->instanceId();
  const std::string first = aFirst ? "E_tieA" : "E_tieB", second = aFirst ? "E_tieB" : "E_tieA";
  EXPECT_EQ(Names(Physics::OverlapSphere(c, 2.5f, LayerMask::GetMask({"Enemy"}))),
            (std::vector<std::string>{"E_near", first, second}));
  EXPECT_EQ(Names(Physics::OverlapSphere(c, 2.5f, LayerMask::GetMask({"Enemy", "Item"}))),
            (std::vector<std::string>{"E_near", "Item", first, second}));
  EXPECT_EQ(Names(Physics::OverlapSphere(c, 2.5f, LayerMask::GetMask({"Item"}), QueryTriggerInteraction::Ignore)),
            std::vector<std::string>{});
  // The terrain answers only when its layer is asked for.
  auto all = Physics::OverlapSphere(c, 2.5f);
  EXPECT_EQ(all.size(), 5u);
  EXPECT_EQ(Names(Physics::OverlapSphere(c, 2.5f, LayerMask::GetMask({"Terrain"}))), std::vector<std::string>{"Terrain"});
  EXPECT_TRUE(Physics::CheckSphere({5, 0.1f, 5}, 0.28f, LayerMask::GetMask({"Terrain"})));
  EXPECT_FALSE(Physics::CheckSphere({5, 0.5f, 5}, 0.28f, LayerMask::GetMask({"Terrain"})));
  EXPECT_FALSE(Physics::CheckSphere({5, 0.1f, 5}, 0.28f, LayerMask::GetMask({"Enemy"})));
  // A layer change is seen by the next query (dead enemies move to "EnemyDie").
  GameObject::Find("E_near")->layer = LayerMask::NameToLayer("EnemyDie");
  EXPECT_EQ(Physics::OverlapSphere(c, 2.5f, LayerMask::GetMask({"Enemy"})).size(), 2u);
  // Bad input answers nothing.
  EXPECT_TRUE(Physics::OverlapSphere({NAN, 0, 0}, 1).empty());
  EXPECT_TRUE(Physics::OverlapSphere(c, -1).empty());
}

TEST_F(PhysicsTest, RaycastFindsTheTerrainHeightAndRespectsMasks) {
  MakeTerrain({{"layers", {{{"kind", "hill"}, {"center", {0, 0}}, {"radius", 40}, {"height", 10}}}}});
  Steps(1);
  for (glm::vec2 p : {glm::vec2(0, 0), glm::vec2(13.3f, -7.1f), glm::vec2(-30.5f, 2.25f)}) {
    auto hit = Physics::Raycast({p.x, 50, p.y}, {0, -1, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, terrain->HeightAt(p.x, p.y), 1e-3);
    EXPECT_NEAR(hit->distance, 50 - hit->point.y, 1e-3);
    EXPECT_EQ(hit->collider->name(), "Terrain");
    EXPECT_GT(hit->normal.y, 0.5f);
  }
  EXPECT_FALSE(Physics::Raycast({0, 50, 0}, {0, -1, 0}, 30));  // too short
  EXPECT_FALSE(Physics::Raycast({0, 50, 0}, {0, -1, 0}, 100, LayerMask::GetMask({"Enemy"})));
  EXPECT_FALSE(Physics::Raycast({0, 50, 0}, {0, 0, 0}, 100));  // no direction

  // A box and a trigger above the ground: nearest first, one hit each.
  Collide<BoxCollider>(Make("Crate", {0, 20, 0}, LayerMask::NameToLayer("Enemy")));
  Collide<SphereCollider>(Make("Cloud", {0, 30, 0}), true);
  Steps(1);
  auto hits = Physics::RaycastAll({0, 50, 0}, {0, -1, 0}, 100);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider->name(), "Cloud");
  EXPECT_EQ(hits[1].collider->name(), "Crate");
  EXPECT_NEAR(hits[1].point.y, 20.5f, 1e-3);
  EXPECT_EQ(hits[2].collider->name(), "Terrain");
  EXPECT_EQ(Physics::Raycast({0, 50, 0}, {0, -1, 0}, 100, LayerMask::AllLayers, QueryTriggerInteraction::Ignore)
                ->collider->name(),
            "Crate");
}
