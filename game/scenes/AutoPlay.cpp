#include "game/scenes/AutoPlay.h"

#include <limits>

#include <glm/glm.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/enemies/EnemyAi.h"
#include "game/enemies/EnemyBorn.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerModelCtrl.h"
#include "game/world/LevelMgr.h"

namespace yishou {

AutoPlay* AutoPlay::Begin() {
  GameObject* go = GameObject::Create("AutoPlay");
  DontDestroyOnLoad(go);
  return go->AddComponent<AutoPlay>();
}

void AutoPlay::OnDestroy() {
  Log::Info("autoplay: {} bites, {} eats, level {}, experience {}", bites, eats, PlayerTable::Instance().lv.get(),
            PlayerTable::Instance().exp.get());
}

void AutoPlay::Update() {
  pressCooldown_ -= Time::deltaTime;
  int scene = SceneManager::activeSceneIndex();
  if (scene == 1) InMenu();
  else if (scene == 2) InWorld();
}

// The menu's start button sets up a cub for a new player and goes to the
// world; without one (a bare menu) the bot does what it would.
void AutoPlay::InMenu() {
  if (worldRequested_) return;
  if (GameObject::Find("StartBtn")) {
    if (TryPress("StartBtn")) worldRequested_ = true;
    return;
  }
  worldRequested_ = true;
  PlayerTable& t = PlayerTable::Instance();
  if (Read(keys::isHaveRole) == 0) {
    t.stateType = 0;
    t.InitPlayerData(0, Random::Range(0, int(t.Y_Pool.Monsters.size())));
    Write(keys::isHaveRole, 1);
  }
  if (LevelMgr* m = LevelMgr::Instance()) m->LoadScene(2);
  else SceneManager::LoadSceneAsync(2);
}

EnemyAi* AutoPlay::PickTarget(const glm::vec3& from) {
  EnemyAi* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  for (EnemyAi* e : EnemyAi::All()) {
    if (!e->gameObject()->activeInHierarchy() || e->currentEnemyInfo.hp <= 0 || e == skip_.Get()) continue;
    float d = glm::distance(from, e->transform().position());
    if (d < bestD) { bestD = d; best = e; }
  }
  return best;
}

EnemyBorn* AutoPlay::NearestEmptySpawner(const glm::vec3& from) {
  if (spawners_.empty())
    for (GameObject* go : GameObject::All())
      if (auto* b = go->GetComponent<EnemyBorn>()) spawners_.emplace_back(b);
  EnemyBorn* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  for (auto& h : spawners_) {
    EnemyBorn* b = h.Get();
    if (!b || b->transform().childCount() > 0) continue;
    float d = glm::distance(from, b->transform().position());
    if (d < bestD) { bestD = d; best = b; }
  }
  return best;
}

// Camera-relative, as the stick is: up is where the camera looks.
void AutoPlay::WalkToward(const glm::vec3& from, const glm::vec3& to) {
  glm::vec3 d = to - from;
  d.y = 0;
  if (glm::dot(d, d) < 1e-4f) { Input::SetMove({0, 0}); return; }
  d = glm::normalize(d);
  glm::vec3 fwd(0, 0, 1), right(1, 0, 0);
  if (Camera* cam = Camera::main()) {
    fwd = cam->transform().forward();
    fwd.y = 0;
    fwd = glm::dot(fwd, fwd) > 1e-6f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
    right = glm::vec3(fwd.z, 0, -fwd.x);
  }
  Input::SetMove({glm::dot(d, right), glm::dot(d, fwd)});
}

bool AutoPlay::TryPress(const char* widget) {
  if (pressCooldown_ > 0) return false;
  pressCooldown_ = pressInterval;
  return Ui::Press(widget).ok;
}

void AutoPlay::InWorld() {
  if (worldRequested_) spawners_.clear();  // a fresh world
  worldRequested_ = false;
  PlayerCtrl* p = PlayerCtrl::Instance();
  if (!p || p->isDie) { Input::SetMove({0, 0}); return; }
  if (GameObject* eat = GameObject::Find("EatBtn"); eat && eat->activeInHierarchy()) {
    Input::SetMove({0, 0});
    if (TryPress("EatBtn")) ++eats;
    return;
  }
  glm::vec3 from = p->transform().position();
  if (GameObject* model = p->PlayerModel.Get())
    if (auto* mc = model->GetComponent<PlayerModelCtrl>(); mc && mc->AtkPos) from = mc->AtkPos->transform().position();
  EnemyAi* e = target_.Get();
  if (e && !e->gameObject()->activeInHierarchy()) e = nullptr;
  targetTime_ += Time::deltaTime;
  // A fallen target is kept a moment: standing by it brings up the eat button.
  if (e && e->currentEnemyInfo.hp <= 0 && (deadTime_ += Time::deltaTime) > 3) e = nullptr;
  if (e && targetTime_ > giveUpAfter && e->currentEnemyInfo.hp > 0) { skip_ = target_; e = nullptr; }
  if (!e) {
    e = PickTarget(from);
    target_ = Handle<EnemyAi>(e);
    targetTime_ = deadTime_ = 0;
  }
  if (!e) {
    // Nothing alive in sight: walk into the nearest region that is still empty.
    if (EnemyBorn* b = NearestEmptySpawner(from)) WalkToward(p->transform().position(), b->transform().position());
    else Input::SetMove({0, 0});
    return;
  }
  glm::vec3 to = e->transform().position();
  glm::vec3 flat = to - from;
  flat.y = 0;
  if (glm::length(flat) > biteReach) { WalkToward(p->transform().position(), to); return; }
  Input::SetMove({0, 0});
  if (e->currentEnemyInfo.hp > 0 && TryPress("AttackBtn")) ++bites;
}

}  // namespace yishou
