// A boss projectile (poison ball, rock, fire ball): held at the boss's shot
// point until launched, then flies straight to the centre of its ground
// circle, bursts there into its element's effect and lets the circle judge
// the damage. Gone 5 s after it appears, landed or not.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou {

class SkillIndicator;

class ThrowProp : public Component {
 public:
  int speed = 15;      // metres per second
  int skillType = 0;   // 0 fire, 1 poison, 2 stone
  bool move = false;
  glm::vec3 targetPos{0};
  Handle<SkillIndicator> indicator;

  void ShotBall(SkillIndicator* skillIndicator);

  void Awake() override;
  void FixedUpdate() override;

 private:
  void Burst();
};

}  // namespace yishou
