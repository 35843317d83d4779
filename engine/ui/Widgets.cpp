// Behaviour of the interactive widgets; dispatch lives in UiSystem.cpp.
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

namespace yishou::ui {

PointerHandler* HandlerOf(GameObject* go) {
  if (!go) return nullptr;
  // The cast goes sideways, from Component to the unrelated PointerHandler base, so it needs
  // dynamic_cast; with two handlers on one object, component order decides.
  for (auto& c : go->components())
    if (auto* h = dynamic_cast<PointerHandler*>(c.get())) return h;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Selectable

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && GroupStateOf(gameObject()).interactable;
}

void Selectable::Awake() {
  Rt(gameObject());
  if (!targetGraphic) targetGraphic = Handle<Graphic>(GetComponent<Image>());
}

// The order of the tests is the priority: disabled beats pressed, pressed beats hovered.
glm::vec4 Selectable::CurrentTint() const {
  if (!IsInteractable()) return disabledColor;
  if (pressed_) return pressedColor;
  if (hovered_) return highlightedColor;
  return normalColor;
}

// Recomputed every frame because a parent CanvasGroup or the public flag can change without
// telling this widget.
void Selectable::LateUpdate() {
  if (Graphic* g = targetGraphic.Get()) g->tint = CurrentTint();
}

void Button::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (onAnyPointerDown && IsInteractable()) onAnyPointerDown(*this);
}

void Button::OnPointerClick(const PointerEventData&) {
  // Tested again here, since the button may have been disabled between pointer down and click.
  if (IsInteractable()) onClick.Invoke();
}

// ---------------------------------------------------------------------------
// Toggle

void Toggle::ApplyGraphic() {
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ApplyGraphic();
}

// State is set before anyone is told. With A on and B switched on in one group, A's listeners hear
// false first, then B's hear true. Switching off skips the group, so NotifyOn does not recurse.
void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  if (on)
    if (ToggleGroup* g = group.Get()) g->NotifyOn(this);
  onValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (ToggleGroup* old = group.Get()) {
    auto& v = old->toggles;
    // Leaving first keeps a toggle that rejoins the same group from being listed twice; expired
    // handles go in the same pass.
    v.erase(std::remove_if(v.begin(), v.end(), [this](const Handle<Toggle>& h) { return !h || h.Get() == this; }),
            v.end());
  }
  group = Handle<ToggleGroup>(g);
  if (!g) return;
  g->toggles.push_back(Handle<Toggle>(this));
  if (isOn_) g->NotifyOn(this);
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (!IsInteractable()) return;
  ToggleGroup* g = group.Get();
  if (isOn_ && g && !g->allowSwitchOff) return;  // the group keeps one on
  SetIsOn(!isOn_);
}

void ToggleGroup::NotifyOn(Toggle* on) {
  // Walks a copy because SetIsOn runs listeners, which may change the group's list through
  // SetGroup.
  for (auto& h : std::vector<Handle<Toggle>>(toggles))
    if (Toggle* t = h.Get(); t && t != on && t->isOn()) t->SetIsOn(false);
}

bool ToggleGroup::AnyOn() const {
  return std::any_of(toggles.begin(), toggles.end(), [](const Handle<Toggle>& h) { return h && h->isOn(); });
}

// ---------------------------------------------------------------------------
// Slider

float Slider::Clean(float v) const {
  // std::clamp needs ordered bounds, so a reversed range is sorted first; NaN would pass through
  // the clamp, so it becomes the low end.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clean(v);
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  const float c = Clean(v);
  // Compares with the cleaned old value: if 8 is stored and maxValue drops to 5, SetValue(5)
  // stores 5 but notifies nobody.
  const bool changed = c != value();
  value_ = c;
  if (!changed) return;
  UpdateVisuals();
  onValueChanged.Invoke(c);
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  // Also works for a reversed range: min 10, max 0, value 7 gives -3 / -10 = 0.3.
  return std::clamp((Clean(value_) - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::FromPointer(glm::vec2 screen) {
  if (!IsInteractable()) return;
  RectTransform* rt = Rt(gameObject());
  glm::vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screen, local)) return;
  const Rect r = rt->rect();
  if (r.width() <= 0) return;
  // Measured from the rect's left edge, wherever the local origin lies: min.x -100, width 200 and
  // local.x 50 give 0.75.
  SetNormalizedValue(std::clamp((local.x - r.min.x) / r.width(), 0.f, 1.f));
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  FromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) { FromPointer(e.position); }

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (RectTransform* f = fillRect.Get()) {
    f->anchorMin.x = 0;
    f->anchorMax.x = t;
  }
  if (RectTransform* h = handleRect.Get()) h->anchorMin.x = h->anchorMax.x = t;
}

// Refreshes each frame so that direct writes to minValue or maxValue show too.
void Slider::LateUpdate() {
  Selectable::LateUpdate();
  UpdateVisuals();
}

// ---------------------------------------------------------------------------
// FocusScope

namespace {
std::vector<Handle<FocusScope>>& Scopes() {
  static std::vector<Handle<FocusScope>> s;
  return s;
}
}  // namespace

// Registered once and never removed by hand; All() drops the handles of destroyed scopes.
void FocusScope::Awake() { Scopes().push_back(Handle<FocusScope>(this)); }

std::vector<FocusScope*> FocusScope::All() {
  auto& v = Scopes();
  v.erase(std::remove_if(v.begin(), v.end(), [](const Handle<FocusScope>& h) { return !h; }), v.end());
  std::vector<FocusScope*> out;
  for (auto& h : v) out.push_back(h.Get());
  return out;
}

// ---------------------------------------------------------------------------
// Joystick

float Joystick::Radius() {
  if (radius > 0) return radius;
  // The floor of 1 keeps FromPointer from dividing by zero on an empty rect.
  return std::max(1.f, Rt(gameObject())->rect().width() * 0.5f);
}

void Joystick::SetOutput(glm::vec2 v) {
  // Length is capped before the dead zone is tested: (3, 4) becomes (0.6, 0.8), while a length of
  // 0.03 becomes zero under the default dead zone. The knob moves even when the output is
  // unchanged and no listener is called.
  const float len = glm::length(v);
  if (len > 1) v /= len;
  if (len < deadZone) v = {0, 0};
  if (RectTransform* k = knob.Get()) k->anchoredPosition = v * Radius();
  if (v == output_) return;
  output_ = v;
  onValueChanged.Invoke(v);
}

void Joystick::FromPointer(glm::vec2 screen) {
  // After a disable in mid-hold, further drags are ignored until a new press.
  if (!held_) return;
  RectTransform* rt = Rt(gameObject());
  glm::vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, screen, local)) return;
  SetOutput((local - rt->rect().center()) / Radius());
}

void Joystick::OnPointerDown(const PointerEventData& e) {
  if (!isActiveAndEnabled()) return;
  held_ = true;
  FromPointer(e.position);
}

void Joystick::OnPointerUp(const PointerEventData&) {
  held_ = false;
  SetOutput({0, 0});
}

// Centres the output, so listeners are not left with the last direction while the stick is
// disabled.
void Joystick::OnDisable() {
  held_ = false;
  SetOutput({0, 0});
}

void Joystick::Update() {
  if (!held_ && followVirtualMove) SetOutput(Input::GetMove());
}

}  // namespace yishou::ui
