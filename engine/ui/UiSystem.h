// The interface service: draws every canvas into the overlay each frame,
// routes pointer events from engine/input to widgets, presses widgets bound
// to virtual actions, and lets scripts and bots press widgets by name the
// way a player could.
//
// Draw order: root canvases by sorting order, then each tree depth-first in
// sibling order (later siblings over earlier ones, children over parents).
// Hit testing walks the same order backwards: the last drawn raycast target
// under the point wins; inactive objects and disabled graphics never hit;
// a CanvasGroup with blocksRaycasts off lets the point through. A press on a
// button that moves further than buttonDragThreshold is no click: it is
// handed to the drag handler drawn right under the button, if that is what
// lies there (so a drag over the world's buttons still turns the view).
//
// Focus: while a FocusScope is active, the actions FocusUp/Down/Left/Right
// and FocusNext (Shift: back) move a focus among the pressable buttons and
// Submit presses the focused one through Press (so a key press is a click);
// a frame is drawn round it, and the mouse moves it by hovering. Presses by
// bound action wait in a frame that navigates, so one key never does two
// things.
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
  // Why a player could not press `widget` now (hidden, disabled, off screen,
  // covered at its centre), or empty when Press would take it.
  static std::string WhyNotPressable(GameObject* widget);
  // False while the widget or a parent has a live component whose Start has
  // not run yet: it appeared this frame, and a panel that wires its buttons
  // in Start would take a press and do nothing. A scenario's press waits
  // for it (Press itself does not ask: unit fixtures press without frames).
  static bool Ready(GameObject* widget);

  // --- keyboard and gamepad focus ---
  // The topmost active FocusScope (the last drawn), or null: then no button
  // has focus and the keys stay the world's.
  static ui::FocusScope* TopFocusScope();
  // While there is one: the buttons and toggles a player could press now
  // (a modal panel's shade keeps out what lies under it), in reading order
  // (rows top to bottom, each left to right).
  static std::vector<GameObject*> Focusable();
  // The focused widget, kept valid: a hidden, disabled or covered one hands
  // focus to its scope's first choice. Null without a scope or candidates.
  static GameObject* Focused();
  static bool SetFocus(GameObject* widget);  // false (and nothing changes) unless focusable
  enum class FocusMove { Up, Down, Left, Right, Next, Prev };
  // Up/Down/Left/Right: the nearest candidate that way (none: focus stays);
  // Next/Prev: reading order, wrapping round. Returns the focused widget.
  static GameObject* MoveFocus(FocusMove move);
  // The close control of a scope: its `closeButton`, else its nearest button
  // named "...CloseBtn" that is shown and enabled; null when it has none.
  static GameObject* CloseButtonOf(ui::FocusScope* scope);
  // Clicks the top scope's close control (Escape does); false without one.
  static bool CloseTopPanel();
  // Whether Escape already closed a panel this frame (so the world's own
  // Escape, the pause panel, waits for the next press).
  static bool CancelTakenThisFrame();
};

struct UiSystem {
  // Registers the Input hook (pointer events, action presses; after
  // engine/input's, which it installs too) and the Render hook (before the
  // renderer's). Call after Runtime::Reset; calling again replaces them.
  static void Install();
  static void ProcessInput();
  static void Render();  // clears DrawList2D::Overlay() and fills it
  static void SetScreenSize(glm::vec2 size);  // canvases and touch input
  static inline float dragThreshold = 5;      // pixels before a press becomes a drag
  // Pixels a press on a button may wander and still click it (a hand's or a
  // finger's wobble); further, it drags what lies under the button instead.
  static inline float buttonDragThreshold = 12;
  static inline glm::vec4 focusColor{1, 0.95f, 0.6f, 1};  // the focused button's frame: paler than any gold button
};

}  // namespace yishou
