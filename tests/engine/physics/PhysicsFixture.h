// Smallest scenes for physics tests: a clean runtime with physics installed,
// a flat or hilly terrain on demand, and helpers to build objects.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Physics.h"
#include "engine/terrain/Terrain.h"

namespace yishou::test {

// Writes down every trigger callback it receives.
struct TriggerLog : Component {
  std::vector<std::string>* log;
  explicit TriggerLog(std::vector<std::string>* l) : log(l) {}
  void OnTriggerEnter(Collider& o) override { log->push_back(name() + ".enter:" + o.name()); }
  void OnTriggerStay(Collider& o) override { log->push_back(name() + ".stay:" + o.name()); }
  void OnTriggerExit(Collider& o) override { log->push_back(name() + ".exit:" + o.name()); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    PhysicsSystem::Install();
    LayerMask::ResetNames();
  }
  void TearDown() override { Runtime::Reset(); }

  static void Steps(int n) {
    for (int i = 0; i < n; ++i) Runtime::Tick(0.02);
  }
  static GameObject* Make(const std::string& name, glm::vec3 pos, int layer = 0) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(pos);
    g->layer = layer;
    return g;
  }
  template <class T>
  static T* Collide(GameObject* g, bool trigger = false) {
    T* c = g->AddComponent<T>();
    c->isTrigger = trigger;
    return c;
  }
  // A 200 × 200 m field centred at the origin, cell 1 m; `extra` adds recipe keys.
  GameObject* MakeTerrain(nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json r = {{"size", 200}, {"cellSize", 1}, {"baseHeight", 0}, {"waterLevel", -5}};
    for (auto& [k, v] : extra.items()) r[k] = v;
    auto loaded = Terrain::FromJson(r, "fixture");
    EXPECT_TRUE(loaded) << (loaded.error ? loaded.error->message() : "");
    terrain = loaded.terrain;
    GameObject* g = Make("Terrain", {0, 0, 0}, LayerMask::NameToLayer("Terrain"));
    auto* tc = g->AddComponent<TerrainCollider>();
    tc->SetTerrain(terrain);
    return g;
  }
  std::shared_ptr<const Terrain> terrain;
  std::vector<std::string> log;  // outlives the objects: exits arrive during TearDown
};

}  // namespace yishou::test
