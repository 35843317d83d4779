// The ground circle a boss paints under the player before a ranged skill:
// it fades in over three seconds, and when the boss's projectile lands it
// hurts whoever still stands inside and tells the boss what to do next
// (slow and chase, circle again, or the next air skill).
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Projector.h"

namespace yishou {

class BossAI;

class SkillIndicator : public Component {
 public:
  int readyTime = 30;  // 0.1-second fade steps
  // A circle lands no sooner than this after it appears: the time to see it
  // and take the few steps out of it.
  static constexpr double kReadSeconds = 1.2;
  float oriRadius = 0.5f;
  float oriSpeed = 0;
  MaterialPtr material;
  float radius = 10;
  Handle<BossAI> targetAI;
  Handle<GameObject> nearObj;
  Handle<Projector> projector;

  void ShowSkillArea(const glm::vec3& pos, float dis, float time, BossAI* bossAI);
  glm::vec3 GetSkillPos() const;
  Routine StartTimer();
  void CheckDamage(float value);
  void ResurmSpeed();

  void Awake() override;
  void OnEnable() override;

 private:
  void ApplyAlpha(float a);
  void AlignToGround();
  RoutineId fade_ = 0;
  double shownAt_ = 0;      // game time the circle appeared
  uint64_t showing_ = 0;    // counts the circles shown; a late judgement of an old one lapses
  void Judge();
};

}  // namespace yishou
