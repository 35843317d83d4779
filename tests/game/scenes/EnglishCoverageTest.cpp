// Every text the game can show has English: the content tables' names and
// lines, every label of every scene and panel (built, shown or not), the
// texts the game writes as it goes (head labels, tips, cards, counters,
// pattern texts with numbers and names inside), looked at every second of
// a whole game the bot plays to the win, and the toasts sent to the host.
// A text is covered by an entry of its own, or by a pattern whose names
// inside have entries (a pattern leaves a name it cannot translate in
// Chinese, and that is caught).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/assets/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "game/data/Localization.h"
#include "game/host/ScriptedHost.h"
#include "game/scenes/AutoPlay.h"
#include "game/scenes/Game.h"
#include "game/scenes/Scenario.h"

namespace yishou {
namespace {

class Missing {
 public:
  void Check(const std::string& text, const std::string& where) {
    if (text.empty() || !Localization::HasHan(text)) return;
    const auto english = Localization::Catalog().Lookup(text);
    const bool covered = english && (!Localization::HasHan(*english) || Localization::Catalog().Has(text));
    if (!covered) found_.emplace(text, where);
  }
  std::string Report() const {
    std::string out;
    for (const auto& [text, where] : found_) out += "  \"" + text + "\"  (" + where + ")\n";
    return out;
  }
  bool empty() const { return found_.empty(); }

 private:
  std::map<std::string, std::string> found_;  // the first place each was seen
};

// Every label that exists now, hidden ones included (a panel not yet opened).
void CheckLabels(Missing& missing, const std::string& where) {
  for (GameObject* g : GameObject::All())
    for (ui::Text* t : g->GetComponents<ui::Text>()) missing.Check(t->text, where + ": " + g->name);
}

// The texts of the content tables. Resource paths ("Enemy/当康") and the
// letters drawn into sprites are pictures' names, not shown words; sound
// and model recipes hold none.
void CheckContent(Missing& missing) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(Content::Dir())) {
    const fs::path rel = fs::relative(entry.path(), Content::Dir());
    const std::string top = rel.begin()->string();
    if (entry.path().extension() != ".json" || top == "audio" || top == "models" || top == "anim") continue;
    std::ifstream in(entry.path());
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << rel;
    const bool sprites = top == "ui";
    auto walk = [&](auto&& self, const nlohmann::json& v, const std::string& key) -> void {
      if (v.is_object()) {
        for (const auto& [k, x] : v.items()) self(self, x, k);
      } else if (v.is_array()) {
        for (const auto& x : v) self(self, x, key);
      } else if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s.find('/') != std::string::npos || (sprites && (key == "text" || key == "name"))) return;
        missing.Check(s, rel.string() + " " + key);
      }
    };
    walk(walk, j, "");
  }
}

TEST(EnglishCoverage, EveryTextTheGameCanShowHasAnEnglishEntry) {
  Content::ClearFailure();
  GameOptions o;
  o.headless = true;
  o.memoryStore = true;
  o.lang = "en";
  o.seed = 2;
  ASSERT_EQ(Game::Boot(o), "");
  ASSERT_FALSE(Localization::IsChinese());
  Missing missing;
  CheckContent(missing);
  CheckLabels(missing, "start-up");
  Scenario::AdvanceSeconds(4);
  CheckLabels(missing, "menu");

  AutoPlay::Begin();
  bool sawWorld = false;
  for (int second = 0; second < 4 * 3600; ++second) {
    Scenario::AdvanceSeconds(1);
    const int scene = SceneManager::activeSceneIndex();
    sawWorld |= scene == 2;
    // The whole tree each minute (panels built later), what shows each second.
    if (second % 60 == 0) {
      CheckLabels(missing, "scene " + std::to_string(scene));
    } else {
      for (GameObject* g : GameObject::All())
        if (g->activeInHierarchy())
          for (ui::Text* t : g->GetComponents<ui::Text>()) missing.Check(t->text, "shown: " + g->name);
    }
    AutoPlay* bot = GameObject::Find("AutoPlay") ? GameObject::Find("AutoPlay")->GetComponent<AutoPlay>() : nullptr;
    if (bot && bot->won) break;
  }
  EXPECT_TRUE(sawWorld);
  CheckLabels(missing, "the win");
  if (auto* host = dynamic_cast<ScriptedHost*>(&HostBridge::Current()))
    for (const std::string& toast : host->toasts) missing.Check(toast, "toast");
  EXPECT_TRUE(missing.empty()) << "texts without English:\n" << missing.Report();
  Game::Shutdown();
}

}  // namespace
}  // namespace yishou
