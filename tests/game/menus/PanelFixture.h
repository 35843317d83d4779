// The smallest world the side panels need: a fresh runtime with the
// interface, tweens and the in-memory store, a scripted host behind the ad
// manager, a 1280 x 720 canvas and the box font.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/text/Font.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/host/ADManager.h"
#include "game/host/HostBridge.h"
#include "game/host/ScriptedHost.h"

namespace yishou::test {

struct PanelFixture : ::testing::Test {
  std::shared_ptr<ScriptedHost> host;
  GameObject* canvasGo = nullptr;
  Subscriptions subs;  // the test's own listeners, dropped with each fresh panel set-up

  void SetUp() override {
    subs.Clear();
    Runtime::Reset();
    Time::timeScale = 1;
    Input::Reset();
    UiSystem::Install();
    UiSystem::SetScreenSize({1280, 720});
    TweenSystem::Install();
    Fonts::SetDefault(Font::BoxFont());
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    host = std::make_shared<ScriptedHost>();
    HostBridge::Install(host);
    NewCanvas();
  }
  void TearDown() override {
    subs.Clear();
    Runtime::Reset();
    Time::timeScale = 1;
    HostBridge::Install(nullptr);
  }
  void NewCanvas() {
    canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<ui::Canvas>();
  }
  // The ad manager with the host's ad mode (0: rewards at once, 1: videos wait for the host).
  ADManager* Ads(int adMode, bool notTapTap = true) {
    host->adMode = adMode;
    host->notTapTap = notTapTap;
    ADManager* m = ADManager::Instance();
    Frames(1);
    return m;
  }
  static void Frames(int n, double dt = 0.02) {
    for (int i = 0; i < n; ++i) Runtime::Tick(dt);
  }
  static void Advance(double seconds, double dt = 0.02) { Frames(int(seconds / dt + 0.5), dt); }
  // Presses as a player would; fails the test when a player could not.
  static void Press(const std::string& path) {
    PressResult r = Ui::Press(path);
    ASSERT_TRUE(r.ok) << path << ": " << r.error;
  }
  static bool CanPress(const std::string& path) {
    GameObject* g = Ui::FindWidget(path);
    if (!g || !g->activeInHierarchy()) return false;
    ui::PointerHandler* h = ui::HandlerOf(g);
    return h && h->IsInteractable();
  }
};

}  // namespace yishou::test
