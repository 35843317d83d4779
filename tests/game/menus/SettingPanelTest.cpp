// The settings panel: what it shows with nothing stored, the two-step
// quality choice, the mute switches, saving in the menu and in the world,
// and the desktop volume and interface-scale settings.
#include <cmath>

#include "PanelFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/data/OtherSetting.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/services/MusicManager.h"
#include "game/menus/SettingPanel.h"
#include "game/player/CameraCtrl.h"

namespace yishou::test {
namespace {

// Each scene's builder only makes a fresh canvas, so a test loads a scene, builds the panel on its
// canvas and then opens it. Frame rate, quality and interface scale are static and would outlive a
// test, which is why they are put back on both sides or in TearDown.
struct SettingPanelTest : PanelFixture {
  SettingPanel* panel = nullptr;
  void SetUp() override {
    PanelFixture::SetUp();
    SceneManager::Reset(true);
    SceneManager::Register(1, "Menu", [this] { NewCanvas(); });
    SceneManager::Register(2, "World", [this] { NewCanvas(); });
    // Neither start value matches the low preset (60 frames, level 1), so the first test can tell
    // that the panel applied it.
    Application::targetFrameRate = -1;
    QualitySettings::SetQualityLevel(0);
    PlayerTable::Instance().InitPlayerData(0, 0);
  }
  void TearDown() override {
    PanelFixture::TearDown();
    SceneManager::Reset(true);
    Application::targetFrameRate = -1;
    QualitySettings::SetQualityLevel(0);
    QualitySettings::viewDistanceShare = 1;
    QualitySettings::renderScale = QualitySettings::minRenderScale = 1;
    ui::Canvas::interfaceScale = 1;
  }
  // The scene has to be loaded first: its builder replaces canvasGo, and the panel must sit on the
  // new canvas. A second call in one test points panel at the new scene's panel.
  void InScene(int index, bool inWorld) {
    SceneManager::LoadScene(index);
    Ads(0);
    panel = SettingPanel::Create(canvasGo, inWorld);
  }
  // A failed ASSERT leaves only this helper, and the calling test runs on.
  void Show() {
    SettingPanel::Open();  // the settings button's action
    ASSERT_TRUE(panel->gameObject()->activeSelf());
    Frames(20);
  }
  static float Value(const Handle<ui::Slider>& s) { return s->value(); }
};

// The order of the steps matters. The 60 frame cap is visible only before the first switch is
// touched, since both presets give 30 once chosen by hand.
TEST_F(SettingPanelTest, NothingStoredShowsLowQualityAndTheBeastsCamera) {
  InScene(1, false);
  Show();
  EXPECT_TRUE(panel->Low->isOn());
  EXPECT_FALSE(panel->High->isOn());
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(Application::targetFrameRate, 60) << "the low preset starts at 60";
  EXPECT_EQ(QualitySettings::resolutionWidth, 1600);
  EXPECT_FLOAT_EQ(Value(panel->Sensitive), 2);
  // The camera sliders read a cub's values: the beast's own framing, whatever its size.
  EXPECT_FLOAT_EQ(Value(panel->Distance), keys::cameraDis.def);
  EXPECT_FLOAT_EQ(Value(panel->Hight), keys::cameraHight.def);
  EXPECT_FLOAT_EQ(Value(panel->View), 80);
  // This must be checked before the first SetIsOn, which writes the key.
  EXPECT_FALSE(PlayerPrefs::HasKey("Quality")) << "showing stores nothing";

  panel->High->SetIsOn(true);
  // The stored value and the engine's level run opposite ways: high stores 1 and sets level 0, low
  // stores 0 and sets level 1.
  EXPECT_EQ(Read(keys::Quality), 1);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_EQ(QualitySettings::resolutionWidth, 2400);
  EXPECT_EQ(Application::targetFrameRate, 30);
  EXPECT_FLOAT_EQ(QualitySettings::minRenderScale, 1) << "the high preset always draws the scene whole";
  // Setting the scale by hand stands in for a run of late frames. The high preset has to raise the
  // scale itself as well as its lower limit, or the scene would still be drawn at 0.7 right after
  // the switch.
  QualitySettings::renderScale = 0.7f;  // shrunk while on the low preset
  panel->Low->SetIsOn(true);
  EXPECT_LT(QualitySettings::minRenderScale, 1) << "the low preset lets the scene shrink while frames run late";
  panel->High->SetIsOn(true);
  EXPECT_FLOAT_EQ(QualitySettings::renderScale, 1) << "choosing high restores the whole scene at once";
  panel->Low->SetIsOn(true);
  EXPECT_FALSE(panel->High->isOn());
  EXPECT_EQ(Read(keys::Quality), 0);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(Application::targetFrameRate, 30) << "switching low on again caps at 30";
  EXPECT_FLOAT_EQ(QualitySettings::viewDistanceShare, QualityPreset::Low().viewShare);
}

// The choice is written before the panel exists and Show is never called, so creating the panel is
// what applies it. The cap of 30 differs from the -1 left by SetUp.
TEST_F(SettingPanelTest, AStoredHighChoiceIsAppliedWhenTheSceneStarts) {
  Write(keys::Quality, 1);
  InScene(2, true);
  EXPECT_TRUE(panel->High->isOn());
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_EQ(Application::targetFrameRate, 30);
  EXPECT_FLOAT_EQ(QualitySettings::viewDistanceShare, 1);
}

TEST_F(SettingPanelTest, MuteSwitchesFlipZeroAndOneOnly) {
  InScene(1, false);
  // The values 2 and -1 rule out a shortcut: 1 - x would turn 2 into -1, and a logical not would
  // turn it into 0, while both must stay as they are.
  struct Case { int stored, after; } cases[] = {{0, 1}, {1, 0}, {2, 2}, {-1, -1}};
  for (auto c : cases) {
    Write(keys::MusicMute, c.stored);
    Write(keys::SoundMute, c.stored);
    panel->MusicMuteUnmute();
    panel->SounduteUnmute();
    EXPECT_EQ(Read(keys::MusicMute), c.after) << "stored " << c.stored;
    EXPECT_EQ(Read(keys::SoundMute), c.after) << "stored " << c.stored;
  }
}

TEST_F(SettingPanelTest, TheChannelsFollowTheSwitchesAndVolumesWhileShown) {
  // The manager is made before the scene loads and must still be the instance afterwards, so it
  // has to survive the load.
  auto* mm = GameObject::Create("MusicManager")->AddComponent<MusicManager>();
  InScene(1, false);
  ASSERT_EQ(MusicManager::Instance(), mm);
  Show();
  panel->MusicVolume->SetValue(0.5f);
  EXPECT_FLOAT_EQ(Read(keys::MusicVolume), 0.5f) << "a desktop slider stores as it moves";
  Frames(2);
  EXPECT_FLOAT_EQ(mm->audioSource[0]->volume(), MusicManager::MusicVolume());
  // The slider is a share of the table's own music volume, not the final loudness: at 0.5 the
  // channel plays at half of BgmVolume.
  EXPECT_FLOAT_EQ(MusicManager::MusicVolume(), OtherSetting::Instance().BgmVolume * 0.5f);
  // Written straight to the store, past the panel's switch. Both the channel and the button's
  // picture must pick it up from there within two frames.
  Write(keys::MusicMute, 7);  // any value but 0 mutes
  Frames(2);
  EXPECT_FLOAT_EQ(mm->audioSource[0]->volume(), 0);
  EXPECT_EQ(panel->MusicmuteButton->GetComponent<ui::Image>()->sprite, panel->Off);
  // The second channel does not obey the music switch.
  EXPECT_GT(mm->audioSource[1]->volume(), 0);
}

TEST_F(SettingPanelTest, SavingInTheMenuStoresWithoutApplying) {
  GameObject* camGo = GameObject::Create("Main Camera");
  auto* rig = camGo->AddComponent<VirtualCameraRig>();
  auto* cam = camGo->AddComponent<CameraCtrl>();
  cam->VirtualCamera = Handle<VirtualCameraRig>(rig);
  // The camera has to outlive both scene loads, so that the same rig can be compared in the menu
  // and in the world.
  DontDestroyOnLoad(camGo);
  InScene(1, false);
  Frames(1);
  const float before = rig->follow.CameraDistance;
  Show();
  panel->Distance->SetValue(11);
  panel->View->SetValue(150);
  panel->Sensitive->SetValue(3.5f);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Distance"), 11) << "moving a slider stores it, as the volumes do";
  Press("SaveSettingBtn");
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Distance"), 11);
  EXPECT_FLOAT_EQ(Read(keys::View), 150);
  EXPECT_FLOAT_EQ(Read(keys::Sensitive), 3.5f);
  EXPECT_FLOAT_EQ(rig->follow.CameraDistance, before) << "the menu does not apply them";

  InScene(2, true);
  Show();
  EXPECT_FLOAT_EQ(Value(panel->Distance), 11) << "the stored values show next time";
  panel->Distance->SetValue(9);
  // 6 is a cub's default distance, so a setting of 9 gives 1.5 times the framing measured at the
  // start, and 11 gives about 1.83 times.
  EXPECT_FLOAT_EQ(rig->follow.CameraDistance, before * 9 / 6) << "the world's camera follows the slider as it moves";
  panel->gameObject()->SetActive(false);  // closed without saving: kept all the same
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Distance"), 9);
  Show();
  panel->Distance->SetValue(11);
  Press("SaveSettingBtn");
  EXPECT_FLOAT_EQ(rig->follow.CameraDistance, before * 11 / 6) << "the world applies at once";
  // The 150 was stored in the menu and reaches the lens only here. It is cut by the low preset's
  // share because no quality was ever stored.
  EXPECT_FLOAT_EQ(rig->farClipPlane, 150 * QualityPreset::Low().viewShare);
}

TEST_F(SettingPanelTest, TheInterfaceScaleIsKeptInItsRange) {
  // NaN needs a case of its own: it compares false with both limits, so a plain clamp would let it
  // through. The other two odd values go to the nearest limit, 9 to 1.5 and 0.1 to 0.75.
  struct Case { float stored, used; } cases[] = {{1.2f, 1.2f}, {9, 1.5f}, {0.1f, 0.75f}, {std::nanf(""), 1}};
  for (auto c : cases) {
    // The odd value stays in the store as written; the range is applied on reading.
    Write(keys::UiScale, c.stored);
    EXPECT_FLOAT_EQ(SettingPanel::StoredUiScale(), c.used) << c.stored;
  }
  InScene(1, false);
  Show();
  // The last case above leaves NaN stored, so the panel also opens here from an unusable value.
  panel->UiScale->SetValue(1.25f);
  EXPECT_FLOAT_EQ(ui::Canvas::interfaceScale, 1.25f);
  EXPECT_FLOAT_EQ(Read(keys::UiScale), 1.25f);
}

}  // namespace
}  // namespace yishou::test
