/*
 * Rebuilds the engine around each menu test and moves it forward in fixed frames of a sixtieth of
 * a second. Set-up resets the runtime first, then installs the systems, the store and the host,
 * because the menu built later relies on them. The scene is built only when a test asks for it,
 * and one frame is run so that its Start code has happened before the test looks at it.
 */
#include "MenuFixture.h"

#include "engine/assets/Content.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiSystem.h"
#include "game/host/ADManager.h"
#include "game/menus/MenuBuild.h"
#include "game/menus/RoleSelectPanel.h"
#include "game/menus/UiManager.h"
#include "game/scenes/Templates.h"

namespace yishou {

namespace {
// Touches neither the preference store nor the host, which is what lets ReopenMenu keep the saved
// values.
void FreshEngine() {
  Runtime::Reset();
  SceneManager::Reset(true);
  TweenSystem::Install();
  UiSystem::Install();
  AudioSystem::Install(std::make_unique<NullAudioBackend>());
}
}  // namespace

void MenuFixture::SetUp() {
  subs.Clear();
  FreshEngine();
  PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
  host = std::make_shared<ScriptedHost>();
  HostBridge::Install(host);
  ADManager::Instance();  // made at start-up in the game: the menu's analytics go out through it
  Random::Seed(7);
  // A function-local static runs its initialiser once per process, so later tests reuse the
  // recipes and templates.
  static const bool loaded = [] {
    ui::SpriteFactory::LoadRecipes((Content::Dir() / "ui" / "sprites.json").string());
    ui::SpriteFactory::LoadRecipes((Content::Dir() / "ui" / "menu_sprites.json").string());
    CreatureTemplates::Register();
    return true;
  }();
  (void)loaded;
}

void MenuFixture::TearDown() {
  subs.Clear();
  Runtime::Reset();
  SceneManager::Reset(true);
  PlayerPrefs::Install(nullptr);
}

void MenuFixture::Run(double seconds) {
  // The small tolerance absorbs rounding in the summed frame times. Without it, Run(0.35), which
  // is 21 frames, could run a 22nd.
  const double end = Time::time + seconds;
  while (Time::time + 1e-9 < end) Runtime::Tick(kFrame);
}

double MenuFixture::RunUntil(const std::function<bool()>& done, double limit) {
  // Reaching the limit is not reported as a failure, so callers must compare the returned time.
  const double start = Time::time;
  while (!done() && Time::time - start < limit) Runtime::Tick(kFrame);
  return Time::time - start;
}

bool MenuFixture::Active(const std::string& nameOrPath) {
  GameObject* g = Ui::FindWidget(nameOrPath);
  return g && g->activeInHierarchy();
}

void MenuFixture::Press(const std::string& nameOrPath) {
  PressResult r = Ui::Press(nameOrPath);
  ASSERT_TRUE(r.ok) << nameOrPath << ": " << r.error;
}

UiManager* MenuFixture::BuildMenu() {
  MenuBuild::BuildMenuScene("");
  Runtime::Tick(kFrame);  // Start runs the menu's first screen
  return UiManager::Instance();
}

UiManager* MenuFixture::ReopenMenu() {
  FreshEngine();
  return BuildMenu();
}

RoleSelectPanel* MenuFixture::BuildRolePanel() {
  GameObject* panel = MenuBuild::BuildRoleSelectPanel();
  Runtime::Tick(kFrame);
  return panel->GetComponent<RoleSelectPanel>();
}

}  // namespace yishou
