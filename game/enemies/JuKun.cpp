// The sea boss's schedule and cycles, then the water effects: tornadoes, the
// wave and the shield.
#include "game/enemies/JuKun.h"

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/events/EventBus.h"
#include "engine/tween/Tween.h"
#include "game/data/Events.h"
#include "game/data/SharedTools.h"
#include "game/enemies/EnemyAi.h"
#include "game/enemies/Prey.h"
#include "game/services/TipLine.h"
#include "game/rules/Protection.h"

namespace yishou {

// ---------------------------------------------------------------------------
// [SECTION] Schedule and cycles

JuKun* JuKun::Instance() { return instance_.Get(); }

void JuKun::Awake() { instance_ = Handle<JuKun>(this); }

void JuKun::OnDestroy() {
  // Cleared only if it still points here, so destroying an older object cannot wipe out a newer
  // one that has registered since.
  if (instance_.Get() == this) instance_ = {};
}

void JuKun::Play(size_t clip) {
  // Silent when there is no boss or the clip list is too short, so callers pass indices without
  // checking.
  if (EnemyAi* boss = bossAI.Get(); boss && clip < audioClips.size()) boss->PlaySound(audioClips[clip]);
}

bool JuKun::CycleOver() const {
  Prey* pc = Prey::Current();
  const EnemyAi* boss = bossAI.Get();
  return (pc && pc->isDie) || !boss || boss->isDying;
}

void JuKun::Announce(int cycle, const char* tip, uint64_t visit) {
  // Announced for a showing of the realm that has ended: its cycles would
  // never run (the routines stop with the realm) and the tip would show in
  // the main world.
  if (visit != visit_ || !gameObject()->activeInHierarchy()) return;
  Play(1);
  if (cycle == 0) StartCoroutine(Skill1());
  if (cycle == 1) StartCoroutine(Skill2());
  if (cycle == 2) StartCoroutine(Skill3());
  TipLine::Tip(tip);
}

// The schedule runs while the realm is shown and starts again on every
// return: a step outside used to stop the tornadoes, the wave and the shield
// for good.
void JuKun::OnEnable() {
  const uint64_t visit = ++visit_;
  Play(0);
  Handle<JuKun> self(this);
  TimeManager::DelayCallBack(5, [self, visit] {
    if (JuKun* k = self.Get()) k->Announce(0, "噬月巨鲲正在释放水龙卷攻击,请注意躲避!", visit);
  });
  TimeManager::DelayCallBack(35, [self, visit] {
    if (JuKun* k = self.Get()) k->Announce(1, "噬月巨鲲正在释放浪花冲击,请注意躲避!", visit);
  });
  TimeManager::DelayCallBack(45, [self, visit] {
    if (JuKun* k = self.Get()) k->Announce(2, "场上出现水护盾,进入躲避可免疫伤害!", visit);
  });
}

void JuKun::OnDisable() { ++visit_; }

namespace {
glm::vec3 PlayerPosition() {
  Prey* pc = Prey::Current();
  return pc ? pc->transform().position() : glm::vec3(0);
}
}  // namespace

// Each cycle: first sound, the event, a wait, the second sound, a wait; then
// once more unless the player or the sea boss is dead.
Routine JuKun::Skill1() {
  Play(4);
  fired[0] += 1;
  EventBus::Publish(ev::Skill1{PlayerPosition()});
  co_await Wait(5);
  Play(2);
  co_await Wait(5);
  if (!CycleOver()) StartCoroutine(Skill1());
}

Routine JuKun::Skill2() {
  Play(5);
  fired[1] += 1;
  EventBus::Publish(ev::Skill2{PlayerPosition()});
  co_await Wait(3);
  Play(3);
  co_await Wait(3);
  if (!CycleOver()) StartCoroutine(Skill2());
}

Routine JuKun::Skill3() {
  Play(6);
  fired[2] += 1;
  EventBus::Publish(ev::Skill3{PlayerPosition()});
  co_await Wait(5);
  Play(3);
  co_await Wait(15);
  if (!CycleOver()) StartCoroutine(Skill3());
}

// ---------------------------------------------------------------------------
// [SECTION] Water damage, shared by the tornadoes and the wave

namespace {

// The player's body only (the sphere it notices enemies with is tagged too
// and reached 15 m beyond the water), and, for a volume with a warning disc,
// only a body standing on the disc.
void WaterHit(Component& effect, Collider& other, float warnRadius = 0) {
  if (!other.gameObject()->CompareTag("Player")) return;
  Prey* pc = Prey::Current();
  if (!pc || other.gameObject() != pc->gameObject()) return;
  if (warnRadius > 0) {
    const glm::vec3 d = pc->transform().position() - effect.transform().position();
    if (glm::length(glm::vec2(d.x, d.z)) > warnRadius) return;
  }
  JuKun* driver = JuKun::Instance();
  EnemyAi* boss = driver ? driver->bossAI.Get() : nullptr;
  if (!boss) return;
  Transform& t = effect.transform();
  rules::Hit wave{.source = rules::HitSource::Wave, .atk = boss->currentEnemyInfo.atkValue};
  wave.bloodAt = t.position() + t.forward() + glm::vec3(0, 1, 0);
  if (rules::Health* beast = rules::Health::Beast()) rules::Strike(*beast, wave);
}

void SetAlpha(const Handle<MeshRenderer>& r, float a) {
  MeshRenderer* m = r.Get();
  MaterialPtr mat = m ? m->sharedMaterial() : nullptr;
  if (!mat) return;
  // Only the alpha is replaced; the colour stays as the material has it.
  glm::vec4 c = mat->color();
  c.a = a;
  mat->SetColor(c);
}

// The warning's fade in and out, then `armed` once it is gone.
void WarnThen(Component& owner, const Handle<MeshRenderer>& r, float in, float out, std::function<void()> armed) {
  // Set at once, so the marker does not show at its old alpha before the first tween step.
  SetAlpha(r, 0);
  Tween::FromTo([r](float a) { SetAlpha(r, a); }, 0, 1, in)
      .SetEase(Ease::Linear)
      .SetTarget(&owner)
      .OnComplete([r, out, armed, self = Handle<Component>(&owner)] {
        // If the owner is destroyed during the fade in, the fade out never starts and armed is
        // never called.
        if (!self) return;
        Tween::FromTo([r](float a) { SetAlpha(r, a); }, 1, 0, out).SetEase(Ease::Linear).SetTarget(self.Get()).OnComplete(armed);
      });
}

void SetCollider(const Handle<BoxCollider>& c, bool on) {
  if (BoxCollider* b = c.Get()) b->SetEnabled(on);
}

void SetAudio(const Handle<AudioSource>& s, bool on) {
  AudioSource* a = s.Get();
  if (!a) return;
  // Enabled before Play, so the source is already on when the sound starts.
  a->SetEnabled(on);
  if (on) a->Play();
  else a->Stop();
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Tornadoes

void WaterRoll::OnEnable() { StartSkill(); }

void WaterRoll::Init() {
  // The last run ended at local zero, so the start position has to be restored before every
  // attack.
  transform().SetLocalPosition(pos);
  MyTools::SetActive(Skill.Get(), false);
  MyTools::SetActive(SkillArea.Get(), true);
  // The collider stays off through the warning; touching the marked area does no harm until the
  // tornado appears.
  SetCollider(boxCollider, false);
  SetAlpha(meshRenderer, 0);
}

void WaterRoll::StartSkill() {
  Init();
  Handle<WaterRoll> self(this);
  // Timeline from enabling: the warning fades in and out over 2 + 2 s, the tornado stands for 2 s,
  // then closes in for 3 s and switches off at 9 s, just inside the 10 s round. The collider is
  // live from 4 s to 9 s.
  WarnThen(*this, meshRenderer, 2, 2, [self] {
    WaterRoll* w = self.Get();
    if (!w) return;
    SetAudio(w->audioSource, true);
    MyTools::SetActive(w->SkillArea.Get(), false);
    MyTools::SetActive(w->Skill.Get(), true);
    SetCollider(w->boxCollider, true);
    // The goal is zero in local space, so the tornado travels from pos to its parent's origin.
    DOLocalMove(w->transform(), glm::vec3(0), 3).SetDelay(2).SetEase(Ease::Linear).OnComplete([self] {
      WaterRoll* w = self.Get();
      if (!w) return;
      SetAudio(w->audioSource, false);
      SetCollider(w->boxCollider, false);
      // Switching itself off lets the next SetFree(true) trigger OnEnable, which is what starts an
      // attack.
      w->gameObject()->SetActive(false);
    });
  });
}

// Damage falls on entry only: staying inside costs nothing more, but stepping out and back in hits
// again.
void WaterRoll::OnTriggerEnter(Collider& other) { WaterHit(*this, other); }

void BigWaterRoll::Start() {
  Handle<BigWaterRoll> self(this);
  subscriptions_ += EventBus::On<ev::Skill1>([self](const ev::Skill1& e) {
    BigWaterRoll* b = self.Get();
    if (!b) return;
    b->SetFree(true);
    b->transform().SetPosition(e.target);
  });
}

void BigWaterRoll::SetFree(bool isSetFree) {
  for (auto& w : waterRolls)
    if (WaterRoll* roll = w.Get()) {
      // A ring still closing from the last attack starts over.
      if (isSetFree && roll->gameObject()->activeSelf()) roll->gameObject()->SetActive(false);
      roll->gameObject()->SetActive(isSetFree);
    }
  if (!isSetFree) return;
  Handle<BigWaterRoll> self(this);
  // The 4 s match the tornadoes' 2 + 2 s warning, so the turn begins as they become dangerous.
  TimeManager::DelayCallBack(4, [self] {
    BigWaterRoll* b = self.Get();
    if (!b) return;
    // The target is read when the turn starts and added to the current angles, so each attack
    // turns on from where the last one stopped.
    glm::vec3 e = b->transform().localEulerAngles() + b->tweenAnimation.euler;
    DOLocalRotate(b->transform(), e, b->tweenAnimation.duration).SetEase(Ease::Linear);
  });
}

// ---------------------------------------------------------------------------
// [SECTION] The wave

void WaterImpact::OnEnable() { StartSkill(); }

void WaterImpact::Init() {
  MyTools::SetActive(Skill.Get(), false);
  MyTools::SetActive(SkillArea.Get(), true);
  SetCollider(boxCollider, false);
  SetAlpha(meshRenderer, 0);
}

void WaterImpact::StartSkill() {
  Init();
  Handle<WaterImpact> self(this);
  // The warning lasts 2 + 1 s, so the wave strikes at 3 s; the collider then stays live for 2 s
  // and the object goes off at 5 s.
  WarnThen(*this, meshRenderer, 2, 1, [self] {
    WaterImpact* w = self.Get();
    if (!w) return;
    MyTools::SetActive(w->SkillArea.Get(), false);
    MyTools::SetActive(w->Skill.Get(), true);
    SetCollider(w->boxCollider, true);
    TimeManager::DelayCallBack(2, [self] {
      WaterImpact* w = self.Get();
      if (!w) return;
      SetCollider(w->boxCollider, false);
      w->gameObject()->SetActive(false);
    });
  });
}

void WaterImpact::OnTriggerEnter(Collider& other) { WaterHit(*this, other, warnRadius); }

void BigWaterImpact::Start() {
  Handle<BigWaterImpact> self(this);
  subscriptions_ += EventBus::On<ev::Skill2>([self](const ev::Skill2& e) {
    BigWaterImpact* b = self.Get();
    if (!b) return;
    b->SetFree(true);
    b->transform().SetPosition(e.target);
  });
}

void BigWaterImpact::SetFree(bool isSetFree) {
  WaterImpact* w = waterImpact.Get();
  if (!w) return;
  // Activating an object that is already active would not run OnEnable, so it is switched off
  // first to restart the attack.
  if (isSetFree && w->gameObject()->activeSelf()) w->gameObject()->SetActive(false);
  w->gameObject()->SetActive(isSetFree);
}

// ---------------------------------------------------------------------------
// [SECTION] The shield

void DefenseCover::Start() {
  Handle<DefenseCover> self(this);
  subscriptions_ += EventBus::On<ev::Skill3>([self](const ev::Skill3& e) {
    DefenseCover* d = self.Get();
    if (!d) return;
    const glm::vec3& p = e.target;
    d->SetFree(true);
    d->transform().SetPosition({p.x + Random::Range(-3.f, 3.f), p.y, p.z + float(Random::Range(-3, 3))});
  });
}

// A shield taken away (or its realm left) ends the shelter it gave, whether
// or not the beast was seen to walk out of it.
void DefenseCover::SetFree(bool isSetFree) {
  MyTools::SetActive(defCover.Get(), isSetFree);
  if (!isSetFree) rules::Protection::End(guard_);
}

void DefenseCover::OnDisable() { rules::Protection::End(guard_); }

// Shelter only while the shield is shown; the trigger sits on the shield's root.
void DefenseCover::Shelter() {
  GameObject* cover = defCover.Get();
  if (cover && !cover->activeInHierarchy()) return;
  Prey* pc = Prey::Current();
  if (!pc || rules::Protection::Alive(guard_)) return;
  guard_ = rules::Protection::Grant(rules::Guard::Shield);
}

void DefenseCover::OnTriggerEnter(Collider& other) {
  if (other.gameObject()->CompareTag("Player")) Shelter();
}

void DefenseCover::OnTriggerStay(Collider& other) {
  // Entry alone is not enough: the shield may appear around a player already in the trigger, or
  // another immunity may end while the player stands inside. Once immune, the repeated calls
  // return early.
  if (other.gameObject()->CompareTag("Player")) Shelter();
}

// Leaving ends only the immunity this shield gave: a pause panel or a video
// that made the player invincible keeps it.
void DefenseCover::OnTriggerExit(Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  rules::Protection::End(guard_);
}

}  // namespace yishou
