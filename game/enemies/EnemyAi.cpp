// The enemy brain: set-up, the state machine's entry and per-step actions,
// the attack cycle, damage and regeneration, death, revival and the panic
// when a boss arrives. Sections follow that order.
#include "game/enemies/EnemyAi.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ProceduralPose.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/effects/Dissolve.h"
#include "game/effects/HeadHPPanel.h"
#include "game/enemies/Prey.h"

namespace yishou {

// ---------------------------------------------------------------------------
// [SECTION] What the brain asks of the player and the fades. Kept in one place
// so the brain builds (and is tested) without the player's library.
namespace {

bool PlayerIsDie() {
  if (auto* p = Prey::Current()) return p->isDie;
  return false;
}

// Height of the local bounds of the player's mesh; 0 without one.
float PlayerMeshHeight() {
  if (auto* p = Prey::Current())
    if (auto* r = p->meshRenderer.Get())
      if (r->mesh) return r->mesh->bounds.size().y;
  return 0;
}

template <class F> void WithDissolve(const Handle<Dissolve>& d, F&& f) {
  if (auto* x = d.Get()) f(*x);
}

Registry<EnemyAi>& Enemies() {
  static Registry<EnemyAi> all;
  return all;
}

glm::quat Nlerp(glm::quat a, glm::quat b, float t) {
  if (glm::dot(a, b) < 0) b = -b;  // the short way round
  return glm::normalize(a * (1 - t) + b * t);
}

}  // namespace

std::vector<EnemyAi*> EnemyAi::All() { return Enemies().Live(); }

// ---------------------------------------------------------------------------
// [SECTION] Waking, first activation, set-up

void EnemyAi::BindParts() {
  if (!navMeshAgent) navMeshAgent = GetComponent<NavMeshAgent>();
  if (!anim) anim = GetComponentInChildren<Animator>(true);
  if (!pose_ && anim) pose_ = anim->GetComponent<ProceduralPose>();
  if (!audioSource) audioSource = GetComponent<AudioSource>();
  if (!dissolve) dissolve = GetComponent<Dissolve>();
  if (!player) player = GameObject::FindWithTag("Player");
}

void EnemyAi::Awake() {
  thinkPhase_ = int(Enemies().size() % kFarThinkSteps);
  Enemies().Add(this);
  Body();  // found by what bites it
  WithDissolve(dissolve, [](Dissolve& d) { d.GetMeterials(); });
  BindParts();
  if (enemyType == EnemyType::巨鲲) OutDoor = GameObject::Find("SeaScene/BigSceneDoor");
  if (auto* door = OutDoor.Get()) door->SetActive(false);
  if (auto* t = AITrigger.Get()) t->SetEnabled(false);
}

void EnemyAi::Start() {
  meshRenderers.clear();
  for (auto* r : gameObject()->GetComponentsInChildren<SkinnedMeshRenderer>(true)) meshRenderers.emplace_back(r);
  Handle<EnemyAi> self(this);
  subscriptions_ += EventBus::On<ev::BossComing>([self]() {
    if (auto* e = self.Get()) e->OnBossComing();
  });
}

void EnemyAi::OnDestroy() {
  StopRegen();
  Enemies().Remove(this);
}

void EnemyAi::InitData(const glm::vec3& pos) {
  BindParts();
  if (auto* t = AITrigger.Get(); t && !isDying) t->SetEnabled(false);
  currentEnemyInfo = EnemyTable::Instance().GetEnemyInfo(enemyType);
  scale = scales.empty() ? 1.f : scales[size_t(Random::Range(0, int(scales.size())))];
  // Size bonus by exact factor: the larger variants of a kind are tougher.
  auto bonus = [this](float f, int lvs) {
    currentEnemyInfo.hp = currentEnemyInfo.maxHp = currentEnemyInfo.hp * f;
    currentEnemyInfo.atkValue *= f;
    currentEnemyInfo.exp *= f;
    currentEnemyInfo.lv += lvs;
  };
  if (scale == 1.5f) bonus(1.1f, 1);
  else if (scale == 1.75f) bonus(1.3f, 3);
  HeadHpInit();
  isDying = false;
  transform().SetLocalScale(transform().localScale() * scale);
  currentEnemyInfo.atkDis *= scale + 0.1f;
  if (pos != glm::vec3(0)) {
    if (auto* a = navMeshAgent.Get()) a->Warp(pos);
    startPoint = pos;
    WithDissolve(dissolve, [](Dissolve& d) { d.FadeIn(); });
  } else {
    startPoint = transform().position();
  }
  if (auto* a = navMeshAgent.Get()) a->SetEnabled(true);
  SetEnemyState(yishou::AIState::Idle);
  currentWSpeed = currentEnemyInfo.walkSpeed;
  currentRSpeed = currentEnemyInfo.runSpeed;
  TmpatkType = currentEnemyInfo.enemyAtkType;
}

void EnemyAi::HeadHpInit() {
  if (auto* panel = hpPanel ? hpPanel->GetComponent<HeadHPPanel>() : nullptr)
    panel->InitData(currentEnemyInfo.lv, currentEnemyInfo.aiName);
}

void EnemyAi::HeadHpShow(float fraction) {
  if (auto* panel = hpPanel ? hpPanel->GetComponent<HeadHPPanel>() : nullptr) panel->ShowEnemyInfo(fraction);
}

bool EnemyAi::agentOnMesh() const {
  const NavMeshAgent* a = navMeshAgent.Get();
  return a && a->enabled() && a->isOnNavMesh();
}

// ---------------------------------------------------------------------------
// [SECTION] Physics step and visibility

void EnemyAi::FixedUpdate() {
  if (Resting()) {
    // Asleep between look-outs (see Resting): on each it only looks for the
    // player, then leaves the steps up to the next one out of the walk.
    if (GameObject* p = player.Get(); p && glm::distance(p->transform().position(), transform().position()) < 40) {
      ShowAi(true);
      return;
    }
    const int64_t toNext = kFarThinkSteps - (Time::fixedStepCount + thinkPhase_) % kFarThinkSteps;
    Runtime::SkipFixedSteps(this, int(toNext) - 1);
    return;
  }
  UpdateStateInfo();
  // The frame test first: on most steps it spares reading the brain's fields.
  if (Time::frameCount % 20 != 0 || currentEnemyInfo.enemyType == EnemyType::巨鲲 || isDying) return;
  if (GameObject* p = player.Get()) ShowAi(glm::distance(p->transform().position(), transform().position()) < 40);
}

// A beast hidden on patrol is beyond 40 m of the player, farther than any
// beast notices it (one whose notice reaches that far keeps thinking), and
// its agent stands stopped out of the crowd: its patrol cannot move on, so
// it does not think at all.
// It looks for the player every kFarThinkSteps physics steps (staggered, so
// the far ones do not all look on the same step) and sleeps in between,
// uncalled; a change of state or of sight wakes it. The sea boss,
// flyers (they climb to their cruise height a little each step) and every
// beast that is chasing, fleeing or dying think each step.
bool EnemyAi::Resting() const {
  using S = yishou::AIState;
  return !shown_ && !canFly && currentEnemyInfo.enemyType != EnemyType::巨鲲 &&
         currentEnemyInfo.safeDistance < 40 && (AIState == S::Patrol || AIState == S::Idle);
}

void EnemyAi::ShowAi(bool isShow) {
  shown_ = isShow;
  Runtime::WakeFixed(this);
  for (auto& h : meshRenderers)
    if (auto* r = h.Get()) r->SetEnabled(isShow);
  if (auto* panel = hpPanel.Get()) panel->SetActive(isShow);
  if (auto* a = anim.Get()) a->SetEnabled(isShow);
  if (auto* p = pose_.Get()) p->SetEnabled(isShow);  // nothing of the model is drawn
  if (agentOnMesh()) navMeshAgent->SetStopped(!isShow);
}

// ---------------------------------------------------------------------------
// [SECTION] Entry actions

void EnemyAi::SetEnemyState(yishou::AIState state) {
  using S = yishou::AIState;
  if (currentEnemyInfo.hp <= 0) {
    if (state != S::Die) return;
    AIState = S::Die;
    Die();
    return;
  }
  AIState = state;
  Runtime::WakeFixed(this);
  NavMeshAgent* agent = navMeshAgent.Get();
  Animator* a = anim.Get();
  switch (state) {
    case S::Idle:
      if (a) a->Play(canFly ? "Fly_01" : "Idle_1");
      if (agentOnMesh()) SetEnemyState(S::Patrol);
      break;
    case S::Patrol:
      point = isChaseOver ? startPoint : GetRandomPos();
      isChaseOver = false;
      if (!agentOnMesh()) { SetEnemyState(S::Idle); break; }
      agent->SetDestination(point);
      agent->SetSpeed(currentEnemyInfo.walkSpeed);
      agent->SetStoppingDistance(0);
      break;
    case S::ReadyToChase:
      if (!canFly && a) a->Play("Idle_1");
      PlaySound(bellow);  // it has seen the beast: its call warns before it charges
      StartCoroutine(ReadyToChase());
      break;
    case S::Chase:
      isCanTrun = false;
      if (agent) {
        agent->SetSpeed(currentEnemyInfo.runSpeed);
        agent->SetStoppingDistance(currentEnemyInfo.atkDis / 100.f);
      }
      if (agentOnMesh()) agent->SetStopped(false);
      break;
    case S::ChaseOver: StartCoroutine(ChaseOver()); break;
    case S::Attack: break;  // the per-step action attacks
    case S::Escape: {
      if (!agent || !agent->enabled() || !gameObject()->activeInHierarchy()) break;
      agent->SetSpeed(currentEnemyInfo.runSpeed);
      // Flee away from the player (a fixed heading would send prey that
      // stands north-east of it straight into its jaws).
      float r = Random::Range(10.f, 20.f);
      glm::vec3 own = transform().position();
      point = own + FleeDirection() * (r * 1.41421356f);
      if (agentOnMesh()) agent->SetDestination(point);
      PlayRunAnim();
      break;
    }
    case S::ReadyToEscape:
      if (a) a->Play("Idle_1");
      StartCoroutine(ReadyToEscape());
      break;
    case S::EscapeOver: StartCoroutine(EscapeOver()); break;
    case S::Die: Die(); break;
    default: break;
  }
}

void EnemyAi::PlayRunAnim() {
  Animator* a = anim.Get();
  if (!a) return;
  if (CheckClipName("Run_1")) {
    a->Play("Run_1");
  } else {
    a->Play("Walk_1");
    a->speed = currentEnemyInfo.runSpeed / 1.5f;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Routines

Routine EnemyAi::ReadyToChase() {
  if (auto* a = navMeshAgent.Get()) a->SetSpeed(0);
  co_await Wait(0.5);
  StartCoroutine(TurnToPlayer());
  StopRegen();
}

Routine EnemyAi::TurnToPlayer() {
  if (!canFly)
    if (auto* a = anim.Get()) a->CrossFade("Walk_1", 0);
  isCanTrun = true;
  co_await Wait(0.5);
  SetEnemyState(yishou::AIState::Chase);
  StopRegen();
}

Routine EnemyAi::ChaseOver() {
  co_await Wait(1);
  isChaseOver = true;
  SetEnemyState(yishou::AIState::Patrol);
  AutoLifeBack();
}

Routine EnemyAi::ReadyToEscape() {
  if (auto* a = navMeshAgent.Get()) a->SetSpeed(0);
  co_await Wait(0.5);
  SetEnemyState(yishou::AIState::Escape);
  StopRegen();
}

Routine EnemyAi::EscapeOver() {
  co_await Wait(1);
  SetEnemyState(yishou::AIState::Patrol);
  AutoLifeBack();
}

// ---------------------------------------------------------------------------
// [SECTION] Per-step actions

bool EnemyAi::IsChaseOver() const { return PlayerDistanceToHome() >= 1.2f * float(currentEnemyInfo.territorialLimits); }

float EnemyAi::PlayerDistanceToHome() const {
  const GameObject* p = player.Get();
  return p ? glm::distance(p->transform().position(), startPoint) : std::numeric_limits<float>::infinity();
}

glm::vec3 EnemyAi::FleeDirection() const {
  glm::vec3 away(1, 0, 1);
  if (const GameObject* p = player.Get()) away = transform().position() - p->transform().position();
  away.y = 0;
  const float len = glm::length(away);
  return len > 1e-3f ? away / len : glm::vec3(0.70710678f, 0, 0.70710678f);
}

float EnemyAi::HoverCeiling() const {
  // Only a hunter comes down on its own (to bite); prey and bystanders that
  // cruised at 10 m would stay out of every bite's reach, so they keep low.
  return currentEnemyInfo.enemyAtkType == EnemyAtkType::ActiveAtk ? 10.f : kBiteHoverHeight;
}

void EnemyAi::UpdateStateInfo() {
  using S = yishou::AIState;
  NavMeshAgent* agent = navMeshAgent.Get();
  Animator* a = anim.Get();
  GameObject* p = player.Get();
  const EnemyInfo& info = currentEnemyInfo;
  glm::vec3 own = transform().position();
  switch (AIState) {
    case S::Patrol: {
      // The engine's agent keeps its path after arriving; a leg counts as done
      // once nothing of it is left to walk. (Only patrol asks: the path's
      // length was measured on every step of every brain.)
      const bool pending = agent && agent->pathPending();
      const bool hasPath =
          agent && agent->hasPath() && agent->remainingDistance() > std::max(agent->stoppingDistance(), 0.1f) + 0.05f;
      if (!pending && !isWalking) {
        isWalking = true;
        if (!canFly && a) a->Play("Walk_1");
      }
      if (!pending && hasPath && a) a->Play(canFly ? "Fly_01" : "Walk_1");
      if (glm::distance(own, glm::vec3(startPoint.x, own.y, startPoint.z)) >= 0.8f * float(info.territorialLimits) && agent)
        agent->SetDestination(startPoint);
      if (isWalking && !hasPath) {
        isWalking = false;
        SetEnemyState(S::Idle);
      }
      if (canFly && agent) {
        const float ceiling = HoverCeiling();
        if (agent->baseOffset() < ceiling) agent->SetBaseOffset(std::min(agent->baseOffset() + 0.05f, ceiling));
        else if (agent->baseOffset() > ceiling + 0.05f) agent->SetBaseOffset(agent->baseOffset() - 0.05f);
      }
      attackTarget = p;
      float d = GetDistanceWithTarget(DisUnit::M, p, true);
      if (p && d <= float(info.safeDistance)) {
        if (info.enemyAtkType == EnemyAtkType::ActiveAtk) {
          if (PlayerDistanceToHome() <= 1.2f * float(info.territorialLimits)) SetEnemyState(S::ReadyToChase);
        } else if (info.enemyAtkType == EnemyAtkType::PassiveAtk) {
          SetEnemyState(S::ReadyToEscape);
        }
      }
      break;
    }
    case S::ReadyToChase:
      if (isCanTrun && p) {
        glm::vec3 to = p->transform().position() - own;
        if (glm::dot(to, to) > 1e-12f)
          transform().SetLocalRotation(Nlerp(transform().localRotation(), LookRotation(to), 0.05f));
      }
      break;
    case S::Chase: {
      attackTarget = p;
      if (!p) break;
      float d = GetDistanceWithTarget(DisUnit::CM, p, false);
      if (d <= info.atkDis && CheckTargetIsForword(p->transform().position(), true)) {
        SetEnemyState(S::Attack);
        break;
      }
      if (IsChaseOver()) {
        SetEnemyState(S::ChaseOver);
        if (!canFly && a) a->Play("Idle_1");
        if (agent) {
          agent->SetSpeed(0);
          agent->SetVelocity(glm::vec3(0));
        }
        break;
      }
      if (agentOnMesh()) agent->SetDestination(p->transform().position());
      if (canFly) {
        if (a) a->Play("Fly_01");
        if (agent && agent->baseOffset() > kBiteHoverHeight && std::abs(own.y - p->transform().position().y) > 0.5f)
          agent->SetBaseOffset(agent->baseOffset() - 0.05f);
      } else if (a) {
        a->Play(CheckClipName("Run_1") ? "Run_1" : "Walk_1");
      }
      break;
    }
    case S::Attack: Attack(); break;
    case S::Escape: {
      // An enemy sent fleeing before it ever perceived anyone flees the player.
      GameObject* from = attackTarget ? attackTarget.Get() : p;
      if (from && GetDistanceWithTarget(DisUnit::M, from, false) >= 1.5f * float(info.safeDistance)) {
        if (a) a->speed = 1;
        SetEnemyState(S::EscapeOver);
        if (a) a->Play(CheckClipName("Run_1") ? "Run_1" : "Walk_1");
        if (agent) {
          agent->SetSpeed(0);
          agent->SetVelocity(glm::vec3(0));
        }
      }
      float home = glm::distance(own, startPoint);
      if (home >= 1.2f * float(info.territorialLimits)) {
        isEscapeBack = true;
        if (agentOnMesh()) agent->SetDestination(startPoint);
      }
      if (home <= 10 && isEscapeBack) {
        isEscapeBack = false;
        if (agentOnMesh()) agent->SetDestination(GetRandomPos());
      }
      break;
    }
    case S::Die:
      if (canFly && agent && agent->enabled() && agent->baseOffset() > 0) {
        agent->SetBaseOffset(agent->baseOffset() - 0.5f);
        if (agent->baseOffset() < 0) agent->SetEnabled(false);
      }
      break;
    default: break;
  }
}

glm::vec3 EnemyAi::GetRandomPos() const {
  int t = currentEnemyInfo.territorialLimits;
  int ix = Random::Range(-t, t), iz = Random::Range(-t, t);
  glm::vec3 own = transform().position();
  glm::vec3 candidate(own.x + 0.8f * float(ix), own.y, own.z + 0.8f * float(iz));
  if (auto hit = Physics::Raycast(candidate, glm::vec3(0, -1, 0), 50, LayerMask::GetMask({"Terrain"})))
    candidate.y = hit->point.y;
  return candidate;
}

// ---------------------------------------------------------------------------
// [SECTION] Attack cycle

void EnemyAi::Attack() {
  if (isAttack || PlayerIsDie()) return;
  StartCoroutine(AttackTime());
  isAttack = true;
  if (!canFly) {
    if (auto* agent = navMeshAgent.Get()) agent->SetVelocity(glm::vec3(0));
    if (agentOnMesh()) navMeshAgent->SetStopped(true);
  }
  std::string clip = "Atk_1";
  if (CheckClipName("Atk_2")) clip = "Atk_" + std::to_string(Random::Range(1, 3));
  if (auto* a = anim.Get()) a->Play(clip, 0.f);
}

void EnemyAi::AttackEvent() {
  PlaySound(atk);
  rules::Health* beast = rules::Health::Beast();
  if (!beast || !rules::Exposed(*beast, rules::HitSource::EnemyBite)) return;
  GameObject* target = attackTarget.Get();
  if (!target) return;
  float d = GetDistanceWithTarget(DisUnit::CM, target, false);
  float h = PlayerMeshHeight();
  if (!(d - 50 * h <= currentEnemyInfo.atkDis && CheckTargetIsForword(target->transform().position(), false))) return;
  rules::Hit bite{.source = rules::HitSource::EnemyBite, .atk = currentEnemyInfo.atkValue};
  bite.bloodAt = transform().position() + transform().forward();
  rules::Strike(*beast, bite);
}

void EnemyAi::AttackOverEvent() {
  if (auto* a = anim.Get()) a->Play(canFly ? "Fly_01" : CheckClipName("Idle_02") ? "Idle_02" : "Idle_1");
  if (agentOnMesh()) navMeshAgent->SetStopped(false);
  SetEnemyState(yishou::AIState::Chase);
}

void EnemyAi::HurtAnimOverEvent() {
  if (auto* a = anim.Get()) a->SetBool("isDizzy", currentEnemyInfo.hp <= currentEnemyInfo.maxHp / 3);
}

bool EnemyAi::OnAnimationEvent(const std::string& function) {
  if (function == "AttackEvent") AttackEvent();
  else if (function == "AttackOverEvent") AttackOverEvent();
  else if (function == "HurtAnimOverEvent") HurtAnimOverEvent();
  else return false;
  return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Damage and regeneration

rules::HitRules EnemyAi::BodyRules() const {
  rules::HitRules r;
  r.deadLayer = LayerMask::NameToLayer("EnemyDie");
  r.card = rules::HitRules::Card::Enemy;
  if (enemyType == EnemyType::巨鲲) r.floorShare = rules::kBossFloorShare;  // the sea boss
  return r;
}

void EnemyAi::OnHpChanged(float damage) {
  using S = yishou::AIState;
  EnemyInfo& info = currentEnemyInfo;
  if (CheckClipName("Hurt")) anim->Play("Hurt", 0.f);
  if (info.maxHp > 0) HeadHpShow(damage / info.maxHp);
  if (isDying) {
    isDying = false;
    if (auto* c = AICollider.Get()) c->SetEnabled(false);
    return;
  }
  if (info.hp <= 0) {
    isDying = true;
    SetEnemyState(S::Die);
    return;
  }
  if (damage > 0) {
    WithDissolve(dissolve, [](Dissolve& d) { d.HurtFade(); });
    PlaySound(hurt);
  }
  if (enemyType == EnemyType::巨鲲) return;
  if (info.enemyAtkType == EnemyAtkType::PassiveAtk) {
    info.enemyAtkType = EnemyAtkType::ActiveAtk;
    SetEnemyState(S::Chase);
  }
  if (info.hp <= info.maxHp / 3 && info.enemyAtkType == EnemyAtkType::ActiveAtk) {
    info.enemyAtkType = EnemyAtkType::PassiveAtk;
    SetEnemyState(S::Escape);
  }
}

void EnemyAi::AutoLifeBack() {
  if (currentEnemyInfo.hp >= currentEnemyInfo.maxHp) return;
  EventBus::Publish(ev::ShowEnemyInfo{EnemyInfo(currentEnemyInfo), false});
  ScheduleRegen(6);
}

// One timer at a time: a second start replaces the first instead of doubling the healing.
void EnemyAi::ScheduleRegen(double delay) {
  StopRegen();
  Handle<EnemyAi> self(this);
  regenTimer_ = Timers::After(delay, [self]() {
    EnemyAi* e = self.Get();
    if (!e) return;
    e->regenTimer_ = 0;
    e->ScheduleRegen(3);  // before the tick, so a tick that fills the bar can stop it
    e->AutoReceive();
  });
}

void EnemyAi::StopRegen() {
  if (regenTimer_) Timers::Cancel(regenTimer_);
  regenTimer_ = 0;
}

void EnemyAi::AutoReceive() {
  UpdateEnemyHp(-float(currentEnemyInfo.hpReceiveRate));
  if (currentEnemyInfo.hp >= currentEnemyInfo.maxHp) {
    StopRegen();
    currentEnemyInfo.hp = currentEnemyInfo.maxHp;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Death and revival

void EnemyAi::Die() {
  PlaySound(die);
  if (auto* a = anim.Get()) a->Play("Die", 0.f);
  BoxCollider* trigger = AITrigger.Get();
  if (trigger) trigger->SetEnabled(true);
  if (auto* body = AICollider.Get()) {
    if (trigger) body->center = trigger->center;
    body->SetEnabled(false);
  }
  if (auto* agent = navMeshAgent.Get()) {
    agent->SetVelocity(glm::vec3(0));
    if (!canFly && agentOnMesh()) agent->SetEnabled(false);
  }
  StopAllCoroutines();
  StopRegen();
  Handle<EnemyAi> self(this);
  int serial = ++deathSerial_;
  TimeManager::DelayCallBack(float(currentEnemyInfo.resetTime), [self, serial]() {
    if (EnemyAi* e = self.Get(); e && e->deathSerial_ == serial) e->Revive();
  });
  if (OutDoor) {
    TimeManager::DelayCallBack(3, [self]() {
      EnemyAi* e = self.Get();
      GameObject* door = e ? e->OutDoor.Get() : nullptr;
      if (!door) return;
      door->SetActive(true);
      glm::vec3 p = e->transform().localPosition();
      door->transform().SetLocalPosition(glm::vec3(p.x, 0.2f, p.z));
    });
  }
}

void EnemyAi::Revive() {
  gameObject()->SetActive(true);
  gameObject()->layer = LayerMask::NameToLayer("Enemy");
  isDying = false;
  isAttack = false;
  if (auto* c = AICollider.Get()) c->SetEnabled(true);
  // The body is edible only while dead.
  if (auto* t = AITrigger.Get()) t->SetEnabled(false);
  currentEnemyInfo.hp = currentEnemyInfo.maxHp;
  HeadHpShow(-1);
  transform().SetLocalScale(glm::vec3(scale));
  currentEnemyInfo.enemyAtkType = TmpatkType;
  if (auto* a = navMeshAgent.Get()) a->SetEnabled(true);
  WithDissolve(dissolve, [](Dissolve& d) { d.FadeIn(); });
  if (agentOnMesh()) navMeshAgent->SetStopped(false);
  SetEnemyState(yishou::AIState::Idle);
}

// ---------------------------------------------------------------------------
// [SECTION] The boss panic

void EnemyAi::OnBossComing() {
  Handle<EnemyAi> self(this);
  TimeManager::DelayCallBack(0.5f, [self]() {
    EnemyAi* e = self.Get();
    if (!e) return;
    e->SetEnemyState(yishou::AIState::Escape);
    e->currentEnemyInfo.walkSpeed += 6;
    e->currentEnemyInfo.runSpeed += 6;
    if (auto* a = e->anim.Get()) a->speed *= 2;
    TimeManager::DelayCallBack(20, [self]() {
      EnemyAi* e = self.Get();
      if (!e) return;
      e->currentEnemyInfo.walkSpeed = e->currentWSpeed;
      e->currentEnemyInfo.runSpeed = e->currentRSpeed;
      if (auto* a = e->anim.Get()) a->speed = 1;
    });
  });
}

}  // namespace yishou
