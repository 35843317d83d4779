// Rebindable controls by name, the conflict rule, and the controls file.
#include "engine/input/BindingsFile.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/assets/JsonLimits.h"
#include "engine/core/Log.h"

namespace yishou {

namespace {

// The move and look keys are plain fields; the sticks cover them on a pad.
struct KeyField {
  const char* name;
  // A member pointer rather than a value, so one table serves both reading and writing on any
  // InputBindings object, as this->*(f->field).
  KeyCode InputBindings::*field;
};
// The order here is the order in which ControlNames lists these controls and Format writes them.
// FieldOf is asked before Find, so an action must not reuse one of these names.
constexpr KeyField kKeyFields[] = {
    {"MoveUp", &InputBindings::moveUp},     {"MoveDown", &InputBindings::moveDown},
    {"MoveLeft", &InputBindings::moveLeft}, {"MoveRight", &InputBindings::moveRight},
    {"LookUp", &InputBindings::lookUp},     {"LookDown", &InputBindings::lookDown},
    {"LookLeft", &InputBindings::lookLeft}, {"LookRight", &InputBindings::lookRight},
};

const KeyField* FieldOf(std::string_view control) {
  for (const KeyField& f : kKeyFields)
    if (control == f.name) return &f;
  return nullptr;
}

// Actions the interface takes only while a menu or a panel has the focus;
// everything else plays the beast.
bool InterfaceAction(std::string_view control) {
  static const std::set<std::string, std::less<>> kInterface = {
      "Confirm", "Cancel", "FocusUp", "FocusDown", "FocusLeft", "FocusRight", "FocusNext", "Submit"};
  return kInterface.count(control) > 0;
}

ActionBinding* Mutable(InputBindings& b, std::string_view action) {
  // Find hands out a pointer to const, but b itself is a non-const reference, so casting the const
  // away is allowed. The pointer is null for an unknown action and dangles once the actions vector
  // reallocates.
  return const_cast<ActionBinding*>(b.Find(action));
}

template <class T>
bool Shares(const std::vector<T>& a, const std::vector<T>& b) {
  return std::any_of(a.begin(), a.end(), [&](T x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  // Without this test an all-blank string would reach substr with npos and throw. The '\r' in the
  // set makes files with Windows line ends work, since getline removes only the '\n'.
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(" \t\r") - first + 1));
}

std::vector<std::string> SplitList(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  // With no comma left, end is size(), which puts start at size() + 1 and ends the loop. Blank
  // items are dropped: "j, ,k," yields j and k, and a blank string yields an empty list.
  while (start <= s.size()) {
    size_t end = s.find(',', start);
    if (end == std::string_view::npos) end = s.size();
    if (std::string item = Trim(s.substr(start, end - start)); !item.empty()) out.push_back(item);
    start = end + 1;
  }
  return out;
}

template <class T>
std::string JoinNames(const std::vector<T>& items, std::string (*name)(T)) {
  std::string out;
  for (T x : items) out += (out.empty() ? "" : ", ") + name(x);
  return out;
}

// The first other control in `among` that holds one of `keys` or `buttons`.
std::string FirstConflict(const InputBindings& b, const std::string& control, const std::vector<KeyCode>& keys,
                          const std::vector<GamepadButton>& buttons, const std::set<std::string>& among) {
  for (KeyCode k : keys)
    if (std::string other = b.KeyConflict(control, k); !other.empty() && among.count(other)) return other;
  for (GamepadButton g : buttons)
    if (std::string other = b.ButtonConflict(control, g); !other.empty() && among.count(other)) return other;
  return "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Controls by name

std::vector<std::string> InputBindings::ControlNames() const {
  std::vector<std::string> names;
  for (const KeyField& f : kKeyFields) names.push_back(f.name);
  for (const ActionBinding& a : actions) names.push_back(a.action);
  return names;
}

bool InputBindings::HasControl(std::string_view control) const { return FieldOf(control) || Find(control); }

bool InputBindings::HasPadSide(std::string_view control) { return FieldOf(control) == nullptr; }

std::vector<KeyCode> InputBindings::KeysOf(std::string_view control) const {
  if (const KeyField* f = FieldOf(control)) {
    const KeyCode k = this->*(f->field);
    return k == KeyCode::None ? std::vector<KeyCode>{} : std::vector<KeyCode>{k};
  }
  const ActionBinding* a = Find(control);
  return a ? a->keys : std::vector<KeyCode>{};
}

std::vector<GamepadButton> InputBindings::ButtonsOf(std::string_view control) const {
  const ActionBinding* a = FieldOf(control) ? nullptr : Find(control);
  return a ? a->buttons : std::vector<GamepadButton>{};
}

bool InputBindings::SetKeys(std::string_view control, std::vector<KeyCode> keys) {
  if (const KeyField* f = FieldOf(control)) {
    // A move or look field holds one key: the first of the list is kept, and an empty list unbinds
    // it.
    this->*(f->field) = keys.empty() ? KeyCode::None : keys.front();
    return true;
  }
  ActionBinding* a = Mutable(*this, control);
  if (!a) return false;
  a->keys = std::move(keys);
  return true;
}

bool InputBindings::SetButtons(std::string_view control, std::vector<GamepadButton> buttons) {
  ActionBinding* a = FieldOf(control) ? nullptr : Mutable(*this, control);
  if (!a) return false;
  a->buttons = std::move(buttons);
  return true;
}

bool InputBindings::MayShare(std::string_view a, std::string_view b) {
  // The two groups listen at different times, so one input may serve both: Tab is SkillList in
  // play and FocusNext in a menu.
  if (InterfaceAction(a) != InterfaceAction(b)) return true;
  // Within one group, two controls may share if the defaults already give them a common input:
  // Confirm and Submit both start with Return and A. The test uses the defaults, not the current
  // bindings, so rebinding never changes who may share.
  static const InputBindings d = Defaults();
  return Shares(d.KeysOf(a), d.KeysOf(b)) || Shares(d.ButtonsOf(a), d.ButtonsOf(b));
}

std::string InputBindings::KeyConflict(std::string_view control, KeyCode key) const {
  if (key == KeyCode::None) return "";
  for (const std::string& other : ControlNames()) {
    if (other == control || MayShare(control, other)) continue;
    const auto keys = KeysOf(other);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return other;
  }
  return "";
}

std::string InputBindings::ButtonConflict(std::string_view control, GamepadButton button) const {
  for (const std::string& other : ControlNames()) {
    if (other == control || MayShare(control, other)) continue;
    const auto buttons = ButtonsOf(other);
    if (std::find(buttons.begin(), buttons.end(), button) != buttons.end()) return other;
  }
  return "";
}

// ---------------------------------------------------------------------------
// The file

InputBindings BindingsFile::Parse(std::string_view text, std::vector<std::string>* problems) {
  // Starting from the defaults, a refused or absent line simply leaves its control alone. Lines
  // are taken in order and clash only with earlier accepted lines; a second pass then strips the
  // untouched controls. With the single line "Attack = k", Attack gets K and keeps pad A, then Eat
  // loses its default K and keeps pad B.
  InputBindings b = InputBindings::Defaults();
  auto problem = [&](int line, const std::string& what) {
    if (problems) problems->push_back("line " + std::to_string(line) + ": " + what);
  };
  std::set<std::string> fromFile;  // controls a line has set
  std::istringstream in{std::string(text)};
  int n = 0;
  for (std::string raw; std::getline(in, raw);) {
    // Comment and blank lines are counted too, so the number matches what an editor shows.
    ++n;
    const std::string line = Trim(std::string_view(raw).substr(0, raw.find('#')));
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problem(n, "expected \"control = keys | pad buttons\"");
      continue;
    }
    const std::string control = Trim(std::string_view(line).substr(0, eq));
    if (!b.HasControl(control)) {
      problem(n, "unknown control \"" + control + "\"");
      continue;
    }
    const std::string keep = "; " + control + " keeps its default";
    // Only accepted lines are in fromFile, so after a refused line a later one for the same
    // control can still apply.
    if (fromFile.count(control)) {
      problem(n, control + " is given twice; the first line holds");
      continue;
    }
    const std::string rhs = line.substr(eq + 1);
    const size_t bar = rhs.find('|');
    std::vector<KeyCode> keys;
    std::vector<GamepadButton> buttons;
    bool usable = true;
    for (const std::string& name : SplitList(std::string_view(rhs).substr(0, bar))) {
      const KeyCode k = KeyFromName(name);
      if (k == KeyCode::None) {
        problem(n, "unknown key \"" + name + "\"" + keep);
        usable = false;
        break;
      }
      keys.push_back(k);
    }
    // b still holds the default buttons here, as a control set earlier was turned away above. They
    // go through the conflict check like typed ones.
    if (bar == std::string::npos) buttons = b.ButtonsOf(control);  // "Attack = k" changes the keys only
    if (usable && bar != std::string::npos) {
      const auto names = SplitList(std::string_view(rhs).substr(bar + 1));
      if (!names.empty() && !InputBindings::HasPadSide(control)) {
        problem(n, control + " has no pad buttons (the sticks move and look)" + keep);
        usable = false;
      }
      for (const std::string& name : names) {
        if (!usable) break;
        const GamepadButton g = PadButtonFromName(name);
        if (g == GamepadButton::Count) {
          problem(n, "unknown pad button \"" + name + "\"" + keep);
          usable = false;
        }
        // After an unknown name this pushes Count, which goes no further: usable is false, so the
        // whole line is dropped.
        buttons.push_back(g);
      }
    }
    // One filled side is enough to pass: "Sprint = | y" is pad only, and "Attack =" drops the key
    // but keeps pad A. "MoveUp =" is refused, having no pad side to fall back on.
    if (usable && keys.empty() && buttons.empty()) {
      problem(n, "no key and no pad button" + keep);
      usable = false;
    }
    if (!usable) continue;
    // Passing fromFile keeps defaults from blocking a line, so a swap works: "Attack = k" is
    // accepted while Eat still has K by default, and "Eat = j" follows because Attack has left J.
    if (std::string other = FirstConflict(b, control, keys, buttons, fromFile); !other.empty()) {
      problem(n, "an input of " + control + " is already " + other + "'s" + keep);
      continue;
    }
    b.SetKeys(control, keys);
    b.SetButtons(control, buttons);
    fromFile.insert(control);
  }
  // A control left at its default gives up what the file handed to another.
  for (const std::string& control : b.ControlNames()) {
    if (fromFile.count(control)) continue;
    auto keys = b.KeysOf(control);
    auto buttons = b.ButtonsOf(control);
    std::erase_if(keys, [&](KeyCode k) { return fromFile.count(b.KeyConflict(control, k)) > 0; });
    std::erase_if(buttons, [&](GamepadButton g) { return fromFile.count(b.ButtonConflict(control, g)) > 0; });
    if (keys.size() != b.KeysOf(control).size() || buttons.size() != b.ButtonsOf(control).size()) {
      if (problems) problems->push_back(control + " gives up a default input that the file gave another control");
      b.SetKeys(control, keys);
      b.SetButtons(control, buttons);
    }
  }
  return b;
}

std::string BindingsFile::Format(const InputBindings& b) {
  std::string out =
      "# Yishou controls: one line per control, \"control = keys | pad buttons\".\n"
      "# Several keys or buttons are separated by commas; '#' starts a comment.\n"
      "# Keys: a-z, 0-9, f1-f12, space, return, escape, tab, backspace, left shift, right shift,\n"
      "#   left ctrl, right ctrl, left alt, right alt, up, down, left, right.\n"
      "# Pad buttons: a, b, x, y, back, guide, start, left stick, right stick, left shoulder,\n"
      "#   right shoulder, dpad up, dpad down, dpad left, dpad right.\n"
      "# The move and look keys have no pad buttons: the sticks move and look.\n"
      "# The settings' controls page writes this file; delete it to get the defaults back.\n";
  for (const std::string& control : b.ControlNames()) {
    out += control + " = " + JoinNames(b.KeysOf(control), &KeyName);
    // The bar is written even when no button follows. Parse reads a line without it as "leave the
    // pad buttons", which would bring back defaults the player had removed.
    if (InputBindings::HasPadSide(control)) out += " | " + JoinNames(b.ButtonsOf(control), &PadButtonName);
    out += "\n";
  }
  return out;
}

std::string BindingsFile::Use(const std::filesystem::path& file) {
  // Set before any check, so a missing file is still the place where Save later creates one.
  path = file;
  std::error_code ec;
  const auto st = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(st)) {
    Input::SetBindings(InputBindings::Defaults());
    return {};
  }
  // Nothing could ever be saved there: the player would rebind in vain.
  if (!std::filesystem::is_regular_file(st))
    return file.string() + " is " + (std::filesystem::is_directory(st) ? "a folder" : "not a regular file") +
           ", not the controls file; move it away";
  // The file is a few kilobytes; one far larger (or a folder, or a device)
  // is not a controls file, and reading it whole would stall the start.
  std::string text, error;
  if (!ReadFileLimited(file, kMaxBytes, &text, &error)) {
    Log::Warn("Controls: {}: {}; using the default controls (delete or fix the file)", file.string(), error);
    Input::SetBindings(InputBindings::Defaults());
    return {};
  }
  std::vector<std::string> problems;
  Input::SetBindings(Parse(text, &problems));
  for (const std::string& p : problems) Log::Warn("Controls: {}: {}", file.string(), p);
  return {};
}

bool BindingsFile::Save() {
  // With no path the bindings live in memory only, and that counts as success.
  if (path.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Beside the target, so the rename stays within one folder and does not have to cross file
  // systems.
  const std::filesystem::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << Format(Input::bindings());
    // Pushes buffered text out now, so a full disk shows in the stream state before the rename.
    // The enclosing block then closes the file, which Windows needs before it can be renamed.
    out.flush();
    if (!out) {
      Log::Warn("Controls: cannot write {}; the new controls hold until the game closes", tmp.string());
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    Log::Warn("Controls: cannot replace {}: {}; the new controls hold until the game closes", path.string(),
              ec.message());
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

bool BindingsFile::Apply(InputBindings bindings) {
  // Must come first, because Save writes Input::bindings(). When Save fails the new controls
  // remain in use and the caller gets false.
  Input::SetBindings(std::move(bindings));
  return Save();
}

}  // namespace yishou
