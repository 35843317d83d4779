/*
 * Builds one canvas root, hangs four panels under it, then passes out two links: a function that
 * opens the settings, and a handle to the skill list, which is switched on here if there is no
 * manager to take it.
 */
#include "game/scenes/SidePanels.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/menus/PropSelectPanel.h"
#include "game/menus/SettingPanel.h"
#include "game/menus/TimerReward.h"
#include "game/player/UICanvasControllerInput.h"
#include "game/skills/SkillselectPanel.h"
#include "game/world/GameManager.h"

namespace yishou {

void BuildWorldSidePanels() {
  GameObject* root = GameObject::Create("PanelCanvas");
  auto* canvas = root->AddComponent<ui::Canvas>();
  canvas->sortingOrder = 3;
  canvas->minimumSize = canvas->referenceResolution;  // the side buttons sit among the HUD's
  ui::Rt(root);
  TimerReward* box = TimerReward::Create(root);
  RewardUnLock::Attach(box->BoxBtn.Get());
  PropSelectPanel::Create(root);
  SkillListPanel* skills = SkillListPanel::Create(root);
  SettingPanel::Create(root, true);
  // The function is stored, not called, and set through the class, so this needs no controls
  // object at hand.
  UICanvasControllerInput::openSettings = SettingPanel::Open;
  if (GameManager* gm = GameManager::Instance()) {
    gm->SkillselectPanel = Handle<GameObject>(skills->gameObject());  // shown once at the stay's start to build it
  } else {
    Log::Warn("side panels: no game manager in this world; the skill list builds itself");
    // With no manager to hold the handle, the list is activated at once.
    skills->gameObject()->SetActive(true);
  }
}

}  // namespace yishou
