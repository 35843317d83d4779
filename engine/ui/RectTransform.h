// Rectangles of the interface: anchors, pivot, anchored position and size
// relative to the parent rectangle, scaled by the Transform's localScale
// about the pivot. Canvas units, y up, origin at the canvas's bottom-left
// (the screen is y down; RectTransformUtility converts).
//
// Layout reads only these fields and localScale; the Transform's position
// and rotation do not move interface rectangles.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou::ui {

class Canvas;

struct Rect {
  glm::vec2 min{0}, max{0};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
};

// Maps a rectangle's local space to canvas space: p * scale + offset.
struct Affine2 {
  glm::vec2 scale{1}, offset{0};
  glm::vec2 Apply(glm::vec2 p) const { return p * scale + offset; }
  glm::vec2 Inverse(glm::vec2 p) const { return (p - offset) / scale; }
};

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f}, anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0};
  glm::vec2 sizeDelta{100, 100};

  // Helpers for code-built scenes.
  void SetAnchors(glm::vec2 min, glm::vec2 max) { anchorMin = min; anchorMax = max; }
  // Anchored at a point of the parent (0..1 each way), at an offset, of a size.
  void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 pivotAt = glm::vec2(0.5f));
  // Fills the parent less margins (left, bottom, right, top).
  void Stretch(glm::vec4 margins = glm::vec4(0));
  void SetSizeWithCurrentAnchors(glm::vec2 size);

  // The rectangle in its own space with the pivot at the origin (like the local rect of UI toolkits).
  Rect rect() const;
  // Corners in canvas units after every ancestor's scale.
  Rect CanvasRect() const;
  // Pixels, y down, origin at the window's top-left.
  Rect ScreenRect() const;
  Affine2 LocalToCanvas() const;  // own local space (pivot at origin) → canvas
  Canvas* canvas() const;          // the root canvas above (or on) this object
  RectTransform* parentRect() const;

 private:
  friend class Canvas;
  // Rectangle and mapping in the parent's local space (pivot point of the parent excluded).
  void Resolve(Rect& inParent, Affine2& parentToCanvas) const;
};

// Screen-space helpers.
struct RectTransformUtility {
  // Screen pixels → the rectangle's local space (pivot at origin); false when off its canvas.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rt, glm::vec2 screenPoint,
                                                 glm::vec2& localPoint);
  static bool RectangleContainsScreenPoint(const RectTransform* rt, glm::vec2 screenPoint);
  static glm::vec2 CanvasToScreen(const Canvas* c, glm::vec2 canvasPoint);
  static glm::vec2 ScreenToCanvas(const Canvas* c, glm::vec2 screenPoint);
};

// The rect transform of an object, added when missing.
RectTransform* Rt(GameObject* go);

}  // namespace yishou::ui
