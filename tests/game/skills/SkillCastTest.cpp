// Skill casting and area damage against real enemies on a navigation plane:
// where each skill lands, the following lava breath, zone timing and
// multipliers (enemies, the egg, a trap claw), the nearest-first rule, the
// perception sphere and regeneration, and the growth sweep.
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/FloatingText.h"
#include "engine/tween/Tween.h"
#include "game/data/Events.h"
#include "game/rules/Health.h"
#include "game/rules/Protection.h"
#include "game/data/OtherSetting.h"
#include "game/player/Egg.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerModelCtrl.h"
#include "game/skills/CheckEnemy.h"
#include "game/skills/Skill.h"
#include "game/skills/SkillDamage.h"
#include "game/enemies/Trap.h"
#include "tests/game/enemies/EnemyFixture.h"

using namespace yishou;
using namespace yishou::test;

namespace {

class SkillWorld : public EnemyWorld {
 protected:
  void SetUp() override {
    EnemyWorld::SetUp();
    TweenSystem::Install();
    OtherSetting::SetInstance(OtherSetting{});
    ctrl = player->AddComponent<PlayerCtrl>();
    ctrl->SetEnabled(false);  // a body that casts, not one that moves
    PlayerTable& t = PlayerTable::Instance();
    t.atkValue = 100;
    t.def = 10;
    t.skillDamage = 1;
    // Changes the table record before anything is spawned, so later enemies start from it. 100000
    // hp outlasts the strikes used here, the largest of which is 80 × 1.15 × 2 = 184.
    SetInfo(EnemyType::鸡, [](EnemyInfo& e) {
      e.hp = e.maxHp = 100000;
      e.def = 20;
      e.enemyAtkType = EnemyAtkType::DoNo;
    });
  }
  void TearDown() override {
    EnemyWorld::TearDown();
  }

  // A still enemy (its brain off, so it neither flees nor bites).
  EnemyAi* Still(glm::vec3 at) {
    EnemyAi* e = Spawn(at);
    e->SetEnabled(false);
    return e;
  }
  // A zone built switched off; showing it strikes.
  static SkillDamage* Zone(glm::vec3 at, float rate, float delay = 0) {
    GameObject* g = GameObject::Create("Zone");
    g->SetActive(false);
    g->transform().SetPosition(at);
    auto* d = g->AddComponent<SkillDamage>();
    d->SkillArea = 3;
    d->damageRate = rate;
    d->isDelay = delay > 0;
    d->delayTime = delay;
    return d;
  }
  // The amount one strike of a zone with `rate` takes from `hp`, under one seed.
  template <class Hp>
  static float Strike(float rate, Hp hp, glm::vec3 at = {0, 0, 0}) {
    const float before = hp();
    Random::Seed(99);
    Zone(at, rate)->gameObject()->SetActive(true);
    return before - hp();
  }
  // The divine egg and a dragon claw as their templates tag them, each in a box.
  static Egg* MakeEgg(glm::vec3 at) { return Boxed("Egg", "Prop", "Egg", at)->AddComponent<Egg>(); }
  static Trap* MakeClaw(glm::vec3 at) { return Boxed("Claw", "Hand", "Enemy", at)->AddComponent<Trap>(); }
  static GameObject* Boxed(const char* name, const char* tag, const char* layer, glm::vec3 at) {
    GameObject* g = GameObject::Create(name);
    g->tag = tag;
    g->layer = LayerMask::NameToLayer(layer);
    g->transform().SetPosition(at);
    g->AddComponent<BoxCollider>()->size = {1, 1, 1};
    return g;
  }
  // A skill object under the player with an empty instance.
  Skill* MakeSkill(const std::string& name, bool follow = false, float cd = 1.5f) {
    GameObject* root = GameObject::Create(name, player);
    root->SetActive(false);
    GameObject* inst = GameObject::Create("SkillInstance", root);
    auto* s = root->AddComponent<Skill>();
    s->SkillInstance = inst;
    s->SkillName = name;
    s->SkillCD = cd;
    s->isFollow = follow;
    root->SetActive(true);
    return s;
  }

  PlayerCtrl* ctrl = nullptr;
};

TEST_F(SkillWorld, DroppedSkillsLandByTheTableAndReturnWhenTheCastEnds) {
  struct Case {
    const char* name;
    float ahead, up;
    bool ownRotation;
  };
  const Case cases[] = {
      {"龙之吐息", 6, 0.5f, false}, {"霜落", 6, 0.5f, false}, {"龙啸破", 4, 4, false},
      {"冰霜刺击", 1, 0.5f, false}, {"憾地", 2, 0.5f, true}, {"爆裂溅", 2, 0.5f, true},
      {"震地", 2, 0.5f, true},      {"潮汐旋击", 2, 0.5f, false},
  };
  const glm::quat facingX = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacePlayer({10, 0, 5});
    player->transform().SetRotation(facingX);
    ctrl->Skill();  // the button's cast: its protection lasts until the cast ends
    Skill* s = MakeSkill(c.name);
    GameObject* inst = s->SkillInstance.Get();
    EXPECT_FALSE(inst->activeSelf());
    s->SetFree();
    EXPECT_TRUE(inst->activeSelf());
    const glm::vec3 p = inst->transform().position();
    EXPECT_NEAR(p.x, 10 + c.ahead, 1e-4f);
    EXPECT_NEAR(p.y, c.up, 1e-4f);
    EXPECT_NEAR(p.z, 5, 1e-4f);
    const bool turned = std::abs(glm::dot(inst->transform().rotation(), facingX)) > 0.9999f;
    EXPECT_EQ(turned, !c.ownRotation);
    Run(1.4);
    EXPECT_TRUE(inst->activeSelf());
    EXPECT_TRUE(ctrl->isGod());
    Run(0.2);
    EXPECT_FALSE(inst->activeSelf());
    EXPECT_FALSE(ctrl->isGod());
    EXPECT_EQ(inst->transform().parent(), &s->transform());
    EXPECT_EQ(inst->transform().localPosition(), glm::vec3(0));
    Destroy(s->gameObject());
    Run(0.02);
  }
}

TEST_F(SkillWorld, LavaBreathSticksToTheMouthForItsWholeCast) {
  GameObject* model = GameObject::Create("Model", player);
  GameObject* mouth = GameObject::Create("AtkPos", model);
  mouth->transform().SetLocalPosition({0, 1, 2});
  model->AddComponent<PlayerModelCtrl>()->AtkPos = mouth;
  ctrl->PlayerModel = model;
  // Cleared by hand, so the true value at the end can come only from the end of the cast.
  ctrl->SkillComplete = false;
  Skill* s = MakeSkill("熔岩吐息", true, 2);
  GameObject* inst = s->SkillInstance.Get();
  s->SetFree();
  // Four steps of 0.4 s make 1.6 s of the 2 s cast. The player jumps a metre each time, so an
  // instance placed once at the start would be left behind.
  for (int step = 0; step < 4; ++step) {
    PlacePlayer({float(step), 0, 3});
    Run(0.4);
    EXPECT_EQ(inst->transform().parent(), &mouth->transform());
    EXPECT_LT(glm::distance(inst->transform().position(), mouth->transform().position()), 1e-4f);
  }
  EXPECT_FALSE(ctrl->SkillComplete);
  Run(0.5);
  EXPECT_TRUE(ctrl->SkillComplete);
  EXPECT_FALSE(inst->activeSelf());
  EXPECT_EQ(inst->transform().parent(), &s->transform());
}

TEST_F(SkillWorld, ASkillSwappedMidCastTakesItsDroppedInstanceAlong) {
  Skill* s = MakeSkill("霜落");
  Handle<GameObject> inst = s->SkillInstance;
  s->SetFree();
  Destroy(s->gameObject());
  // 0.1 s is well within the default cast of 1.5 s, so the instance has to vanish along with its
  // skill and not through the normal end of the cast.
  Run(0.1);
  EXPECT_FALSE(inst);
}

// A cast whose skill goes before its end (the skill list swaps it, a growth
// replaces the model that carries it) has no end of cast to come: its
// protection must go with it, or the beast stays unhurt until it dies.
TEST_F(SkillWorld, ASkillGoneMidCastEndsTheCastsProtection) {
  ctrl->Skill();
  Skill* s = MakeSkill("霜落");
  s->SetFree();
  ASSERT_TRUE(rules::Protection::Holds(rules::Guard::Skill));
  Destroy(s->gameObject());
  Run(0.1);
  EXPECT_FALSE(rules::Protection::Holds(rules::Guard::Skill));
  Run(3);
  EXPECT_FALSE(ctrl->isGod());
}

TEST_F(SkillWorld, ADelayedZoneStrikesAfterItsDelayAnOrdinaryOneAtOnce) {
  EnemyAi* e = Still({0, 0, 0});
  auto hp = [e] { return e->currentEnemyInfo.hp; };
  const float full = hp();
  Zone({0, 0, 0}, 1)->gameObject()->SetActive(true);
  EXPECT_LT(hp(), full);  // same frame
  const float afterFirst = hp();
  Zone({0, 0, 0}, 1, 0.5f)->gameObject()->SetActive(true);
  Run(0.46);
  // The first zone is still switched on here, so the unchanged hp also shows that a zone does not
  // strike a second time.
  EXPECT_EQ(hp(), afterFirst);
  Run(0.08);
  EXPECT_LT(hp(), afterFirst);
}

TEST_F(SkillWorld, RateTwoDoublesTheHitOnEnemiesAndTheEggButNotOnATrap) {
  // Enemy: (100 − 20) × U × rate.
  EnemyAi* e = Still({0, 0, 0});
  auto enemyHp = [e] { return e->currentEnemyInfo.hp; };
  const float one = Strike(1, enemyHp), two = Strike(2, enemyHp);
  EXPECT_GE(one, 80 * 0.85f - 1e-3f);
  EXPECT_LE(one, 80 * 1.15f + 1e-3f);
  EXPECT_NEAR(two, 2 * one, 1e-2f);
  e->gameObject()->SetActive(false);
  Run(0.04);

  // Egg: (100 − the player's own defence 10) × U × rate.
  Egg* egg = MakeEgg({20, 0, 0});
  egg->Body().Own(10000, 10000);
  Run(0.04);
  auto eggHp = [egg] { return egg->Body().Hp(); };
  const float eggOne = Strike(1, eggHp, {20, 0, 0}), eggTwo = Strike(2, eggHp, {20, 0, 0});
  EXPECT_GE(eggOne, 90 * 0.85f - 1e-3f);
  EXPECT_NEAR(eggTwo, 2 * eggOne, 1e-2f);

  // Trap claw: the zone's multiplier does not apply.
  Trap* trap = MakeClaw({-20, 0, 0});
  Run(0.04);  // the claw starts with its full hit points
  auto trapHp = [trap] { return trap->Body().Hp(); };
  const float trapOne = Strike(1, trapHp, {-20, 0, 0}), trapTwo = Strike(2, trapHp, {-20, 0, 0});
  EXPECT_GE(trapOne, 90 * 0.85f - 1e-3f);
  EXPECT_NEAR(trapTwo, trapOne, 1e-2f);
}

TEST_F(SkillWorld, ADefeatedNearestEnemyEndsTheWholeEnemyCheck) {
  EnemyAi* near = Still({0.5f, 0, 0});
  EnemyAi* far = Still({2, 0, 0});
  near->currentEnemyInfo.hp = 0;
  // Physics takes over the new positions here, because the strike follows without a frame in
  // between.
  Physics::SyncTransforms();
  const float full = far->currentEnemyInfo.hp;
  Zone({0, 0, 0}, 1)->gameObject()->SetActive(true);
  // The far enemy is alive and, at 2 m, within the zone's 3 m, yet it loses nothing: the check
  // ends at the dead one nearer by. Skipping the dead enemy and going on would fail here.
  EXPECT_EQ(far->currentEnemyInfo.hp, full);
  EXPECT_EQ(near->currentEnemyInfo.hp, 0);
}

TEST_F(SkillWorld, PerceptionSphereStopsRegenerationWhileALivingEnemyIsInside) {
  GameObject* sense = GameObject::Create("CheckEnemy", player);
  auto* sphere = sense->AddComponent<SphereCollider>();
  sphere->isTrigger = true;
  auto* check = sense->AddComponent<CheckEnemy>();
  PlacePlayer({0, 0, 0});
  Run(0.04);
  EXPECT_FLOAT_EQ(sphere->radius, OtherSetting::Instance().CanSeeEnemy);

  // The test needs 30 m to lie outside the default CanSeeEnemy and 5 m inside it; a change of that
  // default can upset both.
  EnemyAi* e = Still({30, 0, 0});
  GameObject* bar = GameObject::Create("HpPanel", e->gameObject());
  bar->SetActive(false);
  e->hpPanel = bar;
  ctrl->isAutoRecive = true;
  Run(0.1);
  EXPECT_TRUE(ctrl->isAutoRecive);  // out of sight

  e->transform().SetPosition({5, 0, 0});
  Run(0.1);
  EXPECT_TRUE(check->isIn);
  EXPECT_FALSE(ctrl->isAutoRecive);
  EXPECT_TRUE(bar->activeSelf());

  e->transform().SetPosition({30, 0, 0});
  Run(0.1);
  EXPECT_FALSE(check->isIn);
  EXPECT_TRUE(ctrl->isAutoRecive);
  EXPECT_FALSE(bar->activeSelf());

  // A body lying inside does not stop the healing.
  e->currentEnemyInfo.hp = 0;
  e->transform().SetPosition({5, 0, 0});
  Run(0.1);
  EXPECT_TRUE(ctrl->isAutoRecive);
  EXPECT_FALSE(bar->activeSelf());
}

TEST_F(SkillWorld, GrowthSweepDevoursOrdinaryEnemiesNearestFirstUntilTheSeaBoss) {
  GameObject* sense = GameObject::Create("CheckEnemy", player);
  sense->AddComponent<SphereCollider>()->isTrigger = true;
  sense->AddComponent<CheckEnemy>();
  PlacePlayer({0, 0, 0});
  Run(0.04);
  EnemyAi* first = Still({5, 0, 0});
  EnemyAi* second = Still({0, 0, 10});
  EnemyAi* whale = Still({-15, 0, 0});
  whale->currentEnemyInfo.enemyType = EnemyType::巨鲲;
  EnemyAi* beyondWhale = Still({0, 0, -25});
  EnemyAi* outside = Still({35, 0, 0});
  for (EnemyAi* e : {first, second, whale, beyondWhale, outside}) e->currentEnemyInfo.hp = 500;
  Physics::SyncTransforms();

  EventBus::Publish(ev::StartBigUp{0});
  EXPECT_LE(first->currentEnemyInfo.hp, 0);
  EXPECT_LE(second->currentEnemyInfo.hp, 0);
  for (EnemyAi* spared : {whale, beyondWhale, outside}) EXPECT_GT(spared->currentEnemyInfo.hp, 0);
  EXPECT_FALSE(first->navMeshAgent->enabled());

  Run(2.1);  // pulled in, then gone
  EXPECT_FALSE(first->gameObject()->activeSelf());
  EXPECT_FALSE(second->gameObject()->activeSelf());
  EXPECT_TRUE(outside->gameObject()->activeSelf());
  EXPECT_GT(sense->transform().localPosition().y, 0.9f);  // the sphere rose
  Run(7);
  EXPECT_NEAR(sense->transform().localPosition().y, 0, 1e-3f);
  EXPECT_NEAR(sense->transform().localScale().x, 1, 1e-3f);
}

// The game's own callers, not the rules alone: the bite, a skill zone on an
// enemy, the egg and a claw, the growth sweep, an enemy's bite and a falling
// claw each reach the one hit function, which tells its hooks who struck whom.
TEST_F(SkillWorld, EveryBlowOfAndOnTheBeastGoesThroughTheOneHitFunction) {
  using rules::HitSource;
  std::vector<std::pair<HitSource, rules::Health*>> seen;
  const auto hook = rules::HitHooks::Add(
      [&](rules::Health& h, const rules::Hit& hit, const rules::HitReport&) { seen.push_back({hit.source, &h}); });
  GameObject* sense = GameObject::Create("CheckEnemy", player);
  sense->AddComponent<SphereCollider>()->isTrigger = true;
  sense->AddComponent<CheckEnemy>();
  GameObject* model = GameObject::Create("Model", player);
  auto* mouth = model->AddComponent<PlayerModelCtrl>();
  PlacePlayer({0, 0, 0});
  Run(0.04);

  EnemyAi* bitten = Still({1, 0, 0});
  Physics::SyncTransforms();
  FloatingText::Clear();
  mouth->Atk(false);
  Zone({1, 0, 0}, 1)->gameObject()->SetActive(true);
  // The hit's own feedback: a white number for the bite, a yellow one for the skill.
  ASSERT_EQ(FloatingText::Entries().size(), 2u);
  EXPECT_EQ(FloatingText::Entries()[0].color, glm::vec4(1));
  EXPECT_EQ(FloatingText::Entries()[0].text.rfind("- ", 0), 0u);
  EXPECT_NE(FloatingText::Entries()[1].color, glm::vec4(1));
  EXPECT_EQ(seen, (std::vector<std::pair<HitSource, rules::Health*>>{{HitSource::Bite, &bitten->Body()},
                                                                     {HitSource::Skill, &bitten->Body()}}));
  seen.clear();

  Egg* egg = MakeEgg({20, 0, 0});
  Trap* trap = MakeClaw({-20, 0, 0});
  Run(0.04);
  Zone({20, 0, 0}, 1)->gameObject()->SetActive(true);
  Zone({-20, 0, 0}, 1)->gameObject()->SetActive(true);
  EventBus::Publish(ev::StartBigUp{0});
  EXPECT_EQ(seen, (std::vector<std::pair<HitSource, rules::Health*>>{{HitSource::Skill, &egg->Body()},
                                                                     {HitSource::Skill, &trap->Body()},
                                                                     {HitSource::Sweep, &bitten->Body()}}));
  seen.clear();

  // On the beast: an enemy's bite in reach and ahead, then a claw landing on it.
  PlayerTable::Instance().hp = PlayerTable::Instance().maxHp = 1000;
  EnemyAi* biter = Still({0, 0, -1.2f});
  biter->transform().SetRotation(glm::quat(1, 0, 0, 0));
  biter->attackTarget = player;
  biter->AttackEvent();
  trap->OnTriggerEnter(*player->GetComponent<CharacterController>());
  EXPECT_EQ(seen, (std::vector<std::pair<HitSource, rules::Health*>>{{HitSource::EnemyBite, &ctrl->Body()},
                                                                     {HitSource::Claw, &ctrl->Body()}}));
  EXPECT_EQ(float(PlayerTable::Instance().hp), 0.f);
  EXPECT_TRUE(ctrl->isDie);
  rules::HitHooks::Remove(hook);
}

}  // namespace
