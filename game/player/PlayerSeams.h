// Connection points to subsystems the player's fight reaches but that live
// elsewhere: the in-world game manager's tips. Each owner connects its function when it exists; an empty one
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

  static void Clear();
};

}  // namespace yishou
