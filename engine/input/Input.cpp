// The input state machine: a queue of raw events applied once per frame,
// then the virtual controls derived from whatever is held.
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace yishou {

namespace {

enum class QType { Key, MouseButton, MouseMove, Pointer, PadButton, PadAxis, PadConnected, Action, Move, Look };

// One record serves every event type, so the fields change meaning: code is a key, button, axis or
// pointer id, down is also the connected flag, and pos is the vector for Move and Look.
struct Queued {
  QType type;
  int code = 0;
  bool down = false;
  float value = 0;
  glm::vec2 pos{0};
  PointerPhase phase = PointerPhase::Down;
  std::string action;
};

// held lasts until a release, while down and up last one frame, until ClearEdges. A press and
// release within one frame leave held false with down and up both true, so a quick tap is not
// lost.
template <size_t N>
struct Buttons {
  std::array<bool, N> held{}, down{}, up{};
  void ClearEdges() { down.fill(false); up.fill(false); }
  void Set(int i, bool on) {
    if (i < 0 || size_t(i) >= N) return;
    // An edge is set only when the state changes, so repeated presses of a held key give no second
    // down.
    if (on && !held[size_t(i)]) down[size_t(i)] = true;
    if (!on && held[size_t(i)]) up[size_t(i)] = true;
    held[size_t(i)] = on;
  }
  bool Held(int i) const { return i >= 0 && size_t(i) < N && held[size_t(i)]; }
  bool Down(int i) const { return i >= 0 && size_t(i) < N && down[size_t(i)]; }
  bool Up(int i) const { return i >= 0 && size_t(i) < N && up[size_t(i)]; }
};

struct ActionState { bool held = false, down = false, up = false; };

struct State {
  std::vector<Queued> queue;
  Buttons<size_t(KeyCode::Count)> keys;
  Buttons<size_t(MouseButton::Count)> mouse;
  Buttons<size_t(GamepadButton::Count)> pad;
  std::array<float, size_t(GamepadAxis::Count)> axes{};
  bool padConnected = false;
  glm::vec2 mousePos{0}, mouseDelta{0};
  glm::vec2 screen{1280, 720};
  std::vector<PointerEvent> events;
  std::map<int, glm::vec2> touches;
  // Stays true after the first touch until Reset.
  bool touchUsed = false;
  glm::vec2 scriptMove{0}, scriptLook{0};
  // A scripted action stays in the state last sent until SetAction changes it.
  std::map<std::string, bool, std::less<>> scriptActions;
  std::map<std::string, ActionState, std::less<>> actions;
  std::vector<std::string> actionNames;
  glm::vec2 move{0}, look{0};
  int64_t lastFrame = -1;
  InputBindings bindings = InputBindings::Defaults();
  bool capturing = false;
  std::optional<Input::Captured> captured;
};

uint64_t gBindingsVersion = 1;  // outlives Reset: hints compare against it

State& S() {
  static State s;
  return s;
}

void Enqueue(Queued q) { S().queue.push_back(std::move(q)); }
void Enqueue(QType t, int code, bool down, float value = 0, glm::vec2 pos = {}, PointerPhase ph = PointerPhase::Down) {
  Queued q;
  q.type = t;
  q.code = code;
  q.down = down;
  q.value = value;
  q.pos = pos;
  q.phase = ph;
  Enqueue(std::move(q));
}

void Apply(State& s, const Queued& q) {
  switch (q.type) {
    case QType::Key: s.keys.Set(q.code, q.down); break;
    case QType::MouseButton:
      // Deltas add up over the frame: from (0,0), moves to (3,1) and then (5,1) leave (5,1).
      s.mouseDelta += q.pos - s.mousePos;
      s.mousePos = q.pos;
      s.mouse.Set(q.code, q.down);
      if (q.code == int(MouseButton::Left))
        s.events.push_back({q.down ? PointerPhase::Down : PointerPhase::Up, kMousePointerId, q.pos});
      break;
    case QType::MouseMove:
      s.mouseDelta += q.pos - s.mousePos;
      s.mousePos = q.pos;
      s.events.push_back({PointerPhase::Move, kMousePointerId, q.pos});
      break;
    case QType::Pointer:
      if (q.code == kMousePointerId) {  // scripted mouse pointer: keep the mouse in step
        s.mouseDelta += q.pos - s.mousePos;
        s.mousePos = q.pos;
        if (q.phase != PointerPhase::Move) s.mouse.Set(int(MouseButton::Left), q.phase == PointerPhase::Down);
      } else if (q.phase == PointerPhase::Up || q.phase == PointerPhase::Cancel) {
        s.touches.erase(q.code);
      } else {
        s.touches[q.code] = q.pos;
        s.touchUsed = true;
      }
      s.events.push_back({q.phase, q.code, q.pos});
      break;
    case QType::PadButton: s.pad.Set(q.code, q.down); break;
    case QType::PadAxis:
      if (q.code >= 0 && q.code < int(GamepadAxis::Count)) s.axes[size_t(q.code)] = std::clamp(q.value, -1.f, 1.f);
      break;
    case QType::PadConnected:
      s.padConnected = q.down;
      if (!q.down) {  // unplugged: nothing stays held
        for (int b = 0; b < int(GamepadButton::Count); ++b) s.pad.Set(b, false);
        s.axes.fill(0);
      }
      break;
    case QType::Action: s.scriptActions[q.action] = q.down; break;
    case QType::Move: s.scriptMove = q.pos; break;
    case QType::Look: s.scriptLook = q.pos; break;
  }
}

float DeadZone(float v, float dz) {
  const float a = std::abs(v);
  // Values within dz read as 0, and the rest is rescaled to start from 0 instead of jumping: with
  // dz 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives -0.5.
  if (a <= dz) return 0;
  return std::copysign((a - dz) / (1 - dz), v);
}

glm::vec2 ClampDisc(glm::vec2 v) {
  const float len = glm::length(v);
  // Shrinks only vectors longer than 1, so diagonal keys are no faster than straight ones: (1,1)
  // becomes about (0.71,0.71). Shorter ones keep their length for gentle stick use, and a zero
  // vector is never divided.
  return len > 1 ? v / len : v;
}

void ComputeVirtual(State& s) {
  const InputBindings& b = s.bindings;
  auto key = [&](KeyCode k) { return s.keys.Held(int(k)) ? 1.f : 0.f; };
  auto padB = [&](GamepadButton g) { return s.pad.Held(int(g)) ? 1.f : 0.f; };
  auto axis = [&](GamepadAxis a) { return DeadZone(s.axes[size_t(a)], b.stickDeadZone); };

  glm::vec2 mv = s.scriptMove;
  mv += glm::vec2(key(b.moveRight) - key(b.moveLeft), key(b.moveUp) - key(b.moveDown));
  if (b.dpadMoves)
    mv += glm::vec2(padB(GamepadButton::DpadRight) - padB(GamepadButton::DpadLeft),
                    padB(GamepadButton::DpadUp) - padB(GamepadButton::DpadDown));
  // LeftY is negated because up is positive in move, while the pad axis is taken as negative
  // upwards.
  mv += glm::vec2(axis(GamepadAxis::LeftX), -axis(GamepadAxis::LeftY));
  s.move = ClampDisc(mv);

  const float dt = Time::unscaledDeltaTime;
  glm::vec2 turn(key(b.lookRight) - key(b.lookLeft), key(b.lookUp) - key(b.lookDown));
  turn += glm::vec2(axis(GamepadAxis::RightX), -axis(GamepadAxis::RightY));
  // Key and stick turning is a rate, hence dt: lookSpeed 100 with dt 0.02 adds 2 for a held
  // lookRight. scriptLook and the mouse drag are amounts per frame and are not scaled by time.
  s.look = s.scriptLook + ClampDisc(turn) * b.lookSpeed * dt;
  if (b.mouseRightDragLooks && s.mouse.Held(int(MouseButton::Right)))
    s.look += glm::vec2(s.mouseDelta.x, -s.mouseDelta.y) * b.mouseLookScale;

  for (const ActionBinding& ab : b.actions) {
    bool held = false, down = false, up = false;
    for (KeyCode k : ab.keys) {
      held |= s.keys.Held(int(k));
      down |= s.keys.Down(int(k));
      up |= s.keys.Up(int(k));
    }
    for (GamepadButton g : ab.buttons) {
      held |= s.pad.Held(int(g));
      down |= s.pad.Down(int(g));
      up |= s.pad.Up(int(g));
    }
    // A script can add a hold but not cancel one: a false entry leaves a key or button hold in
    // place.
    if (auto it = s.scriptActions.find(ab.action); it != s.scriptActions.end()) held |= it->second;
    ActionState& st = s.actions[ab.action];
    // Device edges catch a tap that began and ended within the frame. The comparison with last
    // frame covers what has no edge of its own: scripted actions, and a rebinding that moves the
    // action onto or off an input already held.
    st.down = down || (held && !st.held);
    st.up = up || (!held && st.held);
    // Written last, since both edges above compare with the previous frame's value.
    st.held = held;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Bindings

InputBindings InputBindings::Defaults() {
  // These values are also the reference for MayShare: two controls of one group that share an
  // input here may share any input later. Adding or removing a shared default therefore changes
  // the conflict rule and not just the starting layout.
  InputBindings b;
  using G = GamepadButton;
  // The left stick moves, so the d-pad is free for the side buttons.
  b.dpadMoves = false;
  b.actions = {
      {"Attack", {KeyCode::J}, {G::A}},
      {"Eat", {KeyCode::K}, {G::B}},
      {"Skill", {KeyCode::L}, {G::X}},
      {"Sprint", {KeyCode::LeftShift, KeyCode::RightShift}, {G::Y}},
      {"Evolve", {KeyCode::Space}, {G::RightShoulder}},
      {"SkillList", {KeyCode::Tab}, {G::LeftShoulder}},
      {"Challenge", {KeyCode::C}, {G::DpadUp}},
      {"Turn", {KeyCode::T}, {G::DpadDown}},
      {"ExpUp", {KeyCode::E}, {G::DpadLeft}},
      {"EggCall", {KeyCode::G}, {G::DpadRight}},
      {"Settings", {KeyCode::O}, {G::RightStick}},
      {"Map", {KeyCode::M}, {G::LeftStick}},  // opens and closes the full map
      // Popups' accept button; a popup covers the attack button, so A never does both.
      {"Confirm", {KeyCode::Return}, {G::A}},
      {"Cancel", {KeyCode::Escape}, {G::Back}},
      {"Pause", {KeyCode::P}, {G::Start}},
      // Focus among the buttons of a menu or of a panel over the world (the
      // interface takes them only there, so the world keeps Tab and Space).
      {"FocusUp", {KeyCode::UpArrow}, {G::DpadUp}},
      {"FocusDown", {KeyCode::DownArrow}, {G::DpadDown}},
      {"FocusLeft", {KeyCode::LeftArrow}, {G::DpadLeft}},
      {"FocusRight", {KeyCode::RightArrow}, {G::DpadRight}},
      {"FocusNext", {KeyCode::Tab}, {}},  // with Shift held: the previous one
      {"Submit", {KeyCode::Return, KeyCode::Space}, {G::A}},
  };
  return b;
}

const ActionBinding* InputBindings::Find(std::string_view action) const {
  // The result points into actions, so it holds only until that vector changes.
  for (const ActionBinding& a : actions)
    if (a.action == action) return &a;
  return nullptr;
}

namespace {
// The canonical names, written to the controls file; KeyFromName also takes a few aliases.
const std::vector<std::pair<KeyCode, const char*>>& KeyNames() {
  // Each name here must also be known to KeyFromName, or a file written by Format would be refused
  // when read back.
  static const std::vector<std::pair<KeyCode, const char*>> names = {
      {KeyCode::Space, "space"}, {KeyCode::Return, "return"}, {KeyCode::Escape, "escape"}, {KeyCode::Tab, "tab"},
      {KeyCode::Backspace, "backspace"}, {KeyCode::LeftShift, "left shift"}, {KeyCode::RightShift, "right shift"},
      {KeyCode::LeftControl, "left ctrl"}, {KeyCode::RightControl, "right ctrl"}, {KeyCode::LeftAlt, "left alt"},
      {KeyCode::RightAlt, "right alt"}, {KeyCode::UpArrow, "up"}, {KeyCode::DownArrow, "down"},
      {KeyCode::LeftArrow, "left"}, {KeyCode::RightArrow, "right"}};
  return names;
}
constexpr const char* kPadNames[] = {"a", "b", "x", "y", "back", "guide", "start", "left stick", "right stick",
                                     "left shoulder", "right shoulder", "dpad up", "dpad down", "dpad left",
                                     "dpad right"};
// Checks the count only; the names must also stand in enum order, because the index is the
// button's value.
static_assert(std::size(kPadNames) == size_t(GamepadButton::Count));

std::string Lower(std::string_view name) {
  std::string n;
  for (char c : name) n.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  return n;
}
}  // namespace

std::string KeyName(KeyCode k) {
  if (k >= KeyCode::A && k <= KeyCode::Z) return std::string(1, char('a' + (int(k) - int(KeyCode::A))));
  if (k >= KeyCode::Alpha0 && k <= KeyCode::Alpha9) return std::string(1, char('0' + (int(k) - int(KeyCode::Alpha0))));
  // Relies on the F1 to F12 codes being consecutive, as the letter and digit lines do for theirs:
  // F5 is 4 past F1, giving "f5".
  if (k >= KeyCode::F1 && k <= KeyCode::F12) return "f" + std::to_string(int(k) - int(KeyCode::F1) + 1);
  for (const auto& [code, name] : KeyNames())
    if (code == k) return name;
  return "";
}

GamepadButton PadButtonFromName(std::string_view name) {
  const std::string n = Lower(name);
  for (size_t i = 0; i < std::size(kPadNames); ++i)
    if (n == kPadNames[i]) return GamepadButton(i);
  return GamepadButton::Count;
}

std::string PadButtonName(GamepadButton b) {
  const size_t i = size_t(b);
  return i < std::size(kPadNames) ? kPadNames[i] : "";
}

KeyCode KeyFromName(std::string_view name) {
  const std::string n = Lower(name);
  if (n.size() == 1 && n[0] >= 'a' && n[0] <= 'z') return KeyCode(int(KeyCode::A) + (n[0] - 'a'));
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return KeyCode(int(KeyCode::Alpha0) + (n[0] - '0'));
  // The length limit leaves one or two digits, so stoi cannot overflow. "f12" gives 12 and F12;
  // "f13" fails the range test, is not in the table below and ends as None. A lone "f" was already
  // taken as the letter.
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f' && std::all_of(n.begin() + 1, n.end(), ::isdigit)) {
    const int f = std::stoi(n.substr(1));
    if (f >= 1 && f <= 12) return KeyCode(int(KeyCode::F1) + f - 1);
  }
  // Aliases such as "enter" and "esc" are accepted on reading, but Format writes the canonical
  // name. A plain "shift", "ctrl" or "alt" means the left key.
  static const std::map<std::string, KeyCode, std::less<>> kNames = {
      {"space", KeyCode::Space}, {"return", KeyCode::Return}, {"enter", KeyCode::Return},
      {"escape", KeyCode::Escape}, {"esc", KeyCode::Escape}, {"tab", KeyCode::Tab},
      {"backspace", KeyCode::Backspace}, {"shift", KeyCode::LeftShift}, {"left shift", KeyCode::LeftShift},
      {"right shift", KeyCode::RightShift}, {"ctrl", KeyCode::LeftControl}, {"left ctrl", KeyCode::LeftControl},
      {"right ctrl", KeyCode::RightControl}, {"alt", KeyCode::LeftAlt}, {"left alt", KeyCode::LeftAlt},
      {"right alt", KeyCode::RightAlt}, {"up", KeyCode::UpArrow}, {"down", KeyCode::DownArrow},
      {"left", KeyCode::LeftArrow}, {"right", KeyCode::RightArrow}};
  auto it = kNames.find(n);
  return it == kNames.end() ? KeyCode::None : it->second;
}

// ---------------------------------------------------------------------------
// Queries

bool Input::GetKey(KeyCode k) { return S().keys.Held(int(k)); }
bool Input::GetKeyDown(KeyCode k) { return S().keys.Down(int(k)); }
bool Input::GetKeyUp(KeyCode k) { return S().keys.Up(int(k)); }
bool Input::anyKeyDown() {
  const auto& d = S().keys.down;
  return std::any_of(d.begin(), d.end(), [](bool b) { return b; });
}
glm::vec2 Input::mousePosition() { return S().mousePos; }
bool Input::GetMouseButton(MouseButton b) { return S().mouse.Held(int(b)); }
bool Input::GetMouseButtonDown(MouseButton b) { return S().mouse.Down(int(b)); }
bool Input::GetMouseButtonUp(MouseButton b) { return S().mouse.Up(int(b)); }
glm::vec2 Input::mouseDelta() { return S().mouseDelta; }
// The vector is cleared by the next BeginFrame that runs, so what the reference shows lasts for
// one frame.
const std::vector<PointerEvent>& Input::pointerEvents() { return S().events; }
int Input::touchCount() { return int(S().touches.size()); }
bool Input::touchUsed() { return S().touchUsed; }
bool Input::gamepadConnected() { return S().padConnected; }
float Input::GetGamepadAxis(GamepadAxis a) {
  // This is the clamped raw value: the dead zone is applied only in ComputeVirtual.
  return int(a) >= 0 && a < GamepadAxis::Count ? S().axes[size_t(a)] : 0.f;
}
bool Input::GetGamepadButton(GamepadButton b) { return S().pad.Held(int(b)); }
bool Input::GetGamepadButtonDown(GamepadButton b) { return S().pad.Down(int(b)); }
glm::vec2 Input::GetMove() { return S().move; }
glm::vec2 Input::GetLook() { return S().look; }

bool Input::GetAction(std::string_view a) {
  auto it = S().actions.find(a);
  return it != S().actions.end() && it->second.held;
}
bool Input::GetActionDown(std::string_view a) {
  auto it = S().actions.find(a);
  return it != S().actions.end() && it->second.down;
}
bool Input::GetActionUp(std::string_view a) {
  auto it = S().actions.find(a);
  return it != S().actions.end() && it->second.up;
}

bool Input::anyActionDown() {
  for (const auto& [name, st] : S().actions)
    if (st.down) return true;
  return false;
}

float Input::GetAxis(std::string_view axis) {
  if (axis == "Horizontal") return S().move.x;
  if (axis == "Vertical") return S().move.y;
  if (axis == "Mouse X") return S().look.x;
  if (axis == "Mouse Y") return S().look.y;
  return 0;
}

const std::vector<std::string>& Input::actionNames() {
  auto& s = S();
  // Rebuilt on each call, so it follows the current bindings; a reference held from an earlier
  // call changes with it.
  s.actionNames.clear();
  for (const auto& a : s.bindings.actions) s.actionNames.push_back(a.action);
  return s.actionNames;
}

// Edits made through this reference do not raise the version, so code comparing bindingsVersion
// notices only SetBindings.
InputBindings& Input::bindings() { return S().bindings; }
void Input::SetBindings(InputBindings b) {
  S().bindings = std::move(b);
  ++gBindingsVersion;
}
uint64_t Input::bindingsVersion() { return gBindingsVersion; }

void Input::BeginCapture() {
  S().capturing = true;
  // Drops a press left from an earlier capture, so TakeCaptured cannot return it as the new one.
  S().captured.reset();
}
void Input::CancelCapture() {
  S().capturing = false;
  S().captured.reset();
}
bool Input::capturing() { return S().capturing; }
std::optional<Input::Captured> Input::TakeCaptured() {
  // Copied before the reset, so each captured press is handed out once; with nothing captured the
  // result is empty.
  auto c = S().captured;
  S().captured.reset();
  return c;
}

// ---------------------------------------------------------------------------
// Feeding

void Input::SetMove(glm::vec2 v) { Enqueue(QType::Move, 0, false, 0, v); }
// Stays in force until the next SetLook, as ComputeVirtual adds it each frame; send a zero vector
// to stop.
void Input::SetLook(glm::vec2 v) { Enqueue(QType::Look, 0, false, 0, v); }
void Input::SetAction(std::string_view action, bool held) {
  Queued q;
  q.type = QType::Action;
  q.down = held;
  q.action = std::string(action);
  Enqueue(std::move(q));
}
void Input::PushKey(KeyCode k, bool down) { Enqueue(QType::Key, int(k), down); }
void Input::PushMouseButton(MouseButton b, bool down, glm::vec2 p) { Enqueue(QType::MouseButton, int(b), down, 0, p); }
void Input::PushMouseMove(glm::vec2 p) { Enqueue(QType::MouseMove, 0, false, 0, p); }
void Input::PushPointerDown(int id, glm::vec2 p) { Enqueue(QType::Pointer, id, true, 0, p, PointerPhase::Down); }
void Input::PushPointerMove(int id, glm::vec2 p) { Enqueue(QType::Pointer, id, true, 0, p, PointerPhase::Move); }
void Input::PushPointerUp(int id, glm::vec2 p) { Enqueue(QType::Pointer, id, false, 0, p, PointerPhase::Up); }
void Input::SetGamepadConnected(bool on) { Enqueue(QType::PadConnected, 0, on); }
void Input::PushGamepadButton(GamepadButton b, bool down) { Enqueue(QType::PadButton, int(b), down); }
void Input::PushGamepadAxis(GamepadAxis a, float v) { Enqueue(QType::PadAxis, int(a), false, v); }
// Takes effect at once instead of through the queue.
void Input::SetScreenSize(glm::vec2 size) { S().screen = size; }
glm::vec2 Input::screenSize() { return S().screen; }

// ---------------------------------------------------------------------------
// Frame

void Input::BeginFrame() {
  auto& s = S();
  // A second pass in the same frame would clear the edges and events before the game had read
  // them.
  if (s.lastFrame == Time::frameCount) return;
  s.lastFrame = Time::frameCount;
  s.keys.ClearEdges();
  s.mouse.ClearEdges();
  s.pad.ClearEdges();
  s.events.clear();
  s.mouseDelta = {0, 0};
  std::vector<Queued> queue;
  // Takes the batch out of the shared state, so a push during the loop would wait for the next
  // frame instead of growing the vector being walked.
  queue.swap(s.queue);
  for (const Queued& q : queue) {
    // A captured press goes to the rebinding, never to a key or an action.
    const bool press = q.down && (q.type == QType::Key || q.type == QType::PadButton);
    // Only one press is taken: capturing goes off with it, so later events in the same batch apply
    // normally. Releases pass through, and the captured key's own release changes nothing if the
    // key was not held before.
    if (s.capturing && press) {
      Input::Captured c;
      if (q.type == QType::Key) c.key = KeyCode(q.code);
      else c.button = GamepadButton(q.code);
      s.captured = c;
      s.capturing = false;
      continue;
    }
    Apply(s, q);
  }
  // Runs even when no event came, because held keys and sticks go on moving and turning.
  ComputeVirtual(s);
}

void Input::Reset() {
  auto& s = S();
  // The player's bindings and the screen size survive; the queue, held inputs, scripted state and
  // capture are dropped. Both are saved first because State() starts with the defaults.
  InputBindings keep = std::move(s.bindings);
  const glm::vec2 screen = s.screen;
  s = State();
  s.bindings = std::move(keep);
  s.screen = screen;
}

void InputSystem::Install() {
  // Forces the next BeginFrame to run even if frameCount repeats the last value.
  S().lastFrame = -1;
  // Static, so a repeated Install passes the same handle to ReplaceHook.
  static HookHandle hook;
  Runtime::ReplaceHook(hook, Hook::Input, HookOrder::InputDevices, [] { Input::BeginFrame(); });
}

}  // namespace yishou
