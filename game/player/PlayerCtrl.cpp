#include "game/player/PlayerCtrl.h"


#include <cfenv>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/anim/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Physics.h"
#include "engine/render/FloatingText.h"
#include "engine/tween/Tween.h"
#include "game/data/Events.h"
#include "game/data/OtherSetting.h"
#include "game/data/PlayerTable.h"
#include "game/data/SharedTools.h"
#include "game/data/SkillTable.h"
#include "game/services/Analytics.h"
#include "game/services/MusicManager.h"
#include "game/player/CameraCtrl.h"
#include "game/player/PlayerInputs.h"
#include "game/player/CastableSkill.h"
#include "game/player/PlayerModelCtrl.h"
#include "game/player/HitFeedback.h"
#include "game/player/PlayerView.h"
#include "game/player/WorldLink.h"
#include "game/rules/DeathPenalty.h"

namespace yishou {

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }

// The shortest signed turn, above -180 and up to 180 degrees: from 350 to 10 the remainder is
// -340, which wraps to 20.
float DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.f);
  if (d < 0) d += 360;
  if (d > 180) d -= 360;
  return d;
}

// Critically damped approach to an angle (degrees), `velocity` carried
// between frames.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
  // Unwraps the target next to the current angle, so 350 to 10 is treated as 350 to 370 and the
  // turn doesn't go the long way round.
  target = current + DeltaAngle(current, target);
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.f / smoothTime;
  float x = omega * dt;
  float ex = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * ex;
  float out = target + (change + temp) * ex;
  // When the step would pass the target, it lands exactly on it and drops the velocity to zero;
  // the dt test avoids a division by zero on a paused frame.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

// Three decimals, halfway cases to the even neighbour.
float Round3(float v) {
  // nearbyint follows the thread's rounding mode, so the mode is set for this one call and put
  // back after it. A value of 0.0625 becomes 62.5, then 62, then 0.062.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  float r = float(std::nearbyint(double(v) * 1000.0) / 1000.0);
  std::fesetround(mode);
  return r;
}

// Rebuilds the name an instance carries: "a/b/X" gives "X(Clone)". InitInfo compares against such
// names to choose the model's offset, so the suffix must match exactly.
std::string CloneName(const std::string& templatePath) {
  auto slash = templatePath.find_last_of('/');
  return (slash == std::string::npos ? templatePath : templatePath.substr(slash + 1)) + "(Clone)";
}
}  // namespace

PlayerCtrl* PlayerCtrl::Instance() { return dynamic_cast<PlayerCtrl*>(Prey::Current()); }

// A stay starts and ends unprotected: no grant of a panel, video or skill
// of another scene carries over.
void PlayerCtrl::Awake() {
  BecomeCurrent();
  rules::Protection::Clear();
  Body();  // found by what bites the beast
  player_view::InstallHitFeedback();
}

// A death, once it has happened, is paid whatever the way out: leaving the
// world dead (the pause's menu, the settings' home, a quit) before the lose
// panel's restart used to keep level, experience and full health.
void PlayerCtrl::OnDestroy() {
  if (isDie && !deathPaid) {
    deathPaid = true;
    rules::PayDeath(PlayerTable::Instance().lv);
  }
  if (!LeaveCurrent()) return;
  rules::Protection::Clear();
}

void PlayerCtrl::Start() {
  _mainCamera = GameObject::FindWithTag("MainCamera");
  _controller = GetComponent<CharacterController>();
  PlayerInputs* in = GetComponent<PlayerInputs>();
  _input = in ? in : gameObject()->AddComponent<PlayerInputs>();
  InitInfo(false);
  Handle<PlayerCtrl> self(this);
  subscriptions_ += EventBus::On<ev::ChangeSkill>(
      [self](const ev::ChangeSkill& e) {
        const std::string& skillTemplate = e.skillTemplate;
        PlayerCtrl* pc = self.Get();
        GameObject* model = pc ? pc->PlayerModel.Get() : nullptr;
        PlayerModelCtrl* mc = model ? model->GetComponent<PlayerModelCtrl>() : nullptr;
        if (!mc) return;
        if (GameObject* old = mc->SkillGo.Get()) Destroy(old);
        PrefabPtr prefab = Resources::Load(skillTemplate);
        if (!prefab) return;
        GameObject* go = Instantiate(prefab, model);
        mc->SkillGo = go;
        mc->skill = go->GetComponent<CastableSkill>();
        std::string name = skillTemplate, icon;
        for (const SkillInfo& s : SkillTable::Instance().skillInfos)
          if (s.skillPrefab == skillTemplate) { name = s.skillName; icon = s.skillIcon; }
        EventBus::Publish(ev::EnableSkill{true, name, icon});
      });
}

void PlayerCtrl::InitInfo(bool IsPlayScaleAni) {
  PlayerTable& t = PlayerTable::Instance();
  RunSpeed = cruiseSpeed = t.runSpeed;
  t.hp = t.maxHp;

  const std::string prefabPath = t.prefab();
  PrefabPtr prefab = Resources::Load(prefabPath);
  if (!prefab) {
    Log::Error("PlayerCtrl: no model template \"{}\"", prefabPath);
    return;
  }
  GameObject* model = Instantiate(prefab, ModelNode ? ModelNode.Get() : gameObject());
  model->name = CloneName(prefabPath);
  PlayerModel = model;

  Transform& mt = model->transform();
  if (model->name == "巨鲲(Clone)") mt.SetLocalPosition({0, 2, 0});
  else if (model->name == "鸡蛇兽(Clone)") mt.SetLocalPosition({0, 0, 0});
  else if (model->name == "烛龙(Clone)") mt.SetLocalPosition({0, 0.1f, 0});
  else mt.SetLocalPosition({0, -0.1f, -0.5f});

  player_view::FindSkinnedMesh(model, meshRenderer);

  const glm::vec3 scale = t.originalScale;
  if (IsPlayScaleAni) {
    player_view::PlayInnerGloss(meshRenderer);
    mt.SetLocalScale(glm::vec3(0));
    Handle<PlayerCtrl> self(this);
    DOScale(mt, scale, 0.1f).OnComplete([self] {
      if (PlayerCtrl* pc = self.Get()) pc->canMove = true;
    });
  } else {
    mt.SetLocalScale(scale);
  }

  _animator = model->GetComponentInChildren<Animator>(true);

  // A stay entered from the menu starts at the region's spawn point; a
  // growth and the stay after a restart land clear of the region's pack.
  // A growth inside a realm keeps the beast where it stands: moved to the
  // main world's region it stood in a hidden world, the realm still shown.
  const bool inRealm = Read(keys::InBossRoom) != 0;
  if (WorldLink::landing && !(IsPlayScaleAni && inRealm)) {
    const bool clearOfPack = IsPlayScaleAni || landAfterRestart;
    landAfterRestart = false;
    if (std::optional<glm::vec3> at = WorldLink::landing(t.lv, clearOfPack)) transform().SetPosition(*at);
  }
  if (CameraCtrl* cam = CameraCtrl::Instance()) cam->CameraAdjust();
}

// Regeneration stays outside the canMove test, so a player who is held in place still heals.
void PlayerCtrl::Update() {
  if (PlayerInputs* in = _input.Get()) in->Refresh();
  GroundedCheck();
  if (canMove) {
    ApplyGravity();
    if (canMove && !isDie) Move();
  }
  Regenerate();
}

void PlayerCtrl::GroundedCheck() {
  glm::vec3 p = transform().position();
  // The default offset is negative, so subtracting it lifts the centre 0.14 above the pivot; with
  // radius 0.28 the sphere then reaches 0.14 below it. Triggers are ignored and can't count as
  // ground.
  glm::vec3 spherePosition{p.x, p.y - GroundedOffset, p.z};
  Grounded = Physics::CheckSphere(spherePosition, GroundedRadius, GroundLayers, QueryTriggerInteraction::Ignore);
}

void PlayerCtrl::ApplyGravity() {
  const float dt = Time::deltaTime;
  // The fall timer restarts at 0.15 on the ground and runs down in the air, stopping once it is
  // below zero.
  if (!Grounded || isDie) {
    _jumpTimeoutDelta = JumpTimeout;
    if (_fallTimeoutDelta >= 0) _fallTimeoutDelta -= dt;
  } else {
    _fallTimeoutDelta = FallTimeout;
    // A small constant downward speed presses the body onto slopes and steps, and stops fall speed
    // from piling up while it stands.
    if (_verticalVelocity < 0) _verticalVelocity = -2;
  }
  // Gravity accelerates the fall until it reaches the terminal speed (the
  // velocity is negative when falling, so the limit is on its size).
  if (_verticalVelocity > -_terminalVelocity) _verticalVelocity = std::max(_verticalVelocity + Gravity * dt, -_terminalVelocity);
}

void PlayerCtrl::Move() {
  const float dt = Time::deltaTime;
  PlayerInputs* in = _input.Get();
  const glm::vec2 move = in ? in->move : glm::vec2(0);
  const bool noInput = glm::dot(move, move) < 1e-10f;

  float targetSpeed = noInput ? 0.f : RunSpeed;
  CharacterController* cc = _controller.Get();
  glm::vec3 v = cc ? cc->velocity() : glm::vec3(0);
  float currentHorizontalSpeed = glm::length(glm::vec3(v.x, 0, v.z));
  float inputMagnitude = in && in->analogMovement ? glm::length(move) : 1.f;

  const float speedOffset = 0.1f;
  if (currentHorizontalSpeed < targetSpeed - speedOffset || currentHorizontalSpeed > targetSpeed + speedOffset) {
    _speed = Round3(Lerp(currentHorizontalSpeed, targetSpeed * inputMagnitude, dt * SpeedChangeRate));
  } else {
    _speed = targetSpeed;
  }

  _animationBlend = Lerp(_animationBlend, targetSpeed, dt * SpeedChangeRate);
  if (noInput) {
    _animationBlend -= dt;
    if (!(_animationBlend > 0)) _animationBlend = 0;
  } else {
    const float cameraYaw = CameraCtrl::ViewYaw();
    _targetRotation = glm::degrees(std::atan2(move.x, move.y)) + cameraYaw;
    float yaw = SmoothDampAngle(transform().eulerAngles().y, _targetRotation, _rotationVelocity,
                                RotationSmoothTime, dt);
    transform().SetRotation(Euler({0, yaw, 0}));
  }

  glm::vec3 targetDirection = Euler({0, _targetRotation, 0}) * glm::vec3(0, 0, 1);
  glm::vec3 motion = glm::normalize(targetDirection) * (_speed * dt) + glm::vec3(0, _verticalVelocity * dt, 0);
  if (cc) cc->Move(motion);
  else transform().Translate(motion);

  if (Animator* a = _animator.Get()) {
    a->SetFloat("Speed", _animationBlend);
    a->SetFloat("MotionSpeed", inputMagnitude);
  }
  UpdateLocomotionState();
}

// Beast controllers without a speed-driven "Blend Tree" get their idle,
// walk and run states chosen here from the same blend value.
void PlayerCtrl::UpdateLocomotionState() {
  Animator* a = _animator.Get();
  if (!a || a->HasState("Blend Tree")) return;
  const std::string& cur = a->GetCurrentStateName();
  // Bite, hurt and death states are left alone; replacing them here would cut them off on the next
  // frame.
  if (cur != "Idle_1" && cur != "Walk_1" && cur != "Run_1") return;
  // A new cross-fade during a running one would restart the blend.
  if (a->IsInTransition()) return;
  // Below 0.2 idles, below 3.5 walks, above that runs; a model without Run_1 keeps walking at full
  // speed.
  std::string want = _animationBlend < 0.2f ? "Idle_1" : (_animationBlend < 3.5f || !a->HasState("Run_1") ? "Walk_1" : "Run_1");
  if (want != cur) a->CrossFade(want, 0.15f);
}

void PlayerCtrl::Regenerate() {
  PlayerTable& t = PlayerTable::Instance();
  if (isAutoRecive && t.hp < t.maxHp) {
    MyTools::SetActive(HealthLoopEffect.Get(), true);
    interval += Time::deltaTime;
    if (interval >= 3) {
      interval = 0;
      const float amount = 0.3f * t.hpReceiveRate;
      t.hp += amount;
      if (t.hp >= t.maxHp) {
        isAutoRecive = false;
        t.hp = t.maxHp;
      }
      ShowRecoverNumber(int(amount));
      EventBus::Publish(ev::UpdatePlayerHp{});
    }
  } else {
    MyTools::SetActive(HealthLoopEffect.Get(), false);
  }
}

bool PlayerCtrl::HasClip(const std::string& clip) const {
  Animator* a = _animator.Get();
  return a && a->HasClip(clip);
}

void PlayerCtrl::PlayAnim(const std::string& state, bool restart) {
  Animator* a = _animator.Get();
  if (!a) return;
  std::string s = state;
  if (!a->HasState(s) && s == "Blend Tree" && a->HasState("Idle_1")) s = "Idle_1";
  if (restart) a->Play(s, 0.f);
  else a->Play(s);
}

void PlayerCtrl::Attack() {
  if (!SkillComplete) return;
  SetFreeSkill = false;
  if (!firstAttackSent_) Analytics::Event("firstAttack");
  firstAttackSent_ = true;
  if (isAtkCD && !isDie) {
    isAtkCD = false;
    std::string state;
    if (int(PlayerTable::Instance().monsterId) == int(MonsterId::玄武)) {
      state = "Atk_2";
    } else {
      state = "Atk_" + std::to_string(Random::Range(1, 3));
    }
    if (!HasClip(state)) state = "Atk_1";
    PlayAnim(state, true);
    Handle<PlayerCtrl> self(this);
    TimeManager::DelayCallBack(OtherSetting::Instance().AtkSpeed, [self] {
      if (PlayerCtrl* pc = self.Get()) pc->Delay_ResetAtkCD();
    });
  }
  isAutoRecive = false;
}

void PlayerCtrl::Eat() {
  // Eating during the skill's swing cancels the cast, and with it the
  // cast's protection (the zones never come out to end it).
  if (SetFreeSkill && !skillCastBegan_) rules::Protection::End(skillGuard_);
  SetFreeSkill = false;
  if (!firstEatSent_) Analytics::Event("firstEat");
  firstEatSent_ = true;
  if (isAtkCD && !isDie) {
    isAtkCD = false;
    PlayAnim(HasClip("Atk_2") ? "Atk_2" : "Atk_1", true);
    Handle<PlayerCtrl> self(this);
    TimeManager::DelayCallBack(1.5f, [self] {
      if (PlayerCtrl* pc = self.Get()) pc->Delay_ResetAtkCD();
    });
  }
  isAutoRecive = false;
}

void PlayerCtrl::Skill() {
  if (isDie) return;  // a dead beast casts nothing
  rules::Protection::Hold(skillGuard_, rules::Guard::Skill);
  skillCastBegan_ = false;
  SetFreeSkill = true;
  SkillComplete = false;
  PlayAnim("Atk_1", true);
  Handle<PlayerCtrl> self(this);
  TimeManager::DelayCallBack(1.5f, [self] {
    PlayerCtrl* pc = self.Get();
    if (!pc) return;
    pc->SkillComplete = true;
    // A swing whose zones never came out (cut by a flinch, a beast without a
    // skill) has no end of cast to take the protection back.
    if (!pc->skillCastBegan_) rules::Protection::End(pc->skillGuard_);
  });
}

void PlayerCtrl::Delay_ResetAtkCD() { isAtkCD = true; }

bool PlayerCtrl::IsBiting() const {
  const Animator* a = _animator.Get();
  // rfind from position 0 is a prefix test, so it matches each numbered bite state. A finished
  // clip the animator still rests on doesn't count.
  return a && a->GetCurrentStateName().rfind("Atk_", 0) == 0 && a->GetCurrentNormalizedTime() < 1.f;
}

void PlayerCtrl::UpdatePlayerHp(float damage) { Body().Change(damage); }

rules::Health& PlayerCtrl::Body() {
  if (!body_) {
    rules::HitRules r;
    r.guarded = true;  // the beast's protection tokens turn bites away
    body_ = &rules::Health::Attach(*this, r, &PlayerCtrl::OnHurt);
    body_->BindBeast();
  }
  return *body_.Get();
}

// The stored hit points have already taken the blow (never below 0).
void PlayerCtrl::OnHurt(float damage) {
  // A bite under way keeps its swing: the flinch would cut it before its hit
  // frame and waste the attack the player paid its cooldown for.
  if (!IsBiting()) PlayAnim("Hurt");
  if (damage > 0) ModelSound(&PlayerModelCtrl::hurt);
  EventBus::Publish(ev::ShowHitImgAni{});
  if (PlayerTable::Instance().hp <= 0) Die();
  EventBus::Publish(ev::UpdatePlayerHp{});
  isAutoRecive = false;
}

void PlayerCtrl::ModelSound(AudioClipPtr PlayerModelCtrl::*clip) {
  GameObject* model = PlayerModel.Get();
  if (PlayerModelCtrl* mc = model ? model->GetComponent<PlayerModelCtrl>() : nullptr) mc->PlaySound(mc->*clip);
}

void PlayerCtrl::ShowRecoverNumber(int amount) {
  FloatingTextEntry e;
  // Without a HUDRoot the number rises from the body's own position.
  e.worldPosition = HUDRoot ? HUDRoot->transform().position() : transform().position();
  e.text = "+ " + std::to_string(amount);
  e.color = {0, 1, 0, 1};
  e.size = 40;
  e.speed = 20;
  e.verticalAcceleration = 0.5f;
  e.accelerationScale = 0;
  e.style = FloatingTextStyle::Recover;
  FloatingText::Spawn(e);
}

void PlayerCtrl::Die() {
  // A second blow while already dead must not open a second lose panel.
  if (isDie) return;
  isDie = true;
  deathPaid = false;
  PlayAnim("Die");
  ModelSound(&PlayerModelCtrl::die);
  canMove = false;
  isAutoRecive = false;
  // A death ends every grant (a skill under way, a panel's) and the body
  // takes no further blows until it stands up or the stay ends.
  rules::Protection::EndAllBut(rules::Guard::Death);
  skillGuard_ = 0;
  if (!rules::Protection::Holds(rules::Guard::Death)) rules::Protection::Grant(rules::Guard::Death);
  TimeManager::DelayCallBack(3, [] {
    MusicManager::PlaySound(Sound::DeathGrowl);
    if (WorldLink::showLosePanel) WorldLink::showLosePanel();
    else Log::Warn("PlayerCtrl: no game manager to show the lose panel");
  });
}

}  // namespace yishou
