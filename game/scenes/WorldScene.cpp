// Scene 2: the main world and the four boss realms.
#include "engine/core/SceneManager.h"
#include "game/scenes/Scenes.h"

namespace yishou {

void RegisterWorld() {
  SceneManager::Register(2, "World", [] {});
}

}  // namespace yishou
