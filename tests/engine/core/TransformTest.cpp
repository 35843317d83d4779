// Stale world poses: what readers of version() and listeners hear when a
// transform or an ancestor changes, however the changes and reads interleave.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/epsilon.hpp>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace yishou;

namespace {

struct Counter : TransformListener {
  int heard = 0;
  void OnTransformMoved(Transform&) override { ++heard; }
};

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    root = GameObject::Create("Root");
    mid = GameObject::Create("Mid", root);
    leaf = GameObject::Create("Leaf", mid);
    mid->transform().SetLocalPosition({0, 1, 0});
    leaf->transform().SetLocalPosition({0, 0, 2});
  }
  void TearDown() override { Runtime::Reset(); }
  GameObject* root = nullptr;
  GameObject* mid = nullptr;
  GameObject* leaf = nullptr;
};

}  // namespace

TEST_F(TransformTest, EveryChangeAfterAReadIsSeenBelow) {
  Transform& r = root->transform();
  Transform& l = leaf->transform();
  uint64_t seen = l.version();
  // Each step: a change somewhere above (or at) the leaf, then a read of the
  // leaf's version, which must differ from the one read before.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"root moved", [&] { r.SetPosition({1, 0, 0}); }},
      {"root moved twice", [&] { r.SetPosition({2, 0, 0}); r.SetPosition({3, 0, 0}); }},
      {"mid read, root moved", [&] { (void)mid->transform().position(); r.SetPosition({4, 0, 0}); }},
      {"mid version read, root turned", [&] { (void)mid->transform().version(); r.SetEulerAngles({0, 90, 0}); }},
      {"leaf moved itself", [&] { l.SetLocalPosition({0, 0, 5}); }},
      {"mid scaled", [&] { mid->transform().SetLocalScale({2, 2, 2}); }},
      {"leaf reparented to root", [&] { l.SetParent(&r); }},
  };
  for (auto& [what, change] : changes) {
    change();
    const uint64_t now = l.version();
    EXPECT_NE(now, seen) << what;
    seen = now;
  }
  EXPECT_EQ(l.version(), seen) << "no change, same version";
  // The pose read back is the composed one, whatever was skipped on the way.
  EXPECT_TRUE(glm::all(glm::epsilonEqual(l.position(), r.TransformPoint(l.localPosition()), 1e-4f)));
}

TEST_F(TransformTest, ListenersHearOncePerStaleSpellAndFromEveryAncestor) {
  Counter onLeaf, onMid, second;
  leaf->transform().AddListener(&onLeaf);
  leaf->transform().AddListener(&second);
  mid->transform().AddListener(&onMid);
  (void)leaf->transform().position();  // all clean

  root->transform().SetPosition({1, 0, 0});
  root->transform().SetPosition({2, 0, 0});
  mid->transform().SetLocalPosition({0, 3, 0});
  EXPECT_EQ(onLeaf.heard, 1);
  EXPECT_EQ(second.heard, 1);
  EXPECT_EQ(onMid.heard, 1);

  (void)leaf->transform().version();  // cleans the leaf and the path above it
  root->transform().SetPosition({5, 0, 0});
  EXPECT_EQ(onLeaf.heard, 2);
  EXPECT_EQ(second.heard, 2);
  EXPECT_EQ(onMid.heard, 2);

  leaf->transform().RemoveListener(&second);
  (void)leaf->transform().position();
  root->transform().SetPosition({6, 0, 0});
  EXPECT_EQ(onLeaf.heard, 3);
  EXPECT_EQ(second.heard, 2);
  leaf->transform().RemoveListener(&onLeaf);
  mid->transform().RemoveListener(&onMid);
}

TEST_F(TransformTest, PositionAndRotationTogetherMatchSettingThemApart) {
  mid->transform().SetLocalRotation(glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 0))));
  mid->transform().SetLocalScale({2, 0.5f, 1});
  GameObject* other = GameObject::Create("Other", mid);
  const glm::vec3 p(3, -1, 4);
  const glm::quat q = glm::angleAxis(1.2f, glm::vec3(0, 1, 0));
  leaf->transform().SetPositionAndRotation(p, q);
  other->transform().SetPosition(p);
  other->transform().SetRotation(q);
  EXPECT_EQ(leaf->transform().localPosition(), other->transform().localPosition());
  EXPECT_EQ(leaf->transform().localRotation(), other->transform().localRotation());
  EXPECT_TRUE(glm::all(glm::epsilonEqual(leaf->transform().position(), p, 1e-4f)));
}
