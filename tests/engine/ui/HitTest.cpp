// Hit testing and Press: topmost target wins, disabled buttons swallow,
// inactive objects never hit, and Press refuses what a player could not press.
#include "UiFixture.h"

namespace yishou::ui {
namespace {

using HitTest = UiFixture;

const glm::vec2 kCentre{640, 360};  // screen centre

TEST_F(HitTest, LaterSiblingAndDeeperChildWin) {
  int below = 0, above = 0, child = 0;
  MakeButton("Below", canvasGo, {0, 0}, {200, 200}, &below);
  Button* top = MakeButton("Above", canvasGo, {50, 0}, {200, 200}, &above);
  Tap(kCentre);  // both overlap here: the later sibling is drawn last
  EXPECT_EQ(below, 0);
  EXPECT_EQ(above, 1);
  Tap({560, 360});  // only the first button here
  EXPECT_EQ(below, 1);

  MakeButton("Child", top->gameObject(), {0, 0}, {40, 40}, &child);
  Tap({690, 360});  // the child of Above, at its centre
  EXPECT_EQ(child, 1);
  EXPECT_EQ(above, 1);

  top->transform().SetAsFirstSibling();  // sibling order decides, not creation order
  Tap(kCentre);
  EXPECT_EQ(below, 2);
}

TEST_F(HitTest, DisabledButtonsPanelsAndInactiveObjects) {
  int below = 0, disabled = 0;
  MakeButton("Below", canvasGo, {0, 0}, {300, 300}, &below);
  Button* off = MakeButton("Off", canvasGo, {0, 0}, {100, 100}, &disabled);
  off->interactable = false;
  Tap(kCentre);  // swallowed by the disabled button: neither fires
  EXPECT_EQ(disabled, 0);
  EXPECT_EQ(below, 0);

  off->gameObject()->SetActive(false);  // inactive: never hit
  Tap(kCentre);
  EXPECT_EQ(below, 1);

  GameObject* panel = Panel("Blocker", canvasGo, {0, 0}, {1280, 720});
  Tap(kCentre);  // a raycast-target panel blocks
  EXPECT_EQ(below, 1);
  panel->GetComponent<Image>()->raycastTarget = false;
  Tap(kCentre);
  EXPECT_EQ(below, 2);
  panel->GetComponent<Image>()->raycastTarget = true;
  panel->AddComponent<CanvasGroup>()->blocksRaycasts = false;
  Tap(kCentre);
  EXPECT_EQ(below, 3);
  panel->SetActive(false);

  // Texts are labels: they do not block the button under them.
  GameObject* label = Box("Label", canvasGo, {0, 0}, {300, 300});
  label->AddComponent<Text>()->text = "攻击";
  Tap(kCentre);
  EXPECT_EQ(below, 4);
}

TEST_F(HitTest, ReleaseElsewhereDoesNotClickAndHigherCanvasWins) {
  int clicks = 0, overlay = 0;
  MakeButton("Btn", canvasGo, {0, 0}, {100, 100}, &clicks);
  Input::PushPointerDown(0, kCentre);
  Frame();
  Input::PushPointerUp(0, {10, 10});
  Frame();
  EXPECT_EQ(clicks, 0);

  GameObject* topGo = GameObject::Create("Overlay");
  auto* top = topGo->AddComponent<Canvas>();
  MakeButton("OverBtn", topGo, {0, 0}, {100, 100}, &overlay);
  top->sortingOrder = -1;
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);
  top->sortingOrder = 5;
  Tap(kCentre);
  EXPECT_EQ(overlay, 1);
  EXPECT_EQ(Ui::PressTargetAt(kCentre)->name, "OverBtn");
  EXPECT_EQ(Ui::Raycast({5, 5}), nullptr);
}

TEST_F(HitTest, PressRefusesWhatAPlayerCouldNotPress) {
  GameObject* startPanel = Panel("StartPanel", canvasGo, {0, 0}, {600, 400});
  int clicks = 0, coverClicks = 0;
  Button* start = MakeButton("StartBtn", startPanel, {0, -100}, {200, 80}, &clicks);

  struct Step {
    std::function<void()> arrange;
    const char* wantError;  // null: pressed
  } steps[] = {
      {[] {}, nullptr},
      {[&] { start->interactable = false; }, "disabled"},
      {[&] { start->interactable = true; startPanel->AddComponent<CanvasGroup>()->interactable = false; }, "disabled"},
      {[&] { startPanel->GetComponent<CanvasGroup>()->interactable = true; start->SetEnabled(false); }, "disabled"},
      {[&] { start->SetEnabled(true); startPanel->SetActive(false); }, "hidden"},
      {[&] { startPanel->SetActive(true); start->gameObject()->SetActive(false); }, "hidden"},
      {[&] { start->gameObject()->SetActive(true); MakeButton("Cover", canvasGo, {0, -100}, {50, 50}, &coverClicks); },
       "covered by \"Canvas/Cover\""},
      {[&] { GameObject::Find("Cover")->SetActive(false); Rt(start->gameObject())->anchoredPosition = {2000, 0}; },
       "off screen"},
      {[&] { Rt(start->gameObject())->anchoredPosition = {0, -100}; canvas->SetEnabled(false); }, "canvas"},
      {[&] { canvas->SetEnabled(true); }, nullptr},
  };
  int want = 0;
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].arrange();
    const PressResult r = Ui::Press("Canvas/StartPanel/StartBtn");
    if (!steps[i].wantError) {
      EXPECT_TRUE(r.ok) << "step " << i << ": " << r.error;
      ++want;
    } else {
      EXPECT_FALSE(r.ok) << "step " << i;
      EXPECT_NE(r.error.find(steps[i].wantError), std::string::npos) << "step " << i << ": " << r.error;
      EXPECT_NE(r.error.find("StartBtn"), std::string::npos) << r.error;
    }
    EXPECT_EQ(clicks, want) << "step " << i;
  }
  EXPECT_EQ(coverClicks, 0);
  EXPECT_FALSE(Ui::Press(startPanel).ok);  // a plain panel is not a widget
  EXPECT_FALSE(Ui::Press(static_cast<GameObject*>(nullptr)).ok);
}

TEST_F(HitTest, FindWidgetByNameOrPath) {
  GameObject* a = Panel("A", canvasGo, {0, 0}, {10, 10});
  GameObject* b = Panel("B", canvasGo, {0, 0}, {10, 10});
  GameObject* okA = Panel("OkBtn", a, {0, 0}, {10, 10});
  GameObject* okB = Panel("OkBtn", b, {0, 0}, {10, 10});
  std::string err;
  EXPECT_EQ(Ui::FindWidget("Canvas/A/OkBtn"), okA);
  EXPECT_EQ(Ui::FindWidget("B/OkBtn"), okB);  // a path relative to any ancestor
  EXPECT_EQ(Ui::FindWidget("OkBtn", &err), nullptr);
  EXPECT_NE(err.find("ambiguous"), std::string::npos) << err;
  b->SetActive(false);  // only one is visible: that is the one a player means
  EXPECT_EQ(Ui::FindWidget("OkBtn"), okA);
  EXPECT_EQ(Ui::FindWidget("Nope", &err), nullptr);
  EXPECT_NE(err.find("Nope"), std::string::npos);
  const PressResult r = Ui::Press("Nope");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(Ui::PathOf(okB), "Canvas/B/OkBtn");
}

TEST_F(HitTest, ActionsPressTheirOnScreenButtonUnderTheSameRules) {
  int attacks = 0;
  Button* attack = MakeButton("AttackBtn", canvasGo, {400, -200}, {120, 120}, &attacks);
  attack->action = "Attack";
  Input::PushKey(KeyCode::J, true);
  Frame();
  EXPECT_EQ(attacks, 1);
  Frame();  // held: one press only
  EXPECT_EQ(attacks, 1);
  Input::PushKey(KeyCode::J, false);
  attack->interactable = false;
  Input::PushGamepadButton(GamepadButton::A, true);
  Frame();
  EXPECT_EQ(attacks, 1);  // disabled: the pad cannot press it either
  Input::PushGamepadButton(GamepadButton::A, false);
  attack->interactable = true;
  Frame();
  Input::PushGamepadButton(GamepadButton::A, true);
  Frame();
  EXPECT_EQ(attacks, 2);
}

}  // namespace
}  // namespace yishou::ui
