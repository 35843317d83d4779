// Turning the view by dragging, as the window's event pump delivers it: SDL
// mouse and finger events, queued with SDL and polled into the whole game,
// headless. A drag turns the view wherever it starts, over a button
// too, and a press that stays put is still that button's click.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/player/CameraCtrl.h"
#include "tests/game/scenes/LiveWorld.h"

namespace yishou {
namespace {

using nlohmann::json;

class MouseLook : public LiveWorld {
 protected:
  void SetUp() override {
    LiveWorld::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();  // the queue the window's pump reads
    EnterWorld(3);
    ASSERT_TRUE(Dump()["panels"] == json::array({"GamePanel"})) << "nothing open over the world";
  }

  void TearDown() override {
    LiveWorld::TearDown();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  static glm::vec2 Centre(const char* widget) {
    GameObject* g = Ui::FindWidget(widget);
    return g ? g->GetComponent<ui::RectTransform>()->ScreenRect().center() : glm::vec2(-1);
  }
  // What SDL hands the window: a mouse button, motion, or a finger (0..1 of the screen).
  static void Mouse(Uint32 type, Uint8 button, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = int(at.x);
      e.motion.y = int(at.y);
    } else {
      e.button.button = button;
      e.button.x = int(at.x);
      e.button.y = int(at.y);
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  static void Finger(Uint32 type, glm::vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = 7;
    e.tfinger.x = at.x / 1280;
    e.tfinger.y = at.y / 720;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // Press at `from`, move `by` pixels in steps of a frame each, let go.
  static void Drag(const char* how, glm::vec2 from, glm::vec2 by) {
    const std::string kind = how;
    const Uint8 button = kind == "right" ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    auto press = [&](bool down, glm::vec2 at) {
      if (kind == "finger") Finger(down ? SDL_FINGERDOWN : SDL_FINGERUP, at);
      else Mouse(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, button, at);
    };
    Mouse(SDL_MOUSEMOTION, 0, from);
    Frames(1);
    press(true, from);
    Frames(1);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
      const glm::vec2 at = from + by * (float(i) / steps);
      if (kind == "finger") Finger(SDL_FINGERMOTION, at);
      else Mouse(SDL_MOUSEMOTION, 0, at);
      Frames(1);
    }
    press(false, from + by);
    Frames(2);
  }
};

TEST_F(MouseLook, ADragTurnsTheViewWhereverItStartsAndAPressInPlaceIsAClick) {
  int bites = 0;
  GameObject* attack = Ui::FindWidget("AttackBtn");
  ASSERT_NE(attack, nullptr);
  attack->GetComponent<ui::Button>()->onClick.AddListener([&bites] { ++bites; });
  const glm::vec2 onAttack = Centre("AttackBtn"), onGround{900, 300};
  ASSERT_EQ(Ui::PressTargetAt(onAttack), attack) << "the press lands on the button";
  struct Case {
    const char* how;
    glm::vec2 from, by;
    bool turns, bites;
  } cases[] = {
      {"right", onGround, {-200, 0}, true, false},
      {"right", onAttack, {-200, 0}, true, false},   // starts over a button
      {"left", onGround, {-200, 0}, true, false},    // the look area
      {"left", onAttack, {-200, 0}, true, false},    // starts over a button
      {"finger", onAttack, {-200, 0}, true, false},  // starts over a button
      {"left", onAttack, {3, 2}, false, true},       // a click with a shaky hand
      {"finger", onAttack, {4, -3}, false, true},    // a tap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.how << " from " << c.from.x << "," << c.from.y << " by " << c.by.x);
    CameraCtrl* cam = CameraCtrl::Instance();
    ASSERT_NE(cam, nullptr);
    const float yaw = cam->_targetYaw;
    const int before = bites;
    Drag(c.how, c.from, c.by);
    if (c.turns) EXPECT_LT(cam->_targetYaw, yaw - 5) << "a drag to the left turns the view left";
    else EXPECT_NEAR(cam->_targetYaw, yaw, 0.5f);
    EXPECT_EQ(bites - before, c.bites ? 1 : 0);
  }
}

}  // namespace
}  // namespace yishou
