// The in-world game manager: one stay in the world scene from its start to
// the moment the player leaves it. It owns the world's modal panels (loading
// cover, win, lose, revive, first-game reward, confirmation, user guide, egg
// pop-up, item panel, rating prompt, pause) and the centred tip line every
// subsystem shows short messages through, and it runs the transitions that
// end or restart a stay: death (restart with the penalty, or revive for a
// video), victory (continue or reincarnate) and reincarnation.
//
// Panels others own hang here as plain objects so that any subsystem can
// show them without knowing their class: `selectPanel` (the role selection,
// shown with SetActive(true)), `SkillselectPanel`, and the boss pop-up
// `BossFightPanel`.
//
// Escape and the pad's Back and Start close the top open panel by pressing
// its close button (a button whose name ends in "CloseBtn"), or open the
// pause panel when no panel is open. The lose, win and loading panels ask
// for a choice and are not dismissed that way.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/events/EventBus.h"
#include "engine/render/Image.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/data/ContentTypes.h"
#include "game/rules/DeathPenalty.h"

namespace yishou {

class BossFightPanel;  // the boss pop-up of the realms
class Item;

// The item information panel: what the beast stands on, and the pick-up.
class ItemPanel : public Component {
 public:
  static constexpr const char* kTypeName = "ItemPanel";
  Handle<ui::Image> itemIcon;
  Handle<ui::Text> itmeName;
  Handle<ui::Text> itmeDesc;
  Handle<ui::Button> GetBtn;
  std::vector<SpritePtr> sprites;  // by ItemType value

  // The icon of an item kind; null for a kind without a picture.
  SpritePtr GetIcon(ItemType itemType) const;
};

using rules::DeathBand;  // one band of the death penalty

class GameManager : public Component {
 public:
  static constexpr const char* kTypeName = "GameManager";
  // The manager of the loaded world scene, or null outside it.
  static GameManager* Instance();

  // --- widgets (set when the scene is built) ---
  // The panels, each a group shown and hidden whole.
  Handle<GameObject> LoadingPanel, WinPanel, RewardPanel, LosePanel, BossTipPanel, UserGuidePanel, EggPopPanel,
      RevivePanel, HaopingPanel;
  Handle<GameObject> PausePanel;        // continue, settings, back to menu
  Handle<GameObject> selectPanel;       // the role selection (shown with SetActive(true))
  Handle<GameObject> SkillselectPanel;  // the skill list
  Handle<yishou::BossFightPanel> BossFightPanel;
  Handle<yishou::ItemPanel> itemPanel;
  // What is on them: win (ResumeBtn, TurnBtn), reward (AdGetBtn), lose
  // (ReStartBtn, AdReceiveBtn, losePenaltyText: where a restart lands),
  // confirmation (its card TipBg, title, tip, ConfirmBtn), loading (progress).
  Handle<ui::Button> ResumeBtn, TurnBtn, AdGetBtn, ReStartBtn, AdReceiveBtn, ConfirmBtn;
  Handle<ui::Text> losePenaltyText, title, tip;
  Handle<GameObject> TipBg;
  Handle<ui::Image> progress;
  Handle<ui::Text> tipsText;  // the tip line; its parent is shown and hidden
  Handle<ui::Text> guideText;  // the user guide's lines, naming what presses each control

  // The guide's lines for how the player plays now: the bound keys, the pad's
  // buttons while a pad is connected, the screen's stick and buttons once a
  // finger has touched it.
  static std::string GuideText();

  // --- operations ---
  void ShowMissonTips(const std::string& text);
  void HideMissonTips();
  // The tip line's text while it shows, else nothing (state dumps).
  std::optional<std::string> CurrentTip() const;
  void ShowBossTipPanel(bool isShow, const std::string& Tips, std::function<void()> callBack,
                        const std::string& Title);
  void ShowLoadingPanel();
  void Turn();
  void Revive();
  // Falls the stored beast back to the first level of its band (rules::PayDeath)
  // and marks the beast's death paid.
  static void DeadPunishment(int lv);
  static const DeathBand& DeathBandFor(int lv);
  void EggPopPanelAct();
  void OpenHaoping();
  void ClickHaoping();
  // Shown by the player on death and by the last boss's defeat; a second
  // call while the panel is open changes nothing.
  void ShowLosePanel();
  void ShowWinPanel();
  // Escape: close the top panel, or open the pause panel.
  void OnCancel();
  void OpenPausePanel();
  void ClosePausePanel();
  void PauseToMenu();
  bool paused() const { return paused_; }
  // Names of the open panels (objects named "...Panel"), in stacking order.
  static std::vector<std::string> OpenPanels();

  // Builds the world's panel canvas ("GameCanvas") with every panel above
  // and returns its manager.
  static GameManager* Create();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Init();
  void WireButtons();
  void Connect();     // fills the player's WorldLink and the touch controls' panel entries
  void Disconnect();
  void OnResume();
  void OnAdGet();
  void OnAdReceive();
  void OnShowItemInfo(bool show, Item* item);
  void ReStart();
  void TweenProgress(std::function<void()> done);

  uint64_t pendingHide_ = 0;     // timer of the tip line's hide (0: none)
  bool leaving_ = false;         // a restart, reincarnation or return to the menu is under way
  bool reviving_ = false;        // between a revival's video and the beast standing up
  bool paused_ = false;
  // Protection grants this manager holds (0: none): the guide, the reward
  // video, the latest revival's grace and the pause.
  uint64_t guideGuard_ = 0, rewardGuard_ = 0, reviveGuard_ = 0, pauseGuard_ = 0;
  std::function<void()> confirmAction_;
  std::function<void()> pickUp_;
  static inline Handle<GameManager> instance_;

  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

}  // namespace yishou
