// Smallest interface scene: a fresh runtime, the UI hooks, a 1280 x 720
// screen, the box font (deterministic metrics) and helpers to build widgets.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiSystem.h"

namespace yishou::ui {

struct UiFixture : ::testing::Test {
  GameObject* canvasGo = nullptr;
  Canvas* canvas = nullptr;

  void SetUp() override {
    Runtime::Reset();
    Input::Reset();
    UiSystem::Install();
    UiSystem::SetScreenSize({1280, 720});
    Fonts::SetDefault(Font::BoxFont());
    canvasGo = GameObject::Create("Canvas");
    canvas = canvasGo->AddComponent<Canvas>();
  }
  void TearDown() override {
    Runtime::Reset();
    Input::Reset();
    UiSystem::SetScreenSize({1280, 720});
  }
  static void Frame() { Runtime::Tick(1.0 / 50); }

  // A rectangle at a point anchor (centre by default), in canvas units (y up).
  static GameObject* Box(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size,
                         glm::vec2 anchor = glm::vec2(0.5f)) {
    GameObject* g = GameObject::Create(name, parent);
    Rt(g)->Place(anchor, pos, size);
    return g;
  }
  static GameObject* Panel(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
    GameObject* g = Box(name, parent, pos, size);
    g->AddComponent<Image>();
    return g;
  }
  static Button* MakeButton(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size, int* clicks) {
    GameObject* g = Panel(name, parent, pos, size);
    auto* b = g->AddComponent<Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  // Canvas point (y up) → screen point (y down) at scale 1.
  static glm::vec2 Screen(glm::vec2 canvasPoint) { return {canvasPoint.x, 720 - canvasPoint.y}; }
  static void Tap(glm::vec2 screen, int id = 0) {
    Input::PushPointerDown(id, screen);
    Input::PushPointerUp(id, screen);
    Frame();
  }
};

}  // namespace yishou::ui
