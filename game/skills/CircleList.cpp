/*
 * Lays cards out on a tilted ellipse that turns by itself or by dragging, with the front card
 * largest. The state is one angle, mRotateAngle, from which SlotFor derives a card's position,
 * scale and visibility by its index. Two lists hold the same cards: mItemTransformList in ring
 * order and mAssistmItemTransformList in drawing order. Adding or removing goes through Relayout,
 * which prunes dead handles before SetPosiztionByDistance applies the slots; turning changes the
 * angle and calls the latter directly.
 */
#include "game/skills/CircleList.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/services/MusicManager.h"

namespace yishou {

float CircleList::Wrap(float angle) {
  // A NaN or infinity would otherwise stay in the stored angle for good. Finite input lands in [0,
  // 2π): -0.5 has floor -1 and becomes about 5.78.
  if (!std::isfinite(angle)) return 0;
  angle -= kTwoPi * std::floor(angle / kTwoPi);
  return angle >= kTwoPi ? 0 : angle;  // rounding can land exactly on 2π
}

CircleList::Slot CircleList::SlotFor(int i, int n, float rotateAngle) const {
  Slot s;
  if (n <= 0) return s;
  float a = rotateAngle + float(i) * (kTwoPi / float(n));
  // With rotateAngle in [0, 2π) and i below n the sum stays under 4π, so one subtraction is
  // enough.
  if (a > kTwoPi) a -= kTwoPi;
  // Pack the cards near the back (θ near 0 or 2π) and spread them near the front (θ near π).
  const float k = AdjustArg;
  // The ends stay put (0 maps to 0, π to π) and the second half mirrors the first. With k = 0.5, a
  // quarter turn of π/2 becomes 0.375π, nearer the back; k = 1 leaves the spacing even.
  s.theta = a < kPi ? a * (k + (1 - k) * a / kPi) : kTwoPi - (kTwoPi - a) * (k + (1 - k) * (kTwoPi - a) / kPi);
  const float rho = OriginalRotation;
  s.position.x = CenterX + std::sin(s.theta) * RadiusX * std::cos(rho) + std::cos(s.theta) * RadiusY * std::sin(rho);
  s.position.y = CenterY + std::cos(s.theta) * RadiusY * std::cos(rho) - std::sin(s.theta) * RadiusX * std::sin(rho);
  s.showDesc = s.position.x > -kDescHalfWidth && s.position.x < kDescHalfWidth;
  // Angular distance from the back, 0 to π, so the scale runs from MinScale at the back to
  // MaxScale at the front and is halfway between at θ = π/2.
  const float d = s.theta < kPi ? s.theta : kTwoPi - s.theta;
  s.scale = MinScale + d * (MaxScale - MinScale) / kPi;
  s.visible = s.scale > kVisibleScale;
  return s;
}

int CircleList::FrontIndex() const {
  const int n = int(mItemTransformList.size());
  int best = -1;
  float bestScale = -1;
  for (int i = 0; i < n; ++i) {
    const float s = SlotFor(i, n, mRotateAngle).scale;
    // The strict comparison gives a tie to the lower index; an empty ring returns -1.
    if (s > bestScale) best = i, bestScale = s;
  }
  return best;
}

void CircleList::AddItem(GameObject* item) { InsertItem(int(mItemTransformList.size()), item); }

void CircleList::InsertItem(int index, GameObject* item) {
  if (!item) return;
  item->transform().SetParent(&transform(), false);
  // Out-of-range positions go to the nearest end. The index matters only for the ring order, as
  // the drawing list is sorted again on each layout.
  index = std::clamp(index, 0, int(mItemTransformList.size()));
  Handle<ui::RectTransform> rt(ui::Rt(item));
  mItemTransformList.insert(mItemTransformList.begin() + index, rt);
  mAssistmItemTransformList.push_back(rt);
  Relayout();
}

void CircleList::BatchAddItem(const std::vector<GameObject*>& items) {
  for (GameObject* item : items) {
    if (!item) continue;
    item->transform().SetParent(&transform(), false);
    Handle<ui::RectTransform> rt(ui::Rt(item));
    mItemTransformList.push_back(rt);
    mAssistmItemTransformList.push_back(rt);
  }
  Relayout();
}

void CircleList::RemoveItem(GameObject* item) {
  if (!item) return;
  auto same = [item](const Handle<ui::RectTransform>& h) { return h.Get() && h->gameObject() == item; };
  // Taken out of both lists before Destroy, so the new spacing does not depend on when the handle
  // turns null.
  std::erase_if(mItemTransformList, same);
  std::erase_if(mAssistmItemTransformList, same);
  Destroy(item);
  Relayout();
}

void CircleList::Relayout() {
  // The sort in SetPosiztionByDistance dereferences its handles unchecked, so dead ones must go
  // first.
  std::erase_if(mItemTransformList, [](const auto& h) { return !h.Get(); });
  std::erase_if(mAssistmItemTransformList, [](const auto& h) { return !h.Get(); });
  mDeltaAngle = mItemTransformList.empty() ? 0 : kTwoPi / float(mItemTransformList.size());
  SetPosiztionByDistance();
}

float CircleList::AddToRotateAngle(float delt) {
  mRotateAngle = Wrap(mRotateAngle + delt);
  return mRotateAngle;
}

void CircleList::SetPosiztionByDistance() {
  const int n = int(mItemTransformList.size());
  if (n == 0) return;
  for (int i = 0; i < n; ++i) {
    ui::RectTransform* rt = mItemTransformList[size_t(i)].Get();
    if (!rt) continue;
    const Slot s = SlotFor(i, n, mRotateAngle);
    rt->anchoredPosition = s.position;
    if (Transform* desc = rt->transform().Find("skillDesc")) desc->gameObject()->SetActive(s.showDesc);
    rt->transform().SetLocalScale(glm::vec3(s.scale));
    rt->gameObject()->SetActive(s.visible);
  }
  // The tick sounds when a new card turns to the front, not on every layout:
  // the sound player holds one sound, and restarting it each frame would buzz.
  const int front = FrontIndex();
  if (front != lastFront_) {
    // A negative lastFront_ means there was no front card yet, so that first layout makes no tick.
    if (lastFront_ >= 0) MusicManager::PlaySound(Sound::CardTick);
    lastFront_ = front;
  }
  // Larger cards draw over smaller ones.
  std::stable_sort(mAssistmItemTransformList.begin(), mAssistmItemTransformList.end(),
                   [](const auto& a, const auto& b) {
                     return a->transform().localScale().x < b->transform().localScale().x;
                   });
  // Each card moves to the end in ascending scale, which leaves the largest last and on top. The
  // scales were set in the loop above, so the sort must follow it.
  for (auto& h : mAssistmItemTransformList)
    if (auto* rt = h.Get()) rt->transform().SetAsLastSibling();
}

void CircleList::LateUpdate() {
  if (!IsAutoMove || mIsDragging || mItemTransformList.empty()) return;
  // Unscaled time keeps the ring turning while the game's time scale is zero.
  mRotateAngle = Wrap(mRotateAngle - Speed * Time::unscaledDeltaTime);
  SetPosiztionByDistance();
}

void CircleList::OnDrag(const ui::PointerEventData& e) {
  glm::vec2 p;
  if (!ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(ui::Rt(gameObject()), e.position, p)) return;
  // The flipped sign on the left half makes the same vertical drag turn the ring the opposite way
  // there. At p = (3, 4), v is (-0.6, 0.8), so a delta of (0, 10) gives 8 and turns the ring by
  // 0.04 times Speed.
  glm::vec2 v = p.x > 0 ? glm::vec2(-p.x, p.y) : glm::vec2(p.x, -p.y);
  const float len = glm::length(v);
  // A pointer exactly on the centre has no direction and would divide by zero.
  if (len <= 0) return;
  v /= len;
  AddToRotateAngle(glm::dot(e.delta, v) * Speed * 0.005f);
  SetPosiztionByDistance();
}

}  // namespace yishou
