// The player's body in the world: builds the beast's model from the stored
// beast, moves it camera-relative on the ground with gravity, starts bites,
// eats and skill casts through the model's animator, takes damage, dies and
// regenerates, and carries the flags other subsystems freeze or protect it by.
#pragma once
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/events/EventBus.h"
#include "game/enemies/Prey.h"
#include "game/rules/Health.h"
#include "game/rules/Protection.h"

namespace yishou {

class PlayerModelCtrl;

class Animator;
class CharacterController;
class SkinnedMeshRenderer;
class OutlineEffect;
class PlayerInputs;

// The enemies see it as their Prey (isDie, isGod, _speed, ModelNode,
// meshRenderer) and strike its Body.
class PlayerCtrl : public Prey {
 public:
  // The one controller of the world scene (null while there is none).
  static PlayerCtrl* Instance();
  // Set by a restart: the next stay's beast lands clear of enemies.
  static inline bool landAfterRestart = false;

  float RunSpeed = 6;
  // The speed a flinch eases back to: the beast's own, or the sprint's while
  // it lasts (a bite used to end the sprint while its ring kept draining).
  float cruiseSpeed = 6;
  float RotationSmoothTime = 0.12f;
  float SpeedChangeRate = 10;
  Handle<GameObject> HUDRoot;             // where floating numbers rise from
  Handle<GameObject> PlayerModel;
  Handle<GameObject> HealthLoopEffect;
  Handle<GameObject> ExperienceEffect;
  float Gravity = -15;
  bool Grounded = true;
  float GroundedOffset = -0.14f;
  float GroundedRadius = 0.28f;
  int GroundLayers = 1 << 8;              // "Terrain" by default; the scene may widen it
  float _jumpTimeoutDelta = 0, _fallTimeoutDelta = 0;
  float JumpTimeout = 0.5f, FallTimeout = 0.15f;
  float _animationBlend = 0;
  float _targetRotation = 0;
  float _rotationVelocity = 0;
  float _verticalVelocity = 0;
  float _terminalVelocity = 53;
  Handle<Animator> _animator;
  Handle<CharacterController> _controller;
  Handle<PlayerInputs> _input;
  Handle<GameObject> _mainCamera;
  bool canMove = true;
  bool deathPaid = false;  // this death's penalty is applied (a restart); see OnDestroy
  Handle<OutlineEffect> outlineEffect;
  bool isAutoRecive = false;
  float interval = 0;
  bool SetFreeSkill = false;
  bool SkillComplete = true;
  bool isAtkCD = true;

  void InitInfo(bool IsPlayScaleAni);
  void Attack();
  void Eat();
  void Skill();
  // Plays one of the beast model's own sounds (its hurt cry, its death).
  void ModelSound(AudioClipPtr PlayerModelCtrl::*clip);
  // A front over the beast's health (Body().Change): what hurts the beast
  // strikes its body through rules::Strike, and the change runs OnHurt.
  void UpdatePlayerHp(float damage);
  rules::Health& Body();
  // A green "+ amount" rising from the beast's head (healing of any kind).
  void ShowRecoverNumber(int amount);
  void Die();
  void Delay_ResetAtkCD();
  // The skill's zones went out (Skill::SetFree) and came back (EndCast):
  // the cast's protection lasts from the button to the end of the cast.
  void SkillCastBegan() { skillCastBegan_ = true; }
  void SkillCastEnded() { rules::Protection::End(skillGuard_); }

  // Plays a state of the model's animator; "Blend Tree" (the locomotion
  // blend) falls back to the controller's idle state.
  void PlayAnim(const std::string& state, bool restart = false);
  // Whether the model's animation set has a clip of that name.
  bool HasClip(const std::string& clip) const;
  // An attack clip is playing and has not reached its end.
  bool IsBiting() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // "firstAttack" and "firstEat" mark the first bite and meal of a stay; sent
  // on every press they would drown the analytics in one event.
  bool firstAttackSent_ = false, firstEatSent_ = false;
  rules::Protection::Token skillGuard_ = 0;
  bool skillCastBegan_ = false;
  Handle<rules::Health> body_;
  void OnHurt(float damage);
  void GroundedCheck();
  void ApplyGravity();
  void Move();
  void Regenerate();
  void UpdateLocomotionState();

  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

}  // namespace yishou
