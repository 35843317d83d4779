// Root of an interface tree: the screen size, the reference resolution
// (1280 x 720) with scale-with-screen-size matching, and the sorting order
// among canvases (higher draws on top and is hit first). CanvasGroup fades
// and gates a subtree.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace yishou::ui {

class Canvas : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  glm::vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;  // 0: match width, 1: match height (log blend)
  float constantScale = 1;          // ConstantPixelSize only
  int sortingOrder = 0;
  // Canvas units a fixed layout needs (a HUD placed round the screen's
  // edges); the player's interface scale gives way where it would make the
  // canvas smaller than that, so nothing of it slides off the screen or
  // over its neighbours. Zero: no limit (panels shrink to fit instead).
  glm::vec2 minimumSize{0};

  // Window size in pixels, shared by every canvas (the app sets it on resize).
  static inline glm::vec2 screenSize{1280, 720};
  // The player's interface scale, on top of the screen-size matching of every canvas.
  static inline float interfaceScale = 1;

  float scaleFactor() const;  // screen pixels per canvas unit
  glm::vec2 size() const;     // canvas units
  bool isRootCanvas() const;

  void Awake() override;
  void OnDestroy() override;

  // Live root canvases, lowest sorting order first (ties: creation order).
  static std::vector<Canvas*> RootCanvases();
};

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Product of group alphas above (and on) the object, and whether every group allows input.
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject* go);

}  // namespace yishou::ui
