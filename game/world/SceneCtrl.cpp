/*
 * Runs the world scene around the beast: sky and sunlight, landing spots, portals, the move into a
 * boss realm and the announcements tied to levels. Awake installs hooks in PlayerTable and
 * WorldLink, so level changes and landing requests reach the live controller, and Start then puts
 * the scene in its main-world state. A level change passes through LvEvent, which points out new
 * regions, publishes events and opens portals. Entering a realm swaps the active scene roots,
 * moves the player and finishes the job in delayed callbacks. The InBossRoom preference links the
 * two paths: while it is set, the dragon and egg events are dropped.
 */
#include "game/world/SceneCtrl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Physics.h"
#include "engine/render/Lighting.h"
#include "engine/tween/Tween.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/enemies/BornPoint.h"
#include "game/enemies/EnemyAi.h"
#include "game/enemies/EnemyBorn.h"
#include "game/rules/Protection.h"
#include "engine/nav/NavMesh.h"
#include <glm/gtc/constants.hpp>
#include "game/host/ADManager.h"
#include "game/services/Analytics.h"
#include "game/services/TipLine.h"
#include "game/services/MusicManager.h"
#include "game/player/CameraCtrl.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/WorldLink.h"
#include "game/world/BossFightPanel.h"
#include "game/world/GameManager.h"

namespace yishou {
namespace {

// Kept in the preferences rather than in a field: EnterBossScene sets it to 1 and Start clears it.
bool InBossRoom() { return Read(keys::InBossRoom) != 0; }

// Every ten levels from `first` up to 94.
bool EveryTenFrom(int lv, int first) { return lv >= first && lv <= 96 && (lv - first) % 10 == 0; }

constexpr float kDragonDark = 0.3f;
constexpr float kSkyFade = 3;
// Counted from the moment the darkening starts: 3 seconds of fade, 20 of full dark, then the fade
// back begins.
constexpr float kDragonSeconds = 23;

}  // namespace

SceneCtrl* SceneCtrl::Instance() { return instance_.Get(); }

// --- lifetime ---

void SceneCtrl::Awake() {
  // The newest controller to wake takes over the instance and both hooks. The hooks hold a handle
  // and look it up on each call, so one that outlives its controller does nothing.
  instance_ = Handle<SceneCtrl>(this);
  Handle<SceneCtrl> self(this);
  PlayerTable::lvEventHook = [self](int lv) {
    if (SceneCtrl* s = self.Get()) s->LvEvent(lv);
  };
  WorldLink::landing = [self](int lv, bool clearOfPack) -> std::optional<glm::vec3> {
    const SceneCtrl* s = self.Get();
    if (!s) return std::nullopt;
    // A landing clear of enemies may still end up closer than wanted, so the same spot is handed
    // to LandingGrace, which decides whether protection is due. The plain landing gives the
    // region's own point, or nullopt when there is no region.
    if (clearOfPack) {
      const glm::vec3 at = s->SafeLanding(lv);
      LandingGrace(at);
      return at;
    }
    if (Transform* born = s->GetBornPoint(lv)) return born->position();
    return std::nullopt;
  };
  subscriptions_ += EventBus::On<ev::EnterBossScene>([self](const ev::EnterBossScene& e) {
    if (SceneCtrl* s = self.Get()) s->EnterBossScene(e.realm);
  });
}

void SceneCtrl::Start() {
  if (!dirLight) dirLight = Handle<Light>(Light::main());
  // With no sky list assigned, the scene's current skybox becomes entry 0, so SetSky(0) still has
  // a material to use.
  if (skyboxMate.empty() && RenderSettings::skybox) skyboxMate.push_back(RenderSettings::skybox);
  InitData();
  for (auto* realm : {&DesertScene, &ForestScene, &VolcanoScene, &SeaScene})
    if (GameObject* g = realm->Get()) g->SetActive(false);
  // Every stay begins in the main world: a flag left by a stay that ended in
  // a realm (a pause to the menu, a restart, the win panel's reincarnation)
  // would keep the dragon and the divine egg away for good.
  Write(keys::InBossRoom, 0);
  OpenPortals();
  Handle<SceneCtrl> self(this);
  subscriptions_ += EventBus::On<ev::BossComing>([self] {
    if (SceneCtrl* s = self.Get()) s->OnBossComing();
  });
}

void SceneCtrl::OnDestroy() {
  // A controller that has already been replaced must leave the hooks alone, since by then they
  // belong to its successor.
  if (instance_.Get() == this) {
    instance_ = {};
    PlayerTable::lvEventHook = nullptr;
    WorldLink::landing = nullptr;
  }
}

// --- sky ---

Material* SceneCtrl::Sky() const { return RenderSettings::skybox.get(); }

// Resets exposure and light to full brightness whatever state the material arrived in; the
// rotation continues from the stored angle.
void SceneCtrl::InitData() {
  if (Material* m = Sky()) {
    m->SetFloat("_Exposure", 1);
    m->SetFloat("_Rotation", v);
  }
  if (Light* l = dirLight.Get()) l->color = {1, 1, 1, 1};
}

// Changes the sky for one in the list. A bad index or an empty slot keeps the current sky, and the
// new material takes over the current angle so the turning does not jump.
void SceneCtrl::SetSky(int index) {
  if (index < 0 || index >= int(skyboxMate.size()) || !skyboxMate[size_t(index)]) {
    Log::Warn("SceneCtrl: no sky material {}", index);
    return;
  }
  RenderSettings::skybox = skyboxMate[size_t(index)];
  RenderSettings::skybox->SetFloat("_Rotation", v);
}

float SceneCtrl::TurnSky(float v, float step, float speed) {
  v += step * speed;
  // A full turn starts again at 0 rather than carrying the remainder.
  if (!(v < 360) || !std::isfinite(v) || v < 0) return 0;
  return v;
}

void SceneCtrl::FixedUpdate() {
  v = TurnSky(v, Time::fixedDeltaTime, Speed);
  if (Material* m = Sky()) m->SetFloat("_Rotation", v);
}

// Fades sky exposure and sunlight together. The direction is read from the arguments: 1 to 0.3 is
// a darkening, which dims the light to a quarter and rumbles again at the end, while 0.3 to 1
// brings back white light.
void SceneCtrl::TweenExposure(float from, float to) {
  // The current skybox is looked up at every step, so a SetSky in mid-fade hands the rest of the
  // fade to the new material.
  Tween::FromTo([](float e) { if (Material* m = RenderSettings::skybox.get()) m->SetFloat("_Exposure", e); }, from, to,
                kSkyFade)
      .SetTarget(this)
      .OnStart([] { MusicManager::PlaySound(Sound::SkyRumble); })
      .OnComplete([to, darkening = to < from] {
        if (darkening) MusicManager::PlaySound(Sound::SkyRumble);
        if (Material* m = RenderSettings::skybox.get()) m->SetFloat("_Exposure", to);
      });
  Handle<Light> light = dirLight;
  if (Light* l = light.Get()) {
    const glm::vec4 end = to < from ? glm::vec4(0.25f, 0.25f, 0.25f, 1) : glm::vec4(1);
    Tween::To([light] { Light* l = light.Get(); return l ? l->color : glm::vec4(1); },
              [light](glm::vec4 c) { if (Light* l = light.Get()) l->color = c; }, end, kSkyFade)
        .SetTarget(l);
  }
}

// Plays the dragon's visit as two nested delays: dark after 0.5 seconds, normal again 23 seconds
// later. Each step looks the controller up afresh because the scene may have gone in between.
void SceneCtrl::OnBossComing() {
  Handle<SceneCtrl> self(this);
  TimeManager::DelayCallBack(0.5f, [self] {
    SceneCtrl* s = self.Get();
    if (!s) return;
    s->Speed += 1;
    s->TweenExposure(1, kDragonDark);
    TimeManager::DelayCallBack(kDragonSeconds, [self] {
      SceneCtrl* s = self.Get();
      if (!s) return;
      // Set to the normal speed rather than lowered by 1, so visits that overlap cannot leave the
      // sky turning faster.
      s->Speed = kNormalSpeed;
      s->TweenExposure(kDragonDark, 1);
      MusicManager::PlayMusic(Music::WorldTheme);
      TipLine::Tip("巨龙离去,天空恢复正常!");
      if (CameraCtrl* cam = CameraCtrl::Instance())
        if (VirtualCameraRig* rig = cam->VirtualCamera.Get()) rig->farClipPlane = 80;
    });
  });
}

// --- regions, portals, realms ---

Transform* SceneCtrl::GetBornPoint(int lv) const {
  GameObject* g = nullptr;
  if (lv >= 1 && lv <= 10) g = XLY.Get();
  else if (lv >= 11 && lv <= 15) g = JXHA.Get();
  else if (lv >= 16 && lv <= 20) g = ZHD.Get();
  else if (lv >= 21 && lv <= 25) g = HKPY.Get();
  else if (lv >= 26 && lv <= 30) g = FYP.Get();
  else if (lv >= 31 && lv <= 35) g = SSY.Get();
  else if (lv >= 36 && lv <= 40) g = PYG.Get();
  else g = WLY.Get();
  if (!g) Log::Error("SceneCtrl: no spawn region for level {}", lv);
  return g ? &g->transform() : nullptr;
}

namespace {
constexpr float kLandingClear = 20;       // metres to the nearest living enemy
constexpr float kLandingGraceSeconds = 3;

// Distance on the ground plane; height is ignored, so an enemy on a ledge right above counts as 0
// metres away.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// How far `p` is from harm: the nearest living enemy, or the edge of a
// spawning sphere (it fills with enemies the moment the beast walks in).
float Clearance(const glm::vec3& p, const std::vector<EnemyBorn*>& spawners) {
  // Stays at this huge value when there is nothing to fear. Inside a spawning sphere the result
  // turns negative: 10 metres from the centre of a 15 metre sphere gives -5.
  float best = 1e9f;
  for (EnemyAi* e : EnemyAi::All()) {
    if (!e->gameObject()->activeInHierarchy() || e->isDying || e->currentEnemyInfo.hp <= 0) continue;
    best = std::min(best, Flat(e->transform().position(), p));
  }
  for (EnemyBorn* s : spawners) best = std::min(best, Flat(s->transform().position(), p) - s->radius);
  return best;
}

// Walks all game objects, so SafeLanding calls it once and passes the list to each Clearance
// check.
std::vector<EnemyBorn*> Spawners() {
  std::vector<EnemyBorn*> out;
  for (GameObject* g : GameObject::All())
    if (EnemyBorn* s = g->activeInHierarchy() ? g->GetComponent<EnemyBorn>() : nullptr) out.push_back(s);
  return out;
}
}  // namespace

// Searches outward from the region's point: the centre, then eight directions on rings 12 to 48
// metres out. It stops as soon as the best spot has 20 metres of clearance; if none has, the
// clearest one found is returned.
glm::vec3 SceneCtrl::SafeLanding(int lv) const {
  Transform* born = GetBornPoint(lv);
  // Without a region the beast stays where it is, or the origin is used when there is no player.
  if (!born) return PlayerCtrl::Instance() ? PlayerCtrl::Instance()->transform().position() : glm::vec3(0);
  const glm::vec3 centre = born->position();
  const std::vector<EnemyBorn*> spawners = Spawners();
  glm::vec3 best = centre;
  float bestClear = Clearance(centre, spawners);
  for (float ring : {0.f, 12.f, 24.f, 36.f, 48.f}) {
    for (int k = 0; k < (ring > 0 ? 8 : 1); ++k) {
      if (bestClear >= kLandingClear) return best;
      const float a = glm::two_pi<float>() * float(k) / 8;
      const glm::vec3 p = centre + ring * glm::vec3(std::cos(a), 0, std::sin(a));
      // A ring point counts only if the navigation mesh has ground within 4 units. Clearance is
      // then measured at that ground point, raised by half a unit, because that is where the beast
      // would stand.
      const auto ground = ring > 0 ? NavMesh::SamplePosition(p, 4) : std::nullopt;
      if (ring > 0 && !ground) continue;
      const glm::vec3 at = ground ? ground->position + glm::vec3(0, 0.5f, 0) : p;
      const float clear = Clearance(at, spawners);
      // The strict comparison keeps the earlier spot on a tie, which is the one on the nearer
      // ring.
      if (clear > bestClear) best = at, bestClear = clear;
    }
  }
  return best;
}

// Grants three seconds of protection when even the chosen spot is closer than 20 metres to harm.
// The delayed call ends exactly the token granted here.
void SceneCtrl::LandingGrace(const glm::vec3& at) {
  if (Clearance(at, Spawners()) >= kLandingClear) return;
  const rules::Protection::Token t = rules::Protection::Grant(rules::Guard::Landing);
  TimeManager::DelayCallBack(kLandingGraceSeconds, [t] { rules::Protection::End(rules::Protection::Token(t)); });
}

// Only switches doors on, never off. At level 25 with no boss beaten, the desert and forest doors
// open; with ScoIsDead set, the forest door alone does.
void SceneCtrl::OpenPortals() {
  const int lv = PlayerTable::Instance().lv;
  struct Rule {
    Handle<GameObject> door;
    int fromLv;
    keys::IntKey beaten;
  };
  const Rule rules[] = {{DesertSceneDoor, 10, keys::ScoIsDead},
                        {ForestSceneDoor, 20, keys::ApeIsDead},
                        {VolcanoSceneDoor, 30, keys::DarIsDead},
                        {SeaSceneDoor, 40, keys::KunIsDead}};
  for (const Rule& r : rules)
    if (lv >= r.fromLv && Read(r.beaten) == 0)
      if (GameObject* d = r.door.Get()) d->SetActive(true);
}

// Shared groundwork for a change of place: true shows the main world, false hides it. All realms
// are switched off here, so a caller must activate its realm afterwards, as EnterBossScene does.
void SceneCtrl::InitScene(bool IsBack) {
  if (GameManager* gm = GameManager::Instance()) gm->ShowLoadingPanel();
  if (GameObject* b = BigScene.Get()) b->SetActive(IsBack);
  for (auto* realm : {&DesertScene, &ForestScene, &VolcanoScene, &SeaScene})
    if (GameObject* g = realm->Get()) g->SetActive(false);
  if (PlayerCtrl* p = PlayerCtrl::Instance()) p->canMove = true;
  OpenPortals();
}

void SceneCtrl::EnterBossScene(int realm) {
  static const char* const kEvents[] = {"enterFirstBossRoom", "enterSecondBossRoom", "enterThirdBossRoom",
                                        "enterFourthBossRoom"};
  // The confirmation's three seconds can end in a death: a realm is never
  // entered dead.
  if (PlayerCtrl* pc = PlayerCtrl::Instance(); pc && pc->isDie) {
    Log::Info("SceneCtrl: the beast fell before realm {} opened; it stays", realm);
    return;
  }
  Write(keys::InBossRoom, 1);
  InitScene(false);
  const bool known = realm >= 0 && realm <= 3;
  if (!known) Log::Warn("SceneCtrl: no realm {}", realm);
  Handle<GameObject> start;
  if (known) {
    Handle<GameObject> realms[] = {DesertScene, ForestScene, VolcanoScene, SeaScene};
    Handle<GameObject> starts[] = {DesertStartPos, ForestStartPos, VolcanoStartPos, SeaStartPos};
    if (GameObject* g = realms[realm].Get()) g->SetActive(true);
    start = starts[realm];
    GameObject* s = start.Get();
    GameObject* player = Player.Get();
    if (s && player) {
      player->transform().SetPosition(s->transform().position());
      player->transform().SetRotation(s->transform().rotation());
      // Clears any fall in progress, so it does not carry on at the new spot.
      if (PlayerCtrl* p = PlayerCtrl::Instance()) p->_verticalVelocity = 0;
      // Passes the new position to physics at once instead of leaving it with the old one until
      // its next update.
      Physics::SyncTransforms();
    }
    Analytics::Event(kEvents[realm]);
  }
  Handle<SceneCtrl> self(this);
  if (known)
    TimeManager::DelayCallBack(1, [self, realm, start] {
      SceneCtrl* s = self.Get();
      if (!s) return;
      // The sea realm uses the second sky material, the other three the first.
      s->SetSky(realm == 3 ? 1 : 0);
      // The character itself may sit under the root; put it back on the root's spot.
      GameObject* root = s->Player.Get();
      PlayerCtrl* p = PlayerCtrl::Instance();
      GameObject* st = start.Get();
      if (!root || !p || !st) return;
      Transform& c = p->transform();
      // When the character is the root itself, zeroing its local position would undo the placement
      // made above, so only a separate child is reset.
      if (&c != &root->transform()) {
        c.SetLocalPosition(glm::vec3(0));
        c.SetLocalRotation(realm == 0 ? st->transform().rotation() : st->transform().localRotation());
      }
    });
  TimeManager::DelayCallBack(3, [] { MusicManager::PlayMusic(Music::BossRealmTheme); });
}

// --- the level hook ---

void SceneCtrl::LvEvent(int lv) {
  // A multi-level jump applies its last level twice; its announcements go out once.
  if (lv == lastHookLv_) return;
  lastHookLv_ = lv;
  ShowLandTip(lv);
  ShowBossComing(lv);
  ShowEggComing(lv);
  ShowBossChallgePanel(lv);
}

// Switches on the marker of the region that matches the level and announces it. Levels below 11
// match no row, and the last row has no practical upper end.
void SceneCtrl::ShowLandTip(int lv) {
  struct Land {
    int fromLv, toLv;
    const Handle<GameObject>* region;
    keys::IntKey key;
    const char* name;
  };
  const Land lands[] = {{11, 15, &JXHA, keys::JXHA, "苣薢海岸"}, {16, 20, &ZHD, keys::ZHD, "征皇岛"},
                        {21, 25, &HKPY, keys::HKPY, "壶口平原"}, {26, 30, &FYP, keys::FYP, "枫叶坡"},
                        {31, 40, &PYG, keys::PYG, "泙源港"},     {41, 1 << 30, &WLY, keys::WLY, "卧龙崖"}};
  for (const Land& l : lands) {
    if (lv < l.fromLv || lv > l.toLv) continue;
    if (Read(l.key) != 0) return;  // visited: the region needs no pointing out
    if (GameObject* r = l.region->Get())
      if (BornPoint* bp = r->GetComponentInChildren<BornPoint>(true))
        if (GameObject* marker = bp->HudTip.Get()) marker->SetActive(true);
    TipLine::Tip(std::string("<color=#ffff00>") + l.name + "</color>的怪物已刷新,击败将获得更多经验!");
    return;
  }
}

// Fires at level 6 and at 14, 24 and so on to 94. It publishes BossComingEvent, a different type
// from the BossComing that Start listens to, so this call does not darken the sky by itself.
void SceneCtrl::ShowBossComing(int lv) {
  if (!EveryTenFrom(lv, 14) && lv != 6) return;
  if (InBossRoom()) return;  // lost, not deferred
  EventBus::Publish(ev::BossComingEvent{});
  Analytics::Event("firstGragonAttack");
}

// Fires at 16, 26 and so on to 96, two levels after each dragon of the regular series.
void SceneCtrl::ShowEggComing(int lv) {
  if (!EveryTenFrom(lv, 16)) return;
  if (InBossRoom()) return;
  EventBus::Publish(ev::EggComingEvent{});
  Analytics::Event("eggEventTrigger");
}

void SceneCtrl::ShowBossChallgePanel(int lv) {
  struct Boss {
    int lv;
    const Handle<GameObject>* door;
    const char* name;
  };
  const Boss bosses[] = {{11, &DesertSceneDoor, "魔鏖巨蝎"},
                         {21, &ForestSceneDoor, "齐天巨猿"},
                         {31, &VolcanoSceneDoor, "炼狱魔龙"},
                         {41, &SeaSceneDoor, "噬月巨鲲"}};
  for (int i = 0; i < 4; ++i) {
    // An exact match, so each boss is announced at one level only: 21 opens the forest door at
    // once and brings up panel 1 six seconds later.
    if (bosses[i].lv != lv) continue;
    if (GameObject* d = bosses[i].door->Get()) d->SetActive(true);
    TipLine::Tip(std::string("<color=#ffff00>") + bosses[i].name + "</color>已出现,请前往传送门挑战!");
    EventBus::Publish(ev::BossChallenge{});
    Handle<SceneCtrl> self(this);
    TimeManager::DelayCallBack(6, [self, i] {
      if (SceneCtrl* s = self.Get()) s->OpenBossFightPanel(i);
    });
    return;
  }
}

// The manager is looked up when the delay ends, not when it was started, so a scene without one
// gets a warning instead of a null access.
void SceneCtrl::OpenBossFightPanel(int index) {
  GameManager* gm = GameManager::Instance();
  if (yishou::BossFightPanel* p = gm ? gm->BossFightPanel.Get() : nullptr) p->ShowBossChallengePanel(index);
  else Log::Warn("SceneCtrl: no boss pop-up in this scene for boss {}", index);
}

}  // namespace yishou
