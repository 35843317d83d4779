#include "game/scenes/Game.h"

#include "game/effects/BtnWave.h"

#include "engine/assets/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/Prefs.h"
#include "game/data/ContentTables.h"
#include "game/data/PrefKeys.h"
#include "game/data/Localization.h"
#include "game/data/PlayerTable.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/BindingsFile.h"
#include "engine/input/Input.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Widgets.h"
#include "game/world/LevelMgr.h"
#include "engine/ui/UiSystem.h"
#include "game/host/HostBridge.h"
#include "game/host/ScriptedHost.h"
#include "game/scenes/SaveNotice.h"
#include "game/scenes/Scenes.h"

namespace yishou {
namespace {
GameOptions& Opts() {
  static GameOptions o;
  return o;
}

void InstallStore(const GameOptions& o) {
  if (o.makeStore) {
    PlayerPrefs::Install(o.makeStore());
    return;
  }
  if (o.memoryStore) {
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    return;
  }
  auto dir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  SqlitePrefsStore::OpenReport report;
  PlayerPrefs::Install(SqlitePrefsStore::Open(dir / "prefs.sqlite3", &report));
  // A store that cannot be written now is told by the save notice, in
  // every scene, for as long as it lasts.
  if (report.recovered) Game::storeNotice = "存档损坏，已备份并重新开始：" + report.movedAsidePath;
  // A set-aside save is offered back to a player who has no beast now.
  Game::restorableSave.clear();
  if (!report.restorable.empty() && Read(keys::isHaveRole) == 0) {
    Game::restorableSave = report.restorable;
    if (Game::storeNotice.empty()) Game::storeNotice = "找到一份之前备份的存档，可以恢复：" + report.restorable;
  }
}


void InstallEngine(const GameOptions& o) {
  InputSystem::Install();
  PhysicsSystem::Install();
  NavSystem::Install();
  TweenSystem::Install();
  // A panel that holds the world still keeps its own animations running.
  TweenSystem::runsWhilePaused = [](const Object* target) {
    const GameObject* go = dynamic_cast<const GameObject*>(target);
    if (const auto* c = dynamic_cast<const Component*>(target)) go = c->gameObject();
    return go && go->GetComponent<ui::RectTransform>() != nullptr;
  };
  // The interface fills the overlay in its render hook, so it goes before the renderer.
  UiSystem::Install();
  if (o.installRenderer) o.installRenderer();
  else RenderSystem::Install(std::make_unique<NullBackend>(/*keepFrames=*/false));  // nobody reads a headless frame
  if (o.installAudio) o.installAudio();
  else AudioSystem::Install(std::make_unique<NullAudioBackend>());
  // Sounds are built off the main thread for a device, and never for the null back end.
  AudioClips::synthesis = o.installAudio ? ClipSynthesis::Background : ClipSynthesis::OnFirstUse;
  if (o.installHost) o.installHost();
  else if (o.headless) HostBridge::Install(std::make_shared<ScriptedHost>());
}

// The player's controls from the data folder.
std::string InstallControls(const GameOptions& o) {
  std::string refused;
  if (o.memoryStore) Input::SetBindings(InputBindings::Defaults());
  else refused = BindingsFile::Use((o.dataDir.empty() ? DefaultDataDir() : o.dataDir) / BindingsFile::kFileName);
  return refused;
}

void RegisterScenes() {
  RegisterStartupAndMenu();
  RegisterWorld();
  // Unsaved writes are committed on every scene change, and the change
  // waits for the commit (a load is no frame to keep short).
  SceneManager::OnBeforeUnload([](int) { PlayerPrefs::Flush(); });
}
}  // namespace

const GameOptions& Game::options() { return Opts(); }

void Game::OfferSetAsideSave() {
  GameObject* notice = GameObject::Find("StoreNotice");
  if (restorableSave.empty() || !notice || !notice->transform().parent()) return;
  ui::Button* button = ui::UiBuild::TextButton("RestoreSaveBtn", notice->transform().parent()->gameObject(),
                                               {0.5f, 0.12f}, {0, 0}, {260, 70}, "恢复存档", 30);
  button->onClick.AddListener([path = restorableSave] {
    auto* store = dynamic_cast<SqlitePrefsStore*>(&PlayerPrefs::Store());
    std::string error = store ? "" : "the store is not a file";
    if (!store || !store->Restore(path, &error)) {
      Log::Error("Preferences: cannot bring back {}: {}", path, error);
      return;
    }
    restorableSave.clear();
    // The menu is built again from the restored progress.
    if (LevelMgr* m = LevelMgr::Instance()) m->LoadScene(1);
  });
}

std::string Game::Boot(const GameOptions& o) {
  Opts() = o;
  Content::ClearFailure();  // a new run judges its own content
  Random::Seed(o.seed);
  if (!o.contentDir.empty()) Content::SetDir(o.contentDir);
  InstallStore(o);
  try {
    PlayerTable::SetInstance(PlayerTable::Load());
    PlayerTable::Instance().RepairStoredBeast();
    LoadContentTables();  // every table now, not when a scene first asks for one
  } catch (const ContentError& e) {
    return e.what();
  }
  InstallEngine(o);
  Localization::Install(o.lang);  // --lang, or the player's last choice
  BtnWave::InstallOnEveryButton();  // every button ripples on pointer down
  if (std::string refused = InstallControls(o); !refused.empty()) return refused;
  RegisterScenes();
  if (o.installTools) o.installTools();
  SaveNotice::Install();
  if (!storeNotice.empty()) Log::Warn("{}", storeNotice);
  SceneManager::LoadScene(0);
  // Loaders that log and carry on (models, the world) still stop the start.
  return Content::Failure();
}

void Game::Shutdown() {
  PlayerPrefs::Save();
  Runtime::Reset();
  PlayerPrefs::Install(nullptr);
}

}  // namespace yishou
