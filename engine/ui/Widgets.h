// Interactive widgets. Pointer events reach the nearest object, from the
// hit graphic upwards, that has a PointerHandler component: Button, Toggle,
// Slider, DragArea or Joystick. A Selectable that is not interactable (or
// sits under a non-interactable CanvasGroup) still receives the hit — so it
// swallows the click — but does nothing.
//
// Pointer deltas are screen pixels with y up (drag up = positive y), the
// unit Input::GetLook uses.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace yishou::ui {

// A list of listeners, called in the order added. Listeners added while it
// runs are called from the next Invoke on.
template <class... A>
class UiEvent {
 public:
  void AddListener(std::function<void(A...)> fn) { listeners_.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  void Invoke(A... args) const {
    auto copy = listeners_;
    for (auto& fn : copy) if (fn) fn(args...);
  }

 private:
  std::vector<std::function<void(A...)>> listeners_;
};

struct PointerEventData {
  int pointerId = -1;          // -1 mouse, 0.. fingers, -2 a script's Press
  glm::vec2 position{0};       // screen pixels, y down
  glm::vec2 pressPosition{0};
  glm::vec2 delta{0};          // since the last event, pixels, y up
  bool dragging = false;
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  virtual void OnPointerClick(const PointerEventData&) {}
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}
  virtual void OnPointerEnter(const PointerEventData&) {}
  virtual void OnPointerExit(const PointerEventData&) {}
  virtual bool WantsDrag() const { return false; }
  // Whether a press would do something now (Ui::Press refuses otherwise).
  virtual bool IsInteractable() const { return true; }
};

// Buttons, toggles and sliders: interactable flag, colour tint by state.
class Selectable : public Component, public PointerHandler {
 public:
  bool interactable = true;
  glm::vec4 normalColor{1}, highlightedColor{0.96f, 0.96f, 0.96f, 1}, pressedColor{0.78f, 0.78f, 0.78f, 1},
      disabledColor{0.55f, 0.55f, 0.55f, 0.6f};  // the grey look of a disabled control
  Handle<Graphic> targetGraphic;  // tinted; defaults to the Image on the same object
  // A virtual action ("Attack", "Eat"...) that presses this widget from keyboard or gamepad.
  std::string action;

  void SetInteractable(bool on) { interactable = on; }
  bool IsInteractable() const override;
  void Awake() override;
  void LateUpdate() override;  // applies the tint
  void OnDisable() override { pressed_ = hovered_ = false; }
  void OnPointerDown(const PointerEventData&) override { pressed_ = true; }
  void OnPointerUp(const PointerEventData&) override { pressed_ = false; }
  void OnPointerEnter(const PointerEventData&) override { hovered_ = true; }
  void OnPointerExit(const PointerEventData&) override { hovered_ = false; }
  glm::vec4 CurrentTint() const;

 protected:
  bool pressed_ = false, hovered_ = false;
};

class Button : public Selectable {
 public:
  UiEvent<> onClick;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData&) override;
  // Called for every button's pointer down (a press feedback the game gives
  // to all its buttons, such as a ripple); empty by default.
  static inline std::function<void(Button&)> onAnyPointerDown;
};

class ToggleGroup;

class Toggle : public Selectable {
 public:
  UiEvent<bool> onValueChanged;
  Handle<Graphic> graphic;  // the check mark: shown when on
  Handle<ToggleGroup> group;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);                  // notifies when it changes
  void SetIsOnWithoutNotify(bool on);
  void SetGroup(ToggleGroup* g);
  void OnPointerClick(const PointerEventData&) override;
  void Start() override { ApplyGraphic(); }

 private:
  void ApplyGraphic();
  bool isOn_ = false;
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  void NotifyOn(Toggle* on);  // turns the others off
  bool AnyOn() const;
  std::vector<Handle<Toggle>> toggles;
};

class Slider : public Selectable {
 public:
  float minValue = 0, maxValue = 1;
  bool wholeNumbers = false;
  UiEvent<float> onValueChanged;
  Handle<RectTransform> fillRect;    // its anchorMax.x follows the value
  Handle<RectTransform> handleRect;  // its anchors follow the value

  float value() const { return Clean(value_); }
  void SetValue(float v);  // clamped (and rounded for whole numbers); notifies on change
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

  bool WantsDrag() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void LateUpdate() override;

 private:
  float Clean(float v) const;
  void FromPointer(glm::vec2 screen);
  void UpdateVisuals();
  float value_ = 0;
};

// A touch area that reports presses and drags (the look area, the joystick's base).
class DragArea : public Component, public PointerHandler {
 public:
  UiEvent<const PointerEventData&> onPointerDown, onPointerUp, onBeginDrag, onDrag, onEndDrag;
  bool dragging() const { return dragging_; }

  bool WantsDrag() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override { onPointerDown.Invoke(e); }
  void OnPointerUp(const PointerEventData& e) override { onPointerUp.Invoke(e); }
  void OnBeginDrag(const PointerEventData& e) override { dragging_ = true; onBeginDrag.Invoke(e); }
  void OnDrag(const PointerEventData& e) override { onDrag.Invoke(e); }
  void OnEndDrag(const PointerEventData& e) override { dragging_ = false; onEndDrag.Invoke(e); }
  void OnDisable() override { dragging_ = false; }

 private:
  bool dragging_ = false;
};

// On-screen stick: the knob follows the finger within `radius` (canvas
// units; 0 means half the rect's width); output is in the unit disc and
// returns to the centre on release. While no finger holds it, it shows and
// reports the virtual move of keyboard, gamepad and script
// (Input::GetMove) when `followVirtualMove` is set.
class Joystick : public Component, public PointerHandler {
 public:
  float radius = 0;
  float deadZone = 0.05f;
  bool followVirtualMove = true;
  Handle<RectTransform> knob;
  UiEvent<glm::vec2> onValueChanged;  // each change of output

  glm::vec2 output() const { return output_; }
  bool held() const { return held_; }

  bool WantsDrag() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override { FromPointer(e.position); }
  void OnPointerUp(const PointerEventData& e) override;
  void OnDisable() override;
  void Update() override;

 private:
  void FromPointer(glm::vec2 screen);
  void SetOutput(glm::vec2 v);
  float Radius();
  glm::vec2 output_{0};
  bool held_ = false;
};

// Marks a menu screen or a panel over the world: while one is active the
// keyboard and gamepad move a focus among the buttons a player could press,
// starting in the topmost scope; with none active the keys stay the world's.
class FocusScope : public Component {
 public:
  // Where focus starts: the first of these a player could press; else the
  // scope's "Confirm" button, else its first in reading order.
  std::vector<Handle<Selectable>> preferred;
  Handle<Selectable> lastSelected;   // kept while another scope lies over this one
  // A modal panel shows one at a time: opened by the game while another
  // shows, it waits (active but unseen and out of reach) until the others
  // close; opened by a press on the panel below, it goes over it and the one
  // below is hidden until it closes, so shades never compound.
  bool modal = false;
  bool pausesWorld = false;  // while shown, game time stands still
  Handle<Selectable> closeButton;  // what Escape presses (else a "...CloseBtn" inside)
  bool Waiting() const { return hidden_; }  // queued or under another modal: not seen, not focused
  void Awake() override;
  void OnDisable() override { lastSelected = {}; }  // a panel opened again starts afresh
  // Live scopes, in creation order (active or not).
  static std::vector<FocusScope*> All();

 private:
  friend struct ModalState;
  bool hidden_ = false;
  bool byPress_ = false;      // became active during a player's press
  Handle<Component> hideGroup_;  // the CanvasGroup that hides it, its own, beside the panel's fades
};

// The PointerHandler of an object (first component implementing it), if any.
PointerHandler* HandlerOf(GameObject* go);

}  // namespace yishou::ui
