// The skill list's turning carousel: cards on an ellipse, packed at the back
// and spread at the front, scaled by how near the front they are; only the
// front cards are shown, and larger cards draw over smaller ones. It turns
// slowly by itself (unscaled time, so it keeps turning while play is paused
// behind the panel) and by dragging; a drag pauses the auto-turn until the
// pointer is released.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"

namespace yishou {

class CircleList : public Component, public ui::PointerHandler {
 public:
  static constexpr const char* kTypeName = "CircleList";
  static constexpr float kTwoPi = 6.28318530717958647692f;
  static constexpr float kPi = kTwoPi / 2;

  std::vector<Handle<ui::RectTransform>> mItemTransformList;        // ring order
  std::vector<Handle<ui::RectTransform>> mAssistmItemTransformList;  // re-sorted by scale for drawing
  float mRotateAngle = 0;  // radians, kept in [0, 2π)
  float mDeltaAngle = 0;   // 2π / number of cards
  bool mIsDragging = false;
  float CenterX = 0, CenterY = 0;
  float RadiusX = 500, RadiusY = 500;
  float MinScale = 0.2f, MaxScale = 1;
  float Speed = 0.3f;  // radians a second, and the drag factor
  float AdjustArg = 0.2f;
  float OriginalRotation = 0;
  bool IsAutoMove = true;
  // Cards at this scale or below are hidden (the back of the ring).
  static constexpr float kVisibleScale = 0.85f;
  // A card's description shows while its x lies within this of the centre.
  static constexpr float kDescHalfWidth = 150;

  // Where card i of n sits for a ring angle (pure, for layout and tests).
  struct Slot {
    float theta = 0;          // warped angle: 0 back, π front
    glm::vec2 position{0};
    float scale = 0;
    bool visible = false;     // scale > kVisibleScale
    bool showDesc = false;    // -150 < x < 150
  };
  Slot SlotFor(int i, int n, float rotateAngle) const;
  static float Wrap(float angle);  // into [0, 2π)

  const std::vector<Handle<ui::RectTransform>>& ItemTransformList() const { return mItemTransformList; }
  void AddItem(GameObject* item);
  void InsertItem(int index, GameObject* item);
  void BatchAddItem(const std::vector<GameObject*>& items);
  void RemoveItem(GameObject* item);  // removes and destroys the card
  float AddToRotateAngle(float delt);
  void SetPosiztionByDistance();
  // The card nearest the front (ring index), or -1 with no cards.
  int FrontIndex() const;

  // A card's description object, shown near the centre: the child named "skillDesc".
  void LateUpdate() override;

  bool WantsDrag() const override { return true; }
  void OnPointerDown(const ui::PointerEventData&) override { mIsDragging = true; }
  void OnPointerUp(const ui::PointerEventData&) override { mIsDragging = false; }
  void OnEndDrag(const ui::PointerEventData&) override { mIsDragging = false; }
  void OnDrag(const ui::PointerEventData& e) override;
  void OnDisable() override { mIsDragging = false; }

 private:
  void Relayout();
  int lastFront_ = -1;  // the card at the front when the tick last sounded
};

}  // namespace yishou
