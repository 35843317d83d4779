// Keyboard and gamepad focus: where it moves, what it never lands on, that
// Submit presses as a click does, that the top panel owns it, and that with
// no panel the keys stay bound to their world buttons.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Time.h"
#include "engine/render/Draw2D.h"
#include "UiFixture.h"

namespace yishou::ui {
namespace {

struct FocusTest : UiFixture {
  GameObject* menu = nullptr;
  FocusScope* scope = nullptr;
  std::map<std::string, int> clicks;

  // A full-screen panel holding a grid of buttons (canvas units, y up):
  //   A(-200,100)  B(0,100)  C(200,100)
  //   D(-200,-100)  E(0,-100)  F(200,-100)
  //               G(0,-250)
  void SetUp() override {
    UiFixture::SetUp();
    menu = Panel("MenuPanel", canvasGo, {0, 0}, {1280, 720});
    scope = menu->AddComponent<FocusScope>();
    const std::pair<const char*, glm::vec2> grid[] = {{"A", {-200, 100}}, {"B", {0, 100}},   {"C", {200, 100}},
                                                      {"D", {-200, -100}}, {"E", {0, -100}}, {"F", {200, -100}},
                                                      {"G", {0, -250}}};
    for (auto& [name, pos] : grid) MakeButton(name, menu, pos, {120, 80}, &clicks[name]);
    Frame();
  }
  static GameObject* Go(const char* name) { return Ui::FindWidget(name); }
  static std::string FocusName() {
    GameObject* f = Ui::Focused();
    return f ? f->name : "(none)";
  }
  static void Key(KeyCode k, bool shift = false) {
    if (shift) Input::PushKey(KeyCode::LeftShift, true);
    Input::PushKey(k, true);
    Frame();
    Input::PushKey(k, false);
    if (shift) Input::PushKey(KeyCode::LeftShift, false);
    Frame();
  }
};

TEST_F(FocusTest, ArrowsAndDpadMoveToTheNearestButtonThatWay) {
  scope->preferred = {Handle<Selectable>(Go("A")->GetComponent<Button>())};
  EXPECT_EQ(FocusName(), "A");
  struct Step {
    KeyCode key;
    GamepadButton pad;
    const char* expect;
  };
  const Step steps[] = {
      {KeyCode::RightArrow, GamepadButton::Count, "B"},
      {KeyCode::RightArrow, GamepadButton::Count, "C"},
      {KeyCode::RightArrow, GamepadButton::Count, "C"},  // nothing further: focus stays
      {KeyCode::DownArrow, GamepadButton::Count, "F"},
      {KeyCode::LeftArrow, GamepadButton::Count, "E"},
      {KeyCode::DownArrow, GamepadButton::Count, "G"},
      {KeyCode::None, GamepadButton::DpadUp, "E"},
      {KeyCode::None, GamepadButton::DpadUp, "B"},
      {KeyCode::None, GamepadButton::DpadLeft, "A"},
  };
  for (const Step& s : steps) {
    if (s.key != KeyCode::None) {
      Key(s.key);
    } else {
      Input::PushGamepadButton(s.pad, true);
      Frame();
      Input::PushGamepadButton(s.pad, false);
      Frame();
    }
    EXPECT_EQ(FocusName(), s.expect);
  }
  // Straight ahead wins over a nearer button off to the side: from B down, E (hidden) is skipped for G.
  Go("E")->SetActive(false);
  Ui::SetFocus(Go("B"));
  Key(KeyCode::DownArrow);
  EXPECT_EQ(FocusName(), "G");
  // A button barely that way but far to the side loses to one further on in line:
  // from D right, H (a little right, well above) is passed for F.
  MakeButton("H", menu, {-150, 20}, {60, 40}, &clicks["H"]);
  Frame();
  Ui::SetFocus(Go("D"));
  Key(KeyCode::RightArrow);
  EXPECT_EQ(FocusName(), "F");
  for (const auto& [name, n] : clicks) EXPECT_EQ(n, 0) << name << ": moving focus pressed it";
}

TEST_F(FocusTest, TabWalksInReadingOrderAndShiftTabWalksBack) {
  EXPECT_EQ(FocusName(), "A") << "the first in reading order when nothing is chosen";
  std::string seen;
  for (int i = 0; i < 8; ++i) {
    Key(KeyCode::Tab);
    seen += FocusName();
  }
  EXPECT_EQ(seen, "BCDEFGAB");
  Key(KeyCode::Tab, true);
  EXPECT_EQ(FocusName(), "A");
  Key(KeyCode::Tab, true);
  EXPECT_EQ(FocusName(), "G") << "back past the first wraps to the last";
}

TEST_F(FocusTest, HiddenDisabledOrCoveredButtonsNeverTakeFocus) {
  scope->preferred = {Handle<Selectable>(Go("B")->GetComponent<Button>()), Handle<Selectable>(Go("C")->GetComponent<Button>())};
  Go("B")->GetComponent<Button>()->interactable = false;
  Go("D")->SetActive(false);
  // F lies under a later sibling that takes the press at its centre.
  Panel("Blocker", menu, {200, -100}, {200, 200});
  Frame();
  std::vector<std::string> order;
  for (GameObject* g : Ui::Focusable()) order.push_back(g->name);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "E", "G"}));
  EXPECT_FALSE(Ui::SetFocus(Go("B")));
  EXPECT_FALSE(Ui::SetFocus(Go("D")));
  EXPECT_FALSE(Ui::SetFocus(Go("F")));
  menu->SetActive(false);  // opened again: focus starts afresh
  Frame();
  menu->SetActive(true);
  EXPECT_EQ(FocusName(), "C") << "the first preferred button that can be pressed";
  Ui::SetFocus(Go("A"));
  Key(KeyCode::RightArrow);
  EXPECT_EQ(FocusName(), "C") << "the disabled B is passed over";
  scope->preferred.clear();
  // The focused button going away hands focus back to the scope's first choice.
  Go("C")->SetActive(false);
  EXPECT_EQ(FocusName(), "A");
  Go("A")->GetComponent<Button>()->interactable = false;
  EXPECT_EQ(FocusName(), "E");
}

TEST_F(FocusTest, ReturnSpaceAndPadAPressTheFocusedButtonAsAClickWould) {
  int ripples = 0;
  Button::onAnyPointerDown = [&ripples](Button&) { ++ripples; };
  Ui::SetFocus(Go("C"));
  Key(KeyCode::Return);
  Key(KeyCode::Space);
  Input::PushGamepadButton(GamepadButton::A, true);
  Frame();
  Frame();  // held: one press
  Input::PushGamepadButton(GamepadButton::A, false);
  Frame();
  Button::onAnyPointerDown = nullptr;
  EXPECT_EQ(clicks["C"], 3);
  EXPECT_EQ(ripples, 3) << "the press feedback of a click";
  EXPECT_EQ(clicks["A"] + clicks["B"], 0);
  // A button that closes its panel on the press: once, and focus leaves with the panel.
  Go("C")->GetComponent<Button>()->onClick.AddListener([this] { menu->SetActive(false); });
  Key(KeyCode::Return);
  EXPECT_EQ(clicks["C"], 4);
  EXPECT_EQ(Ui::Focused(), nullptr);
}

TEST_F(FocusTest, TheTopPanelOwnsFocusAndClosingItGivesTheOldFocusBack) {
  Ui::SetFocus(Go("F"));
  GameObject* popup = Panel("PopupPanel", canvasGo, {0, 0}, {1280, 720});  // a cover over the menu
  popup->AddComponent<FocusScope>();
  int cancels = 0, okays = 0;
  MakeButton("CancelBtn", popup, {-120, 0}, {160, 70}, &cancels);
  MakeButton("OkayBtn", popup, {120, 0}, {160, 70}, &okays)->action = "Confirm";
  Frame();
  EXPECT_EQ(FocusName(), "OkayBtn") << "a popup's accept button is where focus starts";
  Key(KeyCode::Tab);
  EXPECT_EQ(FocusName(), "CancelBtn");
  Key(KeyCode::Tab);
  EXPECT_EQ(FocusName(), "OkayBtn") << "Tab stays inside the top panel";
  EXPECT_FALSE(Ui::SetFocus(Go("A")));
  // Return presses the focused button only, not also the popup's Confirm-bound one.
  Key(KeyCode::Tab);
  Key(KeyCode::Return);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(okays, 0);
  popup->SetActive(false);
  EXPECT_EQ(FocusName(), "F");
}

TEST_F(FocusTest, TheMouseMovesFocusByHovering) {
  Ui::SetFocus(Go("A"));
  Input::PushMouseMove(Screen({640 + 200, 360 - 100}));  // over F
  Frame();
  EXPECT_EQ(FocusName(), "F");
  Input::PushMouseMove(Screen({640 + 500, 360 + 300}));  // the bare panel: focus stays
  Frame();
  EXPECT_EQ(FocusName(), "F");
}

TEST_F(FocusTest, WithoutAPanelTheKeysStayTheWorldsActions) {
  // A world canvas: buttons bound to Space, Tab and Return, and no focus scope.
  GameObject* world = GameObject::Create("ControlCanvas");
  world->AddComponent<Canvas>();
  int evolve = 0, list = 0, confirm = 0;
  MakeButton("EvolveBtn", world, {500, -250}, {100, 100}, &evolve)->action = "Evolve";
  MakeButton("SkillSelectBtn", world, {-500, 250}, {100, 100}, &list)->action = "SkillList";
  MakeButton("OkayBtn", world, {0, 0}, {100, 100}, &confirm)->action = "Confirm";
  menu->SetActive(false);
  Frame();
  EXPECT_EQ(Ui::TopFocusScope(), nullptr);
  EXPECT_EQ(Ui::Focused(), nullptr);
  Key(KeyCode::Space);
  Key(KeyCode::Tab);
  Key(KeyCode::Return);
  EXPECT_EQ(evolve, 1);
  EXPECT_EQ(list, 1);
  EXPECT_EQ(confirm, 1);
  // The arrows are the camera's then; no focus means nothing to move.
  Key(KeyCode::RightArrow);
  EXPECT_EQ(Ui::Focused(), nullptr);
}

TEST_F(FocusTest, AFrameIsDrawnRoundTheFocusedButton) {
  DrawList2D::overlayWanted = true;
  Ui::SetFocus(Go("B"));
  UiSystem::Render();
  const Rect b = Rt(Go("B"))->ScreenRect();
  int goldAbove = 0, goldBelow = 0;
  auto isFrame = [](const Quad2D& q) {  // the ring of the frame's own colour (its alpha breathes)
    return glm::all(glm::lessThan(glm::abs(glm::vec3(q.color) - glm::vec3(UiSystem::focusColor)), glm::vec3(0.01f)));
  };
  for (const Quad2D& q : DrawList2D::Overlay().quads()) {
    if (!isFrame(q)) continue;
    const float top = std::min(q.corners[0].y, q.corners[2].y), bottom = std::max(q.corners[0].y, q.corners[2].y);
    if (bottom <= b.min.y && top >= b.min.y - 12) ++goldAbove;
    if (top >= b.max.y && bottom <= b.max.y + 12) ++goldBelow;
  }
  EXPECT_EQ(goldAbove, 1);
  EXPECT_EQ(goldBelow, 1);
  menu->SetActive(false);
  UiSystem::Render();
  for (const Quad2D& q : DrawList2D::Overlay().quads())
    EXPECT_FALSE(isFrame(q)) << "a frame with nothing focused";
}

}  // namespace
}  // namespace yishou::ui

namespace yishou::ui {
namespace {

// Modal panels over a world: what the game opens while one shows waits its
// turn unseen; what a press on the top panel opens goes over it.
struct ModalTest : FocusTest {
  GameObject* Modal(const char* name, const char* closeName, int* closes, bool pauses = true) {
    GameObject* p = Panel(name, canvasGo, {0, 0}, {1280, 720});
    auto* s = p->AddComponent<FocusScope>();
    s->modal = true;
    s->pausesWorld = pauses;
    Button* b = MakeButton(closeName, p, {0, -200}, {200, 80}, closes);
    Handle<GameObject> h(p);
    b->onClick.AddListener([h] { if (GameObject* g = h.Get()) g->SetActive(false); });
    return p;
  }
  static bool Seen(GameObject* p) { return GroupStateOf(p).alpha > 0.99f && GroupStateOf(p).blocksRaycasts; }
  void SetUp() override {
    FocusTest::SetUp();
    menu->SetActive(false);  // the world: no scope below
    Frame();
  }
};

TEST_F(ModalTest, PanelsTheGameOpensTogetherShowOneAtATimeAndFocusEndsOnTheWorld) {
  int a = 0, b = 0, c = 0;
  GameObject* egg = Modal("EggPopPanel", "EggPopCloseBtn", &a);
  GameObject* boss = Modal("BossFightPanel", "ReturnBtn", &b);
  boss->GetComponent<FocusScope>()->closeButton = Handle<Selectable>(Go("ReturnBtn")->GetComponent<Selectable>());
  GameObject* card = Modal("LevelUpPanel", "LvUpCloseBtn", &c);
  Frame();
  EXPECT_TRUE(Seen(egg));
  EXPECT_FALSE(Seen(boss));
  EXPECT_FALSE(Seen(card));
  EXPECT_EQ(FocusName(), "EggPopCloseBtn");
  EXPECT_EQ(Time::timeScale, 0.f) << "a panel over the world holds it still";
  const char* order[] = {"ReturnBtn", "LvUpCloseBtn"};
  for (const char* next : order) {
    Key(KeyCode::Escape);
    EXPECT_EQ(FocusName(), next);
  }
  EXPECT_TRUE(Seen(card));
  Key(KeyCode::Escape);
  EXPECT_EQ(a + b + c, 3) << "Escape pressed each panel's way out once";
  EXPECT_EQ(Ui::Focused(), nullptr) << "the keys are the world's again";
  EXPECT_EQ(Time::timeScale, 1.f);
  // The hidden panels come back whole when opened again.
  egg->SetActive(true);
  Frame();
  EXPECT_TRUE(Seen(egg));
}

TEST_F(ModalTest, APanelOpenedFromTheTopOneGoesOverItAndHidesItUntilItCloses) {
  int closes = 0, settingsCloses = 0, escapeOnPause = 0;
  GameObject* pause = Modal("PausePanel", "ContinueBtn", &closes);
  GameObject* settings = Modal("SettingPanel", "SettingCloseBtn", &settingsCloses);
  settings->SetActive(false);
  Handle<GameObject> hs(settings);
  MakeButton("PauseSettingBtn", pause, {0, 0}, {200, 80}, &escapeOnPause)->onClick.AddListener([hs] { hs->SetActive(true); });
  Frame();
  ASSERT_TRUE(Ui::Press("PauseSettingBtn"));
  Frame();
  EXPECT_TRUE(Seen(settings)) << "the player's own step is not queued";
  EXPECT_FALSE(Seen(pause)) << "one shade at a time";
  EXPECT_EQ(FocusName(), "SettingCloseBtn");
  Key(KeyCode::Escape);
  EXPECT_FALSE(settings->activeSelf());
  EXPECT_TRUE(Seen(pause));
  EXPECT_EQ(settingsCloses, 1);
  EXPECT_EQ(closes, 0) << "one Escape closes one panel";
}

TEST_F(ModalTest, NoWidgetCoversTheTopPanelsCloseButtonAndEscapeReachesIt) {
  int closes = 0, props = 0;
  GameObject* map = Modal("MapPanel", "MapCloseBtn", &closes, false);
  GameObject* hud = GameObject::Create("ControlCanvas");
  hud->AddComponent<Canvas>()->sortingOrder = 10;
  MakeButton("PropBtn", hud, {0, -200}, {200, 80}, &props);  // right over the map's close button
  Frame();
  EXPECT_TRUE(Ui::WhyNotPressable(Go("MapCloseBtn")).empty()) << "the covering button steps aside";
  EXPECT_FALSE(Ui::WhyNotPressable(Go("PropBtn")).empty());
  Key(KeyCode::Escape);
  EXPECT_FALSE(map->activeSelf());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(props, 0);
  Frame();
  EXPECT_TRUE(Ui::WhyNotPressable(Go("PropBtn")).empty()) << "and comes back when the map closes";
}

TEST_F(ModalTest, APanelOpeningUnderARestingPointerLeavesTheFocusAlone) {
  int a = 0, b = 0;
  GameObject* p = Modal("GuidePanel", "GuideCloseBtn", &a);
  MakeButton("OtherBtn", p, {0, 100}, {200, 80}, &b)->action = "Confirm";
  p->SetActive(false);
  Input::PushMouseMove(Screen({640, 360 - 200}));  // rests where the close button will be
  Frame();
  p->SetActive(true);
  Frame();
  Input::PushMouseMove(Screen({640, 360 - 200}));  // a motion event that did not move (a window event)
  Frame();
  EXPECT_EQ(FocusName(), "OtherBtn");
  Input::PushMouseMove(Screen({641, 360 - 200}));  // a real move over it takes the focus
  Frame();
  EXPECT_EQ(FocusName(), "GuideCloseBtn");
}

}  // namespace
}  // namespace yishou::ui

namespace yishou::ui {
namespace {

TEST_F(FocusTest, ASliderTakesFocusAndLeftAndRightMoveItAsADragWould) {
  GameObject* row = Box("Row", menu, {0, -330}, {400, 30});
  auto* slider = row->AddComponent<Slider>();
  row->AddComponent<Image>();
  slider->minValue = 0, slider->maxValue = 2;
  slider->SetValueWithoutNotify(1);
  int changes = 0;
  slider->onValueChanged.AddListener([&changes](float) { ++changes; });
  Frame();
  ASSERT_TRUE(Ui::SetFocus(row));
  Key(KeyCode::RightArrow);
  EXPECT_FLOAT_EQ(slider->value(), 1.1f);
  Key(KeyCode::LeftArrow);
  Key(KeyCode::LeftArrow);
  EXPECT_FLOAT_EQ(slider->value(), 0.9f);
  EXPECT_EQ(changes, 3) << "each nudge is a change, as a drag's";
  EXPECT_EQ(FocusName(), "Row") << "left and right stay on the slider";
  Key(KeyCode::Return);
  EXPECT_FLOAT_EQ(slider->value(), 0.9f) << "Return does not jump it to where a click would land";
  Key(KeyCode::UpArrow);
  EXPECT_EQ(FocusName(), "G") << "up leaves it";
  // Whole numbers move a whole step at least.
  slider->wholeNumbers = true;
  slider->maxValue = 10;
  slider->SetValue(4);
  ASSERT_TRUE(Ui::SetFocus(row));
  Key(KeyCode::RightArrow);
  EXPECT_FLOAT_EQ(slider->value(), 5);
}

TEST_F(FocusTest, ACardTallerThanTheScreenIsDrawnSmallerUntilItFitsAndWholeAgainAfter) {
  GameObject* panel = Panel("BigPanel", canvasGo, {0, 0}, {1280, 720});
  auto* stretch = Rt(panel);
  stretch->anchorMin = {0, 0}, stretch->anchorMax = {1, 1}, stretch->sizeDelta = {0, 0};
  panel->AddComponent<FocusScope>();
  GameObject* card = Panel("Card", panel, {0, 0}, {900, 1000});
  MakeButton("CardCloseBtn", card, {0, 460}, {120, 60}, nullptr);
  Frame();
  Frame();
  const Rect r = Rt(card)->ScreenRect();
  EXPECT_GE(r.min.y, 0);
  EXPECT_LE(r.max.y, 720);
  EXPECT_TRUE(Ui::WhyNotPressable(Go("CardCloseBtn")).empty()) << Ui::WhyNotPressable(Go("CardCloseBtn"));
  Rt(card)->sizeDelta = {900, 600};  // it fits again: back to its own size
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(card->transform().localScale().x, 1);
}

}  // namespace
}  // namespace yishou::ui
