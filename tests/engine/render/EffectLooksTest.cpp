// The effect looks: particle lifetimes, pooling, budget and meshing; the
// particle recipes' errors; the blob shadows' switch; the grass patches
// round the camera.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/GroundDetail.h"
#include "engine/render/Particles.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

using namespace yishou;

namespace {
// The tests drive particle systems, blob shadows and grass patches against a null render backend,
// so they check counts, flags and mesh data rather than pixels. The fixture starts each test from
// a reset runtime with one tagged camera. Particle tests make a system from a look, then step it
// alone with Simulate, or tick the whole runtime where the mesh and camera matter. The particle
// budget, shadow switch and grass switch are static and shared between tests.
class EffectLooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    RenderSystem::Install(std::make_unique<NullBackend>());
    GameObject* g = GameObject::Create("Main Camera");
    g->tag = "MainCamera";
    cam = g->AddComponent<Camera>();
    ParticleSystem::budget = 1;
  }
  void TearDown() override {
    Runtime::Reset();
    RenderSystem::Shutdown();
    // Statics outlive the fixture, and a failed ASSERT leaves a test early, so they are restored
    // here rather than at the end of each test.
    ParticleSystem::budget = 1;
    BlobShadow::SetEnabled(true);
    GroundDetail::grass = true;
  }
  ParticleSystem* System(const ParticleLook& look) {
    GameObject* g = GameObject::Create("Fx");
    g->SetActive(false);  // as the templates build them: the look is set before it plays
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->look = look;
    g->SetActive(true);
    return ps;
  }
  Camera* cam = nullptr;
};

// Both ends of the life range are equal, so all puffs of a burst die together and the counts can
// be predicted exactly.
ParticleLook Burst(int n, float life) {
  ParticleLook l;
  l.burst = n;
  l.life = {life, life};
  return l;
}
}  // namespace

TEST_F(EffectLooksTest, ABurstLivesItsLifeAndGoes) {
  ParticleSystem* ps = System(Burst(10, 0.5f));
  EXPECT_TRUE(ps->playing());
  // 0.49 s is just short of the 0.5 s life; the next step brings the age to 0.51 s, just past it.
  ps->Simulate(0.49f);
  EXPECT_EQ(ps->aliveCount(), 10u);
  ps->Simulate(0.02f);
  EXPECT_EQ(ps->aliveCount(), 0u);
  EXPECT_FALSE(ps->playing());
}

TEST_F(EffectLooksTest, APoolIsSizedOnceAndNeverOverflows) {
  ParticleLook l = Burst(5, 1);
  l.rate = 100;
  l.duration = 10;
  ParticleSystem* ps = System(l);
  const size_t capacity = ps->capacity();
  // The stream keeps up to 100 a second x 1 s = 100 alive, and the burst adds 5.
  EXPECT_GE(capacity, 105u);
  size_t most = 0;
  // 500 steps of 0.01 s make 5 s, half the duration, so the stream is still running when the loop
  // ends.
  for (int i = 0; i < 500; ++i) {
    ps->Simulate(0.01f);
    most = std::max(most, ps->aliveCount());
    ASSERT_LE(ps->aliveCount(), capacity);
  }
  EXPECT_EQ(ps->capacity(), capacity) << "the pool grew in the loop";
  EXPECT_GT(most, 90u) << "a steady stream keeps about rate x life alive";
  // Emitting far more than the pool holds drops the rest.
  ps->Emit(10000);
  EXPECT_EQ(ps->aliveCount(), capacity);
  // Past the duration the stream stops and the pool empties.
  for (int i = 0; i < 700; ++i) ps->Simulate(0.01f);
  // The clock has reached 5 + 7 = 12 s, past the 10 s stream and the 1 s its last puffs live.
  EXPECT_FALSE(ps->playing());
}

TEST_F(EffectLooksTest, BudgetScalesEveryCountAndMovesFollowTheLook) {
  struct Case { float budget; int burst; size_t alive; };
  for (const Case& c : {Case{1, 40, 40}, Case{0.5f, 40, 20}, Case{0, 40, 0}}) {
    SCOPED_TRACE(c.budget);
    // Set before the system is made, so the burst is already scaled when it starts: 40 x 0.5 = 20.
    ParticleSystem::budget = c.budget;
    ParticleLook l = Burst(c.burst, 2);
    l.gravity = 1;
    l.speed = {0, 0};
    l.radius = 0;
    ParticleSystem* ps = System(l);
    // Well inside the 2 s life, so no puff has died and the count shows the budget alone.
    ps->Simulate(0.5f);
    EXPECT_EQ(ps->aliveCount(), c.alive);
  }
}

TEST_F(EffectLooksTest, LivingPuffsAreMeshedTowardTheCamera) {
  cam->transform().SetPosition({0, 1, -10});
  ParticleSystem* ps = System(Burst(8, 0.3f));
  Runtime::Tick(1.0 / 60);
  ASSERT_EQ(ps->aliveCount(), 8u);
  const Mesh& m = *ps->mesh();
  // Six triangles a puff are 18 indices, which is why t / 18 below gives the puff's number.
  EXPECT_EQ(m.triangleCount(), 8u * 6);
  EXPECT_EQ(m.colors.size(), m.positions.size());
  // Front faces (b - a) x (c - a) point at the camera (toward -z here).
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 n = glm::cross(m.positions[m.indices[t + 1]] - m.positions[m.indices[t]],
                                   m.positions[m.indices[t + 2]] - m.positions[m.indices[t]]);
    // The camera sits at z = -10, so a face turned to it has a negative z normal; a triangle of no
    // area gives 0 and fails too.
    ASSERT_LT(n.z, 0) << "puff " << t / 18 << " faces away";
  }
  // 30 ticks are 0.5 s, past the 0.3 s life; the mesh must then be emptied, not left holding its
  // last puffs.
  for (int i = 0; i < 30; ++i) Runtime::Tick(1.0 / 60);
  EXPECT_EQ(ps->aliveCount(), 0u);
  EXPECT_TRUE(ps->mesh()->indices.empty());
}

TEST_F(EffectLooksTest, BadParticleFieldsAreNamedAndKeepTheirDefaults) {
  struct Case { const char* json; const char* field; };
  // Each case breaks a single field, by sign, fraction, length, type or range, so exactly one
  // error is expected.
  const Case cases[] = {
      {R"({"burst": -3})", "'burst'"},      {R"({"burst": 2.5})", "'burst'"},
      {R"({"life": [1]})", "'life'"},       {R"({"speed": "fast"})", "'speed'"},
      {R"({"colorStart": [1, 2, 9]})", "'colorStart'"}, {R"({"additive": 1})", "'additive'"},
      {R"({"spread": 400})", "'spread'"},
  };
  const ParticleLook defaults;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::vector<std::string> errors;
    const ParticleLook l = ParseParticleLook(nlohmann::json::parse(c.json), "particles.json Effect/X", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Effect/X"), std::string::npos);
    EXPECT_NE(errors[0].find(c.field), std::string::npos) << errors[0];
    EXPECT_EQ(l.burst, defaults.burst);
    EXPECT_EQ(l.life, defaults.life);
  }
  std::vector<std::string> errors;
  // A top level that isn't an object must be reported as an error too, not thrown.
  ParseParticleLook(nlohmann::json::array(), "x", errors);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(EffectLooksTest, ShadowsFollowTheSwitchNowAndLater) {
  GameObject* a = GameObject::Create("A");
  BlobShadow::Add(a, 1, 2);
  // Looks up the child that BlobShadow::Add makes, so call it only on objects that already have a
  // shadow.
  auto drawn = [](GameObject* g) { return g->transform().Find("Shadow")->gameObject()->GetComponent<MeshRenderer>()->enabled(); };
  EXPECT_TRUE(drawn(a));
  BlobShadow::SetEnabled(false);
  EXPECT_FALSE(drawn(a));
  GameObject* b = GameObject::Create("B");
  BlobShadow::Add(b, 1, 1);
  EXPECT_FALSE(drawn(b)) << "a shadow made while they are off";
  BlobShadow::SetEnabled(true);
  EXPECT_TRUE(drawn(a));
  EXPECT_TRUE(drawn(b));
  // One mesh and one material: every shadow batches with the others.
  EXPECT_EQ(a->transform().Find("Shadow")->gameObject()->GetComponent<MeshRenderer>()->mesh,
            b->transform().Find("Shadow")->gameObject()->GetComponent<MeshRenderer>()->mesh);
}

TEST_F(EffectLooksTest, GrassPatchesFollowTheCameraAndRepeatThemselves) {
  GameObject* g = GameObject::Create("Ground");
  auto* d = g->AddComponent<GroundDetail>();
  d->height = [](float, float) { return 0.f; };
  d->density = [](float x, float) { return x < 0 ? 0.f : 1.f; };  // grass east of x = 0 only
  // Positions are compared exactly, so a patch's layout may depend only on its indices and the
  // ground's settings, not on a running random state.
  const MeshPtr a = d->BuildPatch(2, 3), b = d->BuildPatch(2, 3);
  EXPECT_GT(a->triangleCount(), 100u);
  EXPECT_EQ(a->positions, b->positions) << "a patch changes between visits";
  // Patch -3 ends at x = -2 x patchSize, wholly where the density is 0.
  EXPECT_EQ(d->BuildPatch(-3, 0)->triangleCount(), 0u);
  // Patch 2 begins at x = 2 x patchSize; the half unit lets blades reach a little over its edge.
  for (const glm::vec3& p : a->positions) EXPECT_GE(p.x, 2 * d->patchSize - 0.5f);
  cam->transform().SetPosition({0, 2, 0});
  Runtime::Tick(1.0 / 60);
  // Half the ground round x = 0 is bare, yet this count must match the one deep in the grass, so
  // it covers patches in reach whether or not they hold blades.
  const size_t near = d->shownPatches();
  EXPECT_GT(near, 4u);
  cam->transform().SetPosition({42 * d->patchSize, 2, 0});  // on a patch corner again
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(d->shownPatches(), near) << "the same reach anywhere";
  EXPECT_LE(g->transform().children().size(), near * 2) << "left patches are reused, not piled up";
  GroundDetail::grass = false;
  // The switch is checked only after a tick, which is when the shown patches are updated.
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(d->shownPatches(), 0u);
}
