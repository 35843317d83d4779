// The settings panel of the menu and of the world: music and sound switches,
// the two-step quality choice (quality level, resolution, frame-rate cap),
// the four camera and touch sliders with their save button, and in the world
// the way back from a realm to the main world and back to the menu.
//
// On the desktop the panel also holds music and sound volume sliders and an
// interface scale, stored under keys of their own so the switches keep their
// meaning; those apply the moment they move and are remembered. The quality
// choice maps to a desktop preset (render cost: view distance share, outline
// detail, frame cap, and on the low one a render scale that gives way while
// frames run late); a phone-sized full-screen resolution is only asked for
// while the window is already full screen, so a desktop window keeps its size.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/data/PrefKeys.h"

namespace yishou {

// What a quality choice costs on the desktop.
struct QualityPreset {
  int qualityLevel = 1;   // index into the project's presets (0 the richer one)
  int width = 1600, height = 720;
  float viewShare = 0.7f;  // share of "View" the camera draws to
  bool outlines = false;   // silhouette pass on enemies and the player
  float minRenderScale = 1;  // how far the 3D scene may shrink while frames run late
  bool shadows = true;       // soft shadows under the creatures
  float particles = 1;       // share of every effect's particles
  bool grass = true;         // grass and flowers scattered near the camera
  // Low drops the grass, half the particles, the outlines and a little view distance.
  static QualityPreset Low() { return {1, 1600, 720, 0.7f, false, 0.7f, true, 0.5f, false}; }
  static QualityPreset High() { return {0, 2400, 1080, 1.f, true, 1.f, true, 1.f, true}; }
  static const QualityPreset& Current();  // by QualitySettings' level
};

class SettingPanel : public Component {
 public:
  static constexpr const char* kTypeName = "SettingPanel";
  static constexpr float kUiScaleMin = 0.75f, kUiScaleMax = 1.5f;

  SpritePtr On, Off;
  Handle<ui::Button> MusicmuteButton, SoundmuteButton;
  Handle<ui::Button> CloseBtn, TranslateBtn, HomeBtn, SaveSettingBtn;
  Handle<ui::Toggle> Low, High;
  Handle<ui::Slider> Sensitive, Distance, Hight, View;
  Handle<ui::Button> BackHomeBtn;
  Handle<GameObject> HomePanel;
  Handle<ui::Slider> MusicVolume, SoundVolume, UiScale;  // desktop additions
  bool inWorld = false;

  // The panel of the loaded scene, or null.
  static SettingPanel* Instance();
  // Builds the panel (hidden) under `canvas`; `inWorld` adds the return and home buttons.
  static SettingPanel* Create(GameObject* canvas, bool inWorld);
  // Shows the panel (the settings button's action).
  static void Open();

  void InitData();
  static void ResolutionRatio(int value);
  void CheckMusic();
  void CheckSound();
  void MusicMuteUnmute();
  void SounduteUnmute();
  void Home();
  void SaveSetting();
  void ApplyCamera();  // the camera's values as stored, to the world's camera
  void ReturnToMainWorld();
  void BackHome();

  // Applies a quality choice: level, resolution, frame cap and the desktop preset.
  static void ApplyQuality(bool high, int frameCap);
  // The stored volumes and interface scale, applied at start-up and on every change.
  static void ApplyDesktopSettings();
  static float StoredUiScale();  // clamped to [kUiScaleMin, kUiScaleMax]

  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void BindButtons();
  static inline Handle<SettingPanel> instance_;
};

}  // namespace yishou
