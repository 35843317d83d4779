// At the largest interface scale the settings allow, in a 1280 x 720 and a
// small window, every button of the world's controls and of each panel lies
// on the screen (a HUD laid out for the whole screen keeps its size instead
// of sliding off the edges; a panel's card shrinks to fit).
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/menus/SettingPanel.h"
#include "tests/game/scenes/LiveWorld.h"

namespace yishou {
namespace {

using nlohmann::json;

class PanelsFit : public LiveWorld {
 protected:
  void TearDown() override {
    LiveWorld::TearDown();
    ui::Canvas::interfaceScale = 1;
    UiSystem::SetScreenSize({1280, 720});
  }
  // Every shown button, toggle and slider: named where it leaves the screen.
  static std::vector<std::string> OffScreen() {
    std::vector<std::string> out;
    const glm::vec2 screen = ui::Canvas::screenSize;
    for (GameObject* g : GameObject::All()) {
      if (!g->activeInHierarchy() || !g->GetComponent<ui::Selectable>()) continue;
      const ui::Rect r = ui::Rt(g)->ScreenRect();
      if (r.size().x <= 0) continue;
      if (r.min.x < -1 || r.min.y < -1 || r.max.x > screen.x + 1 || r.max.y > screen.y + 1) out.push_back(Ui::PathOf(g));
    }
    return out;
  }
};

TEST_F(PanelsFit, EveryButtonStaysOnScreenAtTheLargestInterfaceScale) {
  Run({{"cmd", "prefs"}, {"float", {{"UiScale", SettingPanel::kUiScaleMax}}}, {"int", {{"PropOffers", 2}}}});
  EnterWorld(10);
  ui::Canvas::interfaceScale = SettingPanel::kUiScaleMax;
  for (glm::vec2 window : {glm::vec2(1280, 720), glm::vec2(1024, 600)}) {
    SCOPED_TRACE(testing::Message() << window.x << "x" << window.y);
    UiSystem::SetScreenSize(window);
    Frames(2);
    EXPECT_EQ(OffScreen(), std::vector<std::string>()) << "the world's controls";
    for (const char* key : {"o", "m", "p", "c", "tab", "space"}) {
      SCOPED_TRACE(key);
      Run({{"cmd", "key"}, {"key", key}});
      Frames(40);  // opened, popped in and fitted
      ASSERT_GT(Dump()["panels"].size(), 1u) << "a panel opened";
      EXPECT_EQ(OffScreen(), std::vector<std::string>());
      for (int i = 0; i < 3 && Dump()["panels"].size() > 1; ++i) {
        Run({{"cmd", "key"}, {"key", "escape"}});
        Frames(30);
      }
    }
  }
}

}  // namespace
}  // namespace yishou
