// Scenes 0 (start-up) and 1 (main menu) and the effect templates.
//
// Start-up builds the fade overlay "Init/Loading", the scene loader, the
// audio manager and the ad manager (all survive loads); the loader then goes
// to the menu.
// The menu itself is built by game/menus from content/ui/menu.json.
#include <optional>
#include <string>

#include "engine/assets/Content.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/host/ADManager.h"
#include "game/host/BatteryManager.h"
#include "game/services/MusicManager.h"
#include "game/menus/MenuBuild.h"
#include "game/scenes/FocusScopes.h"
#include "game/scenes/Game.h"
#include "game/scenes/Scenes.h"
#include "game/world/GameManager.h"
#include "game/world/LevelMgr.h"
#include "game/world/LoadingPanel.h"

namespace yishou {

void RegisterEffectTemplates();  // EffectTemplates.cpp

namespace {

constexpr int kOverlaySortingOrder = 1000;  // above every scene's canvases

GameObject* CreateCanvas(const std::string& name, int sortingOrder) {
  GameObject* g = GameObject::Create(name);
  g->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
  ui::Rt(g);
  return g;
}

// The black full-screen cover the scene loader fades; it never takes a press.
void BuildLoadingOverlay() {
  if (GameObject::Find("Init")) return;
  GameObject* init = CreateCanvas("Init", kOverlaySortingOrder);
  GameObject* loading = GameObject::Create("Loading", init);
  ui::Rt(loading)->Stretch();
  auto* image = loading->AddComponent<ui::Image>();
  image->color = {0, 0, 0, 0};
  image->raycastTarget = false;
  // A story line and a tip to read while the next scene comes in; the loader
  // shows them only while the cover is up, and each showing draws anew.
  GameObject* texts = ui::UiBuild::Cover("LoadingPanel", loading, glm::vec4(0));
  texts->AddComponent<ui::CanvasGroup>()->blocksRaycasts = false;
  // Dark bands behind both lines: while the cover is still thin the world
  // and its HUD show through, and the lines must not be read against them.
  struct Band { const char* name; float anchorY, y, height; };
  for (const Band& b : {Band{"StoryBand", 0.5f, 40, 150}, Band{"TipBand", 0, 90, 76}})
    ui::Rt(ui::UiBuild::Box(b.name, texts, {0.5f, b.anchorY}, {0, b.y}, {0, b.height}, {}, {0, 0, 0, 0.78f}))
        ->SetAnchors({0, b.anchorY}, {1, b.anchorY});
  GameObject* story = ui::UiBuild::Box("Story", texts, {0.5f, 0.5f}, {0, 40}, {1000, 120});
  GameObject* tip = ui::UiBuild::Box("Tip", texts, {0.5f, 0}, {0, 90}, {1000, 60});
  auto* panel = texts->AddComponent<LoadingPanel>();
  panel->title = ui::UiBuild::Label(story, "", 34, {0.95f, 0.88f, 0.7f, 1});
  panel->tip = ui::UiBuild::Label(tip, "", 24, {0.8f, 0.8f, 0.8f, 1});
  texts->SetActive(false);
  DontDestroyOnLoad(init);
}

// The ad manager's own canvas, over everything (the fade included): the
// start-up logo "Canvas_AD/Image" that the manager shows for its first
// seconds and then hides, and the hidden test objects of "ADTest" with the
// banner's placeholder, which the manager puts on the bottom edge.
void BuildAdCanvas(ADManager& ad) {
  Transform& root = ad.transform();
  if (root.Find("Canvas_AD")) return;
  GameObject* canvas = GameObject::Create("Canvas_AD", ad.gameObject());
  canvas->AddComponent<ui::Canvas>()->sortingOrder = kOverlaySortingOrder + 100;
  ui::Rt(canvas);
  // The splash lets presses through: the menu behind it is ready before it
  // goes, and a quick player (or a script) is not made to wait for it.
  GameObject* logo = ui::UiBuild::Cover("Image", canvas, {0.07f, 0.05f, 0.04f, 1});
  logo->AddComponent<ui::CanvasGroup>()->blocksRaycasts = false;
  ui::UiBuild::Box("Emblem", logo, {0.5f, 0.56f}, {0, 0}, {420, 420}, "UI/Ring", {1, 0.86f, 0.45f, 0.55f});
  GameObject* title = ui::UiBuild::Box("Title", logo, {0.5f, 0.56f}, {0, 0}, {600, 220});
  ui::UiBuild::Label(title, "异兽", 170, {1, 0.86f, 0.45f, 1});
  logo->SetActive(false);
  GameObject* tests = ui::UiBuild::Cover("ADTest", canvas, glm::vec4(0));
  for (const char* name : {"native", "nativeImg", "InsertTest", "videoTest", "InsertVideo", "gameCenterDialog"})
    ui::UiBuild::Cover(name, tests, glm::vec4(0));
  ui::UiBuild::Box("bannerTest", tests, {0.5f, 0.5f}, {0, 0}, {960, 150}, {}, {0.2f, 0.2f, 0.2f, 0.8f});
  tests->SetActive(false);
}

AudioClips LoadGameClips() {
  AudioClips clips;
  clips.LoadFile(Content::Dir() / "audio" / "music.json");
  clips.LoadFile(Content::Dir() / "audio" / "sounds.json");
  // A bad recipe plays as silence, but the start stops on it (exit code 2).
  if (!clips.errors().empty()) ContentError("audio", "", "", clips.errors().front());
  return clips;
}

void BuildMusicManager() {
  bool first = !MusicManager::Instance();
  auto* manager = GameObject::Create("MusicManager")->AddComponent<MusicManager>();
  if (first) manager->BindClips(LoadGameClips());
}

void BuildInit() {
  BuildLoadingOverlay();
  LevelMgr::Instance();  // wipes the store on the first run, then goes to the menu
  BuildMusicManager();
  BuildAdCanvas(*ADManager::Instance());  // before the manager's start looks its objects up
  BatteryManager::Instance();  // the frame-rate cap, and the developer overlay's figures
}

void BuildMenu() {
  MenuBuild::BuildMenuScene(Game::storeNotice);  // a replaced or unwritable store is told once
  Game::OfferSetAsideSave();
  Game::storeNotice.clear();
}


}  // namespace

void RegisterStartupAndMenu() {
  // Sprites come from the same content folder as the tables (--content), not the working directory.
  ui::SpriteFactory::Clear();
  for (const char* file : {"sprites.json", "menu_sprites.json", "panel_sprites.json"})
    if (std::string why; !ui::SpriteFactory::LoadRecipes((Content::Dir() / "ui" / file).string(), &why))
      ContentError(std::string("ui/") + file, "", "", why);
  RegisterEffectTemplates();
  SceneManager::Register(0, "Init", BuildInit);
  SceneManager::Register(1, "Menu", BuildMenu);
  // The growth choice lives in the world, in the game manager's slot for it.
  SceneManager::OnSceneLoaded([](int scene) {
    if (scene != 2) return;
    GameObject* panel = MenuBuild::BuildRoleSelectPanel();
    if (GameManager* gm = GameManager::Instance()) gm->selectPanel = Handle<GameObject>(panel);
    else Log::Warn("world without a game manager: the role selection cannot be opened");
  });
  FocusScopes::Register();  // after the hooks above, so the panels they build take focus too
}

}  // namespace yishou
