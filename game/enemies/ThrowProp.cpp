// A boss projectile's flight and burst.
#include "game/enemies/ThrowProp.h"

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/enemies/SkillIndicator.h"

namespace yishou {

namespace {
void SpawnBurst(const char* path, const glm::vec3& at, bool upright) {
  auto prefab = Resources::Load(path);
  if (!prefab) return;
  GameObject* fx = Instantiate(prefab, at, upright ? Euler({-90, 0, 0}) : glm::quat(1, 0, 0, 0));
  if (fx) Destroy(fx, 4);
}
}  // namespace

// The 5 s count from creation, so time spent held before the launch uses them up too.
void ThrowProp::Awake() { Destroy(gameObject(), 5); }

void ThrowProp::ShotBall(SkillIndicator* skillIndicator) {
  indicator = skillIndicator;
  transform().SetParent(nullptr, true);
  move = true;
  // With no indicator the target is the ball's own position, so it bursts on its next FixedUpdate.
  targetPos = skillIndicator ? skillIndicator->transform().position() : transform().position();
}

void ThrowProp::FixedUpdate() {
  if (!move) return;
  glm::vec3 pos = transform().position();
  glm::vec3 to = targetPos - pos;
  float step = float(speed) * float(Time::deltaTime), left = glm::length(to);
  // At speed 15 and a 0.02 s tick a step is 0.3 m; with 0.25 m left the ball lands exactly on the
  // target. That avoids overshoot and a division by zero, and lets the next line compare positions
  // for equality.
  transform().SetPosition(left <= step ? targetPos : pos + to / left * step);
  if (transform().position() == targetPos) Burst();
}

void ThrowProp::Burst() {
  switch (skillType) {
    case 0:
      SpawnBurst("Effect/FireExplosionDirectionalHR", targetPos, true);
      SpawnBurst("Effect/FireFieldHR", targetPos, true);
      break;
    case 1: SpawnBurst("Effect/PoisonousFog", targetPos, true); break;
    case 2: SpawnBurst("Effect/Smoke", targetPos + glm::vec3(0, 1, 0), false); break;
    default: break;
  }
  // Stops FixedUpdate from bursting again on the next tick.
  move = false;
  if (SkillIndicator* si = indicator.Get()) si->CheckDamage(0);
}

}  // namespace yishou
