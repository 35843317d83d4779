// The boss brain: set-up and the fight clock, entry actions, per-step
// actions, movement goals, the attack cycle and skills, damage and stuns,
// death and revival. Sections follow that order.
#include "game/enemies/BossAI.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "game/data/PlayerTable.h"
#include "game/data/SharedTools.h"
#include "game/effects/Dissolve.h"
#include "game/enemies/Prey.h"
#include "game/enemies/SkillIndicator.h"
#include "game/enemies/ThrowProp.h"
#include "game/effects/HeadHPPanel.h"

namespace yishou {
namespace {

GameObject* Spawn(const std::string& path, GameObject* parent) {
  auto prefab = Resources::Load(path);
  return prefab ? Instantiate(prefab, parent) : nullptr;
}

}  // namespace

std::vector<BossAI*> BossAI::All() {
  std::vector<BossAI*> out;
  for (GameObject* g : GameObject::All())
    if (BossAI* b = g->GetComponent<BossAI>(); b && b->awoken()) out.push_back(b);
  return out;
}

BossAI* BossAI::Of(GameObject* go) { return go ? go->GetComponentInParent<BossAI>() : nullptr; }

// ---------------------------------------------------------------------------
// [SECTION] Set-up and the fight clock

void BossAI::Awake() {
  if (!dissolve) dissolve = GetComponent<Dissolve>();
  if (Dissolve* d = dissolve.Get()) d->GetMeterials();
  if (!navMeshAgent) navMeshAgent = GetComponent<NavMeshAgent>();
  if (!anim) anim = GetComponentInChildren<Animator>(true);
  if (!audioSource) audioSource = GetComponent<AudioSource>();
  player = GameObject::FindWithTag("Player");
  MyTools::SetActive(OutDoor.Get(), false);
  currentEnemyInfo = EnemyTable::Instance().GetEnemyInfo(enemyType);
  // Body() attaches the health component on its first call and binds it to Record(), so the table
  // row is loaded first.
  Body();  // found by what bites it
  if (HeadHPPanel* bar = hpPanel ? hpPanel->GetComponent<HeadHPPanel>() : nullptr)
    bar->InitData(currentEnemyInfo.lv, currentEnemyInfo.aiName);
  isDying = false;
  // Here atkTime holds the clock value of the last bite, not a duration as in BaseAi::AttackTime.
  atkTime = 0;
  SetBossState(AIState::Idle);
  StartCoroutine(Timer());
  chaseTarget = player;
  if (!skillIndicator)
    if (GameObject* area = Spawn("Effect/SkillArea", nullptr)) {
      skillIndicator = area->GetComponent<SkillIndicator>();
      area->SetActive(false);
    }
  // Kept so that Revive can restore the size.
  scale = transform().localScale();
}

// A realm left in mid-fight stops the fight clock with the boss; without a
// clock of its own again on the way back, a boss whose last bite was at the
// clock's last second would never bite again.
void BossAI::OnEnable() {
  if (awoken() && !isFirst) StartCoroutine(Timer());
}

Routine BossAI::Timer() {
  Handle<BossAI> self(this);
  for (;;) {
    co_await Wait(1);
    // The boss may be destroyed during the wait, so the handle is tested before any member is
    // touched.
    if (!self) co_return;
    fightTime += 1;
    // The clock moves in whole steps: a stun begun at 10 survives 11 (1 is not above 1.5) and ends
    // at 12.
    if (bossState == AIState::Dizzy && fightTime - startDizzyTime > 1.5f) {
      if (Animator* a = anim.Get()) a->SetBool("isDizzy", false);
      SetBossState(AIState::Idle);
    }
  }
}

// The state step runs first, so a change it makes to isFocusPlayer already decides this step's
// turn.
void BossAI::FixedUpdate() {
  UpdateStateInfo();
  if (isFocusPlayer) FocusPlayer();
}

void BossAI::FocusPlayer() {
  GameObject* target = chaseTarget.Get();
  if (!target) return;
  glm::vec3 to = target->transform().position() - transform().position();
  // With no distance between the two there is no direction to look in.
  if (glm::dot(to, to) < 1e-8f) return;
  Transform& t = transform();
  // Turns by a share of the remaining angle, so it slows as it closes in: a 0.02 s step covers 4
  // %. The cap at 1 keeps a long step from overshooting.
  t.SetRotation(glm::slerp(t.rotation(), LookRotation(to, {0, 1, 0}), std::min(1.f, 2 * float(Time::deltaTime))));
}

// Guards the calls that steer, stop or resume the agent; off the mesh those are skipped.
bool BossAI::agentOnMesh() const {
  const NavMeshAgent* a = navMeshAgent.Get();
  return a && a->enabled() && a->isOnNavMesh();
}

// A boss without an agent counts as grounded, so it can still be stunned.
bool BossAI::Grounded() const {
  const NavMeshAgent* a = navMeshAgent.Get();
  return !a || a->baseOffset() == 0;
}

void BossAI::StopNaviGation() {
  if (!agentOnMesh()) return;
  navMeshAgent->SetStopped(true);
  navMeshAgent->SetVelocity(glm::vec3(0));
}

void BossAI::ResuemNaviGation() {
  if (agentOnMesh()) navMeshAgent->SetStopped(false);
}

// ---------------------------------------------------------------------------
// [SECTION] Entry actions

void BossAI::SetBossState(AIState state) {
  using S = AIState;
  // lastState must be saved before the entry action runs, because Idle and Attack choose by it.
  // Entry actions may call SetBossState again: Attack to Idle goes straight on to Chase, and by
  // the time the outer call returns, bossState is Chase and lastState is Idle.
  lastState = bossState;
  bossState = state;
  NavMeshAgent* agent = navMeshAgent.Get();
  Animator* a = anim.Get();
  const EnemyInfo& info = currentEnemyInfo;
  switch (state) {
    case S::Idle:
      if (a) a->SetBool("isWalk", false);
      StopNaviGation();
      // During a skill phase a flyer climbs again and a walker stays put. Otherwise an Idle
      // reached from anything but Chase passes straight on to Chase; one reached from Chase is the
      // pause between bites, which UpdateStateInfo ends.
      if (isSkillTime) {
        if (canFly) SetBossState(S::TakeOff);
      } else if (!isFirst && lastState != S::Chase) {
        SetBossState(S::Chase);
      }
      break;
    case S::Chase:
      // Entering Chase is what ends a walker's skill phase.
      if (isSkillTime) {
        if (a) a->Play("Walk_1");
        isSkillTime = false;
      }
      ResuemNaviGation();
      break;
    case S::Attack: Attack(); break;
    case S::Die: Die(); break;
    case S::Dizzy:
      // The hit count starts over, and startDizzyTime serves twice: Timer ends the stun by it and
      // CheckDizzyState holds off the next one.
      atkCount = 0;
      startDizzyTime = fightTime;
      StopNaviGation();
      if (a) {
        a->SetBool("isDizzy", true);
        a->SetBool("isWalk", false);
      }
      if (GameObject* fx = Spawn("Effect/Dizzy", gameObject())) {
        fx->transform().SetLocalEulerAngles({0, 0, -90});
        fx->transform().SetLocalPosition({0, scale.y > 0 ? 2.f : 0.f, 0});
        Destroy(fx, 2);
      }
      if (a) a->Play("Dizzy", 0.f);
      break;
    case S::FlyIdle: SetBossState(S::Skill); break;
    case S::TakeOff:
      // Marks the skill phase, in which neither CheckDizzyState nor EnterDizzyState can stun the
      // boss.
      isSkillTime = true;
      StopNaviGation();
      if (agent) agent->SetSpeed(info.runSpeed);
      if (a) a->SetBool("takeOff", true);
      break;
    case S::Land:
      if (agent) agent->SetSpeed(info.walkSpeed);
      if (GameObject* p = player.Get(); p && agentOnMesh()) agent->SetDestination(p->transform().position());
      ResuemNaviGation();
      break;
    case S::Move:
      if (a) a->SetBool("isWalk", true);
      isSkillTime = true;
      randomMoveTime = Random::Range(3.f, 5.f);
      if (agent) agent->SetSpeed(info.runSpeed);
      // UpdateStateInfo moves on to Skill once the clock has passed recordTime by more than
      // randomMoveTime.
      recordTime = fightTime;
      if (GameObject* p = player.Get()) SetMoveDestination(GetRandomMovePoint(p->transform().position(), 5));
      ResuemNaviGation();
      break;
    case S::Skill: {
      ResuemNaviGation();
      skillLegTime_ = fightTime;
      chaseTarget = player;
      // Only 火龙 raises skillCount, in Attack, so after three skill attacks its next entry here
      // lands instead of starting a fourth leg.
      if (skillCount == 3) {
        if (canFly) SetBossState(S::Land);
        skillCount = 0;
        break;
      }
      GameObject* p = player.Get();
      if (canFly) {
        if (a) a->Play("Fly_01");
        if (p && agentOnMesh()) agent->SetDestination(GetFlyPoint());
      } else {
        if (a) a->SetBool("isWalk", true);
        // Restarts the count of bites that GetRandomBossState weighs.
        normalAtkCount = 0;
        if (p) SetMoveDestination(GetRandomMovePoint(p->transform().position(), 10));
      }
      // The agent steers during the leg; UpdateStateInfo turns focusing back on when the leg is
      // over.
      isFocusPlayer = false;
      break;
    }
    default: break;
  }
}

// A finished circle yields the origin; walking there would take the boss out
// of its realm, so it holds its ground for that leg instead.
void BossAI::SetMoveDestination(const glm::vec3& point) {
  if (!agentOnMesh()) return;
  navMeshAgent->SetDestination(point == glm::vec3(0) ? transform().position() : point);
}

// ---------------------------------------------------------------------------
// [SECTION] Per-step actions

void BossAI::UpdateStateInfo() {
  using S = AIState;
  NavMeshAgent* agent = navMeshAgent.Get();
  Animator* a = anim.Get();
  GameObject* p = player.Get();
  const float R = currentEnemyInfo.atkDis;
  switch (bossState) {
    case S::Idle: {
      if (!p) break;
      // The first approach within 20 m on the ground plane starts the fight. A flyer takes off, 血猿
      // roars and waits for the Bellow event, and the others begin circling.
      if (isFirst && GetDistanceWithTarget(DisUnit::M, p, true) < 20) {
        PlaySound(bellow);
        isFirst = false;
        if (canFly) {
          SetBossState(S::TakeOff);
        } else if (enemyType == EnemyType::血猿) {
          isBellow = true;
          if (a) a->Play("Bellow", 0.f);
        } else {
          SetBossState(S::Move);
        }
        StartCoroutine(Timer());
      }
      // bossState is tested again because the wake-up above may just have changed it. Only a pause
      // that came from Chase goes on to the next test.
      if (isBellow || lastState != S::Chase || bossState != S::Idle) break;
      // With the last bite at 10 and the player still in reach, Chase pauses here at 12 (2 is not
      // above 2), the pause ends at 14 (4 is above 3), and the next Chase step bites.
      if (GetDistanceWithTarget(DisUnit::CM, p, true) > R || fightTime - atkTime > 3) SetBossState(S::Chase);
      break;
    }
    case S::Chase: {
      if (!p) break;
      chaseTarget = p;
      if (SkillIndicator* si = skillIndicator.Get()) si->nearObj = p;
      glm::vec3 toBoss = transform().position() - p->transform().position();
      toBoss.y = 0;
      // Near 1 or -1 the boss stands ahead of or behind the player, and the mesh's y size counts;
      // from the side its x size does. The fallback of 1 avoids normalizing a zero vector when
      // both stand on one spot.
      float c = glm::dot(toBoss, toBoss) > 1e-12f ? glm::dot(p->transform().forward(), glm::normalize(toBoss)) : 1.f;
      float s = 0;
      if (Prey* pc = Prey::Current())
        if (auto* r = pc->meshRenderer.Get(); r && r->mesh) s = (c > 0.98f || c < -0.98f) ? r->mesh->bounds.size().y : r->mesh->bounds.size().x;
      // 50 * s is half the mesh size turned from metres into centimetres: a size of 1.2 adds 60,
      // so a reach of 300 bites below 360. The facing test is called without turning the boss.
      if (GetDistanceWithTarget(DisUnit::CM, p, true) < 50 * s + R && CheckTargetIsForword(p->transform().position(), false)) {
        SetBossState(fightTime - atkTime > 2 ? S::Attack : S::Idle);
      } else if (a) {
        a->SetBool("isWalk", true);
      }
      // The state may have changed a few lines up; a boss that has just stopped to bite or pause
      // must not get a new goal.
      if (bossState == S::Chase && agentOnMesh()) agent->SetDestination(p->transform().position());
      break;
    }
    case S::Die:
      // A boss killed in the air sinks by 0.1 a step until it reaches the ground.
      if (agent && agent->baseOffset() > 0) agent->SetBaseOffset(std::max(0.f, agent->baseOffset() - 0.1f));
      break;
    case S::TakeOff:
      if (!agent) break;
      // Height is gained at 0.1 a step, about 90 steps from the ground to the limit of 9, and not
      // while stunned or biting. The agent's radius shrinks on the way up and Land widens it
      // again.
      if (!(a && a->GetBool("isDizzy")) && !isAttack) {
        agent->SetBaseOffset(agent->baseOffset() + 0.1f);
        if (agent->radius() > 0.5f) agent->SetRadius(agent->radius() - 0.1f);
      }
      isFocusPlayer = true;
      if (agent->baseOffset() > 9) SetBossState(S::FlyIdle);
      break;
    case S::Land:
      if (!agent) break;
      // The slow descent stops at 3, where the landing clip takes over: its Land event sets the
      // height to 0 and LandOver leaves the state. Clearing isSkillTime here lets the Idle entry
      // in LandOver go on to Chase instead of climbing again.
      if (agent->baseOffset() <= 3) {
        if (a) a->SetBool("land", true);
        isSkillTime = false;
      } else {
        agent->SetBaseOffset(agent->baseOffset() - 0.05f);
      }
      if (agent->radius() < 2) agent->SetRadius(agent->radius() + 0.1f);
      if (p && GetDistanceWithTarget(DisUnit::CM, p, true) < 1.5f * R) {
        StopNaviGation();
        isFocusPlayer = true;
      }
      break;
    case S::Move:
      if (fightTime - recordTime > randomMoveTime) SetBossState(S::Skill);
      break;
    case S::Skill: {
      // The engine's agent keeps its path after arriving: a leg is over once
      // nothing of it is left to walk.
      // A goal the agent cannot reach (off the realm's ground, behind the
      // player's body) would hold it in this leg for good: ten fight seconds end it.
      bool walking = agent && agentOnMesh() && !agent->isStopped() && fightTime - skillLegTime_ <= kSkillLegLimit &&
                     (agent->pathPending() || (agent->hasPath() && agent->remainingDistance() > std::max(agent->stoppingDistance(), 0.1f) + 0.05f));
      if (!walking) {
        isFocusPlayer = true;
        // Attack sees lastState == Skill and so uses the skill instead of a bite.
        SetBossState(S::Attack);
      }
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Movement goals

glm::vec3 BossAI::GetRandomMovePoint(const glm::vec3& center, float radius) {
  // ang == 0 means no circle is under way. Move (radius 5) and Skill (radius 10) share this angle,
  // so one carries on where the other left off. The random start is offset by the yaw of the
  // player model's parent.
  if (ang == 0) {
    float a = 0;
    if (Prey* pc = Prey::Current())
      if (GameObject* node = pc->ModelNode.Get())
        if (Transform* parent = node->transform().parent()) a = parent->localEulerAngles().y;
    startAng = ang = Random::Range(90 - a, 180 - a);
  } else {
    ang += 15;
  }
  // A circle begun at 100 gives 100, 115 and so on up to 460; the next call reaches 475, resets
  // both angles and returns the zero vector that SetMoveDestination reads as "stay".
  if (ang > startAng + 360) {
    ang = startAng = 0;
    return glm::vec3(0);
  }
  float rad = glm::radians(ang);
  return {center.x + radius * std::cos(rad), center.y, center.z + radius * std::sin(rad)};
}

glm::vec3 BossAI::GetFlyPoint() {
  float r = Random::Range(10.f, 20.f);
  // The sign flips on each call, so successive flights end on opposite sides of the player along
  // its facing.
  theNum = -theNum;
  GameObject* p = player.Get();
  if (!p) return transform().position();
  return p->transform().position() + p->transform().forward() * r * float(theNum);
}

AIState BossAI::GetRandomBossState() {
  float u = Random::Range(0.f, 1.f);
  ResuemNaviGation();
  // The chance of a skill grows with the bites made: none up to 2, a third at 3 (u above 2/3), a
  // half at 4.
  if (u * float(normalAtkCount) > 2) {
    isSkillTime = true;
    return AIState::Skill;
  }
  return AIState::Chase;
}

// ---------------------------------------------------------------------------
// [SECTION] Attack cycle and skills

void BossAI::Attack() {
  StopNaviGation();
  Animator* a = anim.Get();
  // The skill branch returns before isAttack and atkTime are set, so a skill does not delay the
  // next bite.
  if (lastState == AIState::Skill) {
    if (a) a->Play("Skill", 0.f);
    float size = 5;
    if (enemyType == EnemyType::火龙) {
      size = 10;
      skillCount += 1;
    }
    if (SkillIndicator* si = skillIndicator.Get()) si->ShowSkillArea(si->GetSkillPos(), size, 20, this);
    return;
  }
  // The boss stops turning once a bite begins, so the player can step out of it; AttackOverEvent
  // turns focusing on again.
  isFocusPlayer = false;
  isAttack = true;
  if (!isSkillTime && a) a->Play(CheckClipName("Atk_2") ? "Atk_" + std::to_string(Random::Range(1, 3)) : "Atk_1", 0.f);
  atkTime = fightTime;
}

void BossAI::AttackEvent() {
  PlaySound(atk);
  rules::Health* beast = rules::Health::Beast();
  // Tested before the overlap query, so a player who cannot be bitten now also sees no smoke.
  if (beast && !rules::Exposed(*beast, rules::HitSource::EnemyBite)) return;
  glm::vec3 centre = AtkPos ? AtkPos->transform().position() : transform().position() + transform().forward() * 2.f;
  std::vector<Collider*> cols = Physics::OverlapSphere(centre, AtkRadius, LayerMask::GetMask({"Player"}));
  if (enemyType == EnemyType::血猿)
    if (GameObject* at = smokePoint ? smokePoint.Get() : gameObject())
      if (GameObject* fx = Spawn("Effect/Smoke", at)) Destroy(fx, 3);
  // The layer mask narrows the query, but the tag decides. One match is enough, so several
  // colliders on the player still make a single strike.
  bool hit = std::any_of(cols.begin(), cols.end(), [](Collider* c) { return c->gameObject()->CompareTag("Player"); });
  if (!hit || !beast) return;
  rules::Hit bite{.source = rules::HitSource::EnemyBite, .atk = currentEnemyInfo.atkValue};
  bite.bloodAt = transform().position() + glm::vec3(0, 0.9f, 0);
  rules::Strike(*beast, bite);
}

void BossAI::AttackOverEvent() {
  normalAtkCount += 1;
  isFocusPlayer = true;
  Animator* a = anim.Get();
  // A stun ends through Timer and a skill phase has its own transitions, so neither may be cut
  // short here. UpdateStateInfo has no Attack case: an ordinary bite depends on this event to move
  // on.
  if ((a && a->GetBool("isDizzy")) || isSkillTime) return;
  SetBossState(enemyType == EnemyType::血猿 ? GetRandomBossState() : AIState::Idle);
}

void BossAI::HurtAnimOverEvent() {
  if (Animator* a = anim.Get()) a->SetBool("isDizzy", false);
}

void BossAI::Bellow() {
  StopNaviGation();
  isBellow = false;
  // Set so that a Chase chosen below takes its skill branch, which plays the walk clip and clears
  // the flag again.
  isSkillTime = true;
  SetBossState(GetRandomBossState());
}

void BossAI::Rise() {
  if (Animator* a = anim.Get()) a->SetBool("takeOff", false);
}

void BossAI::Land() {
  if (NavMeshAgent* agent = navMeshAgent.Get()) agent->SetBaseOffset(0);
}

void BossAI::LandOver() {
  // Comes after the Land event has zeroed the height, so CheckDizzyState below finds the boss
  // grounded and may stun it at once.
  SetBossState(AIState::Idle);
  if (Animator* a = anim.Get()) a->SetBool("land", false);
  CheckDizzyState();
}

void BossAI::EnterDizzyState() {
  Animator* a = anim.Get();
  // This stun comes from a clip event and skips the hit count and the pause between stuns that
  // CheckDizzyState asks for.
  if (isSkillTime || !Grounded() || (a && a->GetBool("isDizzy"))) return;
  SetBossState(AIState::Dizzy);
  if (GameObject* fx = Spawn("Effect/Tornado", gameObject())) {
    fx->transform().SetLocalPosition(glm::vec3(0));
    Destroy(fx, 2);
  }
}

void BossAI::ShotBall() {
  PlaySound(skill);
  GameObject* at = shotPoint ? shotPoint.Get() : gameObject();
  const char* path = enemyType == EnemyType::巨蝎 ? "Effect/Poisonous" : enemyType == EnemyType::血猿 ? "Effect/RockCubicA" : "Effect/FireHR";
  GameObject* ball = Spawn(path, at);
  if (!ball) return;
  // Remembered for the ThrowProp event, which launches it later in the clip; only 巨蝎's ball leaves
  // at once.
  throwProp = ball;
  if (enemyType == EnemyType::巨蝎)
    if (auto* tp = ball->GetComponent<yishou::ThrowProp>()) tp->ShotBall(skillIndicator.Get());
}

void BossAI::ThrowProp() {
  // 巨蝎's ball is already on its way; a second launch would only re-aim it.
  if (GameObject* ball = throwProp.Get())
    if (auto* tp = ball->GetComponent<yishou::ThrowProp>(); tp && !tp->move) tp->ShotBall(skillIndicator.Get());
}

bool BossAI::OnAnimationEvent(const std::string& f) {
  // The names must match the events stored in the clips; an unknown one returns false and changes
  // nothing.
  if (f == "AttackEvent") AttackEvent();
  else if (f == "AttackOverEvent") AttackOverEvent();
  else if (f == "HurtAnimOverEvent") HurtAnimOverEvent();
  else if (f == "ShotBall") ShotBall();
  else if (f == "ThrowProp") ThrowProp();
  else if (f == "Rise") Rise();
  else if (f == "Land") Land();
  else if (f == "LandOver") LandOver();
  else if (f == "Bellow") Bellow();
  else if (f == "EnterDizzyState") EnterDizzyState();
  else return false;
  return true;
}

// ---------------------------------------------------------------------------
// [SECTION] Damage and stuns

void BossAI::HeadHpShow(float fraction) {
  if (HeadHPPanel* bar = hpPanel ? hpPanel->GetComponent<HeadHPPanel>() : nullptr) bar->ShowEnemyInfo(fraction);
}

rules::HitRules BossAI::BodyRules() const {
  rules::HitRules r;
  r.deadLayer = LayerMask::NameToLayer("EnemyDie");
  r.textSize = 4;
  r.card = rules::HitRules::Card::Boss;
  r.floorShare = rules::kBossFloorShare;
  return r;
}

void BossAI::OnHpChanged(float damage) {
  EnemyInfo& info = currentEnemyInfo;
  // Skipped without a maximum, which would divide by zero. Healing arrives as negative damage.
  if (info.maxHp > 0) HeadHpShow(damage / info.maxHp);
  Animator* a = anim.Get();
  if (isDying) {
    isDying = false;
    if (BoxCollider* c = AICollider.Get()) c->SetEnabled(false);
    if (a) a->SetBool("isDying", false);
    return;
  }
  if (info.hp <= 0) {
    if (a) a->SetBool("isDying", true);
    isDying = true;
    SetBossState(AIState::Die);
    return;
  }
  if (damage > 0)
    if (Dissolve* d = dissolve.Get()) d->HurtFade();
  // With a maximum of 1000, step 1 triggers below 500 and step 2 below 250; at step 3 nothing is
  // left to trigger. One change advances one step at most, so a drop from 600 to 200 takes the
  // second at the next change. Flyers advance the count without circling.
  if (bossStep <= 2 && info.hp < info.maxHp / float(2 * bossStep)) {
    bossStep += 1;
    if (!canFly) SetBossState(AIState::Move);
  } else {
    CheckDizzyState();
  }
}

void BossAI::CheckDizzyState() {
  // The first hit opens a window of 15 on the clock. Hits at 100, 103, 106 and 109 bring the count
  // to 4 and can stun; a hit at 115 falls outside, resets the count and is not counted itself.
  if (atkCount == 0) lastAtkTime = fightTime;
  if (fightTime - lastAtkTime < 15) atkCount += 1;
  else atkCount = 0;
  // More than 20 must also have passed since the last stun began, so quick hits cannot chain
  // stuns.
  if (atkCount > 3 && !isSkillTime && Grounded() && fightTime - startDizzyTime > 20) SetBossState(AIState::Dizzy);
}

// ---------------------------------------------------------------------------
// [SECTION] Death and revival

void BossAI::Die() {
  PlaySound(die);
  if (Animator* a = anim.Get()) a->Play("Die", 0.f);
  StopNaviGation();
  isFocusPlayer = false;
  Handle<BossAI> self(this);
  // The delayed revival carries the number of its own death; if the boss has died again since, the
  // older callback does nothing.
  int serial = ++deathSerial_;
  TimeManager::DelayCallBack(3, [self] {
    BossAI* b = self.Get();
    GameObject* door = b ? b->OutDoor.Get() : nullptr;
    if (!door) return;
    door->SetActive(true);
    // 巨蝎's door stays where it was placed. The others copy a local position, so door and boss need
    // the same parent space.
    if (b->currentEnemyInfo.enemyType != EnemyType::巨蝎) door->transform().SetLocalPosition(b->transform().localPosition());
  });
  TimeManager::DelayCallBack(float(currentEnemyInfo.resetTime), [self, serial] {
    if (BossAI* b = self.Get(); b && b->deathSerial_ == serial) b->Revive();
  });
}

void BossAI::Revive() {
  MyTools::SetActive(OutDoor.Get(), false);
  isFirst = true;  // before it shows: a revived boss counts again only from the next approach
  gameObject()->SetActive(true);
  // Undoes the switch to the dead layer named in BodyRules.
  gameObject()->layer = LayerMask::NameToLayer("Enemy");
  isDying = false;
  atkTime = 0;
  // A dragon that bit in its last life would otherwise never climb again.
  isAttack = false;
  if (BoxCollider* c = AICollider.Get()) c->SetEnabled(true);
  // Written directly rather than through UpdateEnemyHp, so OnHpChanged does not run and the bar is
  // refilled by hand.
  currentEnemyInfo.hp = currentEnemyInfo.maxHp;
  HeadHpShow(-1);
  transform().SetLocalScale(scale);
  isFocusPlayer = true;
  // Enabled before resuming, because ResuemNaviGation ignores a disabled agent.
  if (NavMeshAgent* agent = navMeshAgent.Get()) agent->SetEnabled(true);
  ResuemNaviGation();
  if (Dissolve* d = dissolve.Get()) d->FadeIn();
  if (Animator* a = anim.Get()) {
    a->SetBool("isDying", false);
    a->Play("Idle_1", 0.f);
  }
  // With isFirst set, this Idle does not pass on to Chase; the boss waits for the player to come
  // near again.
  SetBossState(AIState::Idle);
}

}  // namespace yishou
