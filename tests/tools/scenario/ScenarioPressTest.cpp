// A scenario's press on a panel that appeared in this very frame: the panel
// wires its buttons in Start, which has not run yet, so the press waits for
// it (a frame) instead of being taken and doing nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/assets/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Widgets.h"
#include "game/scenes/Game.h"
#include "tools/scenario/Scenario.h"

namespace yishou {
namespace {

// As the game's panels do: the button's listener is added in Start.
struct WiresInStart : Component {
  int* presses = nullptr;
  void Start() override {
    int* n = presses;
    gameObject()->transform().Find("WiredBtn")->gameObject()->GetComponent<ui::Button>()->onClick.AddListener(
        [n] { ++*n; });
  }
};

TEST(ScenarioPress, APressOnAPanelThatJustAppearedWaitsUntilItIsReady) {
  Content::ClearFailure();
  GameOptions o;
  o.installTools = Scenario::Install;  // the scenario vocabulary
  o.headless = true;
  o.memoryStore = true;
  ASSERT_EQ(Game::Boot(o), "");
  Scenario::AdvanceSeconds(4);
  ASSERT_EQ(SceneManager::activeSceneIndex(), 1);
  GameObject* canvas = GameObject::Create("TestCanvas");
  canvas->AddComponent<ui::Canvas>()->sortingOrder = 99;
  ui::Rt(canvas);
  GameObject* panel = ui::UiBuild::Box("WiredPanel", canvas, {0.5f, 0.5f}, {0, 0}, {400, 300});
  ui::UiBuild::TextButton("WiredBtn", panel, {0.5f, 0.5f}, {0, 0}, {200, 80}, "按");
  int presses = 0;
  panel->AddComponent<WiresInStart>()->presses = &presses;
  panel->SetActive(false);
  Scenario::AdvanceFrames(1);

  panel->SetActive(true);  // opened by the game in the frame that just ran
  std::ostringstream out;
  EXPECT_EQ(Scenario::Execute(nlohmann::json{{"cmd", "press"}, {"target", "WiredBtn"}}, out), "");
  EXPECT_EQ(presses, 1) << "the press reached the panel's own listener";
  Game::Shutdown();
}

}  // namespace
}  // namespace yishou
