// One damage zone of a skill instance: when it becomes active it strikes
// once (at once or after delayTime) with area damage on the enemies, the
// divine egg, a trap claw and a boss inside its sphere. The staged effect
// (MultPlay) also calls SkillDamageCheck with its own multiplier.
#pragma once
#include "engine/core/Component.h"

namespace yishou {

class SkillDamage : public Component {
 public:
  static constexpr const char* kTypeName = "SkillDamage";

  float SkillArea = 2.5f;  // radius, metres, around the zone
  float damageRate = 1;    // multiplier of this zone's damage
  bool isDelay = false;    // strike after delayTime instead of at once
  float delayTime = 0.5f;

  // One strike with multiplier `count`: enemies, egg, trap, boss in that order.
  void SkillDamageCheck(float count);
  void CheckEnemy(float count);
  void CheckEgg(float count);
  void CheckHand(float count);
  void CheckBoss(float count);

  void OnEnable() override;
};

}  // namespace yishou
