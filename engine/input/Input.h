// Input state for one frame: pointers (mouse and touch fingers), keys,
// gamepad axes and buttons, and on top of them the virtual controls that
// the on-screen touch controls read — a "move" and a "look" vector and
// named actions — so keyboard, mouse, gamepad, a script and a finger all
// drive the same controls.
//
// Events (from SDL, a script or a test) queue up between frames and are
// applied at the start of the next frame by the Input hook that
// InputSystem::Install registers; "down"/"up" flags then hold for exactly
// that frame. Pointer events are kept in order for the interface to consume.
//
// Default bindings (InputBindings::Defaults):
//   move      W A S D (keyboard), left stick (gamepad; the d-pad too when dpadMoves)
//   look      arrow keys; right mouse button drag anywhere; right stick;
//             a finger or left-button drag on the on-screen look area
//             (that one is the interface's DragArea)
//   Attack    J,           gamepad A, (left click presses the on-screen button)
//   Eat       K,           gamepad B
//   Skill     L,           gamepad X
//   Sprint    Left/Right Shift, gamepad Y
//   Evolve    Space,       gamepad right shoulder
//   SkillList Tab,         gamepad left shoulder
//   Challenge C,           gamepad d-pad up
//   Turn      T,           gamepad d-pad down
//   ExpUp     E,           gamepad d-pad left
//   EggCall   G,           gamepad d-pad right
//   Settings  O,           gamepad right stick click
//   Map       M,           gamepad left stick click
//   Confirm   Return,      gamepad A      (accept a popup's offer)
//   Cancel    Escape,      gamepad Back   (close a panel)
//   Pause     P,           gamepad Start
// Move is clamped to the unit disc; look is in drag pixels per frame (keys
// and sticks turn at `lookSpeed` pixels per second), the unit the look
// area's drag delta uses.
// Script control: SetMove / SetLook hold until changed (scenario "move" and
// "look" commands), SetAction presses a named action.
// Players rebind every control in the settings (BindingsFile keeps their
// choice); a rebinding captures the next press, which then reaches nothing else.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

union SDL_Event;

namespace yishou {

// Keys we bind or that tools use; values are ours (not SDL scancodes).
enum class KeyCode : int {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Tab, Backspace, LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};
KeyCode KeyFromName(std::string_view name);  // "w", "space", "left shift", "f12"; None if unknown
std::string KeyName(KeyCode k);              // the name KeyFromName reads back; empty for None

enum class GamepadButton : int {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
// "a", "left shoulder", "dpad up"...; Count if unknown, and back again.
GamepadButton PadButtonFromName(std::string_view name);
std::string PadButtonName(GamepadButton b);

enum class GamepadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };  // -1..1, y down

enum class MouseButton : int { Left, Right, Middle, Count };

enum class PointerPhase { Down, Move, Up, Cancel };
inline constexpr int kMousePointerId = -1;  // touch fingers use 0, 1, 2, ...

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  int id = kMousePointerId;
  glm::vec2 position{0};  // pixels, origin top-left
};

struct ActionBinding {
  std::string action;
  std::vector<KeyCode> keys;
  std::vector<GamepadButton> buttons;
};

struct InputBindings {
  KeyCode moveUp = KeyCode::W, moveDown = KeyCode::S, moveLeft = KeyCode::A, moveRight = KeyCode::D;
  KeyCode lookUp = KeyCode::UpArrow, lookDown = KeyCode::DownArrow, lookLeft = KeyCode::LeftArrow,
          lookRight = KeyCode::RightArrow;
  // Keys and the right stick turn at `lookSpeed` pixels per second and a
  // right-drag's pixels count `mouseLookScale` times: either way half a turn
  // takes about a second (or half the window's width) at the default sensitivity.
  float lookSpeed = 2400;
  float mouseLookScale = 3.5f;
  float stickDeadZone = 0.2f;
  bool mouseRightDragLooks = true;
  bool dpadMoves = true;
  std::vector<ActionBinding> actions;
  // The binding of an action by name, or null.
  const ActionBinding* Find(std::string_view action) const;
  static InputBindings Defaults();

  // Every control a player can rebind, by name: the move and look keys
  // ("MoveUp"... "LookRight", keys only: the sticks move and look) and then
  // each action. Keys and pad buttons of a control by name; setting an
  // unknown control does nothing and returns false.
  std::vector<std::string> ControlNames() const;
  bool HasControl(std::string_view control) const;
  static bool HasPadSide(std::string_view control);
  std::vector<KeyCode> KeysOf(std::string_view control) const;
  std::vector<GamepadButton> ButtonsOf(std::string_view control) const;
  bool SetKeys(std::string_view control, std::vector<KeyCode> keys);
  bool SetButtons(std::string_view control, std::vector<GamepadButton> buttons);
  // The other control that already uses this key or button, or empty. The
  // interface's actions (confirm, cancel, focus moves, submit) and the
  // beast's controls never act at the same moment, and two controls whose
  // defaults share an input never fire together (a popup covers the attack
  // button): such pairs may share any input.
  std::string KeyConflict(std::string_view control, KeyCode key) const;
  std::string ButtonConflict(std::string_view control, GamepadButton button) const;
  static bool MayShare(std::string_view a, std::string_view b);
};

struct Input {
  // --- keys ---
  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  static bool GetKey(std::string_view name) { return GetKey(KeyFromName(name)); }
  static bool GetKeyDown(std::string_view name) { return GetKeyDown(KeyFromName(name)); }
  static bool anyKeyDown();

  // --- mouse and pointers ---
  static glm::vec2 mousePosition();
  static bool GetMouseButton(MouseButton b);
  static bool GetMouseButtonDown(MouseButton b);
  static bool GetMouseButtonUp(MouseButton b);
  static glm::vec2 mouseDelta();  // this frame, pixels
  // Pointer events applied this frame, in order; the interface consumes them.
  static const std::vector<PointerEvent>& pointerEvents();
  static int touchCount();
  static bool touchUsed();  // a finger has touched the screen since the start: the player plays by touch

  // --- gamepad (the first connected controller, or scripted values) ---
  static bool gamepadConnected();
  static float GetGamepadAxis(GamepadAxis a);
  static bool GetGamepadButton(GamepadButton b);
  static bool GetGamepadButtonDown(GamepadButton b);

  // --- virtual controls ---
  static glm::vec2 GetMove();               // unit disc, y up = forward
  static glm::vec2 GetLook();               // drag pixels this frame
  static bool GetAction(std::string_view action);      // held
  static bool GetActionDown(std::string_view action);  // pressed this frame
  static bool GetActionUp(std::string_view action);
  static bool anyActionDown();  // some action went down this frame
  // "Horizontal"/"Vertical" (move), "Mouse X"/"Mouse Y" (look); 0 for others.
  static float GetAxis(std::string_view axis);
  static const std::vector<std::string>& actionNames();

  static InputBindings& bindings();
  static void SetBindings(InputBindings b);
  static uint64_t bindingsVersion();  // changes with every SetBindings, so key hints can follow

  // --- capture (rebinding a control) ---
  // While capturing, the next key or pad button pressed is taken instead of
  // reaching keys and actions; TakeCaptured hands it over once.
  struct Captured {
    KeyCode key = KeyCode::None;                   // a key, or
    GamepadButton button = GamepadButton::Count;   // a pad button
  };
  static void BeginCapture();
  static void CancelCapture();
  static bool capturing();
  static std::optional<Captured> TakeCaptured();

  // --- script and test control (queued; applied at the next frame) ---
  static void SetMove(glm::vec2 v);  // held until changed; {0,0} releases
  static void SetLook(glm::vec2 v);  // per frame, held until changed
  static void SetAction(std::string_view action, bool held);
  static void PushKey(KeyCode k, bool down);
  static void PushMouseButton(MouseButton b, bool down, glm::vec2 position);
  static void PushMouseMove(glm::vec2 position);
  static void PushPointerDown(int id, glm::vec2 position);
  static void PushPointerMove(int id, glm::vec2 position);
  static void PushPointerUp(int id, glm::vec2 position);
  static void SetGamepadConnected(bool on);
  static void PushGamepadButton(GamepadButton b, bool down);
  static void PushGamepadAxis(GamepadAxis a, float value);

  // --- SDL front end ---
  // Feeds one SDL event (keyboard, mouse, finger, controller incl. hot-plug).
  static void HandleSdlEvent(const SDL_Event& e);
  // Starts SDL's game controller subsystem (nothing reports a pad without
  // it) and opens the controllers already plugged in; later ones arrive as
  // hot-plug events. False, logged, when SDL cannot start it.
  static bool OpenGamepads();
  // Closes every opened controller (nothing stays held) and stops the subsystem.
  static void CloseGamepads();
  static void SetScreenSize(glm::vec2 size);  // for touch coordinates (normalised by SDL)
  static glm::vec2 screenSize();

  // --- frame ---
  static void BeginFrame();  // applies queued events; once per frame number
  static void Reset();       // everything released, bindings kept, queue emptied
};

struct InputSystem {
  // Registers the Input hook (call after Runtime::Reset; calling again replaces it).
  static void Install();
};

}  // namespace yishou
