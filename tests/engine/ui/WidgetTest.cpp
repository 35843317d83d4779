// Joystick, slider, toggle and drag area driven by pointer events.
#include "UiFixture.h"

namespace yishou::ui {
namespace {

using Widgets = UiFixture;

// A canvas position of {0, 0} at the centre anchor is screen (640, 360), so output is the
// pointer's offset from there divided by the radius of 100, with y turned up.
TEST_F(Widgets, JoystickStaysInTheUnitCircleAndRecentres) {
  GameObject* base = Panel("Joystick", canvasGo, {0, 0}, {200, 200});  // radius 100, centred on screen
  auto* stick = base->AddComponent<Joystick>();
  GameObject* knob = Box("Knob", base, {0, 0}, {80, 80});
  stick->knob = Handle<RectTransform>(Rt(knob));
  std::vector<glm::vec2> reported;
  stick->onValueChanged.AddListener([&](glm::vec2 v) { reported.push_back(v); });

  // Worked values: x 690 is 50 right, 50 / 100 = 0.5. (940, 60) is 300 right and 300 up, length
  // about 424, so it is cut back to length 1 with the direction kept: 0.7071 on each axis. (642,
  // 361) is about 2.2 units out, 0.022 of the radius, and reads as zero.
  struct Case {
    glm::vec2 to;      // screen
    glm::vec2 want;
  } cases[] = {
      {{690, 360}, {0.5f, 0}},            // half way right
      {{640, 260}, {0, 1}},               // screen up is stick up, at the rim
      {{1240, 360}, {1, 0}},              // far outside: clamped
      {{940, 60}, {0.70710678f, 0.70710678f}},
      {{642, 361}, {0, 0}},               // within the dead zone
  };
  // One press is held through all the cases, so each result depends on where the pointer is now
  // and not on the case before.
  Input::PushPointerDown(3, {640, 360});
  Frame();
  for (const Case& c : cases) {
    Input::PushPointerMove(3, c.to);
    Frame();
    EXPECT_NEAR(stick->output().x, c.want.x, 1e-4) << c.to.x << "," << c.to.y;
    EXPECT_NEAR(stick->output().y, c.want.y, 1e-4) << c.to.x << "," << c.to.y;
    // The slack above 1 allows for float rounding in the clamped diagonal.
    EXPECT_LE(glm::length(stick->output()), 1.0001f);
  }
  // The last case left the stick at zero, so it is pushed out again to give the release something
  // to undo.
  Input::PushPointerMove(3, {1240, 360});
  Frame();
  EXPECT_NEAR(Rt(knob)->anchoredPosition.x, 100, 1e-3);  // the knob sits on the rim
  // The pointer is far outside the 200-wide base here: the release must still reach the stick that
  // took the press.
  Input::PushPointerUp(3, {1240, 360});
  Frame();
  EXPECT_EQ(stick->output(), glm::vec2(0));
  EXPECT_EQ(Rt(knob)->anchoredPosition, glm::vec2(0));
  // Listeners must hear of the return to zero, or one that keeps the last value would go on
  // moving.
  EXPECT_EQ(reported.back(), glm::vec2(0));

  // Keyboard move drives the same stick while no finger holds it.
  Input::PushKey(KeyCode::D, true);
  Frame();
  EXPECT_EQ(stick->output(), glm::vec2(1, 0));
  Input::PushKey(KeyCode::D, false);
  Frame();
  EXPECT_EQ(stick->output(), glm::vec2(0));
}

TEST_F(Widgets, SliderDragsClampsAndRounds) {
  GameObject* g = Panel("Slider", canvasGo, {0, 0}, {200, 20});  // screen x 540..740
  auto* s = g->AddComponent<Slider>();
  s->minValue = 0;
  s->maxValue = 10;
  int changes = 0;
  float last = -1;
  s->onValueChanged.AddListener([&](float v) { ++changes; last = v; });
  // (590 - 540) / 200 = 0.25 of the way along, times the range of 10 gives 2.5.
  Input::PushPointerDown(0, {590, 360});
  Frame();
  EXPECT_NEAR(s->value(), 2.5f, 1e-4);
  Input::PushPointerMove(0, {900, 360});  // past the end: clamped
  Frame();
  EXPECT_FLOAT_EQ(s->value(), 10);
  Input::PushPointerUp(0, {900, 360});
  Frame();
  // One change to 2.5 and one to 10; the release at the same place adds none.
  EXPECT_EQ(changes, 2);
  EXPECT_FLOAT_EQ(last, 10);

  s->wholeNumbers = true;
  s->SetValue(3.6f);
  EXPECT_FLOAT_EQ(s->value(), 4);
  s->SetValue(4.2f);  // rounds to the same value: no notification
  // The third change is 10 to 4, made by the 3.6 call.
  EXPECT_EQ(changes, 3);
  s->SetValue(-5);
  EXPECT_FLOAT_EQ(s->value(), 0);
  // NaN compares false with both limits, so a plain clamp could let it through and store it.
  s->SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(s->value(), 0);
  s->interactable = false;
  // On an interactable slider x 700 would give 8, so staying at 0 shows that the press was
  // ignored.
  Input::PushPointerDown(0, {700, 360});
  Frame();
  EXPECT_FLOAT_EQ(s->value(), 0);
}

TEST_F(Widgets, TogglesInAGroupKeepOneOn) {
  GameObject* groupGo = Box("Group", canvasGo, {0, 0}, {600, 100});
  auto* group = groupGo->AddComponent<ToggleGroup>();
  std::vector<Toggle*> t;
  for (int i = 0; i < 3; ++i) {
    GameObject* g = Panel(("T" + std::to_string(i)).c_str(), groupGo, {-200.f + 200 * i, 0}, {100, 100});
    t.push_back(g->AddComponent<Toggle>());
    t.back()->SetGroup(group);
  }
  t[0]->SetIsOn(true);
  int offs = 0;
  // Added after t[0] is switched on, and counts changes to off, so the 1 below comes from the
  // group switching t[0] off when t[2] goes on.
  t[0]->onValueChanged.AddListener([&](bool on) { offs += !on; });
  ASSERT_TRUE(Ui::Press(t[2]->gameObject()).ok);
  EXPECT_TRUE(t[2]->isOn());
  EXPECT_FALSE(t[0]->isOn());
  EXPECT_EQ(offs, 1);
  // The press itself is accepted although the toggle stays on: ok tells of the press, not of a
  // change.
  ASSERT_TRUE(Ui::Press(t[2]->gameObject()).ok);
  EXPECT_TRUE(t[2]->isOn());  // the group does not allow all off
  group->allowSwitchOff = true;
  ASSERT_TRUE(Ui::Press(t[2]->gameObject()).ok);
  EXPECT_FALSE(group->AnyOn());
}

TEST_F(Widgets, DragAreaReportsPressAndDragDeltasWithYUp) {
  GameObject* g = Panel("LookArea", canvasGo, {0, 0}, {1280, 720});
  auto* area = g->AddComponent<DragArea>();
  std::vector<std::string> log;
  glm::vec2 total(0);
  area->onPointerDown.AddListener([&](const PointerEventData&) { log.push_back("down"); });
  area->onBeginDrag.AddListener([&](const PointerEventData&) { log.push_back("begin"); });
  area->onDrag.AddListener([&](const PointerEventData& e) { log.push_back("drag"); total += e.delta; });
  area->onEndDrag.AddListener([&](const PointerEventData&) { log.push_back("end"); });
  area->onPointerUp.AddListener([&](const PointerEventData&) { log.push_back("up"); });
  Input::PushPointerDown(1, {100, 100});
  Input::PushPointerMove(1, {102, 100});  // under the drag threshold
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"down"}));
  // Both moves and the release arrive in one frame, yet each move gives its own drag event, and up
  // comes before end.
  Input::PushPointerMove(1, {130, 80});
  Input::PushPointerMove(1, {150, 90});
  Input::PushPointerUp(1, {150, 90});
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
  // Deltas are (28, 20) and (20, -10). The first is measured from (102, 100), so the 2 pixels
  // moved under the threshold are not in the sum.
  EXPECT_EQ(total, glm::vec2(48, 10));  // right 48, up 10 (screen y 100 → 90)
  EXPECT_FALSE(area->dragging());
}

// A press on a button that moves on past the button's threshold is no click
// but a drag of the drag area drawn under it; a wobble within it still
// clicks; with a plain panel (a shade) between, nothing under it is dragged.
TEST_F(Widgets, ADragStartingOnAButtonDragsTheAreaUnderIt) {
  // Created first, so the button and the shade, later siblings, are drawn over it.
  GameObject* g = Panel("LookArea", canvasGo, {0, 0}, {1280, 720});
  auto* area = g->AddComponent<DragArea>();
  glm::vec2 total(0);
  area->onDrag.AddListener([&](const PointerEventData& e) { total += e.delta; });
  int clicks = 0;
  Button* b = MakeButton("Btn", canvasGo, {0, 0}, {100, 100}, &clicks);
  // Covers screen x 840 to 1040; the drag from 940 to 880 stays on it, with the area still
  // underneath.
  GameObject* shade = Panel("Shade", canvasGo, {300, 0}, {200, 200});
  int shadeClicks = 0;
  MakeButton("OnShade", shade, {0, 0}, {100, 100}, &shadeClicks);
  struct Case {
    const char* what;
    glm::vec2 from, by;
    int clicks;
    // In canvas direction, y up: a screen move of (-60, 20) is reported as (-60, -20).
    glm::vec2 dragged;
  } cases[] = {
      {"a wobble", {640, 360}, {UiSystem::buttonDragThreshold - 1, 0}, 1, {0, 0}},
      {"a drag", {640, 360}, {-60, 20}, 0, {-60, -20}},
      {"a drag on a panel's button", {940, 360}, {-60, 20}, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clicks = shadeClicks = 0;
    total = glm::vec2(0);
    Input::PushPointerDown(1, c.from);
    Frame();
    // Four frames of a quarter each, (-15, 5) for the drags, so the threshold is crossed along the
    // way. Quarters are exact in float, which lets the total be compared with EXPECT_EQ.
    for (int i = 1; i <= 4; ++i) {
      Input::PushPointerMove(1, c.from + c.by * (float(i) / 4));
      Frame();
    }
    Input::PushPointerUp(1, c.from + c.by);
    Frame();
    EXPECT_EQ(clicks + shadeClicks, c.clicks);
    EXPECT_EQ(total, c.dragged) << "the whole way from the press, nothing lost to the threshold";
    EXPECT_FALSE(area->dragging());
    EXPECT_NE(b->CurrentTint(), b->pressedColor) << "the button does not stay pressed";
  }
}

TEST_F(Widgets, DestroyedWidgetDuringAPressIsSafe) {
  int clicks = 0;
  Button* b = MakeButton("Btn", canvasGo, {0, 0}, {100, 100}, &clicks);
  Input::PushPointerDown(0, {640, 360});
  Frame();
  // Destroyed between press and release, with a frame in between, so the release finds its pressed
  // button gone. On a living button this press and release at one point would count as a click.
  Destroy(b->gameObject());
  Frame();
  Input::PushPointerUp(0, {640, 360});
  Frame();
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace yishou::ui
