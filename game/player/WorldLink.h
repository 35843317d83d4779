// What the beast asks of the world around it: the game manager's panels and
// the scene controller's landing points. Both live in
// game/world, above the player; they fill these in when they wake and empty
// them when they go. A caller finding one empty does without it and says so.
#pragma once
#include <functional>
#include <optional>

#include <glm/glm.hpp>

namespace yishou {

struct WorldLink {
  static inline std::function<void()> showLosePanel;  // a death, 3 s on
  static inline std::function<void()> showWinPanel;   // the last boss eaten
  static inline std::function<void()> showEggPopup;   // a divine egg eaten
  // Where a beast of level `lv` lands: clear of the region's pack (a growth,
  // the stay after a restart; a grace covers a landing near one) or at the
  // region's spawn point. Nothing: it stays where it is.
  static inline std::function<std::optional<glm::vec3>(int lv, bool clearOfPack)> landing;
};

}  // namespace yishou
