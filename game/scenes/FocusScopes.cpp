// Which interface objects take keyboard and gamepad focus.
//
// Focus lives where buttons are the only thing to do: the menu scene, and
// every panel laid over the world (a "...Panel" over the whole screen with a
// shade that takes the presses meant for the world, or one of the two cards
// that wait for an answer over part of it). They are found each
// time a scene has loaded, so a new panel takes focus without being listed
// here; the head-up display and the item panel leave the world playable and
// stay out, so in plain world play Tab, Space and Return remain the skill
// list, evolve and the accept button.
#include "game/scenes/FocusScopes.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

namespace yishou {

namespace {

bool Stretched(const ui::RectTransform& rt) { return rt.anchorMin == glm::vec2(0) && rt.anchorMax == glm::vec2(1); }

bool IsShade(GameObject& g) {
  auto* image = g.GetComponent<ui::Image>();
  auto* rt = g.GetComponent<ui::RectTransform>();
  return image && image->raycastTarget && rt && Stretched(*rt);
}

// A panel over the whole screen.
bool IsScreen(GameObject& g) {
  auto* rt = g.GetComponent<ui::RectTransform>();
  return g.name.ends_with("Panel") && rt && rt->canvas() && Stretched(*rt);
}

// A panel over the whole screen whose shade (its own picture or a child's)
// keeps the presses from the view under it.
bool IsModalPanel(GameObject& g) {
  if (!IsScreen(g)) return false;
  if (IsShade(g)) return true;
  for (Transform* c : g.transform().children())
    if (IsShade(*c->gameObject())) return true;
  return false;
}

// Cards laid over part of the world that still wait for an answer: the
// level-up card and the full map.
bool IsCardOverTheWorld(const GameObject& g) { return g.name == "LevelUpPanel" || g.name == "MapPanel"; }

// The menu's buttons that lead on: into the world when a beast is ready (a
// returning player's first Return), else the start of a new one.
void PreferOnMenu(ui::FocusScope& scope) {
  for (const char* name : {"StartGameBtn", "StartBtn"})
    if (GameObject* g = Ui::FindWidget(name))
      if (auto* b = g->GetComponent<ui::Selectable>()) scope.preferred.push_back(Handle<ui::Selectable>(b));
}


}  // namespace

int FocusScopes::MarkPanels(int scene) {
  int added = 0;
  // A builder may have given its panel a scope already (to name its close button).
  auto mark = [&added](GameObject& g) -> ui::FocusScope* {
    if (auto* s = g.GetComponent<ui::FocusScope>()) return s;
    ++added;
    return g.AddComponent<ui::FocusScope>();
  };
  // The menu is buttons and nothing else: all of its canvas, and each of its
  // screens, so that focus moves to a screen's own button as it opens.
  if (scene == 1)
    for (ui::Canvas* c : ui::Canvas::RootCanvases())
      if (c->gameObject()->scene() == 1 && !c->gameObject()->GetComponent<ui::FocusScope>())
        PreferOnMenu(*mark(*c->gameObject()));
  for (GameObject* g : GameObject::All()) {
    const bool overWorld = IsModalPanel(*g) || IsCardOverTheWorld(*g);
    if (!overWorld && !(scene == 1 && g->scene() == 1 && IsScreen(*g))) continue;
    ui::FocusScope* s = mark(*g);
    if (s && scene == 1 && g->scene() == 1 && s->preferred.empty()) PreferOnMenu(*s);
    // Over the world a panel shows one at a time and holds the world still;
    // the loading cover belongs to the scene change and always shows. A dead
    // beast has nothing left to lose: the world goes on behind the lose panel.
    if (s && scene == 2 && overWorld && g->name != "LoadingPanel") {
      s->modal = true;
      s->pausesWorld = g->name != "LosePanel";
    }
  }
  return added;
}

void FocusScopes::Register() {
  SceneManager::OnSceneLoaded([](int scene) { MarkPanels(scene); });
}

}  // namespace yishou
