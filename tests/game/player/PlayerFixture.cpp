/*
 * Builds the small world the player tests run in and takes it down again. SetUp empties the
 * engine's global state, installs the systems, fills the data tables and registers the model
 * templates before it lays the ground. MakePlayer must come after it, because the player's beast
 * is picked from that pool and its model is built from those templates. Table, hook and time scale
 * are global, so TearDown puts back what could reach the next test.
 */
#include "PlayerFixture.h"

#include "engine/anim/AnimatorController.h"
#include "engine/assets/Resources.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/data/EffectTable.h"
#include "game/data/OtherSetting.h"
#include "game/data/SkillTable.h"
#include "game/services/Analytics.h"

namespace yishou::test {

namespace {
MonsterData Beast(MonsterId id, float hp, float rate, float atk, float def) {
  MonsterData m;
  m.monsterId = id;
  m.name = std::string(MonsterIdName(id));
  m.hp = hp;
  m.hpReceiveRate = rate;
  m.atkValue = atk;
  m.def = def;
  m.runSpeed = 6;
  m.originalScale = {1, 1, 1};
  m.cameraHight = 2.5f;
  m.cameraDis = 9;
  m.cameraOffset = 1.5f;
  // Must match a path registered in SetUp, or the model template is not found.
  m.prefab = "Monster/" + m.name;
  return m;
}

// A beast model as the world's templates make it: animator on the root,
// the model controller beside it, an eat-zone trigger and one mesh part.
GameObject* BuildBeast(GameObject* parent, const std::string& name) {
  GameObject* g = GameObject::Create(name, parent);
  auto* anim = g->AddComponent<Animator>();
  anim->SetController("beast");
  g->AddComponent<PlayerModelCtrl>();
  auto* zone = g->AddComponent<SphereCollider>();
  zone->isTrigger = true;
  zone->radius = 1.5f;
  return g;
}
}  // namespace

void PlayerWorld::SetUp() {
  Runtime::Reset();
  PhysicsSystem::Install();
  TweenSystem::Install();
  LayerMask::ResetNames();
  Resources::Clear();
  // The time scale is global and the hit effect lowers it, so a test that ends in mid-effect would
  // slow the next one.
  Time::timeScale = 1;
  Random::Seed(11);
  PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
  AnimatorControllers::LoadFile(std::string(YISHOU_SOURCE_DIR) + "/content/anim/beast.json");
  OtherSetting::SetInstance(OtherSetting{});
  EffectTable::SetInstance(EffectTable{});
  SkillTable::SetInstance(SkillTable{});

  PlayerTable t;
  t.Y_Pool.Monsters = {Beast(MonsterId::爪蛙, 100, 10, 50, 10), Beast(MonsterId::玄武, 120, 5, 40, 12)};
  PlayerTable::SetInstance(std::move(t));
  for (const char* n : {"Monster/爪蛙", "Monster/玄武"}) {
    // Drops the eight bytes of "Monster/". The lambda takes its own copy of the name, as it runs
    // long after the loop is over.
    std::string name = std::string(n).substr(8);
    Resources::Register(n, [name](GameObject* parent) { return BuildBeast(parent, name); });
  }
  // The player's own events and the table's level events, in one list.
  Analytics::Attach(this, [this](const std::string& e) { analytics.push_back(e); });
  PlayerTable::analyticsHook = Analytics::Event;

  GameObject* ground = GameObject::Create("Terrain");
  ground->layer = LayerMask::NameToLayer("Terrain");
  // A box 1 m high centred at -0.5 has its top at y = 0, just below the player's start at 0.05.
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {400, 1, 400};
}

void PlayerWorld::TearDown() {
  // The listener holds this fixture's pointer, which dies with the test.
  Analytics::Detach(this);
  PlayerTable::analyticsHook = {};
  Runtime::Reset();
  Time::timeScale = 1;
}

void PlayerWorld::Frames(int n, double dt) {
  for (int i = 0; i < n; ++i) Runtime::Tick(dt);
}

void PlayerWorld::MakePlayer(int index) {
  PlayerTable::Instance().InitPlayerData(0, index);
  player = GameObject::Create("Player");
  player->tag = "Player";
  player->layer = LayerMask::NameToLayer("Player");
  player->transform().SetPosition({0, 0.05f, 0});
  player->AddComponent<CharacterController>()->center = {0, 1, 0};
  auto* in = player->AddComponent<PlayerInputs>();
  in->followEngineInput = false;
  GameObject* node = GameObject::Create("ModelNode", player);
  pc = player->AddComponent<PlayerCtrl>();
  pc->ModelNode = node;
  // The first frame builds the model, which the lines below reach into through Anim().
  Frames(1);
  ASSERT_TRUE(pc->PlayerModel) << "model template did not build";
  Anim().onStateEvent = [this](const std::string&, const std::string& fn) { animEvents.push_back(fn); };
}

}  // namespace yishou::test
