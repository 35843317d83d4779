// One dragon claw: it falls from above the player, kills the beast it lands
// on whatever its hit points or invincibility, and lies harmless once it has
// touched the ground. It can be bitten (tag "Hand") but not broken in practice.
#pragma once

#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"
#include "game/rules/Health.h"

namespace yishou {

class Trap : public Component {
 public:
  Handle<Rigidbody> rigidbody;
  Handle<GameObject> SmokeEffect;
  PrefabPtr HandArea;
  Handle<GameObject> headHPPanel;  // carries the EggHpPanel
  bool isDown = false;

  // The claw of an object or of a collider's object below it; null otherwise.
  static Trap* Of(GameObject* go);
  // Every claw that has started and still exists (a look-up without a walk over every object).
  static std::vector<Trap*> All();
  // Its hit points (999999: it can be bitten, not broken in practice), on the
  // health component every hurt thing carries.
  rules::Health& Body();

  void Awake() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Handle<rules::Health> body_;
  // The claw's bar loses the share `damage` of its maximum.
  void ShowHit(float damage);
};

}  // namespace yishou
