// A skill effect made of stages: switches the stages on one after another,
// and for the beast 玄武 turns the effect into a field that deals area
// damage six times, then puts the player's animation back to locomotion.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"

namespace yishou {

class MultPlay : public Component {
 public:
  std::vector<Handle<GameObject>> SkillCounts;  // at least three stages, children of the effect
  float interval = 0.3f;

  // The area damage of a stage: the skills' damage zone connects this
  // (it runs that stage's SkillDamageCheck(count)).
  static inline std::function<void(GameObject* stage, int count)> skillDamageCheckHook;

  void OnEnable() override;

 private:
  Routine Stages();
  void DamagePulses();
  void SetStage(size_t i, bool on);
};

}  // namespace yishou
