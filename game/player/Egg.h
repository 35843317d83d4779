// The divine egg dropped by the egg event (tag "Prop", layer "Egg"): lands
// with a shake and smoke, takes bites like an enemy, and once broken
// (layer "EggDie") is eaten for experience and the egg pop-up.
#pragma once
#include <string>
#include <vector>
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "game/rules/Health.h"

namespace yishou {

class Rigidbody;

class Egg : public Component {
 public:
  Handle<Rigidbody> rigidbody;
  Handle<GameObject> SmokeEffect;
  Handle<GameObject> HatchEffect;
  Handle<GameObject> HandArea;
  Tween tweenAnimation;           // the shake while bitten
  Handle<GameObject> headHPPanel;
  std::string Eggname;

  // Its hit points (4 × the beast's attack when it lands), on the health
  // component every hurt thing carries.
  rules::Health& Body();

  // Restarts the shake (a short yoyo wobble of the egg).
  void PlayShake();
  void PauseShake();

  void Awake() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;

  // The eggs started and not destroyed, in start order (the bot's look-up,
  // without a walk over every object).
  static std::vector<Egg*> All();

 private:
  Handle<rules::Health> body_;
  void OnHit(float damage);
};

}  // namespace yishou
