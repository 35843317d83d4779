// Shared brain operations: facing, distances, clips, attack lock, sounds.
#include "game/enemies/BaseAi.h"

#include <cmath>
#include <limits>

#include "engine/audio/AudioSystem.h"
#include "engine/prefs/Prefs.h"
#include "game/data/OtherSetting.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"

namespace yishou {

rules::Health& BaseAi::Body() {
  if (!body_) {
    body_ = &rules::Health::Attach(*this, BodyRules(), &BaseAi::OnHpChanged);
    body_->Bind(Record());
  }
  return *body_.Get();
}

// The names are indexed by the enum's number, so a new state needs its name at the same position.
std::string_view AIStateName(AIState s) {
  static constexpr std::string_view names[] = {"Idle", "Patrol", "ReadyToChase", "Chase", "ChaseOver", "Attack",
                                               "Escape", "ReadyToEscape", "EscapeOver", "Hurt", "Die", "Dizzy",
                                               "FlyIdle", "TakeOff", "Land", "Move", "Skill", "Trudge"};
  int i = int(s);
  return i >= 0 && i < int(std::size(names)) ? names[i] : std::string_view{};
}

bool BaseAi::CheckTargetIsForword(const glm::vec3& target, bool isLookAt) {
  Transform& t = transform();
  glm::vec3 own = t.position();
  glm::vec3 d = target - own;
  d.y = 0;
  // A target exactly above or below has no direction to face.
  if (glm::dot(d, d) < 1e-12f) return false;
  d = glm::normalize(d);
  // 0.98 is the cosine of about 11.5 degrees.
  bool ahead = glm::dot(t.forward(), d) > 0.98f;
  if (ahead || !isLookAt) return ahead;
  float dy = target.y - own.y + (canFly ? 1.2f : 0.f);
  glm::vec3 aim(target.x - own.x, dy, target.z - own.z);
  glm::quat look = LookRotation(aim);
  glm::quat cur = t.localRotation();
  // Keeps the current x part: the turn is meant about the vertical.
  glm::quat goal(look.w, cur.x, look.y, look.z);
  // Each call covers a tenth of the remaining angle, so the turn slows near the goal and its speed
  // follows the call rate. Replacing the x part breaks the unit length, hence the normalize.
  t.SetLocalRotation(glm::slerp(cur, glm::normalize(goal), 0.1f));
  return false;
}

float BaseAi::GetDistanceWithTarget(DisUnit disUnit, const GameObject* target, bool isFly) const {
  // Infinity makes a missing target fail any "closer than" test.
  if (!target) return std::numeric_limits<float>::infinity();
  glm::vec3 a = transform().position(), b = target->transform().position();
  // From (0, 5, 0) to (3, 0, 4) is 5 m with isFly and about 7.07 m without.
  if (isFly) a.y = b.y = 0;
  float m = glm::distance(a, b);
  return disUnit == DisUnit::CM ? m * 100.f : m;
}

bool BaseAi::CheckClipName(std::string_view clipName) const {
  const Animator* a = anim.Get();
  return a && a->HasClip(clipName);
}

// Only releases the lock; the caller has to set isAttack. With the default atkTime of 1 that
// happens after 2 seconds.
Routine BaseAi::AttackTime() {
  co_await Wait(atkTime * 2);
  isAttack = false;
}

// Heard where it stands: a fight far off is faint, several at once mix.
void BaseAi::PlaySound(const AudioClipPtr& clip) {
  if (clip && gameObject()) AudioSystem::PlayAt(clip, transform().position(), EffectsVolume());
}

}  // namespace yishou
