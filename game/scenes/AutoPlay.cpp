/*
 * Plays the game by pressing its widgets and setting the move vector, choosing again on each
 * frame. Update first compares the stored state with the last frame's to report milestones, then
 * hands over to the menu or the world by scene index, 1 or 2. Button presses go through TryPress,
 * whose one cooldown is shared by both scenes. In the world an open panel comes first, then
 * eating, then chasing and biting a target; an empty spawner is the goal when no target is left.
 * Player, targets and spawners are kept as handles and dropped when a different player appears.
 */
#include "game/scenes/AutoPlay.h"

#include <cstdio>
#include <limits>
#include <string>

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
#include "game/menus/RotaryTablePanel.h"
#include "game/menus/SelectPanel.h"
#include "game/menus/UiManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerModelCtrl.h"
#include "game/scenes/Scenario.h"
#include "game/world/LevelMgr.h"

namespace yishou {

// RunToFirstGrowth follows the bot stored here, so this must be called before it.
AutoPlay* AutoPlay::Begin() {
  GameObject* go = GameObject::Create("AutoPlay");
  DontDestroyOnLoad(go);
  instance_ = Handle<AutoPlay>(go->AddComponent<AutoPlay>());
  return instance_.Get();
}

namespace {
const char* ClassName(int state) {
  static const char* names[] = {"幼兽", "猛兽", "荒兽", "幻兽", "神兽"};
  return state >= 0 && state < 5 ? names[state] : "?";
}
}  // namespace

void AutoPlay::OnDestroy() {
  PlayerTable& t = PlayerTable::Instance();
  Say(fmt::format("summary: level {}, {} {}, {} growths, {} deaths, {} bites, {} eats", t.lv.get(),
                  ClassName(t.stateType), t.monsterName(), growths, deaths, bites, eats));
  Log::Info("autoplay: {} bites, {} eats, level {}, experience {}", bites, eats, t.lv.get(), t.exp.get());
}

// Advances in steps of 30 frames, so it can run a little past the growth or the limit. The limit
// is compared with the game clock, not with the time since the call: started at 100 s, a limit of
// 3600 leaves 3500. Without a living bot it returns at once.
void AutoPlay::RunToFirstGrowth(double maxSeconds) {
  while (Time::time < maxSeconds) {
    AutoPlay* bot = instance_.Get();
    if (!bot || bot->growths > 0) break;
    Scenario::AdvanceFrames(30);
  }
}

void AutoPlay::Update() {
  pressCooldown_ -= Time::deltaTime;
  // Runs before the scene's own step, so a death is counted before InWorld can press the restart
  // button.
  Milestones();
  int scene = SceneManager::activeSceneIndex();
  if (scene == 1) InMenu();
  else if (scene == 2) InWorld();
}

// One line per thing a player would tell a friend, stamped with game time.
void AutoPlay::Say(const std::string& line) const {
  // 125.9 s prints as [02:05]; minutes do not roll over into hours, so 3725 s prints as [62:05].
  const int s = int(Time::time);
  std::printf("[%02d:%02d] %s\n", s / 60, s % 60, line.c_str());
  std::fflush(stdout);
}

void AutoPlay::Milestones() {
  PlayerTable& t = PlayerTable::Instance();
  const int haveRole = Read(keys::isHaveRole), lv = t.lv, state = t.stateType;
  // The start values are 0 for the level and -1 for the class, so without this a save at level 5
  // would be announced as a level and a growth just reached.
  if (lastHaveRole_ < 0) {  // the first frame only takes stock
    lastHaveRole_ = haveRole;
    lastLv_ = lv;
    lastState_ = state;
  }
  // Level and class are taken over with the hatching, so the same frame does not also report them
  // as a new level and a growth.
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
    // lastState_ keeps the old class until the stored beast matches, so the test repeats each
    // frame and the growth counts once.
    ++growths;
    Say(fmt::format("growth into {}: {}", ClassName(state), t.monsterName()));
    lastState_ = state;
  }
  // Outside the world there is no player to read and the flag falls back to false. Only the change
  // from alive to dead counts, so a long death is one and a death after a revive is another.
  PlayerCtrl* p = SceneManager::activeSceneIndex() == 2 ? PlayerCtrl::Instance() : nullptr;
  const bool dead = p && p->isDie;
  if (dead && !lastDie_) {
    ++deaths;
    Say(fmt::format("death at level {}", lv));
  }
  lastDie_ = dead;
}

// The menu, screen by screen, as a player meets them.
void AutoPlay::InMenu() {
  if (pressCooldown_ > 0 || !UiManager::Instance()) return;
  auto shown = [](const char* name) {
    GameObject* g = Ui::FindWidget(name);
    return g && g->activeInHierarchy();
  };
  if (shown("MenuLoadingPanel")) return;  // on the way to the world
  if (shown("StartGameBtn")) { TryPress("StartGameBtn"); return; }
  if (shown("HatchPanel")) return;  // the bar runs
  if (shown("StartHatchBtn")) { TryPress("StartHatchBtn"); return; }
  if (shown("SelectPanel")) {
    // Two presses, one cooldown apart: mark an egg, then confirm. If the first press is refused
    // the flag stays false and another egg is drawn next time.
    if (!eggPicked_) {
      GameObject* panel = Ui::FindWidget("SelectPanel");
      const int eggs = int(panel->GetComponent<SelectPanel>()->SelectUis.size());
      eggPicked_ = TryPress(("EggBtn" + std::to_string(Random::Range(0, eggs))).c_str());
    } else {
      TryPress("ConfirmBtn");
    }
    return;
  }
  // A turning or finished wheel is only waited for; the return keeps the start button below from
  // being tried meanwhile.
  if (RotaryTablePanel* wheel = UiManager::Instance()->DrawPanel.Get(); wheel && shown("DrawPanel")) {
    if (!wheel->IsOnClickPlaying() && !wheel->DrawEnd()) TryPress("DrawBtn");
    return;
  }
  if (shown("StartBtn")) TryPress("StartBtn");
}

// At a growth level: the evolve button, then the free card of the three.
void AutoPlay::ChooseGrowthCard() {
  if (GameObject* panel = Ui::FindWidget("RoleSelectPanel"); panel && panel->activeInHierarchy()) {
    TryPress("DefaultBtn");
    return;
  }
  if (GameObject* evolve = Ui::FindWidget("EvolveBtn"); evolve && evolve->activeInHierarchy()) TryPress("EvolveBtn");
}

// True stops walking and biting for this frame, even when the cooldown held the press back.
bool AutoPlay::AnswerWorldPanels() {
  auto shown = [](const char* name) {
    GameObject* g = Ui::FindWidget(name);
    return g && g->activeInHierarchy();
  };
  if (shown("LoadingPanel")) return true;  // a restart or a realm switch under way
  if (shown("LosePanel")) {
    if (TryPress("ReStartBtn")) {
      ++restarts;
      lastLv_ = PlayerTable::Instance().lv;  // the fall is told here, not as a level reached
      Say(fmt::format("restart from the lose panel at level {}", lastLv_));
    }
    return true;
  }
  if (shown("LvUpCloseBtn")) { TryPress("LvUpCloseBtn"); return true; }
  if (shown("WinPanel")) { TryPress("ResumeBtn"); return true; }
  for (const char* close : {"RewardCloseBtn", "GuideCloseBtn", "EggPopCloseBtn", "HaopingCloseBtn"})
    if (shown(close)) { TryPress(close); return true; }
  if (shown("ItemPanel")) TryPress("GetBtn");  // a fruit on the way is eaten; the walk goes on
  return false;
}

// Straight-line distance with no upper limit. Only the latest target given up on is passed over,
// so an earlier one can be chosen again.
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

// The scan of all objects runs only while the list is empty, which InWorld makes it for a new
// world. A spawner with any child counts as filled.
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
  // Closer than 1 cm on the ground (0.01 squared is 1e-4) there is no direction worth normalising.
  if (glm::dot(d, d) < 1e-4f) { Input::SetMove({0, 0}); return; }
  d = glm::normalize(d);
  glm::vec3 fwd(0, 0, 1), right(1, 0, 0);
  if (Camera* cam = Camera::main()) {
    fwd = cam->transform().forward();
    fwd.y = 0;
    fwd = glm::dot(fwd, fwd) > 1e-6f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
    // The forward vector turned a quarter to the right: (0,0,1) gives (1,0,0). With the camera
    // looking along +x, a target at +x gives the move (0,1).
    right = glm::vec3(fwd.z, 0, -fwd.x);
  }
  Input::SetMove({glm::dot(d, right), glm::dot(d, fwd)});
}

// The cooldown starts before the press is tried, so a refused press costs the interval too. True
// means the press was accepted.
bool AutoPlay::TryPress(const char* widget) {
  if (pressCooldown_ > 0) return false;
  pressCooldown_ = pressInterval;
  return Ui::Press(widget).ok;
}

void AutoPlay::InWorld() {
  // A fresh world (after a restart too): the old spawners and targets are gone.
  if (PlayerCtrl* now = PlayerCtrl::Instance(); now != world_.Get()) {
    world_ = Handle<PlayerCtrl>(now);
    spawners_.clear();
    target_ = skip_ = {};
  }
  // Clears the menu's mark, so the egg screen after a rebirth starts with a fresh choice.
  eggPicked_ = false;
  if (AnswerWorldPanels()) { Input::SetMove({0, 0}); return; }
  PlayerCtrl* p = PlayerCtrl::Instance();
  if (!p || p->isDie) { Input::SetMove({0, 0}); return; }
  ChooseGrowthCard();
  if (GameObject* eat = GameObject::Find("EatBtn"); eat && eat->activeInHierarchy()) {
    Input::SetMove({0, 0});
    if (TryPress("EatBtn")) ++eats;
    return;
  }
  // Distances are taken from the bite point when the model has one, otherwise from the body.
  glm::vec3 from = p->transform().position();
  if (GameObject* model = p->PlayerModel.Get())
    if (auto* mc = model->GetComponent<PlayerModelCtrl>(); mc && mc->AtkPos) from = mc->AtkPos->transform().position();
  EnemyAi* e = target_.Get();
  if (e && !e->gameObject()->activeInHierarchy()) e = nullptr;
  targetTime_ += Time::deltaTime;
  // A fallen target is kept a moment: standing by it brings up the eat button.
  if (e && e->currentEnemyInfo.hp <= 0 && (deadTime_ += Time::deltaTime) > 3) e = nullptr;
  // The clock runs from the choice of the target and biting does not reset it, so a fight longer
  // than giveUpAfter is dropped as well.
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
  // Reach is measured from the bite point but the direction from the body. With the body at 0, the
  // bite point at 3 and the target at 0.5, the gap is 2.5 and the beast still heads forward.
  if (glm::length(flat) > biteReach) { WalkToward(p->transform().position(), to); return; }
  Input::SetMove({0, 0});
  // Hit points are tested first so that a fallen target does not use up the cooldown the eat
  // button needs.
  if (e->currentEnemyInfo.hp > 0 && TryPress("AttackBtn")) ++bites;
}

}  // namespace yishou
