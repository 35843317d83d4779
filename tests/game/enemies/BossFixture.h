// A boss on flat ground: the enemy fixture's plane with a terrain slab for
// the ground circle's rays, the real player controller (disabled: a body to
// hit, not a beast that moves), the boss animator, and small stand-ins for
// the circle and projectile templates.
#pragma once
#include "engine/render/Projector.h"
#include "engine/tween/Tween.h"
#include "engine/render/Renderer.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/SkillIndicator.h"
#include "game/enemies/ThrowProp.h"
#include "game/player/PlayerCtrl.h"
#include "tests/game/enemies/EnemyFixture.h"

namespace yishou::test {

class BossWorld : public EnemyWorld {
 public:
  void SetUp() override {
    EnemyWorld::SetUp();
    TweenSystem::Install();
    if (!AnimatorControllers::Get("boss")) {
      ASSERT_TRUE(AnimatorControllers::LoadFile(std::string(YISHOU_SOURCE_DIR) + "/content/anim/boss.json").ok());
    }
    GameObject* ground = GameObject::Create("Terrain");
    ground->layer = LayerMask::NameToLayer("Terrain");
    auto* slab = ground->AddComponent<BoxCollider>();
    slab->size = {kGround, 1, kGround};
    slab->center = {0, -0.5f, 0};
    ctrl = player->AddComponent<PlayerCtrl>();
    ctrl->SetEnabled(false);
    PlayerTable& t = PlayerTable::Instance();
    t.hp = t.maxHp = 100000;
    t.def = 10;
    for (EnemyType k : {EnemyType::巨蝎, EnemyType::血猿, EnemyType::火龙})
      SetInfo(k, [](EnemyInfo& i) {
        i.hp = i.maxHp = 1000;
        i.atkValue = 100;
        i.def = 0;
        i.atkDis = 300;
        i.walkSpeed = 3;
        i.runSpeed = 8;
        i.resetTime = 30;
      });
    Resources::Register("Effect/SkillArea", [](GameObject* parent) {
      GameObject* g = GameObject::Create("SkillArea", parent);
      g->SetActive(false);
      GameObject* ring = GameObject::Create("Ring", g);
      auto* r = ring->AddComponent<MeshRenderer>();
      r->mesh = Meshes::Disc(0.5f);  // oriRadius 0.5: a circle of size 5 reaches 2.5 m
      r->SetMaterial(std::make_shared<Material>(Shaders::Unlit));
      ring->AddComponent<Projector>();
      g->AddComponent<SkillIndicator>();
      g->SetActive(true);
      return g;
    });
    struct Ball { const char* path; int type; };
    for (Ball b : {Ball{"Effect/Poisonous", 1}, Ball{"Effect/RockCubicA", 2}, Ball{"Effect/FireHR", 0}})
      Resources::Register(b.path, [b](GameObject* parent) {
        GameObject* g = GameObject::Create(b.path, parent);
        auto* tp = g->AddComponent<ThrowProp>();
        tp->speed = 20;
        tp->skillType = b.type;
        return g;
      });
    Physics::SyncTransforms();  // the circle's rays see the slab at once
  }

  // A boss template: tag "Boss", agent, boss animator, body box, bite point
  // ahead, shot point above; set up where it stands.
  BossAI* SpawnBoss(EnemyType kind, glm::vec3 at = {0, 0, 0}) {
    GameObject* g = GameObject::Create(std::string(NameOf(kind)));
    g->SetActive(false);
    g->tag = "Boss";
    g->layer = LayerMask::NameToLayer("Enemy");
    g->transform().SetPosition(at);
    auto* agent = g->AddComponent<NavMeshAgent>();
    agent->SetRadius(2);
    g->AddComponent<Animator>()->SetController("boss");
    auto* body = g->AddComponent<BoxCollider>();
    body->size = {2, 2, 2};
    GameObject* atk = GameObject::Create("AtkPos", g);
    atk->transform().SetLocalPosition({0, 1, 2});
    GameObject* shot = GameObject::Create("ShotPoint", g);
    shot->transform().SetLocalPosition({0, 3, 1});
    auto* ai = g->AddComponent<BossAI>();
    ai->enemyType = kind;
    ai->canFly = kind == EnemyType::火龙;
    ai->AICollider = body;
    ai->AtkPos = atk;
    ai->shotPoint = shot;
    g->SetActive(true);
    return ai;
  }

  static float Hp() { return PlayerTable::Instance().hp; }
  PlayerCtrl* ctrl = nullptr;
};

}  // namespace yishou::test
