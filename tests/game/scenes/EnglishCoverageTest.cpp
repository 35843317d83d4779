// Every text the game can show has English: the content tables' names and
// lines, every label of every scene and panel (built, shown or not), the
// texts the game writes as it goes (head labels, tips, cards, counters,
// pattern texts with numbers and names inside), looked at every second of
// a whole game the bot plays to the win, and the toasts sent to the host.
// A text is covered by an entry of its own, or by a pattern whose names
// inside have entries (a pattern leaves a name it cannot translate in
// Chinese, and that is caught).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/Widgets.h"
#include "game/data/Localization.h"
#include "game/host/ScriptedHost.h"
#include "tools/autoplay/AutoPlay.h"
#include "game/scenes/Game.h"
#include "tools/scenario/Scenario.h"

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

// The whole game headless, in memory, in `lang`.
std::string Boot(const char* lang, uint64_t seed = 1) {
  Content::ClearFailure();
  GameOptions o;
  o.installTools = Scenario::Install;  // the scenario vocabulary
  o.headless = true;
  o.memoryStore = true;
  o.lang = lang;
  o.seed = seed;
  return Game::Boot(o);
}

TEST(EnglishCoverage, EveryTextTheGameCanShowHasAnEnglishEntry) {
  ASSERT_EQ(Boot("en", 2), "");
  ASSERT_FALSE(Localization::IsChinese());
  Missing missing;
  CheckContent(missing);
  CheckLabels(missing, "start-up");
  Scenario::AdvanceSeconds(4);
  CheckLabels(missing, "menu");

  // The whole game, or its first minutes where YISHOU_ENGLISH_MINUTES says
  // (the sanitizer pass: the texts are the same, the game there ten times slower).
  int seconds = 4 * 3600;
  if (const char* m = std::getenv("YISHOU_ENGLISH_MINUTES"); m && std::atoi(m) > 0) seconds = std::atoi(m) * 60;
  AutoPlay::Begin();
  bool sawWorld = false;
  for (int second = 0; second < seconds; ++second) {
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

// Every button's label fits its button, in both languages, on the menu and
// in the world (hidden buttons too): no line wider or taller than its box
// and no word cut in two. A round button's box is the band inside its circle.
TEST(LabelsFit, EveryButtonLabelFitsItsButtonInBothLanguages) {
  ASSERT_EQ(Boot("zh"), "");
  std::map<std::string, std::string> bad;
  auto check = [&](const std::string& where) {
    for (GameObject* g : GameObject::All()) {
      Transform* parent = g->transform().parent();
      if (!parent || !parent->gameObject()->GetComponent<ui::Button>()) continue;
      const ui::Image* face = parent->gameObject()->GetComponent<ui::Image>();
      const bool round = face && face->sprite && face->sprite == ui::SpriteFactory::Get("UI/RoundButton");
      for (ui::Text* t : g->GetComponents<ui::Text>()) {
        const ui::Rect box = t->rectTransform()->ScreenRect();
        if (t->text.empty() || box.size().x <= 0) continue;
        if (round) {  // the label's box, and so its lines, inside the circle
          const ui::Rect disc = ui::Rt(parent->gameObject())->ScreenRect();
          const float r = std::min(disc.size().x, disc.size().y) / 2;
          const glm::vec2 corner = glm::abs(box.max - disc.center());
          if (glm::length(corner) > r + 0.5f) bad.emplace(parent->gameObject()->name, where + ": a box past the circle");
        }
        const TextLayoutResult& lay = t->Layout();
        if (lay.overflows || lay.splitWord)
          bad.emplace(parent->gameObject()->name + " \"" + t->shownText() + "\"",
                      where + (lay.splitWord ? ": a word cut" : ": overflows"));
      }
    }
  };
  Scenario::AdvanceSeconds(4);
  std::ostringstream out;
  ASSERT_EQ(Scenario::Execute(
                {{"cmd", "prefs"},
                 {"int", {{"isHaveRole", 1}, {"stateType", 0}, {"monsterId", 0}, {"lv", 12}, {"isFirstGame", 1}}}},
                out),
            "");
  for (const char* lang : {"zh", "en"}) {
    ASSERT_EQ(Scenario::Execute({{"cmd", "lang"}, {"lang", lang}}, out), "");
    ASSERT_EQ(Scenario::Execute({{"cmd", "load"}, {"scene", 1}}, out), "");
    Scenario::AdvanceSeconds(3);
    check(std::string(lang) + " menu");
    ASSERT_EQ(Scenario::Execute({{"cmd", "load"}, {"scene", 2}}, out), "");
    Scenario::AdvanceSeconds(4);
    check(std::string(lang) + " world");
  }
  std::string report;
  for (const auto& [what, where] : bad) report += "  " + what + "  (" + where + ")\n";
  EXPECT_TRUE(bad.empty()) << "labels that do not fit:\n" << report;
  Game::Shutdown();
}

}  // namespace
}  // namespace yishou
