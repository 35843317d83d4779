// Physics costs on a world-sized scene: the shipped 600 × 600 m terrain and
// 1000 colliders around one spot (rocks, wandering enemies on kinematic
// bodies, item triggers, a few falling crates). Measures overlap spheres of
// the bite size (2.5 m) and the sight size (30 m), with and without the
// terrain's layer, and one whole fixed step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Physics.h"
#include "engine/terrain/Terrain.h"

using namespace yishou;

namespace {

struct Scene {
  std::shared_ptr<const Terrain> terrain;
  std::vector<GameObject*> enemies;
  glm::vec3 centre{-40, 0, 60};  // in HKPY

  Scene() {
    Runtime::Reset();
    PhysicsSystem::Install();
    auto r = Terrain::Load(std::string(YISHOU_SOURCE_DIR) + "/content/world/terrain.json");
    terrain = r.terrain;
    GameObject* g = GameObject::Create("Terrain");
    g->layer = LayerMask::NameToLayer("Terrain");
    g->AddComponent<TerrainCollider>()->SetTerrain(terrain);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-100, 100);
    auto ground = [&](float x, float z) { return terrain->HeightAt(x, z); };
    auto spot = [&] { float x = centre.x + u(rng), z = centre.z + u(rng); return glm::vec3(x, ground(x, z), z); };
    for (int i = 0; i < 500; ++i) {  // rocks and trees
      GameObject* o = GameObject::Create("Rock");
      o->transform().SetPosition(spot());
      if (i % 2) o->AddComponent<SphereCollider>()->radius = 1.2f;
      else { auto* c = o->AddComponent<CapsuleCollider>(); c->radius = 0.4f; c->height = 6; c->center = {0, 3, 0}; }
    }
    for (int i = 0; i < 300; ++i) {  // enemies moved by their brains
      GameObject* o = GameObject::Create("Enemy");
      o->layer = LayerMask::NameToLayer("Enemy");
      o->transform().SetPosition(spot());
      auto* b = o->AddComponent<BoxCollider>();
      b->size = {1, 1, 1.5f};
      b->center = {0, 0.5f, 0};
      o->AddComponent<Rigidbody>()->isKinematic = true;
      enemies.push_back(o);
    }
    for (int i = 0; i < 150; ++i) {  // item triggers
      GameObject* o = GameObject::Create("Item");
      o->layer = LayerMask::NameToLayer("Item");
      o->transform().SetPosition(spot() + glm::vec3(0, 0.5f, 0));
      auto* s = o->AddComponent<SphereCollider>();
      s->isTrigger = true;
    }
    for (int i = 0; i < 50; ++i) {  // crates dropped on the ground
      GameObject* o = GameObject::Create("Crate");
      o->transform().SetPosition(spot() + glm::vec3(0, 3, 0));
      o->AddComponent<BoxCollider>();
      o->AddComponent<Rigidbody>();
    }
    for (int i = 0; i < 100; ++i) Runtime::Tick(0.02);  // let crates settle
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

void BM_OverlapSphere(benchmark::State& state) {
  Scene& s = TheScene();
  const float radius = float(state.range(0)) / 10.f;
  const bool withTerrain = state.range(1) != 0;
  const int mask = withTerrain ? LayerMask::GetMask({"Enemy", "Item", "Default", "Terrain"})
                               : LayerMask::GetMask({"Enemy", "Item", "Default"});
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-60, 60);
  size_t found = 0;
  for (auto _ : state) {
    glm::vec3 p = s.centre + glm::vec3(u(rng), 0, u(rng));
    p.y = s.terrain->HeightAt(p.x, p.z) + 1;
    auto hits = Physics::OverlapSphere(p, radius, mask);
    found += hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["hits"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlapSphere)->Args({25, 0})->Args({300, 0})->Args({25, 1})->Args({300, 1})->Unit(benchmark::kMicrosecond);

void BM_FixedStep(benchmark::State& state) {
  Scene& s = TheScene();
  int frame = 0;
  for (auto _ : state) {
    // The enemies walk a little each step, as their agents would move them.
    for (size_t i = 0; i < s.enemies.size(); ++i) {
      Transform& t = s.enemies[i]->transform();
      glm::vec3 p = t.position() + glm::vec3(0.05f * std::sin(float(frame + i)), 0, 0.05f * std::cos(float(frame + i)));
      p.y = s.terrain->HeightAt(p.x, p.z);
      t.SetPosition(p);
    }
    Runtime::Tick(0.02);
    ++frame;
  }
  state.counters["colliders"] = double(PhysicsSystem::ColliderCount());
}
BENCHMARK(BM_FixedStep)->Unit(benchmark::kMillisecond);

}  // namespace
