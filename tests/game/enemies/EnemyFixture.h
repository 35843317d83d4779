// The smallest world an enemy needs: flat ground with a navigation mesh, a
// player stand-in (tagged "Player", with a capsule mover so triggers see it),
// the beast animator and one small enemy template per kind the test asks for.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/ProceduralPose.h"
#include "engine/assets/Resources.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/events/EventBus.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "game/data/EnemyTable.h"
#include "game/data/PlayerTable.h"
#include "game/enemies/EnemyAi.h"

namespace yishou::test {

inline constexpr float kGround = 120;  // metres; the plane spans [-60, 60] in x and z

inline NavBuildInput Plane() {
  NavBuildInput in;
  const float h = kGround / 2;
  in.vertices = {{-h, 0, -h}, {-h, 0, h}, {h, 0, -h}, {h, 0, h}};
  in.indices = {0, 1, 2, 2, 1, 3};
  in.settings.tileSize = 64;
  return in;
}

class EnemyWorld : public ::testing::Test {
 public:
  void SetUp() override {
    Runtime::Reset();
    Resources::Clear();
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    PhysicsSystem::Install();
    NavSystem::Configure({});
    NavSystem::Install();
    Random::Seed(7);
    if (!NavMesh::IsBuilt()) {
      ASSERT_TRUE(NavMesh::Build(Plane()));
    }
    if (!AnimatorControllers::Get("beast")) {
      ASSERT_TRUE(AnimatorControllers::LoadFile(std::string(YISHOU_SOURCE_DIR) + "/content/anim/beast.json").ok());
    }
    table = EnemyTable::Load();
    // A plain kind with round numbers the tests can reason about.
    EnemyInfo& chick = Info(EnemyType::鸡);
    chick.enemyAtkType = EnemyAtkType::ActiveAtk;
    chick.aiName = "鸡";
    chick.lv = 2;
    chick.hp = chick.maxHp = 90;
    chick.hpReceiveRate = 5;
    chick.atkValue = 20;
    chick.exp = 10;
    chick.walkSpeed = 1.5f;
    chick.runSpeed = 4.5f;
    chick.resetTime = 30;
    chick.territorialLimits = 10;
    chick.safeDistance = 6;
    chick.atkDis = 150;
    EnemyTable::SetInstance(table);
    player = GameObject::Create("Player");
    player->tag = "Player";
    player->layer = LayerMask::NameToLayer("Player");
    player->AddComponent<CharacterController>();
    PlacePlayer({25, 0, 25});  // in sight (< 40 m) but out of every enemy's notice
  }
  void TearDown() override {
    Runtime::Reset();
    Resources::Clear();
    EnemyTable::Unload();
  }

  EnemyInfo& Info(EnemyType t) { return table.enemyInfos[size_t(t)]; }
  // Changes a kind's record for enemies set up from now on.
  void SetInfo(EnemyType t, const std::function<void(EnemyInfo&)>& edit) {
    edit(Info(t));
    EnemyTable::SetInstance(table);
  }

  void PlacePlayer(const glm::vec3& p) { player->transform().SetPosition(p); }

  // An enemy object as a template builds it; `scales` fixed to one factor
  // so the size roll does not move the numbers.
  static GameObject* BuildEnemy(EnemyType kind, GameObject* parent, std::vector<float> scales = {1.0f}) {
    GameObject* g = GameObject::Create(std::string(NameOf(kind)), parent);
    g->SetActive(false);
    g->layer = LayerMask::NameToLayer("Enemy");
    g->tag = "Enemy";
    auto* agent = g->AddComponent<NavMeshAgent>();
    agent->updateRotation = false;  // facing is the brain's business in these tests
    g->AddComponent<Animator>()->SetController("beast");
    g->AddComponent<ProceduralPose>();
    auto* body = g->AddComponent<BoxCollider>();
    body->size = {1, 1, 1};
    auto* trigger = g->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    trigger->center = {0, 0.25f, 0};
    trigger->size = {1.5f, 1, 1.5f};
    auto* ai = g->AddComponent<EnemyAi>();
    ai->enemyType = kind;
    ai->AICollider = body;
    ai->AITrigger = trigger;
    ai->scales = std::move(scales);
    g->SetActive(true);
    return g;
  }
  static void RegisterTemplate(EnemyType kind) {
    Resources::Register("Enemy/" + std::string(NameOf(kind)), [kind](GameObject* parent) { return BuildEnemy(kind, parent); });
  }

  EnemyAi* Spawn(glm::vec3 at = {0, 0, 0}, EnemyType kind = EnemyType::鸡, std::vector<float> scales = {1.0f}) {
    GameObject* g = BuildEnemy(kind, nullptr, std::move(scales));
    g->transform().SetPosition(at);
    auto* ai = g->GetComponent<EnemyAi>();
    ai->InitData(at == glm::vec3(0) ? glm::vec3(0.01f, 0, 0) : at);
    return ai;
  }

  static void Run(double seconds, double dt = 0.02) {
    for (int i = 0, n = int(seconds / dt + 0.5); i < n; ++i) Runtime::Tick(dt);
  }
  template <class F> static bool RunUntil(double seconds, F done) {
    for (int i = 0, n = int(seconds / 0.02 + 0.5); i < n; ++i) {
      Runtime::Tick(0.02);
      if (done()) return true;
    }
    return false;
  }

  EnemyTable table;
  GameObject* player = nullptr;
};

}  // namespace yishou::test
