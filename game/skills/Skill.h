// The beast's one skill: a skill object under the model whose child
// `SkillInstance` holds the effect and its damage zones (SkillDamage).
// SetFree shows the instance for SkillCD seconds, either travelling with the
// beast or dropped in front of it by the placement table below.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/player/CastableSkill.h"

namespace yishou {

class Skill : public CastableSkill {
 public:
  static constexpr const char* kTypeName = "Skill";

  Handle<GameObject> SkillInstance;  // hidden except while the skill plays
  std::string SkillName;             // display name; also picks the placement
  std::string SkillImg;              // button icon (sprite name)
  float SkillCD = 1.5f;              // seconds one cast stays out
  bool isFollow = false;             // the instance stays attached to the beast

  // Where a dropped instance lands: forward × a + up × b from the player.
  struct Placement {
    float forward = 2, up = 0.5f;
  };
  static Placement PlacementOf(const std::string& skillName);
  // Ground skills keep their own orientation instead of the player's.
  static bool KeepsOwnRotation(const std::string& skillName);

  void SetFree() override;

  void Awake() override;
  // A skill swapped out mid-cast (the skill list, a growth's new model) takes
  // its instance along, wherever it was put, and ends the cast's protection:
  // its end of cast will never come.
  void OnDestroy() override;

 private:
  bool casting_ = false;
  void EndCast();
};

}  // namespace yishou
