// The bot: start-up and milestones, the widget cache, the menu, the world's
// panels, the main world (levelling, videos, claws, the way to a boss) and
// the realms (the fight, dodging, fleeing, eating, the exit). Sections
// follow that order.
#include "tools/autoplay/AutoPlay.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/data/EnemyTable.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/EnemyAi.h"
#include "game/enemies/EnemyBorn.h"
#include "game/enemies/SkillIndicator.h"
#include "game/menus/RoleItem.h"
#include "game/menus/RoleSelectPanel.h"
#include "game/menus/RotaryTablePanel.h"
#include "game/menus/SelectPanel.h"
#include "game/menus/UiManager.h"
#include "game/player/CameraCtrl.h"
#include "game/player/Egg.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerModelCtrl.h"
#include "tools/scenario/Scenario.h"
#include "game/world/ChallengePanel.h"
#include "game/world/LevelMgr.h"
#include "game/world/SceneCtrl.h"
#include "game/enemies/Trap.h"

namespace yishou {
namespace {

const char* ClassName(int state) {
  static const char* names[] = {"幼兽", "猛兽", "荒兽", "幻兽", "神兽"};
  return state >= 0 && state < 5 ? names[state] : "?";
}

constexpr const char* kBossNames[4] = {"魔鏖巨蝎", "齐天巨猿", "炼狱魔龙", "噬月巨鲲"};
constexpr const char* kRealmNames[4] = {"黄金沙漠", "旷野森林", "炎热地狱", "无尽大海"};
constexpr keys::IntKey kBeaten[4] = {keys::ScoIsDead, keys::ApeIsDead, keys::DarIsDead, keys::KunIsDead};
// The detail card's enter (the list's buttons are ChallengePanel::kRealmButtons).
constexpr const char* kListEnter = "ChallengePanel/BossPanel/Card/EnterBtn";
constexpr const char* kPopUpEnter = "BossFightPanel/Node/EnterBtn";
constexpr const char* kPopUpLater = "BossFightPanel/Node/ReturnBtn";

// One bit a beaten boss.
int BeatenMask() {
  int mask = 0;
  for (int i = 0; i < 4; ++i) mask |= (Read(kBeaten[i]) == 1) << i;
  return mask;
}

glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.z}; }

// How far the body of `target` reaches out from its centre (bosses and the
// grown egg are big): the bite point cannot come closer than that.
float BodyRadius(GameObject& target) {
  float r = 0;
  for (BoxCollider* box : target.GetComponentsInChildren<BoxCollider>(false)) {
    if (box->isTrigger) continue;
    glm::vec3 s = box->size * box->transform().lossyScale();
    r = std::max(r, 0.5f * std::max(s.x, s.z));
  }
  for (SphereCollider* ball : target.GetComponentsInChildren<SphereCollider>(false)) {
    if (ball->isTrigger) continue;
    glm::vec3 s = ball->transform().lossyScale();
    r = std::max(r, ball->radius * std::max(s.x, s.z));
  }
  return r;
}

// The point of `target`'s solid body nearest to `from` on the ground plane:
// a long boss is thin at its flank, where its longest side overstated the
// reach and the bite point stood out of reach of it.
glm::vec3 NearestBodyPoint(GameObject& target, const glm::vec3& from) {
  glm::vec3 best = target.transform().position();
  float bestGap = 1e9f;
  auto consider = [&](const glm::vec3& p) {
    const float g = glm::length(Flat(p) - Flat(from));
    if (g < bestGap) bestGap = g, best = p;
  };
  for (BoxCollider* box : target.GetComponentsInChildren<BoxCollider>(false)) {
    if (box->isTrigger) continue;
    const Transform& t = box->transform();
    const glm::vec3 scale = glm::max(glm::abs(t.lossyScale()), glm::vec3(1e-4f));
    const glm::vec3 half = 0.5f * box->size;
    const glm::vec3 local = (glm::inverse(t.rotation()) * (from - t.position())) / scale - box->center;
    consider(t.position() + t.rotation() * ((glm::clamp(local, -half, half) + box->center) * scale));
  }
  for (SphereCollider* ball : target.GetComponentsInChildren<SphereCollider>(false)) {
    if (ball->isTrigger) continue;
    const glm::vec3 c = ball->transform().position();
    const glm::vec3 s = ball->transform().lossyScale();
    const float r = ball->radius * std::max(s.x, s.z);
    const glm::vec2 d = Flat(from) - Flat(c);
    const float len = glm::length(d);
    consider(len > r ? c + glm::vec3(d.x, 0, d.y) * (r / len) : from);
  }
  return best;
}

// Divine eggs lying in the world.
std::vector<GameObject*> Eggs() {
  std::vector<GameObject*> out;
  for (Egg* e : Egg::All())
    if (e->gameObject()->activeInHierarchy()) out.push_back(e->gameObject());
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Start-up and milestones

AutoPlay* AutoPlay::Begin() {
  GameObject* go = GameObject::Create("AutoPlay");
  DontDestroyOnLoad(go);
  instance_ = Handle<AutoPlay>(go->AddComponent<AutoPlay>());
  SceneManager::OnSceneLoaded([self = instance_](int) {
    if (AutoPlay* bot = self.Get()) ++bot->sceneLoads_;
  });
  return instance_.Get();
}

void AutoPlay::OnDestroy() {
  PlayerTable& t = PlayerTable::Instance();
  Say(fmt::format("summary: level {}, {} {}, {} growths, {} deaths, {} bosses beaten, {} flights from a realm, {} bites, {} eats{}",
                  t.lv.get(), ClassName(t.stateType), t.monsterName(), growths, deaths, bossesBeaten, flees, bites, eats,
                  won ? ", won" : ""));
  Log::Info("autoplay: {} bites, {} eats, level {}, experience {}", bites, eats, t.lv.get(), t.exp.get());
}

void AutoPlay::RunToWin(double maxSeconds) {
  while (Time::time < maxSeconds) {
    AutoPlay* bot = instance_.Get();
    if (!bot || bot->won) break;
    Scenario::AdvanceFrames(30);
  }
}

void AutoPlay::Update() {
  pressCooldown_ -= Time::unscaledDeltaTime;  // a hand's pace: panels that hold the world still are answered too
  Milestones();
  int scene = SceneManager::activeSceneIndex();
  if (scene == 1) InMenu();
  else if (scene == 2) InWorld();
}

// One line per thing a player would tell a friend, stamped with game time.
void AutoPlay::Say(const std::string& line) const {
  const int s = int(Time::time);
  std::printf("[%02d:%02d] %s\n", s / 60, s % 60, line.c_str());
  std::fflush(stdout);
}

void AutoPlay::Milestones() {
  PlayerTable& t = PlayerTable::Instance();
  const int haveRole = Read(keys::isHaveRole), lv = t.lv, state = t.stateType;
  if (lastHaveRole_ < 0) {  // the first frame only takes stock
    lastHaveRole_ = haveRole;
    lastLv_ = lv;
    lastState_ = state;
    lastBeaten_ = BeatenMask();
  }
  if (haveRole == 1 && lastHaveRole_ == 0) {
    Say(fmt::format("hatched {} ({})", t.monsterName(), ClassName(state)));
    lastLv_ = lv;
    lastState_ = state;
  }
  lastHaveRole_ = haveRole;
  if (haveRole == 0) return;
  if (lv != lastLv_) Say(fmt::format("level {}", lv));
  lastLv_ = lv;
  // The class is stored when the card is chosen; the growth is done once the
  // stored beast belongs to that class.
  if (state != lastState_ && t.GetMonsterData(state, t.monsterId) != nullptr) {
    ++growths;
    Say(fmt::format("growth into {}: {}", ClassName(state), t.monsterName()));
    lastState_ = state;
  }
  const bool inWorld = SceneManager::activeSceneIndex() == 2;
  PlayerCtrl* p = inWorld ? PlayerCtrl::Instance() : nullptr;
  const bool dead = p && p->isDie;
  if (dead && !lastDie_) {
    ++deaths;
    Say(fmt::format("death at level {}", lv));
  }
  lastDie_ = dead;
  const int realm = inWorld ? RealmShowing() : -1;
  if (realm != lastRealm_) {
    if (realm >= 0) Say(fmt::format("entered {} to fight {} at level {}", kRealmNames[realm], kBossNames[realm], lv));
    else if (lastRealm_ >= 0 && inWorld) Say(fmt::format("back in the main world at level {}", lv));
    lastRealm_ = realm;
  }
  // A rebirth clears the records; only a record newly written is a victory.
  const int beaten = BeatenMask();
  for (int i = 0; i < 4; ++i)
    if ((beaten & ~lastBeaten_) & (1 << i)) {
      ++bossesBeaten;
      Say(fmt::format("beat {} at level {}", kBossNames[i], lv));
    }
  lastBeaten_ = beaten;
}

// ---------------------------------------------------------------------------
// [SECTION] Widgets

GameObject* AutoPlay::Widget(const char* nameOrPath) {
  CachedWidget& w = widgets_[nameOrPath];
  // Widgets are built with their scene, so one walk per load finds them; a
  // carrier destroyed within the scene (a panel rebuilt) is looked for once more.
  bool stale = w.loads != sceneLoads_;
  if (!stale && !w.carriers.empty())
    stale = std::none_of(w.carriers.begin(), w.carriers.end(), [](const Handle<GameObject>& h) { return h.Get(); });
  if (stale) {
    w.loads = sceneLoads_;
    w.carriers.clear();
    if (std::string_view(nameOrPath).find('/') != std::string_view::npos) {
      if (GameObject* g = Ui::FindWidget(nameOrPath)) w.carriers.emplace_back(g);
    } else {
      GameObject::ForEach([&](GameObject* g) {
        if (g->name == nameOrPath) w.carriers.emplace_back(g);
      });
    }
  }
  // A name several objects carry (the loader's cover and the world's both
  // hold a "LoadingPanel"): the one that shows is what a player sees.
  GameObject* any = nullptr;
  for (const Handle<GameObject>& h : w.carriers)
    if (GameObject* g = h.Get()) {
      if (g->activeInHierarchy()) return g;
      if (!any) any = g;
    }
  return any;
}

bool AutoPlay::Pressable(const char* widget) {
  GameObject* g = Widget(widget);
  if (!g || !g->activeInHierarchy()) return false;
  auto* b = g->GetComponent<ui::Selectable>();
  return !b || b->interactable;
}

bool AutoPlay::Answer(const char* panel, const char* button) {
  if (!Shown(panel) || !Pressable(button)) return false;
  if (pressCooldown_ > 0) return true;
  return TryPress(button);  // refused (another panel covers it): the next answer is tried
}

bool AutoPlay::Shown(const char* nameOrPath) {
  GameObject* g = Widget(nameOrPath);
  return g && g->activeInHierarchy();
}

bool AutoPlay::TryPress(const char* widget) {
  if (pressCooldown_ > 0 || !Pressable(widget)) return false;
  if (!Ui::Press(Widget(widget)).ok) return false;
  pressCooldown_ = pressInterval;
  return true;
}

// ---------------------------------------------------------------------------
// [SECTION] The menu

// The menu, screen by screen, as a player meets them.
void AutoPlay::InMenu() {
  if (pressCooldown_ > 0 || !UiManager::Instance()) return;
  if (Shown("MenuLoadingPanel")) return;  // on the way to the world
  if (Shown("StartGameBtn")) { TryPress("StartGameBtn"); return; }
  if (Shown("HatchPanel")) return;  // the bar runs
  if (Shown("StartHatchBtn")) { TryPress("StartHatchBtn"); return; }
  if (Shown("SelectPanel")) {
    if (!eggPicked_) {
      GameObject* panel = Widget("SelectPanel");
      const int eggs = int(panel->GetComponent<SelectPanel>()->SelectUis.size());
      eggPicked_ = TryPress(("EggBtn" + std::to_string(Random::Range(0, eggs))).c_str());
    } else {
      TryPress("ConfirmBtn");
    }
    return;
  }
  if (RotaryTablePanel* wheel = UiManager::Instance()->DrawPanel.Get(); wheel && Shown("DrawPanel")) {
    if (!wheel->IsOnClickPlaying() && !wheel->DrawEnd()) TryPress("DrawBtn");
    return;
  }
  if (Shown("StartBtn")) TryPress("StartBtn");
}

// ---------------------------------------------------------------------------
// [SECTION] The world's panels

// At a growth level: the evolve button, then the strongest of the three
// cards (the two that cost a video are free on the desktop).
void AutoPlay::ChooseGrowthCard() {
  GameObject* panel = Widget("RoleSelectPanel");
  if (panel && panel->activeInHierarchy()) {
    if (Shown("RoleSelectPopup")) { TryPress("RoleVideoBtn"); return; }
    auto* rs = panel->GetComponent<RoleSelectPanel>();
    const PlayerTable& t = PlayerTable::Instance();
    const MonsterPool* pool = rs ? t.PoolFor(rs->TmpStateType + 1) : nullptr;
    int best = 0;
    float bestScore = -1;
    for (int i = 0; pool && i < 3; ++i) {
      RoleItem* item = rs->roleItems[size_t(i)].Get();
      if (!item || item->index < 0 || item->index >= int(pool->Monsters.size())) continue;
      const MonsterData& m = pool->Monsters[size_t(item->index)];
      const float score = m.atkValue + m.def + m.hp / 5;
      if (score > bestScore) { bestScore = score; best = i; }
    }
    static const char* const kCards[3] = {"DefaultBtn", "SelectBtn1", "SelectBtn2"};
    TryPress(kCards[best]);
    return;
  }
  if (Shown("EvolveBtn")) TryPress("EvolveBtn");
}

bool AutoPlay::AnswerWorldPanels() {
  if (Shown("LoadingPanel")) return true;  // a restart or a realm switch under way
  if (Shown("WinPanel")) {
    if (!won) Say(fmt::format("win panel at level {}", PlayerTable::Instance().lv.get()));
    won = true;
    return true;
  }
  // A revival costs a video, which is free here, and keeps the level; but
  // where it fell again soon after, the restart (with its penalty) takes it
  // out of there.
  if (Answer("RevivePanel", "ReviveBtn")) {
    lastRevive_ = Time::time;
    return true;
  }
  if (Shown("LosePanel")) {
    // With videos off the revive is done on this press (no question after
    // it), so the time of the last one is taken here too: the bot revived in
    // place among a pack a thousand times over instead of restarting.
    if (Time::time - lastRevive_ > 90 && TryPress("AdReceiveBtn")) {
      lastRevive_ = Time::time;
      return true;
    }
    if (TryPress("ReStartBtn")) {
      ++restarts;
      lastLv_ = PlayerTable::Instance().lv;  // the fall is told here, not as a level reached
      Say(fmt::format("restart from the lose panel at level {}", lastLv_));
    }
    return true;
  }
  if (Answer("LvUpCloseBtn", "LvUpCloseBtn")) return true;
  if (AnswerBossPanels()) return true;
  for (const char* close : {"RewardCloseBtn", "GuideCloseBtn", "EggPopCloseBtn", "HaopingCloseBtn"})
    if (Answer(close, close)) return true;
  // The boost and the egg call are paid by a video, which costs nothing here.
  if (Answer("ExpPopupPanel", "ExpPopupOkay") || Answer("EggFallPanel", "EggFallOkayBtn")) return true;
  if (Answer("PropSelectPanel", "PropDefaultBtn")) return true;
  if (Answer("SettingPanel", aim_ == Aim::Flee ? "TranslateBtn" : "SettingCloseBtn")) return true;
  if (Answer("PausePanel", "ContinueBtn")) return true;
  if (Shown("ItemPanel")) TryPress("GetBtn");  // a fruit on the way is eaten; the walk goes on
  return false;
}

// The confirmation of a portal, the boss pop-up and the boss list.
bool AutoPlay::AnswerBossPanels() {
  if (Shown("BossTipPanel")) {
    // Into a realm when heading for its boss, out of one once the boss is eaten;
    // a portal brushed on the way elsewhere is declined.
    const bool wanted = RealmShowing() < 0 ? aim_ == Aim::ToBoss : leaving_;
    TryPress(wanted ? "ConfirmBtn" : "BossTipCloseBtn");
    return true;
  }
  if (GameObject* pop = Widget("BossFightPanel"); pop && pop->activeInHierarchy() && pop->transform().localScale().x > 0.5f) {
    const int boss = NextBoss();
    const bool ready = boss >= 0 && PlayerTable::Instance().lv >= RecommendedLevel(boss) && HealthAbove(0.9f);
    if (ready) aim_ = Aim::ToBoss;
    TryPress(ready ? kPopUpEnter : kPopUpLater);
    return true;
  }
  if (Shown("ChallengePanel")) {
    const int boss = NextBoss();
    if (aim_ != Aim::ToBoss || boss < 0) TryPress("ListCloseBtn");
    else if (Shown("BossPanel")) TryPress(kListEnter);
    else TryPress(ChallengePanel::kRealmButtons[boss]);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// [SECTION] The world

int AutoPlay::NextBoss() {
  for (int i = 0; i < 4; ++i)
    if (Read(kBeaten[i]) != 1) return i;
  return -1;
}

int AutoPlay::RecommendedLevel(int boss) {
  static const EnemyType kinds[4] = {EnemyType::巨蝎, EnemyType::血猿, EnemyType::火龙, EnemyType::巨鲲};
  return boss < 0 || boss > 3 ? 1 << 30 : EnemyTable::Instance().GetEnemyInfo(kinds[boss]).lv;
}

int AutoPlay::RealmShowing() {
  SceneCtrl* sc = SceneCtrl::Instance();
  if (!sc) return -1;
  const Handle<GameObject>* realms[4] = {&sc->DesertScene, &sc->ForestScene, &sc->VolcanoScene, &sc->SeaScene};
  for (int i = 0; i < 4; ++i)
    if (GameObject* g = realms[i]->Get(); g && g->activeSelf()) return i;
  return -1;
}

bool AutoPlay::HealthAbove(float share) {
  const PlayerTable& t = PlayerTable::Instance();
  return t.maxHp > 0 && t.hp >= share * t.maxHp;
}

glm::vec3 AutoPlay::BitePoint(PlayerCtrl& p) const {
  if (GameObject* model = p.PlayerModel.Get())
    if (auto* mc = model->GetComponent<PlayerModelCtrl>(); mc && mc->AtkPos) return mc->AtkPos->transform().position();
  return p.transform().position();
}

void AutoPlay::InWorld() {
  // A fresh world (after a restart too): the old targets are gone.
  if (PlayerCtrl* now = PlayerCtrl::Instance(); now != world_.Get()) {
    world_ = Handle<PlayerCtrl>(now);
    target_ = {};
    skipped_.clear();
    spawners_.clear();
    aim_ = Aim::Level;
  }
  eggPicked_ = false;
  if (AnswerWorldPanels() || won) { Input::SetMove({0, 0}); return; }
  PlayerCtrl* p = PlayerCtrl::Instance();
  if (!p || p->isDie) { Input::SetMove({0, 0}); return; }
  ChooseGrowthCard();
  // The eat button, unless presses on it have stopped doing anything.
  eatRest_ -= Time::deltaTime;
  if (eatRest_ <= 0 && Pressable("EatBtn")) {
    Input::SetMove({0, 0});
    if (TryPress("EatBtn")) {
      ++eats;
      if (++eatPresses_ > 6) {
        eatPresses_ = 0;
        eatRest_ = 5;
      }
    }
    return;
  }
  if (!Shown("EatBtn")) eatPresses_ = 0;
  aimTime_ += Time::deltaTime;
  Unstick(p->transform().position());
  if (Time::time >= nextClawScan_) {  // claws are few and short-lived: a look five times a second
    nextClawScan_ = Time::time + 0.2;
    claws_.clear();
    for (Trap* claw : Trap::All())
      if (!claw->isDown && claw->gameObject()->activeInHierarchy()) claws_.emplace_back(claw);
  }
  dangers_.clear();
  for (const Handle<Trap>& h : claws_)
    if (Trap* claw = h.Get(); claw && !claw->isDown) dangers_.push_back({claw->transform().position(), 4.5f});
  const int realm = RealmShowing();
  if (realm >= 0) InRealm(*p, realm);
  else InMainWorld(*p);
}

// A walk that has not got a metre further in two seconds is held up.
void AutoPlay::Unstick(const glm::vec3& at) {
  detour_ -= Time::deltaTime;
  if (!walking_) stuckTime_ = 0;
  walking_ = false;  // the walks of this frame say again
  stuckTime_ += Time::deltaTime;
  if (glm::distance(Flat(at), Flat(stuckFrom_)) > 1) {
    stuckFrom_ = at;
    stuckTime_ = 0;
  } else if (stuckTime_ > 2) {
    stuckTime_ = 0;
    detour_ = 1.5f;
    detourSide_ = -detourSide_;
    if (++detours_ > 3) {  // a target it cannot reach is given up
      GiveUp();
      detours_ = 0;
    }
  }
}

// Steps out of the nearest danger that covers the player.
bool AutoPlay::Dodge(const glm::vec3& at) {
  for (const auto& [centre, radius] : dangers_) {
    glm::vec2 away = Flat(at) - Flat(centre);
    float d = glm::length(away);
    if (d > radius) continue;
    away = d > 0.1f ? away / d : glm::vec2(1, 0);
    const glm::vec2 to = Flat(centre) + away * (radius + 2);
    WalkToward(at, {to.x, at.y, to.y});
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// [SECTION] The main world

void AutoPlay::InMainWorld(PlayerCtrl& p) {
  const glm::vec3 at = p.transform().position();
  if (Dodge(at)) return;
  if (aim_ == Aim::Flee) aim_ = Aim::Level;  // out of the realm: heal while levelling
  const int boss = NextBoss();
  const int lv = PlayerTable::Instance().lv;
  if (boss >= 0 && lv >= RecommendedLevel(boss)) {
    // Back to full health first; once on the way, only a real beating turns it back.
    if (aim_ != Aim::ToBoss && HealthAbove(0.95f)) {
      aim_ = Aim::ToBoss;
      aimTime_ = 0;
    } else if (aim_ == Aim::ToBoss && !HealthAbove(0.6f)) {
      aim_ = Aim::Level;
    }
  } else {
    aim_ = Aim::Level;
  }
  if (aim_ == Aim::ToBoss) GoToBoss(p, boss);
  else Level(p);
}

void AutoPlay::GoToBoss(PlayerCtrl& p, int boss) {
  SceneCtrl* sc = SceneCtrl::Instance();
  const Handle<GameObject>* doors[4] = {&sc->DesertSceneDoor, &sc->ForestSceneDoor, &sc->VolcanoSceneDoor, &sc->SeaSceneDoor};
  GameObject* door = doors[boss]->Get();
  const glm::vec3 at = p.transform().position();
  if (door && door->activeInHierarchy() && aimTime_ < portalWalk) {
    WalkToward(at, door->transform().position());
    return;
  }
  // The portal is far or out of reach: the boss list teleports at once.
  Input::SetMove({0, 0});
  TryPress("ChallengeBtn");
}

void AutoPlay::CallVideos(const glm::vec3& at) {
  if (Time::time < nextVideoTry_) return;
  nextVideoTry_ = Time::time + 1;
  if (TryPress("ExpUpBtn")) return;
  // One egg at a time: eggs left lying pile up (and weigh on the physics).
  for (GameObject* egg : Eggs())
    if (!Skipped(egg) && glm::distance(Flat(at), Flat(egg->transform().position())) < 40) return;
  TryPress("EggCallBtn");
}

void AutoPlay::Level(PlayerCtrl& p) {
  const glm::vec3 at = p.transform().position();
  // Badly hurt: away from whatever bites and back to health (it mends out of a fight).
  if (!HealthAbove(0.35f)) resting_ = true;
  else if (HealthAbove(0.9f)) resting_ = false;
  restTime_ = resting_ ? restTime_ + Time::deltaTime : 0;
  SceneCtrl* sc = SceneCtrl::Instance();
  Transform* region = sc ? sc->GetBornPoint(PlayerTable::Instance().lv) : nullptr;
  const glm::vec3 centre = region ? region->position() : at;
  // A rest keeps to the region; one that a chaser never lets mend ends in a
  // fight (fleeing on ran the beast into the world's edge for hours).
  if (resting_ && restTime_ < restAtMost) {
    if (glm::distance(Flat(at), Flat(centre)) > 60) WalkToward(at, centre);
    else Rest(at);
    return;
  }
  CallVideos(at);
  GameObject* e = target_.Get();
  // Gone, or left far behind (a growth or a restart puts the beast elsewhere).
  if (e && (!e->activeInHierarchy() || glm::distance(Flat(at), Flat(e->transform().position())) > 60)) e = nullptr;
  targetTime_ += Time::deltaTime;
  auto hpOf = [](GameObject* g) {
    if (auto* ai = g->GetComponent<EnemyAi>()) return ai->currentEnemyInfo.hp;
    if (auto* egg = g->GetComponent<Egg>()) return egg->Body().Hp();
    return 0.f;
  };
  // A fallen target is kept a moment: standing by it brings up the eat button.
  if (e && hpOf(e) <= 0 && (deadTime_ += Time::deltaTime) > 3) e = nullptr;
  if (e && targetTime_ > giveUpAfter && hpOf(e) > 0) {
    GiveUp();
    e = nullptr;
  }
  if (!e) {
    e = PickTarget(at, centre, 45);
    target_ = Handle<GameObject>(e);
    targetTime_ = deadTime_ = 0;
    detours_ = 0;
  }
  if (!e) {
    // Nothing alive in sight: into the next spawner of the region of the level
    // (a spawner shows its enemies, or fills, while the beast is inside).
    if (EnemyBorn* b = NextSpawner(at, centre)) WalkToward(at, b->transform().position());
    else if (glm::distance(Flat(at), Flat(centre)) > 4) WalkToward(at, centre);
    else Input::SetMove({0, 0});
    return;
  }
  if (hpOf(e) <= 0) {  // lying there: stand by it until the eat button shows
    if (glm::distance(Flat(BitePoint(p)), Flat(e->transform().position())) > BodyRadius(*e) + 1) WalkToward(at, e->transform().position());
    else Input::SetMove({0, 0});
    return;
  }
  Fight(p, *e, BodyRadius(*e), true);
}

void AutoPlay::Rest(const glm::vec3& at) {
  target_ = {};
  glm::vec2 away(0);
  for (EnemyAi* e : EnemyAi::All()) {
    if (!e->gameObject()->activeInHierarchy() || e->currentEnemyInfo.hp <= 0) continue;
    const glm::vec2 d = Flat(at) - Flat(e->transform().position());
    const float len = glm::length(d);
    if (len < 25 && len > 0.01f) away += d / (len * len);
  }
  if (glm::dot(away, away) < 1e-8f) {
    Input::SetMove({0, 0});
    return;
  }
  const glm::vec2 to = Flat(at) + 10.f * glm::normalize(away);
  WalkToward(at, {to.x, at.y, to.y});
}

// A target it could not reach or bite in time is left alone from then on.
void AutoPlay::GiveUp() {
  if (target_) skipped_.push_back(target_);
  if (skipped_.size() > 16) skipped_.erase(skipped_.begin());
  target_ = {};
}

bool AutoPlay::Skipped(const GameObject* g) const {
  return std::any_of(skipped_.begin(), skipped_.end(), [g](const Handle<GameObject>& h) { return h.Get() == g; });
}

EnemyBorn* AutoPlay::NextSpawner(const glm::vec3& at, const glm::vec3& centre) {
  if (spawners_.empty())
    for (GameObject* go : GameObject::All())
      if (auto* b = go->GetComponent<EnemyBorn>()) spawners_.emplace_back(b);
  EnemyBorn* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  for (auto& h : spawners_) {
    EnemyBorn* b = h.Get();
    if (!b || b->isPlayerIn || glm::distance(Flat(centre), Flat(b->transform().position())) > 45) continue;
    const float d = glm::distance(Flat(at), Flat(b->transform().position()));
    if (d < bestD) { bestD = d; best = b; }
  }
  return best;
}

// The nearest living enemy (or divine egg) near the region of the level, or
// anything alive right beside the player.
GameObject* AutoPlay::PickTarget(const glm::vec3& from, const glm::vec3& around, float radius) {
  GameObject* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  auto consider = [&](GameObject* g, float bonus) {
    if (!g->activeInHierarchy() || Skipped(g)) return;
    const float d = glm::distance(Flat(from), Flat(g->transform().position()));
    if (d > 8 && glm::distance(Flat(around), Flat(g->transform().position())) > radius && bonus == 0) return;
    if (d - bonus < bestD) { bestD = d - bonus; best = g; }
  };
  for (EnemyAi* e : EnemyAi::All())
    if (e->currentEnemyInfo.hp > 0 && e->enemyType != EnemyType::巨鲲) consider(e->gameObject(), 0);
  // An egg is worth a walk: it holds about half a level.
  static const int eggLayer = LayerMask::NameToLayer("Egg");
  for (GameObject* g : Eggs())
    if (g->layer == eggLayer && glm::distance(Flat(from), Flat(g->transform().position())) < 40) consider(g, 40);
  return best;
}

// The next corner of the way over the ground to `to` (around water, rocks
// and cliffs), the way looked at again every second and a half.
glm::vec3 AutoPlay::NextCorner(const glm::vec3& from, const glm::vec3& to) {
  if (Time::time >= pathAt_ + 1.5 || glm::distance(Flat(to), Flat(pathTo_)) > 3) {
    NavPath way = NavMesh::CalculatePath(from, to);
    path_ = way.status == NavPath::Status::Invalid ? std::vector<glm::vec3>{} : std::move(way.corners);
    pathAt_ = Time::time;
    pathTo_ = to;
  }
  while (!path_.empty() && glm::distance(Flat(from), Flat(path_.front())) < 1.5f) path_.erase(path_.begin());
  return path_.empty() ? to : path_.front();
}

// Camera-relative, as the stick is: up is where the camera looks.
void AutoPlay::WalkToward(const glm::vec3& from, const glm::vec3& dest) {
  const glm::vec3 to = glm::distance(Flat(from), Flat(dest)) > 6 ? NextCorner(from, dest) : dest;
  glm::vec3 d = to - from;
  d.y = 0;
  if (glm::dot(d, d) < 1e-4f) { Input::SetMove({0, 0}); return; }
  d = glm::normalize(d);
  walking_ = true;
  // Held up by a rock or a bank: a few steps to the side, then on again.
  if (detour_ > 0) d = glm::vec3(-d.z * detourSide_, 0, d.x * detourSide_);
  const glm::vec3 fwd = Euler({0, CameraCtrl::ViewYaw(), 0}) * glm::vec3(0, 0, 1);
  const glm::vec3 right(fwd.z, 0, -fwd.x);
  Input::SetMove({glm::dot(d, right), glm::dot(d, fwd)});
}

void AutoPlay::Fight(PlayerCtrl& p, GameObject& target, float reach, bool useSkill) {
  const glm::vec3 at = p.transform().position(), to = target.transform().position();
  const float gap = glm::distance(Flat(BitePoint(p)), Flat(to));
  if (gap > biteReach + reach) {
    WalkToward(at, to);
    return;
  }
  // Pressed into it (or standing on it): a step back, so the bite lands in front.
  const glm::vec2 off = Flat(at) - Flat(to);
  if (glm::length(off) < std::max(1.f, 0.5f * reach)) {
    const glm::vec2 back = glm::length(off) > 0.01f ? glm::normalize(off) : glm::vec2(1, 0);
    const glm::vec2 step = Flat(at) + 4.f * back;
    WalkToward(at, {step.x, at.y, step.y});
    return;
  }
  // Face it first: the bite lands in front of the beast.
  glm::vec3 facing = p.transform().forward();
  if (GameObject* model = p.PlayerModel.Get()) facing = model->transform().forward();
  const glm::vec2 toTarget = Flat(to) - Flat(at);
  if (glm::length(toTarget) > 0.5f && glm::dot(glm::normalize(Flat(facing)), glm::normalize(toTarget)) < 0.7f) {
    WalkToward(at, to);
    return;
  }
  Input::SetMove({0, 0});
  if (useSkill && TryPress("SkillBtn")) return;
  if (TryPress("AttackBtn")) ++bites;
}

// ---------------------------------------------------------------------------
// [SECTION] The realms

void AutoPlay::InRealm(PlayerCtrl& p, int realm) {
  const glm::vec3 at = p.transform().position();
  SceneCtrl* sc = SceneCtrl::Instance();
  const Handle<GameObject>* realms[4] = {&sc->DesertScene, &sc->ForestScene, &sc->VolcanoScene, &sc->SeaScene};
  GameObject* root = realms[realm]->Get();
  // The boss of this realm: a boss brain, or the sea boss's enemy brain.
  GameObject* boss = nullptr;
  float hp = 0;
  for (BossAI* b : BossAI::All())
    if (b->gameObject()->activeInHierarchy() && b->transform().IsChildOf(&root->transform())) {
      boss = b->gameObject();
      hp = b->currentEnemyInfo.hp;
      if (SkillIndicator* si = b->skillIndicator.Get(); si && si->gameObject()->activeInHierarchy())
        dangers_.push_back({si->transform().position(), si->radius + 0.8f});
    }
  for (EnemyAi* e : EnemyAi::All())
    if (e->enemyType == EnemyType::巨鲲 && e->gameObject()->activeInHierarchy()) {
      boss = e->gameObject();
      hp = e->currentEnemyInfo.hp;
    }
  // The sea boss's water is taken, not dodged: its warnings cover the ground
  // most of the time, and a beast that kept stepping aside would never bite.
  // Eaten (its body gone, the record on its way): out through the exit, which
  // shows where the boss fell, often right under the beast.
  leaving_ = Read(kBeaten[realm]) == 1 || !boss;
  if (leaving_) {
    aim_ = Aim::Level;
    Transform* exit = root->transform().Find("BigSceneDoor");
    if (!exit || !exit->gameObject()->activeInHierarchy()) {
      Input::SetMove({0, 0});
      return;
    }
    // Standing in it already asks nothing: out of the ring and back in.
    const bool onIt = glm::distance(Flat(at), Flat(exit->position())) < 2.5f;
    backOff_ = onIt && (onExit_ += Time::deltaTime) > 1.5f ? 1.5f : backOff_ - Time::deltaTime;
    if (backOff_ > 0) {
      onExit_ = 0;
      const glm::vec3 away = 2.f * at - exit->position();
      WalkToward(at, glm::distance(at, exit->position()) < 0.1f ? at + glm::vec3(5, 0, 0) : away);
    } else {
      WalkToward(at, exit->position());
    }
    return;
  }
  if (boss && hp > 0 && !HealthAbove(fleeBelow)) {
    // Losing: back to the main world through the settings, to heal and grow.
    if (aim_ != Aim::Flee) {
      aim_ = Aim::Flee;
      ++flees;
      Say(fmt::format("leaving {} at level {} with {} hit points; {} keeps {}", kRealmNames[realm],
                      PlayerTable::Instance().lv.get(), int(PlayerTable::Instance().hp.get()), kBossNames[realm], int(hp)));
    }
    Input::SetMove({0, 0});
    TryPress("SetBtn");
    return;
  }
  aim_ = Aim::ToBoss;
  if (Dodge(at)) return;
  if (hp <= 0) {  // fallen: stand by it until the eat button shows
    if (glm::distance(Flat(BitePoint(p)), Flat(boss->transform().position())) > BodyRadius(*boss) + 1)
      WalkToward(at, boss->transform().position());
    else Input::SetMove({0, 0});
    return;
  }
  // Bites that have not told in twenty seconds (the beast up on the boss's
  // back, the boss turning under it): some room, so it comes at the front.
  if (hp != bossHpSeen_) {
    bossHpSeen_ = hp;
    bossHpAt_ = Time::time;
  } else if (Time::time - bossHpAt_ > 20) {
    bossHpAt_ = Time::time;
    standOff_ = Time::time + 3;
  }
  if (Time::time < standOff_) {
    const glm::vec2 off = Flat(at) - Flat(boss->transform().position());
    const glm::vec2 step = Flat(at) + 8.f * (glm::length(off) > 0.01f ? glm::normalize(off) : glm::vec2(1, 0));
    WalkToward(at, {step.x, at.y, step.y});
    return;
  }
  // Close enough by its body, not by its centre: else walk at its nearest point.
  const glm::vec3 body = NearestBodyPoint(*boss, BitePoint(p));
  if (glm::length(Flat(body) - Flat(BitePoint(p))) > biteReach) {
    WalkToward(at, body);
    return;
  }
  Fight(p, *boss, BodyRadius(*boss), true);
}

}  // namespace yishou
