// The settings' controls page: one row per control (its name, its key and
// its pad button). Pressing a row's key or pad button waits for the next
// press and binds it at once; an input another control already uses is
// refused with a tip that names that control; "恢复默认" brings every
// default back. Every change is written to the controls file in the data
// folder (BindingsFile), so it holds on the next start.
//
// Widget names for scripts: "KeyBindBtn" (opens the page, on the settings
// panel), "BindKey_<control>" and "BindPad_<control>" (e.g. "BindKey_Attack"),
// "BindDefaultsBtn", "BindCloseBtn"; the tip line is "BindTip".
#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"

namespace yishou {

class KeyBindPanel : public Component {
 public:
  static constexpr const char* kTypeName = "KeyBindPanel";

  // Builds the page (hidden) over `parent`, with its opening button on `opener`.
  static KeyBindPanel* Create(GameObject* parent, GameObject* opener);

  // Waits for the next key (or pad button) for `control`.
  void Listen(const std::string& control, bool pad);
  void RestoreDefaults();
  std::string tip() const;
  const std::string& listening() const { return listening_; }

  void Update() override;
  void OnDisable() override;

 private:
  struct Row {
    std::string control;
    Handle<ui::Text> key, pad;  // the buttons' labels
  };
  void Take(const Input::Captured& c);
  void Refresh();
  void Tip(const std::string& text);
  std::vector<Row> rows_;
  Handle<ui::Text> tip_;
  Handle<GameObject> opener_;  // the settings box, hidden while the page shows
  std::string listening_;
  bool listeningPad_ = false;
};

}  // namespace yishou
