/*
 * Awake stores the wait and scale that OnEnable relies on; each enabling starts Recycle, which
 * destroys the object or hands a ground fire to GroundFire.
 */
#include "game/hud/EffectCtrl.h"

#include "engine/core/GameObject.h"

namespace yishou {

void EffectCtrl::Awake() {
  wait = lifeTime;
  if (isGroundFire) oriScale = transform().localScale();
}

void EffectCtrl::OnEnable() {
  StartCoroutine(Recycle());
  if (isGroundFire) transform().SetLocalScale(oriScale);
  if (isDizzy) transform().SetLocalScale(glm::vec3(1));
}

Routine EffectCtrl::Recycle() {
  co_await Wait(wait);
  if (isGroundFire) {
    StartCoroutine(GroundFire());
    co_return;
  }
  Destroy(gameObject());
}

Routine EffectCtrl::GroundFire() {
  float timer = 0;
  while (true) {
    co_await Wait(0.1);
    // Shrinking compounds: after 20 steps about 12% of the starting scale is left (0.9^20).
    transform().SetLocalScale(transform().localScale() * 0.9f);
    timer += 0.1f;
    // 20 steps of 0.1 sum to 2 only up to float rounding.
    if (timer >= 2 - 1e-4f) break;
  }
  Destroy(gameObject());
}

}  // namespace yishou
