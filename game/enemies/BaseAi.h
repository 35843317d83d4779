// Shared base of the enemy brain (EnemyAi) and the boss brain: the brain
// states, the unit of a measured distance, and the small operations both
// brains use (facing test and turning step, distances, clip look-up, the
// attack lock, one-shot sounds). Leans on engine/nav, engine/anim and
// engine/audio for the agent, the animator and the sound source.
#pragma once
#include <glm/glm.hpp>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/rules/Health.h"

namespace yishou {

enum class AIState : int {
  Idle = 0, Patrol = 1, ReadyToChase = 2, Chase = 3, ChaseOver = 4, Attack = 5, Escape = 6,
  ReadyToEscape = 7, EscapeOver = 8, Hurt = 9, Die = 10, Dizzy = 11, FlyIdle = 12, TakeOff = 13,
  Land = 14, Move = 15, Skill = 16, Trudge = 17,
};
// Text of a state for logs and the state dump ("Patrol"); "" outside the enum.
std::string_view AIStateName(AIState s);

// CM: metres × 100 (reaches are stored in centimetres); M: metres.
enum class DisUnit : int { CM = 0, M = 1 };

class BaseAi : public Component {
 public:
  float atkTime = 1;      // an attack locks further attacks for atkTime × 2 s
  bool canFly = false;
  bool isAttack = false;  // an attack is under way or cooling down
  Handle<NavMeshAgent> navMeshAgent;
  Handle<Animator> anim;
  Handle<AudioSource> audioSource;  // made on the first sound when absent
  AudioClipPtr atk, hurt, die, skill, bellow;

  // Whether `target` lies straight ahead (dot > 0.98 on the ground plane);
  // with isLookAt, a target not ahead turns the beast one step toward it.
  bool CheckTargetIsForword(const glm::vec3& target, bool isLookAt);
  // Horizontal with isFly, else 3-D; metres for M, metres × 100 for CM.
  float GetDistanceWithTarget(DisUnit disUnit, const GameObject* target, bool isFly) const;
  bool CheckClipName(std::string_view clipName) const;
  Routine AttackTime();
  void PlaySound(const AudioClipPtr& clip);

  // The only way other systems change a brain's hit points (negative heals):
  // a front over the body's health, whose change runs OnHpChanged.
  void UpdateEnemyHp(float damage) { Body().Change(damage); }
  // The brain's hit points: its working record's, through the one health
  // component every hurt thing carries (made on first use).
  rules::Health& Body();

 protected:
  virtual EnemyInfo& Record() = 0;
  virtual rules::HitRules BodyRules() const = 0;
  // The brain's reaction to a change of its hit points (flinch, flight, death).
  virtual void OnHpChanged(float damage) = 0;

 private:
  Handle<rules::Health> body_;
};

}  // namespace yishou
