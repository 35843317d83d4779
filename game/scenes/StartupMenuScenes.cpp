// Scenes 0 (start-up) and 1 (main menu).
#include "engine/core/SceneManager.h"
#include "game/scenes/Scenes.h"

namespace yishou {

void RegisterStartupAndMenu() {
  SceneManager::Register(0, "Init", [] {});
  SceneManager::Register(1, "Menu", [] {});
}

}  // namespace yishou
