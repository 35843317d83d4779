/*
 * Splits a draw between a coroutine and the frame update. BeginDraw fixes the winner and starts
 * StartDrawAni, which changes only the step length and at its end raises drawWinning. Update moves
 * the halo one cell whenever that length has passed, and SetHaloPos ends the draw once the halo
 * meets the winner with drawWinning raised. Until then isOnClickPlaying keeps out new draws and
 * resets.
 */
#include "game/menus/RotaryTablePanel.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/host/ADManager.h"
#include "game/services/Analytics.h"
#include "game/services/MusicManager.h"
#include "game/menus/HatchEgg.h"
#include "game/menus/UiManager.h"

namespace yishou {

void RotaryTablePanel::Awake() { Init(); }

void RotaryTablePanel::SetIsOnClickPlaying(bool on) {
  isOnClickPlaying = on;
  if (GameObject* g = eff_TurnFrame.Get()) g->SetActive(on);
}

void RotaryTablePanel::SetDrawEnd(bool on) {
  drawEnd = on;
  if (GameObject* g = eff_SelectFrame.Get()) g->SetActive(on);
}

void RotaryTablePanel::Init() {
  // A second call would add another click listener and run the draw handler twice per click.
  if (initialised_) return;
  initialised_ = true;
  if (ui::Button* b = drawBtn.Get()) b->onClick.AddListener([h = Handle<RotaryTablePanel>(this)] {
    if (h) h->OnClickDrawFun();
  });
  rewardTransArr.clear();
  rewardCellArr.clear();
  if (GameObject* root = rewardImgTran.Get())
    for (Transform* child : root->transform().children()) {
      // Both lists follow the child order, so a cell's index is also the egg index given to
      // ShowEgg and stored as EggId.
      rewardTransArr.emplace_back(child->gameObject());
      rewardCellArr.emplace_back(child->gameObject()->GetComponent<RotaryCell>());
    }
  rewardTime = setrewardTime;
  rewardTiming = 0;
  SetDrawEnd(false);
  drawWinning = false;
  SetIsOnClickPlaying(false);
}

void RotaryTablePanel::RePrepare() {
  if (IsOnClickPlaying()) return;
  rewardTime = setrewardTime;
  rewardTiming = 0;
  SetDrawEnd(false);
  drawWinning = false;
  SetIsOnClickPlaying(false);
  for (auto& cell : rewardCellArr)
    if (RotaryCell* c = cell.Get()) c->ShowEff(EffType::all, false);
}

// Takes a cell number counted from 1, so 1 restores cell 0; 0 or a number past the last cell is
// ignored.
void RotaryTablePanel::RestoreDefault(int index) {
  int i = index - 1;
  if (i < 0 || i >= cellCount()) return;
  if (RotaryCell* c = rewardCellArr[i].Get()) c->HideAllEff();
}

void RotaryTablePanel::OnClickDrawFun() {
  Analytics::Event("clickSelection");
  if (IsOnClickPlaying()) return;
  if (cellCount() == 0) {
    Log::Error("RotaryTablePanel: the wheel has no cells; nothing to draw");
    return;
  }
  // From -1 the first step lands on cell 0. RePrepare has to come before BeginDraw: once the
  // playing flag is set it returns without resetting anything.
  haloIndex = -1;
  RePrepare();
  MusicManager::PlaySound(Sound::ButtonClick);
  BeginDraw(Random::Range(0, cellCount()));
}

void RotaryTablePanel::OnClickDrawFun(int index) {
  if (IsOnClickPlaying()) return;
  if (index < 1 || index > cellCount()) {
    Log::Warn("RotaryTablePanel: cell number {} is not on a wheel of {} cells", index, cellCount());
    return;
  }
  haloIndex = -1;
  RePrepare();
  Log::Info("开始抽奖，本次抽奖到的ID是：{}", index - 1);
  BeginDraw(index - 1);
}

void RotaryTablePanel::BeginDraw(int winner) {
  rewardIndex = winner;
  SetIsOnClickPlaying(true);
  SetDrawEnd(false);
  drawWinning = false;
  if (PlayingAction) PlayingAction(true);
  StartCoroutine(StartDrawAni());
}

// Step lengths fall by 0.05 s to full speed, hold for 2 s, rise by 0.02 s,
// then after 0.5 s the halo may stop on the winner.
Routine RotaryTablePanel::StartDrawAni() {
  // The small margin keeps 1 / 0.05 from counting one step too many in floats.
  const float steps = setrewardTime / 0.05f - 1e-4f;
  // With setrewardTime at 1, steps is just under 20: 19 cuts bring the step from 1 s to 0.05 s, 16
  // rises bring it to 0.37 s, and the halo may stop no sooner than about 4.25 s after the start.
  rewardTime = setrewardTime;
  for (int i = 0; i < steps - 1; ++i) {
    co_await Wait(0.05);
    rewardTime -= 0.05f;
  }
  co_await Wait(2);
  for (int i = 0; i < steps - 4; ++i) {
    co_await Wait(0.05);
    rewardTime += 0.02f;
  }
  co_await Wait(0.5);
  drawWinning = true;
}

void RotaryTablePanel::Update() {
  if (Input::GetKeyDown(KeyCode::F)) RePrepare();
  if (DrawEnd() || rewardCellArr.empty() || !IsOnClickPlaying()) return;
  rewardTiming += Time::deltaTime;
  if (rewardTiming < rewardTime) return;
  // The excess time is dropped, so a long frame moves the halo by one cell, not several.
  rewardTiming = 0;
  haloIndex = haloIndex + 1 >= cellCount() ? 0 : haloIndex + 1;
  SetHaloPos(haloIndex);
}

void RotaryTablePanel::SetHaloPos(int index) {
  if (index < 0 || index >= cellCount()) return;
  MusicManager::PlaySound(Sound::StepTick);
  if (HatchEgg* eggs = hatchEgg.Get()) eggs->ShowEgg(index);
  // Cell 0 follows the last cell. The old cell goes dark before the new one lights, so on a wheel
  // of one cell the light stays on.
  int previous = index == 0 ? cellCount() - 1 : index - 1;
  if (RotaryCell* c = rewardCellArr[previous].Get()) c->ShowEff(EffType::turn, false);
  RotaryCell* cell = rewardCellArr[index].Get();
  if (cell) cell->ShowEff(EffType::turn, true);
  // Before drawWinning is raised the halo passes over the winner like any other cell.
  if (!drawWinning || index != rewardIndex) return;
  if (cell) {
    cell->ShowEff(EffType::select, true);
    cell->ShowEff(EffType::turn, false);
  }
  SetIsOnClickPlaying(false);
  SetDrawEnd(true);
  if (PlayingAction) PlayingAction(false);
  // The index is captured by value, so the egg shown and stored is the one that won, whatever
  // haloIndex does during the delay.
  TimeManager::DelayCallBack(kResultDelay, [h = Handle<RotaryTablePanel>(this), index] {
    if (!h) return;  // the menu was left meanwhile
    MusicManager::PlaySound(Sound::PrizeFanfare);
    if (UiManager* ui = UiManager::Instance()) ui->ShowLuckyGet(index);
    Write(keys::EggId, index);
  });
}

void RotaryTablePanel::SetPlayingAction(std::function<void(bool)> playingAction, std::function<void()>) {
  PlayingAction = std::move(playingAction);
}

}  // namespace yishou
