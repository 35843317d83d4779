// The beast's perception sphere: shows the head bars of enemies and bosses
// that come near, stops the player's regeneration while a living one is
// inside, and on "StartBigUp" runs the growth sweep (the sphere rises,
// spins and pulses while every ordinary enemy within 30 m is pulled in and
// devoured).
#pragma once
#include "engine/core/Component.h"
#include "engine/events/EventBus.h"

namespace yishou {

class EnemyAi;
class BossAI;
class SphereCollider;

class CheckEnemy : public Component {
 public:
  static constexpr const char* kTypeName = "CheckEnemy";
  static constexpr float kSweepRadius = 30;

  Handle<EnemyAi> enemyAi;  // the enemy whose head bar was last shown
  Handle<yishou::BossAI> BossAI;  // the boss whose head bar was last shown
  bool isIn = false;        // a living enemy or boss is registered inside
  Handle<SphereCollider> sphereCollider;

  void AdsorbAllEnemy();

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  void GrowthSweep();

  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

}  // namespace yishou
