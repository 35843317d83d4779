// What reaches the Bullet world before a step: colliders whose transform
// (or an ancestor) moved, field changes made without a move, moves made
// while a collider was out of the world, and colliders that leave while
// still listed as moved.
#include <functional>

#include "PhysicsFixture.h"

using namespace yishou;
using namespace yishou::test;

namespace {

// Each test steps once to get its objects into the world, makes a change between steps, steps
// again and reads the result back through the collider's bounds or the trigger log. The tables
// pair a change with a label that goes into the failure message, so one loop body covers many ways
// to the same outcome. These loops call SetUp and TearDown by hand, which gives each case a fresh
// runtime.
glm::vec3 Center(const Collider* c) { return c->bounds().center(); }
glm::vec3 Extents(const Collider* c) { return c->bounds().extents(); }

void ExpectNear(const glm::vec3& got, const glm::vec3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

}  // namespace

// Each act makes its whole change between two steps and returns the world-space centre it expects.
// The box starts 3 m along z from its parent, so a case that moves only the parent must keep that
// offset in its answer.
TEST_F(PhysicsTest, EveryKindOfChangeReachesTheWorldOnTheNextStep) {
  struct Case {
    const char* what;
    // Acts on a static box under a parent; returns where its shape should be centred.
    std::function<glm::vec3(GameObject* parent, GameObject* child, BoxCollider* box)> act;
  };
  const std::vector<Case> cases = {
      {"own move", [](GameObject*, GameObject* c, BoxCollider*) {
         c->transform().SetPosition({4, 1, 2});
         return glm::vec3(4, 1, 2);
       }},
      {"parent moved twice", [](GameObject* p, GameObject*, BoxCollider*) {
         p->transform().SetPosition({1, 0, 0});
         p->transform().SetPosition({7, 0, 0});
         return glm::vec3(7, 0, 3);
       }},
      // Reading the child between two moves of its parent: the second move
      // must still be heard below.
      {"parent moved, child read, parent moved", [](GameObject* p, GameObject* c, BoxCollider*) {
         p->transform().SetPosition({1, 0, 0});
         (void)c->transform().position();
         p->transform().SetPosition({-5, 2, 0});
         return glm::vec3(-5, 2, 3);
       }},
      {"parent turned", [](GameObject* p, GameObject*, BoxCollider*) {
         // A quarter turn about y swings the child's local offset (0, 0, 3) onto the x axis,
         // giving (3, 0, 0), though the child's own local position never changes.
         p->transform().SetEulerAngles({0, 90, 0});
         return glm::vec3(3, 0, 0);
       }},
      {"center changed without a move", [](GameObject*, GameObject*, BoxCollider* b) {
         // No transform changes here, so nothing reports a move: the new offset has to be noticed
         // by itself. It adds to the box's place: (0, 0, 3) + (0, 2, 0) = (0, 2, 3).
         b->center = {0, 2, 0};
         return glm::vec3(0, 2, 3);
       }},
      {"moved while the collider was disabled", [](GameObject*, GameObject* c, BoxCollider* b) {
         b->SetEnabled(false);
         c->transform().SetPosition({0, 0, -6});
         b->SetEnabled(true);
         return glm::vec3(0, 0, -6);
       }},
      {"moved while the object was inactive", [](GameObject*, GameObject* c, BoxCollider*) {
         c->SetActive(false);
         c->transform().SetPosition({9, 0, 9});
         c->SetActive(true);
         return glm::vec3(9, 0, 9);
       }},
  };
  for (const Case& k : cases) {
    // The framework has already run SetUp once and will run TearDown once more at the end, so both
    // must bear being called twice in a row.
    SetUp();
    GameObject* parent = Make("Parent", {0, 0, 0});
    GameObject* child = GameObject::Create("Box", parent);
    child->transform().SetLocalPosition({0, 0, 3});
    auto* box = Collide<BoxCollider>(child);
    Steps(1);
    // Proves the box was already placed at its start, so the second check tests an update and not
    // a first insertion.
    ExpectNear(Center(box), {0, 0, 3}, k.what);
    const glm::vec3 want = k.act(parent, child, box);
    Steps(1);
    ExpectNear(Center(box), want, k.what);
    TearDown();
  }
}

TEST_F(PhysicsTest, SizeAndTriggerChangesWithoutAMoveRebuildTheShape) {
  GameObject* g = Make("Box", {0, 0, 0});
  auto* box = Collide<BoxCollider>(g);
  g->AddComponent<TriggerLog>(&log);
  GameObject* m = Make("Mover", {0, 0, 0});
  Collide<SphereCollider>(m);
  // The mover needs a body, since two static colliders never pair; kinematic keeps it in place
  // inside the box.
  m->AddComponent<Rigidbody>()->isKinematic = true;
  Steps(1);
  const glm::vec3 before = Extents(box);
  box->size = {4, 1, 1};
  Steps(1);
  // Extents are half sizes: a width of 4 gives 2, and 2 less the starting 0.5 is 1.5.
  EXPECT_NEAR(Extents(box).x - before.x, 1.5f, 1e-4f);
  EXPECT_TRUE(log.empty());
  box->isTrigger = true;  // the mover stands inside it
  Steps(1);
  // The mover carries no log, so the box's side is the only one written, and the step that enters
  // adds no stay.
  EXPECT_EQ(log, (std::vector<std::string>{"Box.enter:Mover"}));
}

TEST_F(PhysicsTest, AColliderLeavingWhileListedAsMovedLeavesTheOthersMoving) {
  struct Way { const char* what; std::function<void(GameObject*)> go; };
  const std::vector<Way> ways = {
      {"collider disabled", [](GameObject* g) { g->GetComponent<BoxCollider>()->SetEnabled(false); }},
      {"object deactivated", [](GameObject* g) { g->SetActive(false); }},
      {"collider removed", [](GameObject* g) { g->RemoveComponentNow(g->GetComponent<BoxCollider>()); }},
      {"object destroyed", [](GameObject* g) { g->DestroyNow(); }},
  };
  for (const Way& w : ways) {
    SetUp();
    std::vector<GameObject*> objs;
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 4; ++i) {
      objs.push_back(Make("Box" + std::to_string(i), {float(i), 0, 0}));
      boxes.push_back(Collide<BoxCollider>(objs.back()));
    }
    Steps(1);
    // All four are moved before one leaves, so the list is full when its second entry goes. The
    // box that takes over that place is the one that would be lost if its position in the list
    // were not kept up to date.
    for (int i = 0; i < 4; ++i) objs[i]->transform().SetPosition({float(i), 5, 0});
    w.go(objs[1]);  // listed second: its place in the list is taken by the last
    Steps(1);
    // Index 1 is left out because its pointer may no longer be valid once the collider is removed
    // or its object destroyed.
    for (int i : {0, 2, 3}) ExpectNear(Center(boxes[i]), {float(i), 5, 0}, w.what);
    EXPECT_EQ(PhysicsSystem::ColliderCount(), 3u) << w.what;
    TearDown();
  }
}

// The rider has no body of its own: the simulation moves its parent during the step, so the
// trigger must be placed again after the body's result is written back. A lag of one step would
// show at once, as the first step alone falls about 0.004 m against a tolerance of 0.0001.
TEST_F(PhysicsTest, ATriggerRidingAFallingBodyIsWhereTheBodyIsAfterTheStep) {
  GameObject* body = Make("Body", {0, 20, 0});
  Collide<BoxCollider>(body);
  body->AddComponent<Rigidbody>();
  GameObject* rider = GameObject::Create("Rider", body);
  rider->transform().SetLocalPosition({0, 1, 0});
  auto* reach = Collide<SphereCollider>(rider, true);
  for (int i = 0; i < 10; ++i) {
    Steps(1);
    ExpectNear(Center(reach), body->transform().position() + glm::vec3(0, 1, 0), "after a step");
  }
  // Ten steps are 0.2 s, a fall of about 0.2 m, which guards against the loop passing on a body
  // that never moved.
  EXPECT_LT(body->transform().position().y, 19.9f);  // it did fall
}
