// Scenes 0 (start-up) and 1 (main menu), the effect templates, and the
// scenario vocabulary of the interface and the audio.
//
// Start-up builds the fade overlay "Init/Loading", the scene loader, the
// audio manager and the ad manager (all survive loads); the loader then goes
// to the menu.
// The menu is, for now, a title and the start button.
#include <optional>
#include <string>

#include "engine/assets/Content.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/prefs/Prefs.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/host/ADManager.h"
#include "game/host/ScriptedHost.h"
#include "game/hud/MusicManager.h"
#include "game/scenes/Game.h"
#include "game/scenes/Scenario.h"
#include "game/scenes/Scenes.h"
#include "game/world/LevelMgr.h"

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

ui::Text* CreateText(GameObject* parent, const std::string& name, const std::string& text, float size,
                     glm::vec2 anchor, glm::vec2 position, glm::vec2 box) {
  GameObject* g = GameObject::Create(name, parent);
  ui::Rt(g)->Place(anchor, position, box);
  auto* t = g->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = ui::TextAnchor::MiddleCenter;
  return t;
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
  DontDestroyOnLoad(init);
}

AudioClips LoadGameClips() {
  AudioClips clips;
  clips.LoadFile(Content::Dir() / "audio" / "music.json");
  clips.LoadFile(Content::Dir() / "audio" / "sounds.json");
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
  ADManager::Instance();
}

void BuildMenu() {
  GameObject* canvas = CreateCanvas("Canvas", 0);
  CreateText(canvas, "Title", "异兽", 96, {0.5f, 0.7f}, {0, 0}, {600, 140});
  GameObject* start = GameObject::Create("StartBtn", canvas);
  ui::Rt(start)->Place({0.5f, 0.3f}, {0, 0}, {260, 90});
  start->AddComponent<ui::Image>()->sprite = ui::SpriteFactory::Get("UI/Button");
  // Until the full menu with the egg lottery and hatching exists, the start
  // button gives a first-time player a random cub, as hatching would, and
  // enters the world.
  start->AddComponent<ui::Button>()->onClick.AddListener([] {
    MusicManager::PlaySound(0, 1, 1, false);
    auto& table = PlayerTable::Instance();
    if (Read(keys::isHaveRole) == 0) {
      table.stateType = 0;
      table.InitPlayerData(0, Random::Range(0, int(table.Y_Pool.Monsters.size())));
      Write(keys::isHaveRole, 1);
      PlayerPrefs::Save();
    }
    LevelMgr::Instance()->LoadScene(2);
  });
  CreateText(start, "Label", "开始", 40, {0.5f, 0.5f}, {0, 0}, {240, 80});
  // A replaced or unwritable store is told once, on the first menu.
  if (!Game::storeNotice.empty()) {
    CreateText(canvas, "StoreNotice", Game::storeNotice, 24, {0.5f, 0.08f}, {0, 0}, {1100, 60});
    Game::storeNotice.clear();
  }
}

// "music_3" → 3; anything else → none.
std::optional<int> SlotOf(const std::string& clip, const std::string& prefix) {
  if (clip.rfind(prefix, 0) != 0 || clip.size() == prefix.size()) return std::nullopt;
  for (size_t i = prefix.size(); i < clip.size(); ++i)
    if (clip[i] < '0' || clip[i] > '9') return std::nullopt;
  return std::stoi(clip.substr(prefix.size()));
}

// The scripted host of headless runs, or null under another host.
ScriptedHost* Scripted() { return dynamic_cast<ScriptedHost*>(&HostBridge::Current()); }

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

void RegisterScenario() {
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
    PressResult r = Ui::Press(a["target"].get<std::string>());
    return r ? std::string() : r.error;
  });
  Scenario::AddDumpField("active", [] { return Ui::ActiveNames(); });
  Scenario::AddDumpField("music", []() -> nlohmann::json {
    if (auto slot = SlotOf(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_")) return *slot;
    return nullptr;
  });
  Scenario::AddDumpField("sounds", [] {
    nlohmann::json out = nlohmann::json::array();
    for (const AudioPlay& p : AudioSystem::TakePlays())
      if (p.player == AudioSystem::kSoundPlayer)
        if (auto slot = SlotOf(p.clip, "sound_")) out.push_back(*slot);
    return out;
  });
}

}  // namespace

void RegisterStartupAndMenu() {
  // Sprites come from the same content folder as the tables (--content), not the working directory.
  ui::SpriteFactory::Clear();
  ui::SpriteFactory::LoadRecipes((Content::Dir() / "ui" / "sprites.json").string());
  RegisterEffectTemplates();
  RegisterScenario();
  SceneManager::Register(0, "Init", BuildInit);
  SceneManager::Register(1, "Menu", BuildMenu);
}

}  // namespace yishou
