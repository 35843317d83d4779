// Input state per frame and the keyboard / gamepad / script mapping onto
// the virtual move, look and action controls.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

namespace yishou {
namespace {

// Drives Input through its Push and Set calls and checks what the Get calls report. Pushed events
// wait in a queue until Frame ticks the runtime, so a test pushes, ticks and only then reads.
// Input is static state shared by the tests, so SetUp resets it, loads the default bindings the
// expectations rely on and installs the system that applies the queue during a tick.
struct InputTest : ::testing::Test {
  void SetUp() override {
    Runtime::Reset();
    Input::Reset();
    Input::SetBindings(InputBindings::Defaults());
    InputSystem::Install();
  }
  void TearDown() override { Input::Reset(); }
  // The look test multiplies its speeds by this same 0.02 s step, so the two must change together.
  static void Frame() { Runtime::Tick(0.02); }
};

TEST_F(InputTest, KeyEdgesLastOneFrame) {
  Input::PushKey(KeyCode::J, true);
  EXPECT_FALSE(Input::GetKey(KeyCode::J));  // queued until the next frame
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::J));
  EXPECT_TRUE(Input::GetKey("j"));
  EXPECT_TRUE(Input::GetActionDown("Attack"));
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::J));
  // No new event was pushed: the key is still held, so the action stays on while its down edge is
  // gone.
  EXPECT_TRUE(Input::GetAction("Attack"));
  EXPECT_FALSE(Input::GetActionDown("Attack"));
  Input::PushKey(KeyCode::J, false);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::J));
  EXPECT_TRUE(Input::GetActionUp("Attack"));
  EXPECT_FALSE(Input::GetAction("Attack"));
  // A tap inside one frame still counts as a press.
  Input::PushKey(KeyCode::K, true);
  Input::PushKey(KeyCode::K, false);
  Frame();
  // Both events land in one tick, so the down edge is reported although the held state already
  // ends false.
  EXPECT_TRUE(Input::GetActionDown("Eat"));
  EXPECT_FALSE(Input::GetAction("Eat"));
}

TEST_F(InputTest, KeysAndGamepadDriveTheSameActions) {
  struct Case {
    const char* action;
    KeyCode key;
    GamepadButton button;
  } cases[] = {
      {"Attack", KeyCode::J, GamepadButton::A},        {"Eat", KeyCode::K, GamepadButton::B},
      {"Skill", KeyCode::L, GamepadButton::X},         {"Sprint", KeyCode::LeftShift, GamepadButton::Y},
      {"Evolve", KeyCode::Space, GamepadButton::RightShoulder},
  };
  for (const Case& c : cases) {
    Input::PushKey(c.key, true);
    Frame();
    EXPECT_TRUE(Input::GetActionDown(c.action)) << c.action << " by key";
    Input::PushKey(c.key, false);
    // The key goes up and the button down in the same frame, so the action may never drop between
    // them; that is why the held state is checked below, not a new down edge.
    Input::PushGamepadButton(c.button, true);
    Frame();
    EXPECT_TRUE(Input::GetAction(c.action)) << c.action << " by gamepad";
    Input::PushGamepadButton(c.button, false);
    Frame();
    EXPECT_FALSE(Input::GetAction(c.action)) << c.action;
  }
}

TEST_F(InputTest, MoveFromKeysStickAndScriptStaysInTheUnitDisc) {
  Input::PushKey(KeyCode::W, true);
  Input::PushKey(KeyCode::D, true);
  Frame();
  // Two keys at full strength would add up to (1, 1), length 1.41; the result is scaled back to
  // about (0.71, 0.71).
  EXPECT_NEAR(glm::length(Input::GetMove()), 1, 1e-5);
  EXPECT_GT(Input::GetMove().x, 0);
  EXPECT_GT(Input::GetMove().y, 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), Input::GetMove().x);
  // Queued releases take effect in the next tick, together with the stick values below, so the
  // keys no longer add to x there.
  Input::PushKey(KeyCode::W, false);
  Input::PushKey(KeyCode::D, false);

  Input::SetGamepadConnected(true);
  Input::PushGamepadAxis(GamepadAxis::LeftX, 0.1f);  // inside the dead zone
  Input::PushGamepadAxis(GamepadAxis::LeftY, -1.f);  // stick up (SDL y points down)
  Frame();
  EXPECT_FLOAT_EQ(Input::GetMove().x, 0);
  EXPECT_FLOAT_EQ(Input::GetMove().y, 1);

  Input::PushGamepadAxis(GamepadAxis::LeftY, 0);
  // Length 0.5 is inside the disc, so the vector comes through unscaled.
  Input::SetMove({0.3f, -0.4f});
  Frame();
  Frame();  // held until changed
  EXPECT_NEAR(Input::GetMove().x, 0.3f, 1e-6);
  EXPECT_NEAR(Input::GetMove().y, -0.4f, 1e-6);
  // Length 5 is cut down to 1.
  Input::SetMove({3, 4});
  Frame();
  EXPECT_NEAR(glm::length(Input::GetMove()), 1, 1e-5);
  Input::SetMove({0, 0});
  Frame();
  EXPECT_EQ(Input::GetMove(), glm::vec2(0));
}

TEST_F(InputTest, LookFromArrowsStickMouseAndScript) {
  const float speed = Input::bindings().lookSpeed;
  Input::PushKey(KeyCode::LeftArrow, true);
  Frame();
  EXPECT_NEAR(Input::GetLook().x, -speed * 0.02f, 1e-3);
  Input::PushKey(KeyCode::LeftArrow, false);

  // Stick up is negative on the device but gives a positive look y.
  Input::PushGamepadAxis(GamepadAxis::RightY, -1);
  Frame();
  EXPECT_NEAR(Input::GetLook().y, speed * 0.02f, 1e-3);
  Input::PushGamepadAxis(GamepadAxis::RightY, 0);

  // Sets the starting point first, so the drag below measures from (100, 100) and not from an
  // older position.
  Input::PushMouseMove({100, 100});
  Frame();
  Input::PushMouseButton(MouseButton::Right, true, {100, 100});
  Input::PushMouseMove({110, 90});  // right and up on screen
  Frame();
  // The pointer moved by (10, -10) in screen pixels; y is flipped to make up positive, and the
  // frame time plays no part.
  EXPECT_EQ(Input::GetLook(), glm::vec2(10, 10) * Input::bindings().mouseLookScale);
  Input::PushMouseButton(MouseButton::Right, false, {110, 90});

  Input::SetLook({12, 0});
  Frame();
  Frame();
  // A scripted look is held as given: after two frames it is still 12, neither summed to 24 nor
  // scaled by time.
  EXPECT_EQ(Input::GetLook(), glm::vec2(12, 0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 12);
}

TEST_F(InputTest, PointerEventsAreKeptInOrderForOneFrame) {
  Input::PushPointerDown(0, {10, 20});
  Input::PushPointerMove(0, {15, 20});
  Input::PushPointerDown(1, {300, 300});
  Frame();
  ASSERT_EQ(Input::pointerEvents().size(), 3u);
  EXPECT_EQ(Input::pointerEvents()[1].phase, PointerPhase::Move);
  EXPECT_EQ(Input::touchCount(), 2);
  Input::PushPointerUp(0, {15, 20});
  Frame();
  ASSERT_EQ(Input::pointerEvents().size(), 1u);
  // Pointer 1 sent nothing this frame but is still down: the count follows held pointers, the list
  // only this frame's events.
  EXPECT_EQ(Input::touchCount(), 1);
  Frame();
  EXPECT_TRUE(Input::pointerEvents().empty());
  // The mouse's left button is pointer -1.
  Input::PushMouseButton(MouseButton::Left, true, {5, 6});
  Frame();
  ASSERT_EQ(Input::pointerEvents().size(), 1u);
  EXPECT_EQ(Input::pointerEvents()[0].id, kMousePointerId);
  EXPECT_EQ(Input::mousePosition(), glm::vec2(5, 6));
}

TEST_F(InputTest, UnpluggedGamepadReleasesEverything) {
  Input::SetGamepadConnected(true);
  Input::PushGamepadButton(GamepadButton::A, true);
  Input::PushGamepadAxis(GamepadAxis::LeftX, 1);
  Frame();
  EXPECT_TRUE(Input::GetAction("Attack"));
  // No release or centring event is pushed, so the disconnect itself has to clear the button and
  // the axis.
  Input::SetGamepadConnected(false);
  Frame();
  EXPECT_FALSE(Input::gamepadConnected());
  EXPECT_FALSE(Input::GetAction("Attack"));
  EXPECT_EQ(Input::GetMove(), glm::vec2(0));
}

TEST_F(InputTest, ScriptedActionsAndKeyNames) {
  Input::SetAction("Skill", true);
  Frame();
  EXPECT_TRUE(Input::GetActionDown("Skill"));
  Input::SetAction("Skill", false);
  Frame();
  EXPECT_TRUE(Input::GetActionUp("Skill"));
  EXPECT_FALSE(Input::GetAction("NoSuchAction"));
  EXPECT_EQ(KeyFromName("Left Shift"), KeyCode::LeftShift);
  EXPECT_EQ(KeyFromName("f12"), KeyCode::F12);
  EXPECT_EQ(KeyFromName("7"), KeyCode::Alpha7);
  EXPECT_EQ(KeyFromName("nonsense"), KeyCode::None);
  // Shaped like a function key but out of range, it gives None just as an unknown word does.
  EXPECT_EQ(KeyFromName("f99"), KeyCode::None);
}

TEST_F(InputTest, InstallingTwiceAppliesEventsOnce) {
  InputSystem::Install();
  Input::PushKey(KeyCode::J, true);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::J));  // the second hook in the frame keeps the edge
}

// Rebinding takes the next press for itself.
TEST_F(InputTest, ACapturedPressReachesNoActionAndIsHandedOverOnce) {
  Input::BeginCapture();
  Input::PushKey(KeyCode::J, true);
  Input::PushKey(KeyCode::K, true);  // the second press of the frame plays as usual
  Frame();
  EXPECT_FALSE(Input::GetActionDown("Attack"));
  EXPECT_FALSE(Input::GetKey(KeyCode::J));
  EXPECT_TRUE(Input::GetActionDown("Eat"));
  auto c = Input::TakeCaptured();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->key, KeyCode::J);
  EXPECT_FALSE(Input::TakeCaptured());
  // One press ends the capture by itself.
  EXPECT_FALSE(Input::capturing());
  Input::PushKey(KeyCode::J, false);
  Frame();
  EXPECT_FALSE(Input::GetActionUp("Attack")) << "the release of a captured key is no action either";

  Input::BeginCapture();
  Input::PushGamepadButton(GamepadButton::Y, true);
  Frame();
  c = Input::TakeCaptured();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->button, GamepadButton::Y);
  EXPECT_FALSE(Input::GetActionDown("Sprint"));

  const uint64_t v = Input::bindingsVersion();
  // Setting identical bindings still changes the version, so it marks a call to SetBindings, not a
  // difference in content.
  Input::SetBindings(Input::bindings());
  EXPECT_NE(Input::bindingsVersion(), v);
}

}  // namespace
}  // namespace yishou
