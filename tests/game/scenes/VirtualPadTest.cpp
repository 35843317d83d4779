// A pad played for real: SDL's virtual joystick, seen through the game
// controller mapping, feeds the same Input::HandleSdlEvent the window's
// event pump feeds, and the game runs on it. Nothing here pushes pad state
// into Input by hand, so a fault anywhere between the device and a control
// (a subsystem never started, a button or axis mapped wrongly, a hot-plug
// not opened) fails here.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/player/CameraCtrl.h"
#include "tests/game/scenes/LiveWorld.h"

namespace yishou {
namespace {

using nlohmann::json;

bool Has(const json& list, const std::string& name) {
  return list.is_array() && std::find(list.begin(), list.end(), name) != list.end();
}

class VirtualPad : public LiveWorld {
 protected:
  void SetUp() override {
    LiveWorld::SetUp();
    ASSERT_TRUE(Input::OpenGamepads()) << SDL_GetError();
    // A pad of the standard layout: every button and axis in SDL's order,
    // so SDL gives it a controller mapping as it does a known device.
    device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device_, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(device_));
    joystick_ = SDL_JoystickOpen(device_);  // the test's own handle, to set the device's state
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    Frames(1);
  }
  void TearDown() override {
    if (joystick_) SDL_JoystickClose(joystick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    Frames(1);
    Input::CloseGamepads();
    LiveWorld::TearDown();
  }

  void Hold(SDL_GameControllerButton b, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0), 0) << SDL_GetError();
  }
  void Axis(SDL_GameControllerAxis a, Sint16 v) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, a, v), 0) << SDL_GetError();
  }
  // Down for a frame, then up, as a quick press.
  void Tap(SDL_GameControllerButton b) {
    Hold(b, true);
    Frames(1);
    Hold(b, false);
    Frames(1);
  }

  int device_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

TEST_F(VirtualPad, EveryButtonReachesItsControlThroughTheMapping) {
  EXPECT_TRUE(Input::gamepadConnected()) << "the plugged-in device was opened as a controller";
  struct Case {
    SDL_GameControllerButton button;
    std::vector<const char*> actions;  // every control that button drives by default
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, {"Attack", "Confirm", "Submit"}},
      {SDL_CONTROLLER_BUTTON_B, {"Eat"}},
      {SDL_CONTROLLER_BUTTON_X, {"Skill"}},
      {SDL_CONTROLLER_BUTTON_Y, {"Sprint"}},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {"Evolve"}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {"SkillList"}},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {"Challenge", "FocusUp"}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {"Turn", "FocusDown"}},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"ExpUp", "FocusLeft"}},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {"EggCall", "FocusRight"}},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, {"Settings"}},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, {"Map"}},
      {SDL_CONTROLLER_BUTTON_BACK, {"Cancel"}},
      {SDL_CONTROLLER_BUTTON_START, {"Pause"}},
  };
  for (const Case& c : cases) {
    const char* name = SDL_GameControllerGetStringForButton(c.button);
    Hold(c.button, true);
    Frames(1);
    for (const std::string& action : Input::actionNames()) {
      const bool expected =
          std::any_of(c.actions.begin(), c.actions.end(), [&](const char* a) { return action == a; });
      EXPECT_EQ(Input::GetActionDown(action), expected) << name << " → " << action;
    }
    Frames(1);
    EXPECT_TRUE(Input::GetAction(c.actions.front())) << name << " held";
    Hold(c.button, false);
    Frames(1);
    EXPECT_TRUE(Input::GetActionUp(c.actions.front())) << name << " let go";
    EXPECT_FALSE(Input::anyActionDown()) << name;
  }
}

TEST_F(VirtualPad, SticksMoveAndTurnWithTheirDeadZoneAndUnplugLetsGo) {
  // Pushed up is negative on SDL's y axis; forward is +y for the game.
  Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
  Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  Frames(1);
  EXPECT_NEAR(Input::GetMove().x, 0, 1e-4);
  EXPECT_NEAR(Input::GetMove().y, 1, 1e-4);
  EXPECT_GT(Input::GetLook().x, 0);
  EXPECT_NEAR(Input::GetLook().y, 0, 1e-4);
  // A stick resting a little off centre (as worn ones do) moves nothing.
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 4000);
  Axis(SDL_CONTROLLER_AXIS_RIGHTX, -4000);
  Frames(1);
  EXPECT_EQ(Input::GetMove(), glm::vec2(0));
  EXPECT_EQ(Input::GetLook(), glm::vec2(0));
  // Unplugged while held: nothing stays pressed or pushed.
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  Hold(SDL_CONTROLLER_BUTTON_Y, true);
  Frames(1);
  ASSERT_TRUE(Input::GetAction("Sprint"));
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  SDL_JoystickDetachVirtual(device_);
  device_ = -1;
  Frames(1);
  EXPECT_FALSE(Input::gamepadConnected());
  EXPECT_FALSE(Input::GetAction("Sprint"));
  EXPECT_EQ(Input::GetMove(), glm::vec2(0));
}

TEST_F(VirtualPad, TheWorldAndItsPanelsPlayedByPad) {
  EnterWorld(12);
  const json start = Dump();
  ASSERT_TRUE(start["player"]["pos"].is_array()) << start["player"];
  ASSERT_TRUE(start["focus"].is_null()) << "plain play has no focus";
  CameraCtrl* camera = CameraCtrl::Instance();
  ASSERT_NE(camera, nullptr);

  // The left stick walks the beast, the right stick turns the view.
  const float yaw = camera->_targetYaw;
  Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
  Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  Frames(60);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
  Frames(2);
  const json walked = Dump();
  const auto& a = start["player"]["pos"];
  const auto& b = walked["player"]["pos"];
  const double moved = std::hypot(b[0].get<double>() - a[0].get<double>(), b[2].get<double>() - a[2].get<double>());
  EXPECT_GT(moved, 1.0) << "a second of the stick pushed forward";
  EXPECT_GT(std::abs(camera->_targetYaw - yaw), 10.f) << "a second of the right stick";

  // A bites (the attack input is reported on every bite).
  Tap(SDL_CONTROLLER_BUTTON_A);
  Frames(30);
  EXPECT_TRUE(Has(Dump()["analytics"], "firstAttack"));

  // With nothing open, Start pauses; the d-pad moves the focus, A presses it.
  Frames(30);
  Tap(SDL_CONTROLLER_BUTTON_START);
  Frames(30);
  const json pause = Dump();
  ASSERT_TRUE(Has(pause["panels"], "PausePanel")) << pause["panels"];
  ASSERT_TRUE(pause["focus"].is_string());
  Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  const json down = Dump();
  EXPECT_NE(down["focus"], pause["focus"]);
  Tap(SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_EQ(Dump()["focus"], pause["focus"]);
  Tap(SDL_CONTROLLER_BUTTON_A);
  Frames(30);
  const json resumed = Dump();
  EXPECT_FALSE(Has(resumed["panels"], "PausePanel")) << "A pressed the focused continue button";
  EXPECT_TRUE(resumed["focus"].is_null());

  // The side buttons: d-pad left takes the experience boost (with videos
  // off, on the press); the left stick's click opens the map, Back closes it.
  Tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  Frames(10);
  EXPECT_GT(Dump()["player"]["expRate"].get<double>(), 1) << Dump()["active"];
  EXPECT_FALSE(Has(Dump()["active"], "ExpPopupPanel"));
  Tap(SDL_CONTROLLER_BUTTON_LEFTSTICK);
  Frames(10);
  ASSERT_TRUE(Has(Dump()["panels"], "MapPanel")) << Dump()["panels"];
  Tap(SDL_CONTROLLER_BUTTON_BACK);
  Frames(10);
  EXPECT_FALSE(Has(Dump()["panels"], "MapPanel"));
  // The left shoulder opens the skill list (a beast above level 9 has it).
  Tap(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  Frames(30);
  EXPECT_TRUE(Has(Dump()["panels"], "SkillselectPanel")) << Dump()["panels"];
  Tap(SDL_CONTROLLER_BUTTON_BACK);
  Frames(30);
  // The right stick's click opens the settings.
  Tap(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
  Frames(30);
  EXPECT_TRUE(Dump()["settings"]["open"].get<bool>()) << Dump()["panels"];
  Tap(SDL_CONTROLLER_BUTTON_BACK);
  Frames(30);
  // Y sprints: the charge ring drains while the sprint lasts.
  Frames(600);  // the first sprint charges after the world starts
  Tap(SDL_CONTROLLER_BUTTON_Y);
  Frames(5);
  EXPECT_TRUE(Has(Dump()["active"], "RunEffect")) << "Y pressed the sprint button";
  Frames(600);

  // The right shoulder evolves a cub at its growth level: the cards open.
  Tap(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  Frames(30);
  const json cards = Dump();
  ASSERT_TRUE(Has(cards["panels"], "RoleSelectPanel")) << cards["panels"];
  ASSERT_TRUE(cards["focus"].is_string()) << "the cards take the focus";
  // The d-pad walks the cards instead of reaching the side buttons.
  Tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  const json walkedCards = Dump();
  EXPECT_NE(walkedCards["focus"], cards["focus"]);
  EXPECT_FALSE(Has(walkedCards["panels"], "EggFallPanel")) << "d-pad right moved the focus, not the egg call";
  Tap(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  ASSERT_EQ(Dump()["focus"], cards["focus"]);
  // A takes the focused card: the cub grows.
  Tap(SDL_CONTROLLER_BUTTON_A);
  Frames(600);
  const json grown = Dump();
  EXPECT_FALSE(Has(grown["panels"], "RoleSelectPanel")) << grown["panels"];
  EXPECT_EQ(grown["player"]["stateType"], 1) << "grown into the next class";
}

}  // namespace
}  // namespace yishou
