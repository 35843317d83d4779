/*
 * Builds the settings panel in code and ties its controls to stored preferences, which it applies
 * to sound, rendering, camera and interface scale. Create makes the hidden widgets, binds their
 * listeners and then loads the stored values through InitData, which runs again at each showing.
 * Slider and quality changes are stored and applied as they happen, while the mute switches change
 * only the stored flag and FixedUpdate carries it to the sound channels. In the world the panel
 * also offers the way back to the main world and, after a confirmation, to the menu.
 */
#include "game/menus/SettingPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/GroundDetail.h"
#include "engine/render/Outline.h"
#include "engine/render/Particles.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "game/data/Localization.h"
#include "game/data/PlayerTable.h"
#include "game/data/SharedTools.h"
#include "game/host/ADManager.h"
#include "game/services/MusicManager.h"
#include "game/menus/KeyBindPanel.h"
#include "game/player/CameraCtrl.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/UICanvasControllerInput.h"
#include "game/services/TipLine.h"
#include "game/world/GameManager.h"
#include "game/world/LevelMgr.h"
#include "game/world/SceneCtrl.h"

namespace yishou {
namespace {

using ui::UiBuild;

// Compared with the active scene index and also passed to LoadNextLv, so both must number the
// scenes alike.
constexpr int kMenuScene = 1;

// The channel volumes the switches and the desktop volume sliders allow.
float ChannelVolume(int player) {
  // Channel 0 is the music, any other the sound effects. Mute overrides the volume without
  // changing it, so unmuting brings back the level set before.
  if (player == 0) return Read(keys::MusicMute) != 0 ? 0.f : MusicManager::MusicVolume();
  return Read(keys::SoundMute) != 0 ? 0.f : MusicManager::SoundVolume();
}

void SetChannel(int player, float volume) {
  MusicManager* m = MusicManager::Instance();
  // A missing manager, or one with too few sources, leaves the volume as it is; the callers set it
  // again later.
  if (!m || player >= int(m->audioSource.size())) return;
  if (AudioSource* src = m->audioSource[size_t(player)].Get()) src->SetVolume(volume);
}

// A mute switch flips between 0 and 1 only; any other stored value is left as it is.
void FlipMute(const keys::IntKey& key) {
  MusicManager::PlaySound(Sound::ButtonClick);
  // Only the preference changes here; the volume and the switch picture follow when CheckMusic and
  // CheckSound next read it.
  const int v = Read(key);
  if (v == 0)
    Write(key, 1);
  else if (v == 1)
    Write(key, 0);
  PlayerPrefs::Save();
}

// A row: a label on the left and room for a control.
GameObject* Row(GameObject* parent, const char* label, float y) {
  GameObject* row = UiBuild::Box(std::string("Row_") + label, parent, {0.5f, 1}, {0, y}, {860, 52});
  GameObject* name = UiBuild::Box("Name", row, {0, 0.5f}, {90, 0}, {180, 52});
  UiBuild::Label(name, label, 28, {1, 0.92f, 0.7f, 1}, ui::TextAnchor::MiddleLeft);
  return row;
}

// Builds a labelled slider whose value text follows it. The number of decimals affects only the
// text: with 1, a value of 7.46 reads 7.5 while the slider keeps 7.46.
ui::Slider* SliderRow(GameObject* parent, const char* label, const char* name, float y, float lo, float hi,
                      int decimals) {
  GameObject* row = Row(parent, label, y);
  ui::Slider* s = UiBuild::MakeSlider(name, row, {0.5f, 0.5f}, {40, 0}, {460, 22}, lo, hi);
  GameObject* valueBox = UiBuild::Box("Value", row, {1, 0.5f}, {-60, 0}, {120, 52});
  ui::Text* value = UiBuild::Label(valueBox, "", 26, glm::vec4(1), ui::TextAnchor::MiddleRight);
  Handle<ui::Text> v(value);
  Handle<ui::Slider> sh(s);
  // Reads the value from the slider instead of the argument, and holds both widgets by handle so
  // that a call after either is gone does nothing.
  auto show = [v, sh, decimals](float) {
    ui::Text* t = v.Get();
    ui::Slider* sl = sh.Get();
    if (!t || !sl) return;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, double(sl->value()));
    t->text = buf;
  };
  s->onValueChanged.AddListener(show);
  return s;
}

// Invoking the event runs every listener on the slider, not just the label's. Once BindButtons has
// run, the volume and scale sliders therefore store and apply their value here too, while the
// camera sliders' listener stops at its comparison.
void ShowValue(ui::Slider* s) {
  if (s) s->onValueChanged.Invoke(s->value());  // refresh the value label
}

void SetSlider(Handle<ui::Slider>& h, float v) {
  if (auto* s = h.Get()) {
    // Sets the value silently and then notifies once by hand, so the label is refreshed even when
    // the value has not changed.
    s->SetValueWithoutNotify(v);
    ShowValue(s);
  }
}

}  // namespace

// ------------------------------------------------------------ presets

const QualityPreset& QualityPreset::Current() {
  // Both presets are built once, on first use. Any quality level other than the high preset's
  // counts as low.
  static const QualityPreset low = Low(), high = High();
  return QualitySettings::GetQualityLevel() == high.qualityLevel ? high : low;
}

// ------------------------------------------------------------ panel

SettingPanel* SettingPanel::Instance() { return instance_.Get(); }

void SettingPanel::Awake() { instance_ = Handle<SettingPanel>(this); }

void SettingPanel::OnDestroy() {
  // Clears the registration only if it is still this panel's, so destroying an old panel does not
  // unregister a newer one.
  if (instance_.Get() == this) instance_ = {};
}

// Activating the object leads to OnEnable, which reloads the values; without a registered panel
// nothing happens.
void SettingPanel::Open() {
  if (SettingPanel* p = Instance()) p->gameObject()->SetActive(true);
}

// Takes 1 for 1600x720 or 2 for 2400x1080; any other value changes nothing.
void SettingPanel::ResolutionRatio(int value) {
  int w = 0, h = 0;
  if (value == 2) w = 2400, h = 1080;
  else if (value == 1) w = 1600, h = 720;
  else return;
  // A desktop window keeps the size the player gave it; the preset's
  // resolution is asked for only where the game already fills the screen.
  if (Screen::fullScreen) Screen::SetResolution(w, h, true);
  // Recorded in a window as well, where the screen itself was not asked to change.
  QualitySettings::resolutionWidth = w;
  QualitySettings::resolutionHeight = h;
}

// Applies a preset without storing the choice: the toggles write the Quality key themselves before
// calling this, and InitData calls it with what it has read.
void SettingPanel::ApplyQuality(bool high, int frameCap) {
  const QualityPreset p = high ? QualityPreset::High() : QualityPreset::Low();
  QualitySettings::SetQualityLevel(p.qualityLevel);
  ResolutionRatio(high ? 2 : 1);
  Application::targetFrameRate = frameCap;
  QualitySettings::viewDistanceShare = p.viewShare;
  QualitySettings::minRenderScale = p.minRenderScale;
  // Raises the current scale to the preset's floor but never lowers it: with a floor of 0.8, a
  // scale of 0.6 becomes 0.8 and 0.9 stays.
  QualitySettings::renderScale = std::max(QualitySettings::renderScale, p.minRenderScale);
  // The view distance is the player's own setting, not part of the preset, so it is read from the
  // preferences and handed to the camera again after the preset's share is set.
  if (CameraCtrl* cam = CameraCtrl::Instance()) cam->SetFarClip(Read(keys::View));
  if (OutlineEffect* fx = OutlineEffect::Instance()) fx->SetEnabled(p.outlines);
  BlobShadow::SetEnabled(p.shadows);
  ParticleSystem::budget = p.particles;
  GroundDetail::grass = p.grass;
}

float SettingPanel::StoredUiScale() {
  const float v = Read(keys::UiScale);
  // std::clamp would let a NaN through, so non-finite values are caught first and give 1; an
  // infinite one also gives 1, not the maximum.
  return std::isfinite(v) ? std::clamp(v, kUiScaleMin, kUiScaleMax) : 1.f;
}

// Works from the stored values alone, so a slider has to write its key before calling this.
void SettingPanel::ApplyDesktopSettings() {
  SetChannel(0, ChannelVolume(0));
  SetChannel(1, ChannelVolume(1));
  ui::Canvas::interfaceScale = StoredUiScale();
}

// Brings the widgets in line with the preferences. The toggles are set without notifying, because
// their listeners would write the quality key and apply the preset a second time; ApplyQuality is
// called directly instead.
void SettingPanel::InitData() {
  if (Read(keys::Quality) != 0) {
    if (auto* t = High.Get()) t->SetIsOnWithoutNotify(true);
    if (auto* t = Low.Get()) t->SetIsOnWithoutNotify(false);
    ApplyQuality(true, 30);
  } else {
    if (auto* t = Low.Get()) t->SetIsOnWithoutNotify(true);
    if (auto* t = High.Get()) t->SetIsOnWithoutNotify(false);
    ApplyQuality(false, 60);
  }
  SetSlider(Sensitive, Read(keys::Sensitive));
  SetSlider(Distance, ReadDistance());
  SetSlider(Hight, ReadHight());
  SetSlider(View, Read(keys::View));
  // A stored volume outside 0 to 1 is also repaired in the preferences: 1.4 is clamped to 1, and
  // the refresh in SetSlider runs the bound listener, which writes the 1 back.
  SetSlider(MusicVolume, std::clamp(Read(keys::MusicVolume), 0.f, 1.f));
  SetSlider(SoundVolume, std::clamp(Read(keys::SoundVolume), 0.f, 1.f));
  SetSlider(UiScale, StoredUiScale());
  CheckMusic();
  CheckSound();
}

void SettingPanel::OnEnable() {
  InitData();
  ADManager::Instance()->showInsertDelay(0.8f, 9);
  // Starting from a tenth of the size at each showing gives the tween something to grow from; it
  // reaches full size in 0.3 s.
  transform().SetLocalScale(glm::vec3(0.1f));
  DOScale(transform(), 1.f, 0.3f);
}

void SettingPanel::CheckMusic() {
  SetChannel(0, ChannelVolume(0));
  // The picture shows the state of the sound: the Off sprite while muted, the On sprite otherwise.
  if (auto* b = MusicmuteButton.Get())
    if (auto* img = b->GetComponent<ui::Image>()) img->sprite = Read(keys::MusicMute) != 0 ? Off : On;
}

void SettingPanel::CheckSound() {
  SetChannel(1, ChannelVolume(1));
  if (auto* b = SoundmuteButton.Get())
    if (auto* img = b->GetComponent<ui::Image>()) img->sprite = Read(keys::SoundMute) != 0 ? Off : On;
}

// Polling makes a flipped mute flag take effect at the next fixed step, so the mute handlers need
// not touch the audio or the pictures.
void SettingPanel::FixedUpdate() {
  CheckMusic();
  CheckSound();
}

void SettingPanel::MusicMuteUnmute() { FlipMute(keys::MusicMute); }
void SettingPanel::SounduteUnmute() { FlipMute(keys::SoundMute); }

// Only opens the confirmation; leaving happens in BackHome, on the popup's own button. HomePanel
// stays empty when the panel was built for the menu.
void SettingPanel::Home() {
  MusicManager::PlaySound(Sound::ButtonClick);
  if (GameObject* g = HomePanel.Get()) g->SetActive(true);
  ADManager::Instance()->showInsertDelay(0.8f, 10);
}

void SettingPanel::BackHome() {
  MusicManager::PlaySound(Sound::ButtonClick);
  LevelMgr::Instance()->LoadNextLv(kMenuScene);
}

void SettingPanel::SaveSetting() {
  gameObject()->SetActive(false);
  MusicManager::PlaySound(Sound::ButtonClick);
  // Writes the four camera values as the sliders show them, without first comparing them with the
  // stored ones as the sliders' own listeners do.
  if (auto* s = Sensitive.Get()) Write(keys::Sensitive, s->value());
  if (auto* s = Distance.Get()) PlayerPrefs::SetFloat(keys::Distance, s->value());
  if (auto* s = Hight.Get()) PlayerPrefs::SetFloat(keys::Hight, s->value());
  if (auto* s = View.Get()) Write(keys::View, s->value());
  PlayerPrefs::Save();
  ApplyCamera();
  if (SceneManager::activeSceneIndex() != kMenuScene)
    TipLine::Tip("设置已保存!");
}

void SettingPanel::ApplyCamera() {
  // The menu only stores them; the world's own set-up reads them.
  if (SceneManager::activeSceneIndex() == kMenuScene) return;
  // The input and the camera are looked up separately, so the absence of one does not keep the
  // other from being updated.
  if (auto* c = UICanvasControllerInput::Instance()) c->Sensitivity = Read(keys::Sensitive);
  if (CameraCtrl* cam = CameraCtrl::Instance()) {
    cam->CameraAdjust();  // the distance and height settings scale the beast's framing
    cam->SetFarClip(Read(keys::View));
  }
}

// Closes the panel, restores the main world and moves the player to the landing place for the
// current level. The sky and the facing follow a second later.
void SettingPanel::ReturnToMainWorld() {
  gameObject()->SetActive(false);
  MusicManager::PlaySound(Sound::ButtonClick);
  // Out of the realm by this way too: left at 1, the marker would keep the dragon
  // and the egg away from the main world until some exit portal was used.
  Write(keys::InBossRoom, 0);
  SceneCtrl* sc = SceneCtrl::Instance();
  if (!sc) return;
  // Loading cover, main world on and realms off, the player free, the portals the level allows.
  sc->InitScene(true);
  GameObject* player = sc->Player.Get();
  Transform* born = sc->GetBornPoint(PlayerTable::Instance().lv);
  // Both are needed before anything is moved; if either is missing, the world has been switched
  // but the player stays put.
  if (!player || !born) return;
  const glm::vec3 at = sc->SafeLanding(PlayerTable::Instance().lv);
  player->transform().SetPosition(at);
  SceneCtrl::LandingGrace(at);
  // A fall begun before the move would otherwise go on at its old speed from the landing place.
  if (PlayerCtrl* pc = PlayerCtrl::Instance()) pc->_verticalVelocity = 0;
  Physics::SyncTransforms();
  // The callback runs a second later, when the scene may be gone, so it holds handles and checks
  // each object again. The birth point gives only the facing; the position came from SafeLanding.
  Handle<SceneCtrl> scH(sc);
  Handle<GameObject> playerH(player);
  Handle<GameObject> bornH(born->gameObject());
  TimeManager::DelayCallBack(1, [scH, playerH, bornH] {
    if (SceneCtrl* s = scH.Get()) s->SetSky(0);
    GameObject* p = playerH.Get();
    GameObject* b = bornH.Get();
    if (p && b) p->transform().SetRotation(b->transform().rotation());
  });
}

// Call this once per panel, after the widget handles are filled. A second call would double each
// listener, and one click on a mute switch would then go from 0 to 1 and straight back to 0.
void SettingPanel::BindButtons() {
  Handle<SettingPanel> self(this);
  // Empty handles are skipped, which is how a panel built for the menu does without the return and
  // home buttons.
  auto bind = [self](Handle<ui::Button>& b, void (SettingPanel::*fn)()) {
    if (auto* btn = b.Get())
      btn->onClick.AddListener([self, fn] {
        if (auto* p = self.Get()) (p->*fn)();
      });
  };
  bind(MusicmuteButton, &SettingPanel::MusicMuteUnmute);
  bind(SoundmuteButton, &SettingPanel::SounduteUnmute);
  bind(SaveSettingBtn, &SettingPanel::SaveSetting);
  bind(TranslateBtn, &SettingPanel::ReturnToMainWorld);
  bind(HomeBtn, &SettingPanel::Home);
  bind(BackHomeBtn, &SettingPanel::BackHome);
  // Closing undoes nothing: slider and toggle changes were already stored when they were made.
  if (auto* b = CloseBtn.Get())
    b->onClick.AddListener([self] {
      MusicManager::PlaySound(Sound::ButtonClick);
      if (auto* p = self.Get()) p->gameObject()->SetActive(false);
    });
  if (auto* t = Low.Get())
    t->onValueChanged.AddListener([](bool on) {
      // Switching between grouped toggles can notify the one going off as well; only the one going
      // on may write the quality.
      if (!on) return;
      Write(keys::Quality, 0);
      ApplyQuality(false, 30);
    });
  if (auto* t = High.Get())
    t->onValueChanged.AddListener([](bool on) {
      if (!on) return;
      Write(keys::Quality, 1);
      ApplyQuality(true, 30);
    });
  // The desktop sliders apply and store the moment they move.
  auto live = [](Handle<ui::Slider>& h, const keys::FloatKey& key) {
    // The listener keeps a reference to the key, so pass only keys that live as long as the
    // program, never a temporary.
    if (auto* s = h.Get())
      s->onValueChanged.AddListener([&key](float v) {
        Write(key, v);
        ApplyDesktopSettings();
      });
  };
  live(MusicVolume, keys::MusicVolume);
  live(SoundVolume, keys::SoundVolume);
  live(UiScale, keys::UiScale);
  // The camera's sliders too: the view follows as they move, and what the
  // player set stays set (the panel showing its values writes nothing: a
  // beast's own framing holds until the player moves a slider).
  auto camera = [self](Handle<ui::Slider>& h, float (*now)(), void (*store)(float)) {
    if (auto* s = h.Get())
      s->onValueChanged.AddListener([self, now, store](float v) {
        // The stored value is read afresh at each event. A refresh from SetSlider brings the value
        // just read, so the difference is 0 and nothing is written; a move from 6 to 6.5 is stored
        // and then applied.
        if (std::abs(v - now()) < 1e-4f) return;
        store(v);
        if (SettingPanel* p = self.Get()) p->ApplyCamera();
      });
  };
  // Each pair reads and writes one setting the same way as InitData and SaveSetting do; change all
  // three together, or the slider would compare against a different value from the one it stores.
  camera(Sensitive, [] { return Read(keys::Sensitive); }, [](float v) { Write(keys::Sensitive, v); });
  camera(Distance, ReadDistance, [](float v) { PlayerPrefs::SetFloat(keys::Distance, v); });
  camera(Hight, ReadHight, [](float v) { PlayerPrefs::SetFloat(keys::Hight, v); });
  camera(View, [] { return Read(keys::View); }, [](float v) { Write(keys::View, v); });
}

// Builds the panel under the canvas and returns it still hidden. inWorld adds the button back to
// the main world and the one to the menu with its confirmation.
SettingPanel* SettingPanel::Create(GameObject* canvas, bool inWorld) {
  GameObject* root = UiBuild::Cover("SettingPanel", canvas, {0, 0, 0, 0.6f});
  root->SetActive(false);  // built hidden: creating it is not a showing
  GameObject* box = UiBuild::Box("SettingBox", root, {0.5f, 0.5f}, {0, 0}, {960, 680}, "UI/Panel");
  GameObject* title = UiBuild::Box("Title", box, {0.5f, 1}, {0, -42}, {300, 60});
  UiBuild::Label(title, "设置", 40, {1, 0.88f, 0.5f, 1});
  Localization::BuildToggles(UiBuild::Box("Language", box, {0, 1}, {0, 0}, {0, 0}), {0, 1}, {56, -42});
  auto* p = root->AddComponent<SettingPanel>();
  instance_ = Handle<SettingPanel>(p);  // a hidden object wakes only when first shown
  p->inWorld = inWorld;
  p->On = ui::SpriteFactory::Get("UI/SwitchOn");
  p->Off = ui::SpriteFactory::Get("UI/SwitchOff");
  p->CloseBtn = Handle<ui::Button>(UiBuild::TextButton("SettingCloseBtn", box, {1, 1}, {-80, -42}, {120, 56}, "关闭", 26));

  GameObject* sound = Row(box, "音乐", -110);
  // The switches carry no text because CheckMusic and CheckSound swap their pictures to show the
  // state.
  p->MusicmuteButton = Handle<ui::Button>(UiBuild::TextButton("MusicmuteButton", sound, {0, 0.5f}, {250, 0}, {110, 48}, "", 24, "UI/SwitchOn"));
  GameObject* fxName = UiBuild::Box("SoundName", sound, {0.5f, 0.5f}, {70, 0}, {140, 52});
  UiBuild::Label(fxName, "音效", 28, {1, 0.92f, 0.7f, 1}, ui::TextAnchor::MiddleLeft);
  p->SoundmuteButton = Handle<ui::Button>(UiBuild::TextButton("SoundmuteButton", sound, {0.5f, 0.5f}, {200, 0}, {110, 48}, "", 24, "UI/SwitchOn"));

  GameObject* quality = Row(box, "画质", -170);
  ui::Toggle* low = UiBuild::MakeToggle("Low", quality, {0, 0.5f}, {220, 0}, "流畅");
  ui::Toggle* high = UiBuild::MakeToggle("High", quality, {0.5f, 0.5f}, {40, 0}, "高清");
  // The group ties the two quality toggles together as alternatives; which one is on is decided
  // later, by InitData.
  auto* group = quality->AddComponent<ui::ToggleGroup>();
  low->SetGroup(group);
  high->SetGroup(group);
  p->Low = Handle<ui::Toggle>(low);
  p->High = Handle<ui::Toggle>(high);
  // Up looks up; this turns it round for players used to a flight stick.
  ui::Toggle* invert = UiBuild::MakeToggle("InvertLookToggle", quality, {1, 0.5f}, {-150, 0}, "反转上下");
  // Read once while building, and not refreshed by InitData as the other controls are; a change is
  // stored at once by the listener below.
  invert->SetIsOnWithoutNotify(Read(keys::InvertLook) != 0);
  invert->onValueChanged.AddListener([](bool on) { Write(keys::InvertLook, on ? 1 : 0); });

  // The slider rows stand 55 apart and are 52 high, leaving a gap of 3. The last three arguments
  // are the lowest value, the highest and the decimals shown.
  p->Sensitive = Handle<ui::Slider>(SliderRow(box, "灵敏度", "SensitiveSlider", -230, 0.5f, 5, 1));
  p->Distance = Handle<ui::Slider>(SliderRow(box, "镜头距离", "DistanceSlider", -285, 3, 16, 1));
  p->Hight = Handle<ui::Slider>(SliderRow(box, "镜头高度", "HightSlider", -340, 0.5f, 8, 1));
  p->View = Handle<ui::Slider>(SliderRow(box, "视野距离", "ViewSlider", -395, 40, 200, 0));
  p->MusicVolume = Handle<ui::Slider>(SliderRow(box, "音乐音量", "MusicVolumeSlider", -450, 0, 1, 2));
  p->SoundVolume = Handle<ui::Slider>(SliderRow(box, "音效音量", "SoundVolumeSlider", -505, 0, 1, 2));
  // Uses the same limits as StoredUiScale, so the value it returns lies within the slider's range.
  p->UiScale = Handle<ui::Slider>(SliderRow(box, "界面缩放", "UiScaleSlider", -560, kUiScaleMin, kUiScaleMax, 2));

  // Alone, the save button is centred. With two more beside it, centres 260 apart and half widths
  // of 110 and 120 leave gaps of 30.
  const float x0 = inWorld ? -260 : 0;
  p->SaveSettingBtn = Handle<ui::Button>(UiBuild::TextButton("SaveSettingBtn", box, {0.5f, 0}, {x0, 52}, {220, 64}, "保存", 28));
  if (inWorld) {
    p->TranslateBtn = Handle<ui::Button>(UiBuild::TextButton("TranslateBtn", box, {0.5f, 0}, {0, 52}, {240, 64}, "返回主世界", 28));
    p->HomeBtn = Handle<ui::Button>(UiBuild::TextButton("HomeBtn", box, {0.5f, 0}, {260, 52}, {220, 64}, "返回菜单", 28));
    // Hung on the root instead of the box, so the question is a sibling of the settings box and
    // not part of its layout.
    UiBuild::Popup home = UiBuild::ConfirmPopup("HomePanel", root, "确定返回主菜单吗?", "BackHomeBtn", "HomeCloseBtn",
                                                "确定", "取消");
    home.cancel->onClick.AddListener([] { MusicManager::PlaySound(Sound::ButtonClick); });
    p->BackHomeBtn = Handle<ui::Button>(home.okay);
    Handle<GameObject> h(home.root);
    p->HomePanel = h;
  }
  KeyBindPanel::Create(root, box);
  // Comes after the last button is made, since empty handles are skipped, and before InitData,
  // whose slider refresh relies on these listeners to write corrected values back.
  p->BindButtons();
  // The stored choices hold from the moment the scene exists, before the panel is first shown.
  p->InitData();
  ApplyDesktopSettings();
  return p;
}

}  // namespace yishou
