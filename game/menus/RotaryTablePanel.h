// The egg lottery: the draw button picks the winning egg at once, uniformly;
// then a halo runs from cell to cell, speeding up, at full speed, slowing
// down, and stops on the winner. The egg display follows the halo; 1.5 s
// after it stops the lucky-get panel shows the egg and "EggId" is written.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"
#include "game/menus/RotaryCell.h"

namespace yishou {

class HatchEgg;

class RotaryTablePanel : public Component {
 public:
  static constexpr float kResultDelay = 1.5f;

  std::function<void(bool)> PlayingAction;
  Handle<ui::Button> drawBtn;
  Handle<HatchEgg> hatchEgg;
  Handle<GameObject> rewardImgTran;
  Handle<GameObject> eff_TurnFrame;
  Handle<GameObject> eff_SelectFrame;
  std::vector<Handle<GameObject>> rewardTransArr;
  std::vector<Handle<RotaryCell>> rewardCellArr;
  bool isInitState = false;
  bool drawEnd = false;
  bool drawWinning = false;
  float setrewardTime = 1;
  float rewardTime = 1;
  float rewardTiming = 0;
  int haloIndex = -1;
  int rewardIndex = 0;
  bool isOnClickPlaying = false;

  bool IsOnClickPlaying() const { return isOnClickPlaying; }
  void SetIsOnClickPlaying(bool on);
  bool DrawEnd() const { return drawEnd; }
  void SetDrawEnd(bool on);
  bool DrawWinning() const { return drawWinning; }
  void SetDrawWinning(bool on) { drawWinning = on; }

  void Init();
  void OnClickDrawFun();
  void OnClickDrawFun(int index);
  void RePrepare();
  void RestoreDefault(int index);
  void SetHaloPos(int index);
  Routine StartDrawAni();
  void SetPlayingAction(std::function<void(bool)> playingAction, std::function<void()> playingThreeAction = {});

  int cellCount() const { return int(rewardCellArr.size()); }

  void Awake() override;
  void Update() override;

 private:
  void BeginDraw(int winner);
  bool initialised_ = false;
};

}  // namespace yishou
