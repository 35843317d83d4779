// What the interface calls keys, pad buttons and controls: the key hints on
// the touch buttons and the settings' controls page share these, so a key
// reads the same everywhere.
#pragma once
#include <string>
#include <string_view>

#include "engine/input/Input.h"

namespace yishou {

std::string KeyLabel(KeyCode k);          // "J", "空格", "Shift", "↑"; empty for none
std::string PadLabel(GamepadButton b);    // "A", "LB", "↑"...
// A control's name for players ("攻击", "前进"); an unknown control shows its own name.
std::string ControlLabel(std::string_view control);
// What presses a control now, from the current bindings: its first key, or
// with `pad` its first pad button (the key when it has none); "Move" and
// "Look" name their four keys ("WASD"). Empty when nothing is bound.
std::string ControlHint(std::string_view control, bool pad);

}  // namespace yishou
