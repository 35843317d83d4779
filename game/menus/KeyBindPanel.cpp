/*
 * Builds the key binding page and runs the rebinding on it. Create lays out the rows in two
 * columns and hangs listeners on their buttons; a press calls Listen, Update then polls for the
 * captured input, and Take cancels, waits on, refuses or binds it. A change is made on a copy of
 * the live bindings and handed to BindingsFile::Apply, after which Refresh rewrites the labels
 * from Input::bindings(). listening_ carries the state between these calls: while it is empty, no
 * press is awaited.
 */
#include "game/menus/KeyBindPanel.h"

#include <cmath>

#include "engine/input/BindingsFile.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"
#include "game/data/InputLabels.h"
#include "game/services/MusicManager.h"

namespace yishou {
namespace {

using ui::UiBuild;

constexpr glm::vec2 kBox{1100, 690};
constexpr float kRowHeight = 34, kColumnWidth = 520, kTop = -110;
constexpr float kNameX = -165, kNameW = 190, kKeyX = 0, kPadX = 150, kInputW = 140;  // within a column
const glm::vec4 kName{1, 0.92f, 0.7f, 1}, kDim{0.75f, 0.75f, 0.75f, 1};

// "Enter 或 空格": the separator is a word, so the English texts can take each piece's own entry.
std::string Joined(const std::vector<std::string>& labels) {
  std::string out;
  for (const std::string& l : labels) {
    if (l.empty() || out.find(l) != std::string::npos) continue;  // left and right Shift read as one
    out += (out.empty() ? "" : " 或 ") + l;
  }
  // A control with nothing bound, or with only empty labels, still shows a dash, so its button has
  // something to read.
  return out.empty() ? "—" : out;
}

template <class T>
std::string Joined(const std::vector<T>& inputs, std::string (*label)(T)) {
  std::vector<std::string> labels;
  for (T x : inputs) labels.push_back(label(x));
  return Joined(labels);
}

// Passes true to reach inactive children too: the rows are built while the page's root is already
// switched off. A null button gives a null label.
ui::Text* LabelOf(ui::Button* b) { return b ? b->gameObject()->GetComponentInChildren<ui::Text>(true) : nullptr; }

}  // namespace

KeyBindPanel* KeyBindPanel::Create(GameObject* parent, GameObject* opener) {
  GameObject* root = UiBuild::Cover("KeyBindPanel", parent, {0, 0, 0, 0.5f});
  root->SetActive(false);
  auto* p = root->AddComponent<KeyBindPanel>();
  GameObject* box = UiBuild::Box("KeyBindBox", root, {0.5f, 0.5f}, {0, 0}, kBox, "UI/Panel");
  GameObject* title = UiBuild::Box("Title", box, {0.5f, 1}, {0, -36}, {360, 52});
  UiBuild::Label(title, "按键设置", 34, {1, 0.88f, 0.5f, 1});

  const std::vector<std::string> controls = Input::bindings().ControlNames();
  const int perColumn = int(std::ceil(controls.size() / 2.0));
  for (int column = 0; column < 2; ++column) {
    const float x = (column == 0 ? -0.5f : 0.5f) * kColumnWidth;
    GameObject* head = UiBuild::Box("Head" + std::to_string(column), box, {0.5f, 1}, {x, -74}, {kColumnWidth, 28});
    UiBuild::Label(UiBuild::Box("Keys", head, {0.5f, 0.5f}, {kKeyX, 0}, {kInputW, 28}), "键盘", 20, kDim);
    UiBuild::Label(UiBuild::Box("Pad", head, {0.5f, 0.5f}, {kPadX, 0}, {kInputW, 28}), "手柄", 20, kDim);
  }
  // The listeners hold a handle and look the page up at each click, so a click after the page is
  // gone does nothing instead of using a stale pointer.
  Handle<KeyBindPanel> self(p);
  for (size_t i = 0; i < controls.size(); ++i) {
    const std::string& control = controls[i];
    const int column = int(i) / perColumn, line = int(i) % perColumn;
    const float x = (column == 0 ? -0.5f : 0.5f) * kColumnWidth;
    GameObject* row = UiBuild::Box("Bind_" + control, box, {0.5f, 1}, {x, kTop - kRowHeight * float(line)},
                                   {kColumnWidth, kRowHeight});
    UiBuild::Label(UiBuild::Box("Name", row, {0.5f, 0.5f}, {kNameX, 0}, {kNameW, kRowHeight}), ControlLabel(control),
                   21, kName, ui::TextAnchor::MiddleLeft);
    // pad stays an empty handle for a control without a pad side; Refresh skips such a handle,
    // which leaves the fixed stick label alone.
    Row r{control, {}, {}};
    // Each button is made with its label; Refresh rewrites them.
    const glm::vec2 size{kInputW, kRowHeight - 4};
    ui::Button* key = UiBuild::TextButton("BindKey_" + control, row, {0.5f, 0.5f}, {kKeyX, 0}, size, "—", 20);
    key->onClick.AddListener([self, control] {
      if (KeyBindPanel* k = self.Get()) k->Listen(control, false);
    });
    r.key = Handle<ui::Text>(LabelOf(key));
    if (InputBindings::HasPadSide(control)) {
      ui::Button* pad = UiBuild::TextButton("BindPad_" + control, row, {0.5f, 0.5f}, {kPadX, 0}, size, "—", 20);
      pad->onClick.AddListener([self, control] {
        if (KeyBindPanel* k = self.Get()) k->Listen(control, true);
      });
      r.pad = Handle<ui::Text>(LabelOf(pad));
    } else {
      // The sticks move and look; nothing to bind there.
      UiBuild::Label(UiBuild::Box("Stick", row, {0.5f, 0.5f}, {kPadX, 0}, {kInputW, kRowHeight}),
                     control.rfind("Move", 0) == 0 ? "左摇杆" : "右摇杆", 20, kDim);
    }
    p->rows_.push_back(std::move(r));
  }

  GameObject* tip = UiBuild::Box("BindTipBox", box, {0.5f, 0}, {0, 100}, {1000, 30});
  p->tip_ = Handle<ui::Text>(UiBuild::Label(tip, "", 22, {1, 0.85f, 0.45f, 1}, ui::TextAnchor::MiddleCenter, "BindTip"));
  ui::Button* defaults = UiBuild::TextButton("BindDefaultsBtn", box, {0.5f, 0}, {-140, 48}, {240, 58}, "恢复默认", 26);
  defaults->onClick.AddListener([self] {
    MusicManager::PlaySound(Sound::ButtonClick);
    if (KeyBindPanel* k = self.Get()) k->RestoreDefaults();
  });
  ui::Button* close = UiBuild::TextButton("BindCloseBtn", box, {0.5f, 0}, {140, 48}, {240, 58}, "返回", 26);
  p->opener_ = Handle<GameObject>(opener);
  Handle<GameObject> rootH(root);
  // Switching the root off is enough here: OnDisable ends a waiting capture and brings the opener
  // back.
  close->onClick.AddListener([rootH] {
    MusicManager::PlaySound(Sound::ButtonClick);
    if (GameObject* g = rootH.Get()) g->SetActive(false);
  });

  ui::Button* open = UiBuild::TextButton("KeyBindBtn", opener, {1, 1}, {-240, -42}, {170, 56}, "按键设置", 26);
  open->onClick.AddListener([self] {
    MusicManager::PlaySound(Sound::ButtonClick);
    // Labels and tip are renewed while the page is still hidden, so it doesn't appear with the
    // last visit's message.
    if (KeyBindPanel* k = self.Get()) {
      k->Refresh();
      k->Tip("");
      k->gameObject()->SetActive(true);
      // The page stands in for the settings while it shows, so nothing shows through.
      if (GameObject* o = k->opener_.Get()) o->SetActive(false);
    }
  });
  p->Refresh();
  return p;
}

// The order matters: Refresh rewrites the labels of the whole page, so the prompt has to be
// written after it. Calling this while another row waits simply moves the wait to the new control
// and side.
void KeyBindPanel::Listen(const std::string& control, bool pad) {
  Refresh();  // a row that was waiting shows its binding again
  listening_ = control;
  listeningPad_ = pad;
  for (Row& r : rows_)
    if (r.control == control)
      if (ui::Text* t = (pad ? r.pad : r.key).Get()) t->text = "请按键…";
  Tip(pad ? "请按下手柄按键，Esc 取消" : "请按下新的按键，Esc 取消");
  Input::BeginCapture();
}

void KeyBindPanel::Update() {
  if (listening_.empty()) return;
  if (auto c = Input::TakeCaptured()) Take(*c);
}

void KeyBindPanel::Take(const Input::Captured& c) {
  // A copy, because listening_ is cleared below while the name is still needed for the conflict
  // check, the binding and the tip. Escape is tested before the device check, so it cancels a wait
  // for a pad button as well and can't be bound from this page.
  const std::string control = listening_;
  if (c.key == KeyCode::Escape) {
    listening_.clear();
    Refresh();
    Tip("已取消");
    return;
  }
  // A key for a key, a pad button for a pad button: anything else waits on.
  if ((c.key != KeyCode::None) == listeningPad_ || (c.key == KeyCode::None && c.button == GamepadButton::Count)) {
    // listening_ stays set and a new capture starts, so the row keeps waiting. Waiting for a pad
    // button and getting W compares true == true and ends up here; so does a pad button while a
    // key is wanted.
    Input::BeginCapture();
    return;
  }
  listening_.clear();
  // Works on a copy, so a refused input leaves the live bindings as they were. After a refusal the
  // wait is over, and the player has to press the row's button again.
  InputBindings b = Input::bindings();
  const std::string other = listeningPad_ ? b.ButtonConflict(control, c.button) : b.KeyConflict(control, c.key);
  if (!other.empty()) {
    Refresh();
    Tip(listeningPad_ ? "手柄 " + PadLabel(c.button) + " 已被「" + ControlLabel(other) + "」使用"
                      : "按键 " + KeyLabel(c.key) + " 已被「" + ControlLabel(other) + "」使用");
    return;
  }
  // Hands over a list with one input, in place of the several a control may have shown before.
  if (listeningPad_) b.SetButtons(control, {c.button});
  else b.SetKeys(control, {c.key});
  // saved reports only the file: on false the tip says the binding is set but couldn't be written.
  // b is moved from here, so the labels are read back from Input::bindings().
  const bool saved = BindingsFile::Apply(std::move(b));
  Refresh();
  MusicManager::PlaySound(Sound::ButtonClick);
  const std::string input = listeningPad_ ? PadLabel(c.button) : KeyLabel(c.key);
  Tip(saved ? "「" + ControlLabel(control) + "」已设为 " + input : "已设置，但按键文件无法保存");
}

void KeyBindPanel::RestoreDefaults() {
  // Ends a waiting capture first; otherwise a later press could still be bound over the defaults
  // just restored.
  Input::CancelCapture();
  listening_.clear();
  const bool saved = BindingsFile::Apply(InputBindings::Defaults());
  Refresh();
  Tip(saved ? "已恢复默认按键" : "已恢复默认按键，但按键文件无法保存");
}

// Doesn't look at listening_, so it also wipes the prompt of a waiting row. Call it after a change
// to the bindings, since the labels keep no link to them.
void KeyBindPanel::Refresh() {
  const InputBindings& b = Input::bindings();
  for (Row& r : rows_) {
    if (ui::Text* t = r.key.Get()) t->text = Joined(b.KeysOf(r.control), &KeyLabel);
    if (ui::Text* t = r.pad.Get()) t->text = Joined(b.ButtonsOf(r.control), &PadLabel);
  }
}

void KeyBindPanel::Tip(const std::string& text) {
  if (ui::Text* t = tip_.Get()) t->text = text;
}

std::string KeyBindPanel::tip() const {
  const ui::Text* t = tip_.Get();
  return t ? t->text : std::string();
}

// Undoes what opening did, whichever way the page gets disabled: the opener was hidden by the
// opening button and is shown again here.
void KeyBindPanel::OnDisable() {
  // Closing the page while it waits gives the keys back to the game.
  if (!listening_.empty()) Input::CancelCapture();
  listening_.clear();
  if (GameObject* o = opener_.Get()) o->SetActive(true);
}

}  // namespace yishou
