/*
 * Highlights the clicked egg, stores its index as EggId and displays it; confirming reads that
 * stored value back for the lucky-get panel.
 */
#include "game/menus/SelectPanel.h"

#include "engine/core/Log.h"
#include "game/data/PrefKeys.h"
#include "game/services/MusicManager.h"
#include "game/menus/HatchEgg.h"
#include "game/menus/UiManager.h"

namespace yishou {

void SelectPanel::Start() {
  if (ui::Button* b = ConfirmBtn.Get()) b->onClick.AddListener([h = Handle<SelectPanel>(this)] {
    if (h) h->OnConfirm();
  });
}

void SelectPanel::OnClick(int index) {
  MusicManager::PlaySound(Sound::StepTick);
  for (int i = 0; i < int(SelectUis.size()); ++i)
    if (GameObject* g = SelectUis[i].Get()) g->SetActive(i == index);
  Write(keys::EggId, index);
  Log::Info("当前选择的蛋是{}", index);
  if (HatchEgg* eggs = hatchEgg.Get()) eggs->ShowEgg(index);
}

// Without a click beforehand this shows the egg EggId already held, since the panel keeps no
// choice of its own.
void SelectPanel::OnConfirm() {
  MusicManager::PlaySound(Sound::StepTick);
  if (UiManager* ui = UiManager::Instance()) ui->ShowLuckyGet(Read(keys::EggId));
}

}  // namespace yishou
