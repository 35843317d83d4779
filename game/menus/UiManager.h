// The menu scene's manager: the start screen, the way to an egg (the lucky
// wheel for a new player, the egg choice after a rebirth), the lucky-get
// panel, the hatching bar, the reveal of the hatched beast and the fake
// loading bar before the world. Which screen comes first follows from
// "GameOver", "isHaveRole" and "isFirstGame" (FirstScreenFor).
#pragma once
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/render/Image.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"

namespace yishou {

class RotaryTablePanel;
class HatchEgg;
class EggAnimation;

// The screen a player meets when the menu opens.
enum class MenuScreen { Start, OwnedBeast, EggChoice, EggLottery };
MenuScreen FirstScreenFor(int gameOver, int isHaveRole, int isFirstGame);

// Texts of the hatching bar: "当前孵化进度:0%" before it runs, then whole
// percent with a space before the sign.
inline constexpr const char* kHatchStartText = "当前孵化进度:0%";
std::string HatchProgressText(float fill);
// The hatching screen's heading and line while the egg hatches, and once the beast is out.
inline constexpr const char* kHatchingTitle = "孵化中";
inline constexpr const char* kHatchingHint = "蛋中的异兽就要破壳而出";
inline constexpr const char* kHatchedTitle = "孵化成功";

class UiManager : public Component {
 public:
  static constexpr const char* kTypeName = "UiManager";
  static UiManager* Instance() { return instance_.Get(); }

  // --- scene references, set by the menu scene ---
  Handle<GameObject> SettingPanel;
  Handle<ui::Button> SettingBtn;
  Handle<GameObject> StartPanel;
  Handle<ui::Button> StartBtn;
  Handle<RotaryTablePanel> DrawPanel;  // its hatchEgg is the menu's egg display
  Handle<GameObject> SelectPanel;
  Handle<GameObject> LuckyGetPanel;
  Handle<ui::Image> LuckyGetEggImg;
  std::vector<SpritePtr> EggSprites;  // one egg picture per egg id
  Handle<ui::Button> StartHatchBtn;
  Handle<GameObject> HatchPanel;
  Handle<ui::Text> tips;
  Handle<ui::Text> hatchTitle, hatchHint;  // the hatching screen's heading and line under it
  Handle<ui::Image> HatchProgress;  // its parent is the bar's container
  Handle<ui::Button> StartGameBtn;
  Handle<GameObject> ModelNode;
  Handle<GameObject> LoadingPanel;
  Handle<ui::Image> Progress;
  Handle<EggAnimation> EggAni;  // the hatching egg's animation, taken at hatch time
  Handle<AudioSource> audioSource;

  void Init();
  void ShowPlayerModel(bool IsPlayScaleAni);
  void HatchEgg();
  void PlayHatchSound(bool isPlay);
  // Pops up the lucky-get panel with egg `eggId`'s picture (wheel and egg choice).
  void ShowLuckyGet(int eggId);

  // The beast preview made by ShowPlayerModel (null before).
  GameObject* playerModel() const { return playerModel_.Get(); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  yishou::HatchEgg* Eggs() const;
  void OnStartBtn();
  void OnStartHatchBtn();
  void OnStartGameBtn();
  void OnSettingBtn();

  Handle<GameObject> playerModel_;
  static inline Handle<UiManager> instance_;
};

}  // namespace yishou
