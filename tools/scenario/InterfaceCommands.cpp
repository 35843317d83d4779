// The scenario vocabulary of the interface and the audio: pressing widgets,
// tapping keys and pad buttons, the language, the scripted host's videos,
// and the dump fields of what shows and sounds ("active", "focus", "texts",
// "controls", "toasts", "analytics", "music", "sounds", "voices").
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/input/BindingsFile.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "game/data/Localization.h"
#include "game/host/HostBridge.h"
#include "game/host/ScriptedHost.h"
#include "tools/scenario/Commands.h"
#include "tools/scenario/Scenario.h"

namespace yishou::scenario {
namespace {

// "music_3" → 3; anything else → none.
std::optional<int> SlotOf(const std::string& clip, const std::string& prefix) {
  if (clip.rfind(prefix, 0) != 0 || clip.size() == prefix.size()) return std::nullopt;
  for (size_t i = prefix.size(); i < clip.size(); ++i)
    if (clip[i] < '0' || clip[i] > '9') return std::nullopt;
  return std::stoi(clip.substr(prefix.size()));
}

// The scripted host of headless runs, or null under another host.
ScriptedHost* Scripted() { return dynamic_cast<ScriptedHost*>(&HostBridge::Current()); }

constexpr int kPressWaitFrames = 5;

std::string AnswerVideo(const nlohmann::json& a) {
  ScriptedHost* host = Scripted();
  if (!host) return "\"host\" needs the scripted host (--headless)";
  if (!a.contains("video") || !a["video"].is_string()) return "missing \"video\" (complete, failed or close)";
  std::string answer = a["video"].get<std::string>();
  if (answer != "complete" && answer != "failed" && answer != "close")
    return "\"video\" must be complete, failed or close, not \"" + answer + "\"";
  if (!host->videoPending) return "no rewarded video is waiting for an answer";
  if (answer == "complete") host->Complete();
  else if (answer == "failed") host->Fail();
  else host->Close();
  return {};
}

void RegisterMenuAndHost() {
  Scenario::AddCommand("host", AnswerVideo);
  Scenario::AddDumpField("toasts", []() -> nlohmann::json {
    if (ScriptedHost* host = Scripted()) return host->TakeToasts();
    return nlohmann::json::array();
  });
  Scenario::AddDumpField("analytics", []() -> nlohmann::json {
    if (ScriptedHost* host = Scripted()) return host->TakeAnalytics();
    return nlohmann::json::array();
  });
  Scenario::AddCommand("press", [](const nlohmann::json& a) {
    if (!a.contains("target") || !a["target"].is_string()) return std::string("missing \"target\" (a widget name or path)");
    // A widget that appeared this frame is pressed once its panel has
    // started (a frame or two later), not taken and lost now.
    std::string error;
    GameObject* widget = Ui::FindWidget(a["target"].get<std::string>(), &error);
    if (!widget) return error;
    Handle<GameObject> keep(widget);
    for (int i = 0; i < kPressWaitFrames && keep && keep->activeInHierarchy() && !Ui::Ready(keep.Get()); ++i)
      Scenario::AdvanceFrames(1);
    if (keep && keep->activeInHierarchy() && !Ui::Ready(keep.Get()))
      return "\"" + Ui::PathOf(keep.Get()) + "\" is not ready after " + std::to_string(kPressWaitFrames) + " frames";
    PressResult r = Ui::Press(keep.Get());
    return r ? std::string() : r.error;
  });
  Scenario::AddDumpField("active", [] { return Ui::ActiveNames(); });
  Scenario::AddDumpField("music", []() -> nlohmann::json {
    const std::string clip = AudioSystem::NowPlaying(AudioSystem::kMusicPlayer);
    if (auto slot = SlotOf(clip.substr(0, clip.find('.')), "music_")) return *slot;  // a strain ("music_1.b") is its slot's
    return nullptr;
  });
  // The plays are taken once a dump: "sounds" keeps the sound player's slots
  // and hands the world's one-shots (bites, steps, creatures) to "voices".
  static std::vector<std::string> voices;
  Scenario::AddDumpField("sounds", [] {
    nlohmann::json out = nlohmann::json::array();
    voices.clear();
    for (const AudioPlay& p : AudioSystem::TakePlays()) {
      if (p.player == AudioSystem::kSoundPlayer) {
        if (auto slot = SlotOf(p.clip, "sound_")) out.push_back(*slot);
      } else if (p.player >= AudioSystem::kFirstFreeChannel) {
        voices.push_back(p.clip);
      }
    }
    return out;
  });
  Scenario::AddDumpField("voices", [] { return voices; });
}

std::string KeyCommand(const nlohmann::json& a) {
  if (!a.contains("key") || !a["key"].is_string()) return "missing \"key\" (a key name: \"return\", \"tab\", \"up\"...)";
  const std::string name = a["key"].get<std::string>();
  const KeyCode key = KeyFromName(name);
  if (key == KeyCode::None) return "unknown key \"" + name + "\"";
  bool shift = false;
  if (a.contains("shift")) {
    if (!a["shift"].is_boolean()) return "\"shift\" must be true or false";
    shift = a["shift"].get<bool>();
  }
  // Down for one frame, then up, as a quick tap of the key.
  if (shift) Input::PushKey(KeyCode::LeftShift, true);
  Input::PushKey(key, true);
  Scenario::AdvanceFrames(1);
  Input::PushKey(key, false);
  if (shift) Input::PushKey(KeyCode::LeftShift, false);
  Scenario::AdvanceFrames(1);
  return {};
}

// The language from a script, as the settings switch does, and what the labels show.
void RegisterLanguage() {
  Scenario::AddCommand("lang", [](const nlohmann::json& a) {
    if (!a.contains("lang") || !a["lang"].is_string() || (a["lang"] != "zh" && a["lang"] != "en"))
      return std::string("\"lang\" must be \"zh\" or \"en\"");
    Localization::SetLanguage(a["lang"].get<std::string>());
    return std::string();
  });
  Scenario::AddDumpField("lang", [] { return Localization::Language(); });
  Scenario::AddDumpField("texts", [] { return Ui::VisibleTexts(); });
}

// Pad buttons from a script, and the bound controls.
void RegisterControls() {
  // {"cmd":"pad","button":"a"} taps a pad button (the "key" command taps keys).
  Scenario::AddCommand("pad", [](const nlohmann::json& a) -> std::string {
    if (!a.contains("button") || !a["button"].is_string()) return "missing \"button\"";
    const GamepadButton b = PadButtonFromName(a["button"].get<std::string>());
    if (b == GamepadButton::Count) return "unknown pad button \"" + a["button"].get<std::string>() + "\"";
    Input::SetGamepadConnected(true);
    Input::PushGamepadButton(b, true);
    Input::PushGamepadButton(b, false);
    return std::string();
  });
  Scenario::AddDumpField("controls", [] {
    nlohmann::json all = nlohmann::json::object();
    const InputBindings& b = Input::bindings();
    for (const std::string& c : b.ControlNames()) {
      nlohmann::json keys = nlohmann::json::array(), pad = nlohmann::json::array();
      for (KeyCode k : b.KeysOf(c)) keys.push_back(KeyName(k));
      for (GamepadButton g : b.ButtonsOf(c)) pad.push_back(PadButtonName(g));
      all[c] = {{"keys", keys}, {"pad", pad}};
    }
    return all;
  });
}

}  // namespace

void RegisterInterfaceCommands() {
  RegisterMenuAndHost();
  RegisterLanguage();
  RegisterControls();
  Scenario::AddCommand("key", KeyCommand);
  Scenario::AddDumpField("focus", []() -> nlohmann::json {
    if (GameObject* f = Ui::Focused()) return f->name;
    return nullptr;
  });
}

}  // namespace yishou::scenario
