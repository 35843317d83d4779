// SDL front end of Input: translates SDL events into the queued calls.
// Touch coordinates arrive normalised; mouse events that SDL synthesises
// from touches are dropped (the finger events already carry them).
#include <SDL.h>

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace yishou {

namespace {

// Letters, 1 to 9 and F1 to F12 run consecutively both in SDL's scancodes and in KeyCode, so an
// offset from the start of the run converts them: SDL_SCANCODE_C is 2 past A and gives KeyCode::C.
// Reordering those runs in KeyCode would break this. A key with no entry gives None, which
// HandleSdlEvent drops.
KeyCode FromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return KeyCode(int(KeyCode::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return KeyCode(int(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return KeyCode(int(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    // SDL numbers 0 after 9, while KeyCode puts Alpha0 before Alpha1, so 0 cannot join the range
    // above.
    case SDL_SCANCODE_0: return KeyCode::Alpha0;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_RETURN: return KeyCode::Return;
    case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
    case SDL_SCANCODE_LSHIFT: return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT: return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL: return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL: return KeyCode::RightControl;
    case SDL_SCANCODE_LALT: return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT: return KeyCode::RightAlt;
    case SDL_SCANCODE_UP: return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN: return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT: return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT: return KeyCode::RightArrow;
    default: return KeyCode::None;
  }
}

int FromSdlButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return int(MouseButton::Left);
    case SDL_BUTTON_RIGHT: return int(MouseButton::Right);
    case SDL_BUTTON_MIDDLE: return int(MouseButton::Middle);
    default: return -1;
  }
}

// Finger ids are 64-bit and arbitrary; the interface wants small stable ids.
std::map<SDL_FingerID, int>& Fingers() {
  static std::map<SDL_FingerID, int> m;
  return m;
}
// Looks up a finger's small id, assigning one only when `create` is set. An unknown finger gives
// -2, since -1 is kMousePointerId; callers test for >= 0.
int FingerSlot(SDL_FingerID f, bool create) {
  auto& m = Fingers();
  if (auto it = m.find(f); it != m.end()) return it->second;
  if (!create) return -2;
  // Takes the lowest id no finger holds: with 0 and 2 in use, a new finger gets 1.
  int slot = 0;
  while (std::any_of(m.begin(), m.end(), [&](const auto& kv) { return kv.second == slot; })) ++slot;
  m[f] = slot;
  return slot;
}

// Open controllers keyed by instance id. Each handle in here is owned by the map until ClosePad or
// CloseGamepads closes it.
std::map<SDL_JoystickID, SDL_GameController*>& Pads() {
  static std::map<SDL_JoystickID, SDL_GameController*> m;
  return m;
}

// `deviceIndex` is a position in SDL's current device list, which shifts as devices come and go,
// so the pad is stored under its instance id instead.
void OpenPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* gc = SDL_GameControllerOpen(deviceIndex);
  if (!gc) {
    Log::Warn("Input: could not open game controller {}: {}", deviceIndex, SDL_GetError());
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
  // The same pad can arrive twice, from the loop in OpenGamepads and from its hot-plug event. SDL
  // counts opens, so this close only gives back the extra one.
  if (Pads().count(id)) { SDL_GameControllerClose(gc); return; }
  Pads()[id] = gc;
  Log::Info("Input: game controller \"{}\" connected", SDL_GameControllerName(gc) ? SDL_GameControllerName(gc) : "?");
  Input::SetGamepadConnected(true);
}

void ClosePad(SDL_JoystickID id) {
  auto it = Pads().find(id);
  if (it == Pads().end()) return;
  SDL_GameControllerClose(it->second);
  Pads().erase(it);
  Log::Info("Input: game controller disconnected");
  // With two pads open, removing one still reports connected; removing the second reports false.
  Input::SetGamepadConnected(!Pads().empty());
}

}  // namespace

bool Input::OpenGamepads() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Warn("Input: no game controllers: {}", SDL_GetError());
    return false;
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
  return true;
}

void Input::CloseGamepads() {
  for (auto& [id, gc] : Pads()) SDL_GameControllerClose(gc);
  // Read before the map is cleared, so the disconnect is sent only if a pad was open.
  const bool had = !Pads().empty();
  Pads().clear();
  if (had) SetGamepadConnected(false);
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Input::HandleSdlEvent(const SDL_Event& e) {
  const glm::vec2 screen = screenSize();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // A held key makes the system repeat its key-down; dropping repeats leaves one press per
      // hold.
      if (e.key.repeat) break;
      if (KeyCode k = FromScancode(e.key.keysym.scancode); k != KeyCode::None) PushKey(k, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      PushMouseMove({float(e.motion.x), float(e.motion.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      if (int b = FromSdlButton(e.button.button); b >= 0)
        PushMouseButton(MouseButton(b), e.type == SDL_MOUSEBUTTONDOWN, {float(e.button.x), float(e.button.y)});
      break;
    case SDL_FINGERDOWN:
      // Only a touch-down assigns an id; motion or release of a finger without one is ignored.
      PushPointerDown(FingerSlot(e.tfinger.fingerId, true), {e.tfinger.x * screen.x, e.tfinger.y * screen.y});
      break;
    case SDL_FINGERMOTION:
      if (int id = FingerSlot(e.tfinger.fingerId, false); id >= 0)
        PushPointerMove(id, {e.tfinger.x * screen.x, e.tfinger.y * screen.y});
      break;
    case SDL_FINGERUP:
      if (int id = FingerSlot(e.tfinger.fingerId, false); id >= 0) {
        PushPointerUp(id, {e.tfinger.x * screen.x, e.tfinger.y * screen.y});
        // Erased after the release is queued, which frees the id for the next finger.
        Fingers().erase(e.tfinger.fingerId);
      }
      break;
    // For an added device `which` is a device index, for a removed one an instance id, matching
    // what OpenPad and ClosePad expect.
    case SDL_CONTROLLERDEVICEADDED: OpenPad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      // Indexed by SDL's button number, so the order must stay SDL's: 0 is A, 14 is d-pad right.
      // Higher numbers, such as paddles, fail the size check and are dropped.
      static constexpr GamepadButton kMap[] = {
          GamepadButton::A, GamepadButton::B, GamepadButton::X, GamepadButton::Y, GamepadButton::Back,
          GamepadButton::Guide, GamepadButton::Start, GamepadButton::LeftStick, GamepadButton::RightStick,
          GamepadButton::LeftShoulder, GamepadButton::RightShoulder, GamepadButton::DpadUp, GamepadButton::DpadDown,
          GamepadButton::DpadLeft, GamepadButton::DpadRight};
      if (e.cbutton.button < std::size(kMap))
        PushGamepadButton(kMap[e.cbutton.button], e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      // Raw values span -32768 to 32767; the lowest would divide to slightly under -1, hence the
      // clamp.
      if (e.caxis.axis < int(GamepadAxis::Count))  // SDL's order: LX, LY, RX, RY, LT, RT
        PushGamepadAxis(GamepadAxis(e.caxis.axis), std::max(-1.f, float(e.caxis.value) / 32767.f));
      break;
    default: break;
  }
}

}  // namespace yishou
