// The settings' controls page on its own: what a wait accepts, how it ends
// without binding anything (Esc, closing the page), a pad button bound, and
// the defaults restored.
#include "PanelFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/input/BindingsFile.h"
#include "game/menus/KeyBindPanel.h"
#include "game/menus/SettingPanel.h"

namespace yishou::test {
namespace {

struct KeyBindPanelTest : PanelFixture {
  KeyBindPanel* page = nullptr;
  void SetUp() override {
    PanelFixture::SetUp();
    BindingsFile::path.clear();  // nothing on disk
    Input::SetBindings(InputBindings::Defaults());
    SceneManager::Reset(true);
    SceneManager::Register(1, "Menu", [this] { NewCanvas(); });
    SceneManager::LoadScene(1);
    Ads(0);
    SettingPanel::Create(canvasGo, false);
    SettingPanel::Open();
    Frames(20);
    Press("KeyBindBtn");
    page = GameObject::Find("KeyBindPanel")->GetComponent<KeyBindPanel>();
  }
  void TearDown() override {
    Input::SetBindings(InputBindings::Defaults());
    PanelFixture::TearDown();
    SceneManager::Reset(true);
  }
  static GameObject* SettingBox() { return SettingPanel::Instance()->transform().Find("SettingBox")->gameObject(); }
  static void Key(KeyCode k) {
    Input::PushKey(k, true);
    Frames(1);
    Input::PushKey(k, false);
    Frames(1);
  }
};

TEST_F(KeyBindPanelTest, AWaitTakesOnlyItsKindAndEndsWithoutBindingOnEscOrClose) {
  ASSERT_TRUE(page->gameObject()->activeInHierarchy());
  EXPECT_FALSE(SettingBox()->activeSelf()) << "the page stands in for the settings box";
  Press("BindKey_MoveUp");
  Input::PushGamepadButton(GamepadButton::X, true);  // a pad button for a key row: still waiting
  Frames(1);
  EXPECT_EQ(page->listening(), "MoveUp");
  Key(KeyCode::Escape);
  EXPECT_EQ(page->listening(), "");
  EXPECT_EQ(page->tip(), "已取消");
  EXPECT_EQ(Input::bindings().moveUp, KeyCode::W);

  // Closing the page mid-wait gives the keys back: the next J bites again.
  Press("BindKey_Attack");
  Press("BindCloseBtn");
  EXPECT_FALSE(Input::capturing());
  EXPECT_TRUE(SettingBox()->activeSelf());
  Input::PushKey(KeyCode::J, true);
  Frames(1);
  EXPECT_TRUE(Input::GetActionDown("Attack"));
  EXPECT_EQ(Input::bindings().KeysOf("Attack"), std::vector<KeyCode>{KeyCode::J});
}

TEST_F(KeyBindPanelTest, APadButtonBindsAtOnceAndTheDefaultsComeBack) {
  Press("BindPad_Sprint");
  Input::PushGamepadButton(GamepadButton::Guide, true);
  Frames(1);
  EXPECT_EQ(Input::bindings().ButtonsOf("Sprint"), std::vector<GamepadButton>{GamepadButton::Guide});
  EXPECT_EQ(page->tip(), "「疾跑」已设为 Home");
  Input::PushGamepadButton(GamepadButton::Guide, false);
  Frames(1);
  Input::PushGamepadButton(GamepadButton::Guide, true);
  Frames(1);
  EXPECT_TRUE(Input::GetActionDown("Sprint")) << "the new button sprints in the same session";
  Press("BindDefaultsBtn");
  EXPECT_EQ(Input::bindings().ButtonsOf("Sprint"), std::vector<GamepadButton>{GamepadButton::Y});
  EXPECT_EQ(page->tip(), "已恢复默认按键");
}

}  // namespace
}  // namespace yishou::test
