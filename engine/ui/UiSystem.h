// The interface service: draws every canvas into the overlay each frame,
// routes pointer events from engine/input to widgets, presses widgets bound
// to virtual actions, and lets scripts and bots press widgets by name the
// way a player could.
//
// Draw order: root canvases by sorting order, then each tree depth-first in
// sibling order (later siblings over earlier ones, children over parents).
// Hit testing walks the same order backwards: the last drawn raycast target
// under the point wins; inactive objects and disabled graphics never hit;
// a CanvasGroup with blocksRaycasts off lets the point through.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"

namespace yishou {

struct PressResult {
  bool ok = false;
  std::string error;  // why a player could not press it
  explicit operator bool() const { return ok; }
};

struct Ui {
  // A widget by unique name or by path from a root ("Canvas/StartPanel/StartBtn");
  // inactive objects included so that Press can say "hidden". Null with `error` set
  // when missing or ambiguous.
  static GameObject* FindWidget(std::string_view nameOrPath, std::string* error = nullptr);
  // Presses as a player would: refused when hidden, not interactable, off
  // screen or covered by another raycast target at its centre.
  static PressResult Press(GameObject* widget);
  static PressResult Press(std::string_view nameOrPath);
  // The topmost raycast-target graphic under a screen point, or null.
  static ui::Graphic* Raycast(glm::vec2 screenPoint);
  // The object a press at this point reaches (handler of the hit), or null.
  static GameObject* PressTargetAt(glm::vec2 screenPoint);
  static std::string PathOf(const GameObject* go);
  // Names of active objects under canvases, in draw order (for state dumps).
  static std::vector<std::string> ActiveNames();
  // The texts of active, enabled labels as drawn (translated), in the same order.
  static std::vector<std::string> VisibleTexts();
};

struct UiSystem {
  // Registers the Input hook (pointer events, action presses; installs
  // engine/input's hook first) and the Render hook. Call after Runtime::Reset.
  static void Install();
  static void ProcessInput();
  static void Render();  // clears DrawList2D::Overlay() and fills it
  static void SetScreenSize(glm::vec2 size);  // canvases and touch input
  static inline float dragThreshold = 5;      // pixels before a press becomes a drag
};

}  // namespace yishou
