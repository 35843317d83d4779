/*
 * Drives EffectCtrl and MultPlay on a simulated clock, with no window or real waiting. Each test
 * builds an inactive object, sets its fields, activates it and then steps whole frames to a chosen
 * moment, where it checks scale, active flags or whether the object still exists. The clock starts
 * afresh for each test, so the times in a test are absolute seconds. MultPlay also picks its
 * behaviour from the stored monster id, which has to be written before the effect is activated.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"
#include "game/data/PlayerTable.h"
#include "game/hud/EffectCtrl.h"
#include "game/hud/MultPlay.h"

using namespace yishou;

namespace {
constexpr double kFrame = 1.0 / 60.0;

// Stops on the first frame at or after t. The small tolerance keeps rounding in the summed frame
// times from adding one frame too many.
void RunUntil(double t) {
  while (Time::time + 1e-9 < t) Runtime::Tick(kFrame);
}

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
  }
  void TearDown() override {
    // The hook is static and may hold references to a finished test's locals, so it is cleared
    // before the runtime is reset.
    MultPlay::skillDamageCheckHook = nullptr;
    Runtime::Reset();
  }
  // Built inactive like the templates, so the fields are set before it wakes.
  static GameObject* Effect(float lifeTime, bool groundFire, glm::vec3 scale = glm::vec3(1)) {
    GameObject* g = GameObject::Create("Effect");
    g->SetActive(false);
    g->transform().SetLocalScale(scale);
    auto* e = g->AddComponent<EffectCtrl>();
    e->lifeTime = lifeTime;
    e->isGroundFire = groundFire;
    return g;
  }
};
}  // namespace

TEST_F(EffectTest, PlainEffectGoesAfterItsLifetime) {
  // A handle turns false once its object is destroyed, where a raw pointer would dangle.
  Handle<GameObject> g = Effect(1.5f, false);
  g->SetActive(true);
  RunUntil(1.45);
  EXPECT_TRUE(g);
  RunUntil(1.55);
  EXPECT_FALSE(g);
}

TEST_F(EffectTest, GroundFireShrinksForTwoSecondsAfterItsLifetime) {
  Handle<GameObject> g = Effect(3, true, glm::vec3(2));
  g->SetActive(true);
  RunUntil(3.15);
  // The fire shrinks by a factor of 0.9 every 0.1 s after its lifetime: 2 becomes 1.8 at 3.1 s,
  // and after 19 steps, at 4.9 s, about 0.27 is left.
  EXPECT_NEAR(g->transform().localScale().x, 2 * 0.9f, 1e-4);  // one step
  RunUntil(4.95);
  ASSERT_TRUE(g);
  EXPECT_NEAR(g->transform().localScale().x, 2 * std::pow(0.9f, 19), 1e-3);
  RunUntil(5.05);
  EXPECT_FALSE(g);
}

TEST_F(EffectTest, ShownAgainRestoresScaleAndRestartsTheClock) {
  Handle<GameObject> fire = Effect(3, true, glm::vec3(2));
  fire->SetActive(true);
  RunUntil(3.5);
  fire->SetActive(false);
  fire->SetActive(true);
  EXPECT_EQ(fire->transform().localScale(), glm::vec3(2));
  // The clock restarts at 3.5 s, so three seconds of life and two of shrinking end at 8.5 s.
  RunUntil(3.5 + 4.9);
  EXPECT_TRUE(fire);
  RunUntil(3.5 + 5.1);
  EXPECT_FALSE(fire);

  GameObject* stars = GameObject::Create("Dizzy");
  stars->SetActive(false);
  stars->transform().SetLocalScale(glm::vec3(0.3f));
  auto* e = stars->AddComponent<EffectCtrl>();
  e->isDizzy = true;
  e->lifeTime = 10;
  stars->SetActive(true);
  EXPECT_EQ(stars->transform().localScale(), glm::vec3(1));
}

namespace {
struct Staged {
  GameObject* root;
  std::vector<Handle<GameObject>> stages;
};
Staged MakeStaged() {
  Staged s{GameObject::Create("Skill"), {}};
  s.root->SetActive(false);
  auto* mp = s.root->AddComponent<MultPlay>();
  for (int i = 0; i < 3; ++i) {
    GameObject* st = GameObject::Create("Stage" + std::to_string(i), s.root);
    st->SetActive(false);
    mp->SkillCounts.emplace_back(st);
    s.stages.emplace_back(st);
  }
  return s;
}
std::vector<bool> On(const Staged& s) {
  std::vector<bool> out;
  for (auto& h : s.stages) out.push_back(h->activeSelf());
  return out;
}
}  // namespace

// The stages start at 0, 0.3 and 0.6 s, and all go off at 2.6 s, two seconds after the last. Each
// check stands 0.02 s from the switch, just over one frame.
TEST_F(EffectTest, StagesSwitchOnAtIntervalsAndAllOffAfterTwoSeconds) {
  Write(keys::monsterId, int(MonsterId::白虎));
  Staged s = MakeStaged();
  s.root->SetActive(true);
  using V = std::vector<bool>;
  EXPECT_EQ(On(s), (V{true, false, false}));
  RunUntil(0.28);
  EXPECT_EQ(On(s), (V{true, false, false}));
  RunUntil(0.32);
  EXPECT_EQ(On(s), (V{true, true, false}));
  RunUntil(0.58);
  EXPECT_EQ(On(s), (V{true, true, false}));
  RunUntil(0.62);
  EXPECT_EQ(On(s), (V{true, true, true}));
  RunUntil(2.58);
  EXPECT_EQ(On(s), (V{true, true, true}));
  RunUntil(2.62);
  EXPECT_EQ(On(s), (V{false, false, false}));
}

TEST_F(EffectTest, XuanwuTurnsTheEffectIntoSixDamagePulses) {
  Write(keys::monsterId, int(MonsterId::玄武));
  std::vector<double> pulses;
  GameObject* hitStage = nullptr;
  MultPlay::skillDamageCheckHook = [&](GameObject* stage, int count) {
    EXPECT_EQ(count, 5);
    hitStage = stage;
    pulses.push_back(Time::time);
  };
  Staged s = MakeStaged();
  s.root->SetActive(true);
  RunUntil(6.5);
  ASSERT_EQ(pulses.size(), 6u);
  // Pulses are due at 0.8, 1.8 and so on up to 5.8 s; the tolerance allows for one frame of 1/60
  // s.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(pulses[i], 0.8 + i, 0.02) << i;
  EXPECT_EQ(hitStage, s.stages[0].Get());
  EXPECT_EQ(On(s), (std::vector<bool>{true, false, false}));  // stage 0 stays on
}
