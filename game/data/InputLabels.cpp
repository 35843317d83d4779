/*
 * Turns key codes, pad buttons and control names into the short texts shown to players.
 * ControlHint looks up a control's binding and passes its first key or button to KeyLabel or
 * PadLabel, while ControlLabel is a plain table lookup that ignores the bindings. Hints are not
 * cached, so a changed binding shows at the next call.
 */
#include "game/data/InputLabels.h"

#include <map>

namespace yishou {

std::string KeyLabel(KeyCode k) {
  switch (k) {
    case KeyCode::Space: return "空格";
    case KeyCode::Return: return "Enter";
    case KeyCode::Escape: return "Esc";
    case KeyCode::Tab: return "Tab";
    case KeyCode::Backspace: return "Backspace";
    case KeyCode::LeftShift:
    case KeyCode::RightShift: return "Shift";
    case KeyCode::LeftControl:
    case KeyCode::RightControl: return "Ctrl";
    case KeyCode::LeftAlt:
    case KeyCode::RightAlt: return "Alt";
    case KeyCode::UpArrow: return "↑";
    case KeyCode::DownArrow: return "↓";
    case KeyCode::LeftArrow: return "←";
    case KeyCode::RightArrow: return "→";
    default: break;
  }
  // The three range tests count on KeyCode numbering letters, digits and function keys
  // consecutively; F5 lies 4 past F1, and the + 1 makes it "F5".
  if (k >= KeyCode::A && k <= KeyCode::Z) return std::string(1, char('A' + (int(k) - int(KeyCode::A))));
  if (k >= KeyCode::Alpha0 && k <= KeyCode::Alpha9) return std::string(1, char('0' + (int(k) - int(KeyCode::Alpha0))));
  if (k >= KeyCode::F1 && k <= KeyCode::F12) return "F" + std::to_string(int(k) - int(KeyCode::F1) + 1);
  return "";
}

std::string PadLabel(GamepadButton b) {
  // Indexed by the button's value, so the labels must keep the enum's order, with one for each
  // value below Count, the limit tested here.
  static const char* kNames[] = {"A", "B", "X", "Y", "Back", "Home", "Start", "LS", "RS", "LB", "RB",
                                 "↑", "↓", "←", "→"};
  const int i = int(b);
  return i >= 0 && i < int(GamepadButton::Count) ? kNames[i] : "";
}

std::string ControlLabel(std::string_view control) {
  // std::less<> lets find take the string_view without building a string.
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"MoveUp", "前进"},        {"MoveDown", "后退"},       {"MoveLeft", "左移"},    {"MoveRight", "右移"},
      {"LookUp", "视角上"},      {"LookDown", "视角下"},     {"LookLeft", "视角左"},  {"LookRight", "视角右"},
      {"Attack", "攻击"},        {"Eat", "吞噬"},            {"Skill", "释放技能"},   {"Sprint", "疾跑"},
      {"Evolve", "进化"},        {"SkillList", "技能列表"},  {"Challenge", "挑战"},   {"Turn", "轮回"},
      {"ExpUp", "经验提升"},     {"EggCall", "神蛋"},        {"Settings", "设置"},    {"Map", "地图"},    {"Confirm", "确认"},
      {"Cancel", "取消"},        {"Pause", "暂停"},
      {"FocusUp", "菜单上移"},   {"FocusDown", "菜单下移"},  {"FocusLeft", "菜单左移"}, {"FocusRight", "菜单右移"},
      {"FocusNext", "下一项"},   {"Submit", "选择"},
  };
  auto it = kNames.find(control);
  return it == kNames.end() ? std::string(control) : it->second;
}

std::string ControlHint(std::string_view control, bool pad) {
  const InputBindings& b = Input::bindings();
  // Movement has four separate bindings instead of one action, so it is handled before Find; the
  // order up, left, down, right is what makes "WASD" readable.
  if (control == "Move") {
    if (pad) return "LS";
    return KeyLabel(b.moveUp) + KeyLabel(b.moveLeft) + KeyLabel(b.moveDown) + KeyLabel(b.moveRight);
  }
  if (control == "Look") {
    if (pad) return "RS";
    return KeyLabel(b.lookUp) + KeyLabel(b.lookLeft) + KeyLabel(b.lookDown) + KeyLabel(b.lookRight);
  }
  const ActionBinding* a = b.Find(control);
  if (!a) return "";
  if (pad && !a->buttons.empty()) return PadLabel(a->buttons.front());
  return a->keys.empty() ? "" : KeyLabel(a->keys.front());
}

}  // namespace yishou
