// On every visual effect template: removes the effect once its lifetime is
// over, lets a ground fire shrink away instead of vanishing, and gives dizzy
// stars their unit scale back each time they are shown.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou {

class EffectCtrl : public Component {
 public:
  float lifeTime = 1;  // seconds after it is shown
  bool isGroundFire = false;
  bool isDizzy = false;
  glm::vec3 oriScale{1};

  void Awake() override;
  void OnEnable() override;

 private:
  Routine Recycle();
  Routine GroundFire();
  double wait = 0;  // the prepared wait, seconds
};

}  // namespace yishou
