// Connection points to subsystems the player's fight reaches but that live
// elsewhere: the in-world game manager's panels and tips, the skills,
// bosses and trap claws. Each owner connects its function when it exists; an empty one
// makes the step a logged no-op, so the player works in a bare scene.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include "game/data/EnemyTable.h"

namespace yishou {

class Component;
class GameObject;

struct PlayerSeams {
  // Game manager's tip line: callers move to GameManager::ShowMissonTips.
  static inline std::function<void(const std::string& text)> ShowMissonTips;
  // Skills: the skill component on an instantiated skill object, and its cast.
  static inline std::function<Component*(GameObject* skillGo)> FindSkill;
  static inline std::function<void(Component* skill)> SetFree;
  // Bosses: the working record of a boss brain (its damage goes through
  // BaseAi::UpdateEnemyHp).
  static inline std::function<EnemyInfo*(GameObject* boss)> BossInfo;
  // Trap claws: hit points and maximum, and the claw panel's hit display.
  static inline std::function<float*(GameObject* claw, float* maxhp)> TrapHp;
  static inline std::function<void(GameObject* claw, float fraction)> TrapPanelHit;

  static void Clear();
};

}  // namespace yishou
