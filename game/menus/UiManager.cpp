/*
 * Drives the menu from the start screen to the world load. Stored keys pick the opening screen; an
 * egg leads through the lucky-get panel to HatchEgg, whose progress tween ends by revealing a
 * randomly drawn beast, and the start-game button then fills a loading bar whose end loads the
 * world. Tweens and delayed callbacks carry the flow from step to step, so much of the work
 * happens after a method has returned. PlayerTable holds the beast between the steps, and
 * isHaveRole decides whether ShowPlayerModel draws a new one or shows the stored one.
 */
#include "game/menus/UiManager.h"

#include <string>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Random.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/data/OtherSetting.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/host/ADManager.h"
#include "game/services/Analytics.h"
#include "game/services/MusicManager.h"
#include "game/menus/HatchEgg.h"
#include "game/menus/RotaryTablePanel.h"
#include "game/world/LevelMgr.h"

namespace yishou {

namespace {

constexpr float kGlossTime = 2.5f;       // the reveal's rim glow fades over this
constexpr float kStartGameDelay = 0.1f;  // after the glow, the start-game button
constexpr float kPopTime = 0.5f;

// Accepts an empty handle and does nothing. For a component it switches the whole object it sits
// on, not just the component.
template <class T>
void Show(const Handle<T>& h, bool on) {
  if (T* t = h.Get()) {
    if constexpr (std::is_same_v<T, GameObject>) t->SetActive(on);
    else t->gameObject()->SetActive(on);
  }
}
void PauseMusic() {
  if (MusicManager* m = MusicManager::Instance(); m && !m->audioSource.empty())
    if (AudioSource* music = m->audioSource[0].Get()) music->Pause();
}

struct ModelPlacement {
  glm::vec3 position;
  float scale;
};
// Each beast stands where it reads best in front of the menu camera.
ModelPlacement PlacementFor(const std::string& instanceName) {
  // The names must match those ShowPlayerModel builds, with the (Clone) ending; a beast not listed
  // stands at (0, 0, -2).
  glm::vec3 pos{0, 0, -2};
  if (instanceName == "巨鲲(Clone)") pos = {0, 4, 0};
  else if (instanceName == "爪蛙(Clone)") pos = {1.25f, 0, 1.34f};
  else if (instanceName == "猪刚鬣(Clone)") pos = {1.06f, 0, 0.67f};
  else if (instanceName == "白鵺(Clone)" || instanceName == "寄居蟹(Clone)") pos = {0, 0, 0};
  else if (instanceName == "精卫(Clone)") pos = {0, -4, -2};
  // Every cub model is built at one common size, so one display scale fits
  // them all (a frog at 20 or a hermit crab at 10 filled the whole stage).
  return {pos, 4.0f};
}

}  // namespace

// The keys are tested in order: any gameOver but 1 gives the start screen, even with a beast
// owned. (1, 1, 1) gives OwnedBeast, (1, 0, 1) EggChoice and (1, 0, 0) EggLottery.
MenuScreen FirstScreenFor(int gameOver, int isHaveRole, int isFirstGame) {
  if (gameOver != 1) return MenuScreen::Start;
  if (isHaveRole != 0) return MenuScreen::OwnedBeast;
  return isFirstGame != 0 ? MenuScreen::EggChoice : MenuScreen::EggLottery;
}

// The percentage is cut, not rounded, so 0.999 still reads 99 %.
std::string HatchProgressText(float fill) {
  return "当前孵化进度:" + std::to_string(int(fill * 100)) + " %";
}

namespace {
// The line under the heading once the beast is out, its name picked out.
std::string HatchedHint(const std::string& beast) { return "<color=#ffe066>" + beast + "</color>破壳而出!"; }

// A wide beast (a boar, a beetle side on) reaches in under the hatching
// screen's shade: at the reveal the shade draws back to the width of the
// heading and the line under it.
constexpr float kShadeDrawBack = 200;
void DrawBackShade(const Handle<GameObject>& hatchPanel) {
  Transform* shade = hatchPanel ? hatchPanel->transform().Find("Shade") : nullptr;
  if (!shade) return;
  Handle<ui::RectTransform> r(ui::Rt(shade->gameObject()));
  // The start position is kept and each step is set from it, so the shade moves left by 200 in all
  // and the steps don't add up.
  const glm::vec2 from = r->anchoredPosition;
  Tween::FromTo([r, from](float dx) { if (ui::RectTransform* x = r.Get()) x->anchoredPosition = from - glm::vec2(dx, 0); },
                0, kShadeDrawBack, kPopTime)
      .SetTarget(shade->gameObject());
}
}  // namespace

void UiManager::Awake() { instance_ = Handle<UiManager>(this); }

void UiManager::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

HatchEgg* UiManager::Eggs() const {
  RotaryTablePanel* wheel = DrawPanel.Get();
  return wheel ? wheel->hatchEgg.Get() : nullptr;
}

void UiManager::Start() {
  if (ui::Image* bar = HatchProgress.Get()) bar->SetFillAmount(0);
  if (ui::Text* t = tips.Get()) t->text = kHatchStartText;
  if (ui::Image* bar = Progress.Get()) bar->SetFillAmount(0);
  Analytics::Event("enterGame");
  switch (FirstScreenFor(Read(keys::GameOver), Read(keys::isHaveRole), Read(keys::isFirstGame))) {
    case MenuScreen::Start: Init(); break;
    case MenuScreen::OwnedBeast:
    case MenuScreen::EggChoice:
    case MenuScreen::EggLottery:
      // Back from a rebirth: the start screen is skipped.
      Show(StartPanel, false);
      PauseMusic();
      MusicManager::PlaySound(Sound::StartChime);
      if (Read(keys::isHaveRole) != 0) {
        Show(StartGameBtn, true);
        ShowPlayerModel(false);
        if (yishou::HatchEgg* eggs = Eggs()) eggs->ShowOrNot(false);
      } else if (Read(keys::isFirstGame) != 0) {
        Show(SelectPanel, true);
      } else {
        Show(DrawPanel, true);
      }
      break;
  }
  Handle<UiManager> self(this);
  auto bind = [self](const Handle<ui::Button>& b, void (UiManager::*fn)()) {
    if (ui::Button* button = b.Get()) button->onClick.AddListener([self, fn] {
      if (UiManager* m = self.Get()) (m->*fn)();
    });
  };
  bind(SettingBtn, &UiManager::OnSettingBtn);
  bind(StartBtn, &UiManager::OnStartBtn);
  bind(StartHatchBtn, &UiManager::OnStartHatchBtn);
  bind(StartGameBtn, &UiManager::OnStartGameBtn);
}

void UiManager::Init() {
  Show(StartPanel, true);
  Show(SettingPanel, false);
  Show(DrawPanel, false);
  Show(SelectPanel, false);
  Show(LuckyGetPanel, false);
  Show(HatchPanel, false);
  Show(LoadingPanel, false);
}

// The start screen stays up underneath; what opens over it depends on the beast.
void UiManager::OnStartBtn() {
  Analytics::Event("clickStart");
  // The key becomes 1 on the first press, which therefore asks for no insert; later presses find 1
  // and do.
  if (Read(keys::firstTimeEnterGame) == 1) ADManager::Instance()->showInsertDelay(0.8f, 1);
  else Write(keys::firstTimeEnterGame, 1);
  PauseMusic();
  MusicManager::PlaySound(Sound::StartChime);
  if (Read(keys::isHaveRole) != 0) {
    if (yishou::HatchEgg* eggs = Eggs()) Show(eggs->HatchEffect, false);
    Show(StartGameBtn, true);
    ShowPlayerModel(false);
    if (yishou::HatchEgg* eggs = Eggs()) eggs->ShowOrNot(false);
    return;
  }
  if (Read(keys::isFirstGame) != 0) {
    Show(SelectPanel, true);
    return;
  }
  Analytics::Event("enterSelectionInterface");
  Show(DrawPanel, true);
}

void UiManager::ShowLuckyGet(int eggId) {
  GameObject* panel = LuckyGetPanel.Get();
  if (!panel) return;
  // Scaled to zero before it is activated, so the panel grows from nothing instead of showing at
  // its old size first. An eggId outside EggSprites leaves the picture as it was, and the panel
  // still opens.
  panel->transform().SetLocalScale(glm::vec3(0));
  panel->SetActive(true);
  DOScale(panel->transform(), 1.0f, kPopTime);
  if (ui::Image* img = LuckyGetEggImg.Get(); img && eggId >= 0 && eggId < int(EggSprites.size()))
    img->sprite = EggSprites[eggId];
}

void UiManager::OnStartHatchBtn() {
  Analytics::Event("clickStartHatch");
  MusicManager::PlaySound(Sound::ButtonClick);
  Show(StartGameBtn, false);
  Show(LuckyGetPanel, false);
  Show(DrawPanel, false);
  Show(SelectPanel, false);
  Show(HatchPanel, true);
  MusicManager::PlayMusic(Music::HatchingMusic);
  HatchEgg();
  // From here FirstScreenFor gives the start screen again. isHaveRole is written when the hatch
  // completes, so leaving halfway does not record a beast.
  Write(keys::GameOver, 0);
}

void UiManager::HatchEgg() {
  PlayHatchSound(true);
  // The class name is qualified because inside UiManager the method HatchEgg hides it.
  yishou::HatchEgg* eggs = Eggs();
  const int eggId = Read(keys::EggId);
  if (eggs && eggId >= 0 && eggId < eggs->eggCount()) {
    if (GameObject* egg = eggs->Eggs[eggId].Get()) {
      EggAni = Handle<EggAnimation>(egg->GetComponent<EggAnimation>());
      if (EggAnimation* ani = EggAni.Get()) ani->DOPlay();
    }
  } else {
    Log::Warn("UiManager: egg {} is not among the {} eggs; hatching without its animation", eggId,
              eggs ? eggs->eggCount() : 0);
  }
  if (eggs) Show(eggs->HatchEffect, true);
  ui::Image* bar = HatchProgress.Get();
  // The bar's tween is also the clock of the hatch: the reveal and the isHaveRole write hang on
  // its completion, so the scene must set HatchProgress.
  if (!bar) return;
  Handle<UiManager> self(this);
  Handle<ui::Image> barH(bar);
  Tween::To([barH] { return barH ? barH->fillAmount() : 1.f; },
            [barH](float v) { if (barH) barH->SetFillAmount(v); }, 1, OtherSetting::Instance().HatchTime)
      .SetTarget(this)
      .OnUpdate([self, barH] {
        if (self && barH && self->tips) self->tips->text = HatchProgressText(barH->fillAmount());
      })
      .OnComplete([self, barH] {
        UiManager* m = self.Get();
        if (!m || !barH) return;
        m->PlayHatchSound(false);
        MusicManager::PlaySound(Sound::ChordBloom);
        barH->SetFillAmount(1);
        if (Transform* container = barH->transform().parent()) container->gameObject()->SetActive(false);
        if (yishou::HatchEgg* eggs = m->Eggs()) {
          eggs->ShowOrNot(false);
          Show(eggs->HatchEffect, false);
        }
        // Has to come before isHaveRole is set to 1 below, as ShowPlayerModel draws a new beast
        // while the key is 0; the hint's monsterName() in turn needs the beast already drawn.
        m->ShowPlayerModel(true);
        DrawBackShade(m->HatchPanel);
        if (ui::Text* t = m->hatchTitle.Get()) t->text = kHatchedTitle;
        if (ui::Text* t = m->hatchHint.Get()) t->text = HatchedHint(PlayerTable::Instance().monsterName());
        // The bar is emptied a second later, after its container has been hidden, so that a later
        // tween starts from 0.
        TimeManager::DelayCallBack(1, [barH] {
          if (barH) barH->SetFillAmount(0);
        });
        Write(keys::isHaveRole, 1);
      });
}

void UiManager::ShowPlayerModel(bool IsPlayScaleAni) {
  PlayerTable& table = PlayerTable::Instance();
  // The egg is only a look: the beast is any cub, uniformly.
  if (Read(keys::isHaveRole) == 0) {
    PlayerPrefs::Batch act;  // the new beast's twenty-odd keys in one commit
    table.stateType = 0;
    table.InitPlayerData(0, Random::Range(0, int(table.Y_Pool.Monsters.size())));
  }
  const std::string prefab = table.prefab();
  PrefabPtr tpl = Resources::Load(prefab);
  GameObject* node = ModelNode.Get();
  GameObject* model = tpl && node ? Instantiate(tpl, node) : nullptr;
  // The old preview is destroyed after the new model exists, so a failed load leaves it standing.
  if (!model) {
    Log::Error("UiManager: no model \"{}\" to show", prefab);
    return;
  }
  if (GameObject* old = playerModel_.Get()) Destroy(old);
  playerModel_ = Handle<GameObject>(model);
  // Keeps what follows the last slash, so x/巨鲲 becomes 巨鲲(Clone). Without a slash rfind gives
  // npos, adding 1 wraps to 0 and the whole string is used.
  model->name = prefab.substr(prefab.rfind('/') + 1) + "(Clone)";
  const ModelPlacement place = PlacementFor(model->name);
  Transform& t = model->transform();
  t.SetLocalPosition(place.position);
  if (!IsPlayScaleAni) {
    if (model->name == "寄居蟹(Clone)") DOScale(t, place.scale, kPopTime);
    else t.SetLocalScale(glm::vec3(place.scale));
    return;
  }
  // The reveal: a rim glow fades out on the first body part, then the old look returns.
  auto* mesh = model->GetComponentInChildren<SkinnedMeshRenderer>(true);
  // This is the shared material, so the shader change reaches whatever else uses it; that is why
  // the old shader's name is kept and put back when the glow ends.
  MaterialPtr mat = mesh ? mesh->sharedMaterial() : nullptr;
  std::string oldShader = mat ? mat->shader() : std::string();
  if (mat) mat->SetShader(Shaders::InnerGloss);
  Handle<UiManager> self(this);
  // Runs even with no mesh or material, since its completion also brings up the start-game button,
  // about 2.6 seconds after the reveal begins (2.5 of glow and 0.1 of delay).
  Tween::FromTo([mat](float v) { if (mat) mat->SetFloat("_FresnelBright", v); }, 5, 0, kGlossTime)
      .SetTarget(this)
      .OnComplete([self, mat, oldShader] {
        if (mat && !oldShader.empty()) mat->SetShader(oldShader);
        TimeManager::DelayCallBack(kStartGameDelay, [self] {
          if (self) Show(self->StartGameBtn, true);
        });
      });
  t.SetLocalScale(glm::vec3(0));
  DOScale(t, place.scale, kPopTime);
}

void UiManager::OnStartGameBtn() {
  Analytics::Event("ClickStartGame");
  MusicManager::PlaySound(Sound::EnterWorldGong);
  Show(LoadingPanel, true);
  ui::Image* bar = Progress.Get();
  if (!bar) return;
  Handle<ui::Image> barH(bar);
  // The bar follows no real loading: it fills in a random 1 to 2.5 seconds and the world load is
  // requested at its end, so without Progress no load is asked for.
  Tween::To([barH] { return barH ? barH->fillAmount() : 1.f; },
            [barH](float v) { if (barH) barH->SetFillAmount(v); }, 1, Random::Range(1.f, 2.5f))
      .SetTarget(this)
      .OnComplete([] { LevelMgr::Instance()->LoadNextLv(2); });
}

// Showing the settings panel itself is the button's own wiring in the scene.
void UiManager::OnSettingBtn() {
  ADManager::Instance()->showInsertDelay(0.8f, 4);
  MusicManager::PlaySound(Sound::ButtonClick);
}

void UiManager::PlayHatchSound(bool isPlay) {
  AudioSource* source = audioSource.Get();
  if (!source) return;
  const bool muted = Read(keys::SoundMute) == 1;
  source->SetVolume(muted ? 0.f : OtherSetting::Instance().SoundVolume);
  // While muted the call sets the volume to 0 and leaves, so the source is neither started nor
  // stopped.
  if (muted) return;
  if (isPlay) {
    // The stop branch leaves the source disabled, so it is enabled again before Play.
    source->SetEnabled(true);
    source->Play();
  } else {
    source->SetEnabled(false);
    source->Stop();
  }
}

}  // namespace yishou
