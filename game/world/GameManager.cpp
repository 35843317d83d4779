// The stay's flow: start-up of the panels, the tip line, death (restart with
// the penalty or revive), victory, reincarnation, item pick-ups, the guide,
// the rating prompt and the pause. The widgets themselves are built in
// GameManagerBuild.cpp.
#include "game/world/GameManager.h"

#include "game/data/InputLabels.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/input/Input.h"
#include "engine/routine/Timers.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiSystem.h"
#include "game/data/EffectTable.h"
#include "game/data/Events.h"
#include "game/data/InputLabels.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/host/ADManager.h"
#include "game/services/Analytics.h"
#include "game/services/TipLine.h"
#include "game/services/MusicManager.h"
#include "game/player/Item.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/UICanvasControllerInput.h"
#include "game/player/WorldLink.h"
#include "game/rules/DeathPenalty.h"
#include "game/rules/Progression.h"
#include "game/rules/Protection.h"
#include "engine/prefs/Prefs.h"
#include "game/world/BossFightPanel.h"
#include "game/world/LevelMgr.h"

namespace yishou {
namespace {

constexpr float kTipSeconds = 3;
constexpr float kReviveGodSeconds = 3;
constexpr float kHaopingDelay = 900;

// An empty or expired handle is skipped, so callers can switch panels that were not built or are
// already destroyed without checking first.
void SetActive(const Handle<GameObject>& h, bool on) {
  if (GameObject* g = h.Get()) g->SetActive(on);
}

bool IsOpen(const Handle<GameObject>& h) {
  GameObject* g = h.Get();
  return g && g->activeInHierarchy();
}

using rules::Guard;
using rules::Protection;

// "Much experience", as a divine egg's meal gives it: the level times 100, give or take a fifth.
void GrantMuchExperience() {
  // The roll scales the level's hundredfold: at level 10 the base is 1000, so the gain published
  // lies between 800 and 1200.
  const float r = Random::Range(0.8f, 1.2f);
  EventBus::Publish(ev::UpdatePlayerExp{r * float(PlayerTable::Instance().lv * 100)});
}

// Without an ad manager the answer is false, and Start then never arms the rating prompt.
bool NotTapTap() {
  ADManager* ad = ADManager::instance.Get();
  return ad && ad->isNotTapTap;
}

// The reward belongs inside `success`: the call returns at once, and without an ad manager the
// callback is dropped with only a warning in the log.
void ShowVideo(std::function<void()> success) {
  if (ADManager* ad = ADManager::instance.Get()) ad->showVideo(std::move(success), nullptr);
  else Log::Warn("GameManager: no ad manager, the video cannot be shown");
}

void InsertDelay(float seconds, int placement) {
  if (ADManager* ad = ADManager::instance.Get()) ad->showInsertDelay(seconds, placement);
}

// The length test has to come first, because the subtraction is unsigned and would wrap for a name
// shorter than the tail.
bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The enum value is the index into `sprites`, so the order of that list must follow ItemType. A
// value past the end gives null instead of reading outside the list.
SpritePtr ItemPanel::GetIcon(ItemType itemType) const {
  size_t i = size_t(itemType);
  return i < sprites.size() ? sprites[i] : nullptr;
}

GameManager* GameManager::Instance() { return instance_.Get(); }

// --- lifetime ---

void GameManager::Awake() {
  // Create keeps the canvas inactive until the widgets are set, so the handles used below are
  // already filled when this runs.
  instance_ = Handle<GameManager>(this);
  TipLine::Attach(this, [self = Handle<GameManager>(this)](const std::string& text) {
    if (GameManager* gm = self.Get()) gm->ShowMissonTips(text);
  });
  Connect();
  SetActive(LoadingPanel, false);
  SetActive(WinPanel, false);
  SetActive(RewardPanel, false);
  SetActive(LosePanel, false);
}

void GameManager::OnDestroy() {
  // Only the manager still registered clears the static entries. If a newer one has woken in the
  // meantime, it has already put itself and its hooks there, and clearing them here would cut it
  // off.
  if (instance_.Get() == this) {
    instance_ = {};
    Disconnect();
  }
  TipLine::Detach(this);
  if (paused_) Time::timeScale = 1;  // leaving the world never leaves the game frozen
}

void GameManager::Start() {
  Init();
  Handle<GameManager> self(this);
  // The flag is checked now but written only when the prompt really opens, so a stay that ends
  // before the 900 seconds are up leaves it unasked.
  if (Read(keys::Haoping) == 0 && NotTapTap())
    TimeManager::DelayCallBack(kHaopingDelay, [self] {
      if (GameManager* m = self.Get()) m->OpenHaoping();
    });
  subscriptions_ += EventBus::On<ev::ShowItemInfo>([self](const ev::ShowItemInfo& e) {
    if (GameManager* m = self.Get()) m->OnShowItemInfo(e.show, e.item);
  });
  TimeManager::DelayCallBack(1.5f, [self] {
    GameManager* m = self.Get();
    // The flag is read when the delay ends, not when it is armed, and is written as the guide
    // opens, so the guide shows itself only once.
    if (!m || Read(keys::ShowGuide) != 0) return;
    // The guide's close button ends this protection through EndGuard(Guard::Guide). Another way of
    // hiding the panel would have to end it too.
    Protection::Hold(m->guideGuard_, Guard::Guide);
    // The text was first written when the panel was built. It is made again here because the
    // player may have touched the screen or connected a pad since.
    if (ui::Text* t = m->guideText.Get()) t->text = GuideText();
    SetActive(m->UserGuidePanel, true);
    Write(keys::ShowGuide, 1);
  });
  WireButtons();
}

void GameManager::Init() {
  Analytics::Event("enterGameInterface");
  if (ui::Image* p = progress.Get()) p->SetFillAmount(0);
  // The first game's gift offers itself once: it reopened at every entry
  // until the first reincarnation.
  const bool gift = Read(keys::isFirstGame) == 0 && Read(keys::FirstGiftOffered) == 0;
  SetActive(RewardPanel, gift);
  // Marked when offered, not when accepted, so declining the gift also uses it up.
  if (gift) Write(keys::FirstGiftOffered, 1);
  for (auto* h : {&LoadingPanel, &WinPanel, &LosePanel, &BossTipPanel, &selectPanel, &PausePanel})
    SetActive(*h, false);
  // Inside this class the member BossFightPanel hides the type of the same name, hence the
  // yishou:: in front of the type; itemPanel's type needs it for the same reason.
  if (yishou::BossFightPanel* b = BossFightPanel.Get()) b->gameObject()->SetActive(false);
  if (yishou::ItemPanel* i = itemPanel.Get()) i->gameObject()->SetActive(false);
  SetActive(SkillselectPanel, true);  // the skill list closes itself once built
}

void GameManager::Update() {
  if (Input::GetActionDown("Cancel") || Input::GetActionDown("Pause")) OnCancel();
  // A pad plugged in (or a rebinding) while the guide shows changes its words at once.
  if (ui::Text* t = guideText.Get(); t && t->gameObject()->activeInHierarchy())
    if (std::string g = GuideText(); g != t->text) t->text = std::move(g);
}

std::string GameManager::GuideText() {
  // Touch wins over a connected pad, and the pad over the keyboard. The touch text names on-screen
  // controls and so needs no key lookups.
  if (Input::touchUsed())
    return "左下摇杆移动,右侧滑动屏幕转动视角\n点击攻击撕咬怪物,击败后点击吞噬获得经验\n经验满后升级,达到条件即可进化为更强的异兽";
  const bool pad = Input::gamepadConnected();
  const auto key = [pad](const char* control) { return ControlHint(control, pad); };
  const std::string move = pad ? "用 " + key("Move") + " 移动," + key("Look") + " 转动视角\n"
                               : "按 " + key("Move") + " 移动," + key("Look") + " 或按住鼠标右键拖动转动视角\n";
  return move + "按 " + key("Attack") + " 撕咬怪物,击败后按 " + key("Eat") + " 吞噬获得经验\n经验满后升级,达到条件时按 " +
         key("Evolve") + " 进化为更强的异兽\n按 " + key("Map") + " 打开地图,绿色标记是适合你等级的猎场";
}

// --- buttons ---

void GameManager::WireButtons() {
  // The listeners hold a handle, not `this`, so a press that arrives after the manager is gone
  // does nothing. Buttons that were not built are skipped.
  Handle<GameManager> self(this);
  auto on = [self](const Handle<ui::Button>& b, void (GameManager::*fn)()) {
    if (ui::Button* btn = b.Get())
      btn->onClick.AddListener([self, fn] {
        if (GameManager* m = self.Get()) (m->*fn)();
      });
  };
  on(ResumeBtn, &GameManager::OnResume);
  on(TurnBtn, &GameManager::Turn);
  on(AdGetBtn, &GameManager::OnAdGet);
  on(ReStartBtn, &GameManager::ReStart);
  on(AdReceiveBtn, &GameManager::OnAdReceive);
  if (ui::Button* b = ConfirmBtn.Get())
    b->onClick.AddListener([self] {
      GameManager* m = self.Get();
      if (!m || !m->confirmAction_) return;
      // Called through a copy because ShowBossTipPanel assigns confirmAction_, which would destroy
      // the function while it is still running. The member stays set and the panel stays open
      // after the press, so an action must hide the panel itself and bear being run twice, as Turn
      // does with its leaving_ check.
      auto action = m->confirmAction_;  // the action may open the next prompt
      action();
    });
  if (ui::Button* b = itemPanel ? itemPanel->GetBtn.Get() : nullptr)
    b->onClick.AddListener([self] {
      GameManager* m = self.Get();
      if (!m || !m->pickUp_) return;
      auto pick = std::move(m->pickUp_);  // one item, one pick-up
      // A moved-from std::function has an unspecified value, so it is cleared explicitly; the test
      // above then reliably stops a second press.
      m->pickUp_ = nullptr;
      pick();
    });
}

void GameManager::OnResume() {
  Write(keys::GameOver, 2);
  SetActive(WinPanel, false);
  Analytics::Event("clickContinue");
  EventBus::Publish(ev::ShowTurn{});
}

void GameManager::OnAdGet() {
  // Held from the press until the video succeeds. If it does not succeed, the panel stays open and
  // its close button ends the protection instead.
  Protection::Hold(rewardGuard_, Guard::Video);
  Handle<GameManager> self(this);
  ShowVideo([self] {
    GameManager* m = self.Get();
    if (!m) return;
    Protection::End(m->rewardGuard_);
    SetActive(m->RewardPanel, false);
    // It promised an egg that does not exist; it gives what it now says,
    // a divine egg's worth of experience (the gain's own tip tells how much).
    GrantMuchExperience();
  });
}

void GameManager::OnAdReceive() {
  if (leaving_) return;
  Analytics::Event("clickResurrection");
  // There are two ways to the same Revive: directly from the lose panel, or through the revive
  // panel, whose first button calls it.
  if (!ADManager::AsksBeforeVideo()) {
    Revive();
    return;
  }
  SetActive(RevivePanel, true);
  InsertDelay(0.8f, 12);
}

// The panels the beast and its touch controls open, from below this folder.
void GameManager::Connect() {
  // These entries are static and outlive the manager, so they capture nothing and look up
  // Instance() on each call. OnDestroy empties them again through Disconnect.
  WorldLink::showLosePanel = [] { if (GameManager* gm = Instance()) gm->ShowLosePanel(); };
  WorldLink::showWinPanel = [] { if (GameManager* gm = Instance()) gm->ShowWinPanel(); };
  WorldLink::showEggPopup = [] { if (GameManager* gm = Instance()) gm->EggPopPanelAct(); };
  UICanvasControllerInput::openSkillList = [] {
    GameManager* gm = Instance();
    if (GameObject* list = gm ? gm->SkillselectPanel.Get() : nullptr) list->SetActive(true);
  };
  UICanvasControllerInput::openRoleSelect = [] {
    GameManager* gm = Instance();
    if (GameObject* select = gm ? gm->selectPanel.Get() : nullptr) select->SetActive(true);
  };
  UICanvasControllerInput::askReincarnation = [] {
    if (GameManager* gm = Instance())
      gm->ShowBossTipPanel(true, "轮回转世,重新开启新的进化路线!", [] {
        if (GameManager* g = Instance()) g->Turn();
      }, "轮回转世");
  };
}

void GameManager::Disconnect() {
  WorldLink::showLosePanel = WorldLink::showWinPanel = WorldLink::showEggPopup = nullptr;
  UICanvasControllerInput::openSkillList = UICanvasControllerInput::openRoleSelect =
      UICanvasControllerInput::askReincarnation = nullptr;
}

// --- tip line ---

void GameManager::ShowMissonTips(const std::string& text) {
  ui::Text* t = tipsText.Get();
  if (!t) {
    Log::Info("tip: {}", text);
    return;
  }
  // The dark band is the text's parent and is shown and hidden with it. A text without a parent is
  // switched by itself.
  GameObject* group = t->transform().parent() ? t->transform().parent()->gameObject() : t->gameObject();
  group->SetActive(true);
  t->text = text;
  // Last among its siblings, the band shows over panels of the same canvas, including one opened
  // since the previous tip.
  group->transform().SetAsLastSibling();
  // Each tip gets its full time. With tips at 0 s and 2 s, the first timer would hide the second
  // tip at 3 s; cancelled, the line stays until 5 s.
  if (pendingHide_) Timers::Cancel(pendingHide_);
  Handle<GameManager> self(this);
  pendingHide_ = Timers::After(kTipSeconds, [self] {
    if (GameManager* m = self.Get()) {
      // Zeroed because this timer has fired, so the next tip does not try to cancel an id that is
      // no longer pending.
      m->pendingHide_ = 0;
      m->HideMissonTips();
    }
  });
}

void GameManager::HideMissonTips() {
  if (ui::Text* t = tipsText.Get())
    (t->transform().parent() ? t->transform().parent()->gameObject() : t->gameObject())->SetActive(false);
}

std::optional<std::string> GameManager::CurrentTip() const {
  ui::Text* t = tipsText.Get();
  if (!t || !t->gameObject()->activeInHierarchy()) return std::nullopt;
  return t->text;
}

// --- confirmation panel and loading cover ---

void GameManager::ShowBossTipPanel(bool isShow, const std::string& Tips, std::function<void()> callBack,
                                   const std::string& Title) {
  GameObject* card = TipBg.Get();
  if (isShow) {
    SetActive(BossTipPanel, true);
    if (card) {
      // A finished close leaves the card at scale 0 and a fresh one stands at 1, so the start is
      // set explicitly and the card grows from nothing either way.
      card->transform().SetLocalScale(glm::vec3(0));
      DOScale(card->transform(), 1.f, 0.5f).SetEase(Ease::Linear);
    }
  } else if (card) {
    card->transform().SetLocalScale(glm::vec3(1));
    // The panel must stay active until the shrink ends or the animation would not be seen. The
    // callback keeps its own handle to the panel and does not need the manager.
    Handle<GameObject> panel = BossTipPanel;
    DOScale(card->transform(), 0.f, 0.5f).SetEase(Ease::Linear).OnComplete([panel] { SetActive(panel, false); });
  } else {
    SetActive(BossTipPanel, false);
  }
  if (ui::Text* t = title.Get()) t->text = Title;
  if (ui::Text* t = tip.Get()) t->text = Tips;
  // Closing replaces the action as well: the cancel button passes nullptr, so a press on confirm
  // while the card shrinks runs nothing.
  confirmAction_ = std::move(callBack);
}

// The bar measures no real loading. It fills over a random 1 to 2.5 seconds and then runs `done`,
// where callers put the actual scene change or the hiding of the cover.
void GameManager::TweenProgress(std::function<void()> done) {
  if (ui::Image* p = progress.Get()) p->SetFillAmount(0);
  Handle<ui::Image> bar = progress;
  Tween::FromTo([bar](float v) { if (ui::Image* p = bar.Get()) p->SetFillAmount(v); }, 0, 1, Random::Range(1.f, 2.5f))
      .SetTarget(this)
      .OnComplete(std::move(done));
}

// Only shows the cover for the length of the bar; no scene is loaded, unlike in Turn and ReStart,
// which use the same bar.
void GameManager::ShowLoadingPanel() {
  SetActive(LoadingPanel, true);
  Handle<GameManager> self(this);
  TweenProgress([self] {
    if (GameManager* m = self.Get()) SetActive(m->LoadingPanel, false);
  });
}

// --- reincarnation, restart, revive ---

void GameManager::Turn() {
  if (leaving_) return;
  // Nothing in this class resets the flag: once a stay is ending, further presses on restart,
  // reincarnation, revive or pause are refused, so one scene change cannot start on top of
  // another.
  leaving_ = true;
  Analytics::Event("clickReborn");
  Write(keys::isFirstGame, 1);
  Write(keys::isHaveRole, 0);
  SetActive(LoadingPanel, true);
  TweenProgress([] {
    // The four flags are cleared only once the bar is full, just before the load, while the role
    // flags above are written at the press.
    for (const keys::IntKey& k : {keys::ScoIsDead, keys::ApeIsDead, keys::DarIsDead, keys::KunIsDead}) Write(k, 0);
    LevelMgr::Instance()->LoadNextLv(1);
    Write(keys::GameOver, 1);
  });
}

void GameManager::ReStart() {
  if (leaving_) return;
  leaving_ = true;
  Analytics::Event("clickStartAgainWhendeath");
  MusicManager::PlaySound(Sound::ReviveGlissando);
  SetActive(LoadingPanel, true);
  // Read before the penalty, which lowers the stored level; the log and the choice of band both
  // need the level at death.
  int lv = PlayerTable::Instance().lv;
  Log::Info("死亡时等级: {}", lv);
  DeadPunishment(lv);
  // A static flag, so it survives the scene change and is there for the player object of the next
  // stay.
  PlayerCtrl::landAfterRestart = true;
  TweenProgress([] { LevelMgr::Instance()->LoadNextLv(1); });
}

const DeathBand& GameManager::DeathBandFor(int lv) { return rules::DeathBandFor(lv); }

void GameManager::DeadPunishment(int lv) {
  rules::PayDeath(lv);
  // The penalty is paid into the stored data even when there is no player object; the mark is set
  // only if there is one.
  if (PlayerCtrl* p = PlayerCtrl::Instance()) p->deathPaid = true;
}

void GameManager::Revive() {
  if (leaving_) return;
  Handle<GameManager> self(this);
  ShowVideo([self] {
    GameManager* m = self.Get();
    PlayerCtrl* p = PlayerCtrl::Instance();
    // One death, one revival: a second success (two requests answered) changes nothing.
    if (!m || !p || !p->isDie || m->leaving_ || m->reviving_) return;
    // isDie stays true for another 0.3 s, until the beast stands up, so it alone would let a
    // second video success through in that gap.
    m->reviving_ = true;
    MusicManager::PlaySound(Sound::ReviveGlissando);
    SetActive(m->LosePanel, false);
    SetActive(m->RevivePanel, false);
    PlayerTable& t = PlayerTable::Instance();
    t.hp = t.maxHp.get();
    if (auto fx = EffectTable::Instance().GetEffect(EffectType::LvUp); fx && Resources::Has(*fx))
      if (GameObject* node = p->ModelNode.Get()) Instantiate(Resources::Load(*fx), node);
    // The dead body's protection gives way to the revival's own, which ends
    // by itself: nothing else can take it back early or keep it.
    Protection::EndAll(Guard::Death);
    Protection::End(m->reviveGuard_);
    m->reviveGuard_ = Protection::Grant(Guard::Revive);
    // The timer below ends this very grant by its copied token. Reading reviveGuard_ when it fires
    // could end the protection of a later revival, which by then may have replaced it.
    const Protection::Token guard = m->reviveGuard_;
    // Both delays start at the video's success: the beast gets up after 0.3 s and the protection
    // ends after 3 s, so about 2.7 s of it remain once it can move.
    TimeManager::DelayCallBack(0.3f, [self] {
      GameManager* m = self.Get();
      PlayerCtrl* p = PlayerCtrl::Instance();
      if (!m || !p) return;
      MusicManager::PlaySound(Sound::ReviveSparkle);
      p->PlayAnim("Blend Tree", true);
      p->canMove = true;
      EventBus::Publish(ev::InitData{});
      p->isDie = false;
      m->reviving_ = false;
      m->ShowMissonTips("重生3秒内处于无敌状态!");
    });
    TimeManager::DelayCallBack(kReviveGodSeconds, [guard] { Protection::End(Protection::Token(guard)); });
  });
}

// --- item pick-up ---

void GameManager::OnShowItemInfo(bool show, Item* item) {
  yishou::ItemPanel* panel = itemPanel.Get();
  if (!panel) return;
  panel->gameObject()->SetActive(show);
  if (!show) {
    // Dropping the closure also makes the pick-up button inert, since its listener tests pickUp_
    // first.
    pickUp_ = nullptr;  // walking away drops the offer
    return;
  }
  if (!item) {
    Log::Warn("GameManager: \"ShowItemInfo\" without an item");
    panel->gameObject()->SetActive(false);
    return;
  }
  if (ui::Image* i = panel->itemIcon.Get()) i->sprite = panel->GetIcon(item->ItemType);
  if (ui::Text* t = panel->itmeName.Get()) t->text = item->ItemName;
  if (ui::Text* t = panel->itmeDesc.Get()) t->text = item->ItemDesc;
  // The offer can wait as long as the beast stands there, so the closure holds handles and checks
  // them at the press: if the item has gone meanwhile, only the panel closes.
  Handle<Item> target(item);
  Handle<yishou::ItemPanel> ph(panel);
  pickUp_ = [target, ph] {
    if (yishou::ItemPanel* p = ph.Get()) p->gameObject()->SetActive(false);
    Item* it = target.Get();
    if (!it) return;
    it->BeEat();
    if (it->ItemType == ItemType::雪莲) {  // "吃下可获得大量经验。": it gave none
      GrantMuchExperience();
      return;
    }
    if (it->ItemType != ItemType::血龙果) return;
    Log::Info("玩家加血!!!");
    PlayerTable& t = PlayerTable::Instance();
    const float maxHp = t.maxHp, hp = t.hp;
    // A NaN, infinite or non-positive maximum is refused here, because converting a NaN or
    // infinite value to int below would be undefined.
    if (!std::isfinite(maxHp) || maxHp <= 0) return;
    // A tenth of the maximum, rounded down and capped when added: with a maximum of 255 the fruit
    // heals 25, and a beast at 240 ends at 255, not 265.
    const int heal = int(maxHp / 10);
    if (PlayerCtrl* pc = PlayerCtrl::Instance()) pc->ShowRecoverNumber(heal);
    // At full health nothing is stored and no health event is published.
    if (hp < maxHp) {
      t.hp = std::min(hp + float(heal), maxHp);
      EventBus::Publish(ev::UpdatePlayerHp{});
    }
  };
}

// --- rating prompt, egg pop-up ---

// The prompt asks for a store rating and pays for it: it opens only where a
// rating can be given (and the interface is Chinese, as the store is), and
// then stays unasked, so it may still come in a later stay that can.
void GameManager::OpenHaoping() {
  ADManager* ad = ADManager::instance.Get();
  if (!ad || !ad->CanAskRating()) {
    Log::Info("rating prompt: not asked here (no store to rate on, or not the Chinese interface)");
    return;
  }
  SetActive(HaopingPanel, true);
  Write(keys::Haoping, 1);
}

void GameManager::ClickHaoping() {
  ADManager* ad = ADManager::instance.Get();
  if (ad) ad->haoping();
  SetActive(HaopingPanel, false);
  if (!ad || !ad->TakesRatings()) return;  // no rating was given, so nothing is earned
  PlayerCtrl* p = PlayerCtrl::Instance();
  // Switched off now so that switching it on a second later is a real change, even if the effect
  // was still active from an earlier gain.
  if (p) SetActive(p->ExperienceEffect, false);
  TimeManager::DelayCallBack(1, [] {
    if (PlayerCtrl* p = PlayerCtrl::Instance()) SetActive(p->ExperienceEffect, true);
    // The level is read when the second is over, so a level gained in between counts. At level 5
    // the reward is 400 to 600.
    const float r = Random::Range(0.8f, 1.2f);
    EventBus::Publish(ev::UpdatePlayerExp{r * float(PlayerTable::Instance().lv * 100)});
  });
}

void GameManager::EggPopPanelAct() {
  Handle<GameManager> self(this);
  TimeManager::DelayCallBack(5, [self] {
    GameManager* m = self.Get();
    if (!m) return;
    SetActive(m->EggPopPanel, true);
    InsertDelay(0.8f, 7);
  });
}

// --- lose and win ---

void GameManager::ShowLosePanel() {
  // With a restart, reincarnation or return to the menu already under way, a death must not put up
  // a new choice.
  if (leaving_) return;
  SetActive(LosePanel, true);
  if (ui::Text* t = losePenaltyText.Get()) {
    // Looked up from the level before any penalty is paid, so the line tells where a restart would
    // land, not where the beast stands now.
    const DeathBand& b = DeathBandFor(PlayerTable::Instance().lv);
    t->text = "重新开始将回到<color=#ffff00>" + std::to_string(b.lv) + "级</color>,经验清零";
  }
}

void GameManager::ShowWinPanel() { SetActive(WinPanel, true); }

// --- pause and Escape ---

std::vector<std::string> GameManager::OpenPanels() {
  std::vector<std::string> out;
  // The filter relies on object names: "LosePanel" is listed, while the tip band "TipsBg" is not.
  // A new modal panel has to keep the ending to appear here.
  for (const std::string& n : Ui::ActiveNames())
    if (EndsWith(n, "Panel")) out.push_back(n);
  return out;
}

void GameManager::OnCancel() {
  // The top panel's close button first (the interface already pressed it
  // when the key came from a player this frame).
  if (Ui::CancelTakenThisFrame() || Ui::CloseTopPanel()) return;
  // Choices that end a stay are made on their panel, not dismissed.
  for (auto* h : {&LoadingPanel, &LosePanel, &WinPanel})
    if (IsOpen(*h)) return;
  // None of the pause panel's buttons has a name ending in "CloseBtn", so CloseTopPanel does not
  // find one to press and the panel is closed here.
  if (IsOpen(PausePanel)) { ClosePausePanel(); return; }
  // A panel without a close button waits for its own answer.
  if (Ui::TopFocusScope()) return;
  OpenPausePanel();
}

void GameManager::OpenPausePanel() {
  if (paused_ || leaving_) return;
  Protection::Hold(pauseGuard_, Guard::Pause);
  paused_ = true;
  Time::timeScale = 0;
  SetActive(PausePanel, true);
}

void GameManager::ClosePausePanel() {
  // Without this check a call while not paused would still force the time scale to 1. PauseToMenu
  // calls in without testing first and relies on it.
  if (!paused_) return;
  paused_ = false;
  Time::timeScale = 1;
  SetActive(PausePanel, false);
  Protection::End(pauseGuard_);
}

void GameManager::PauseToMenu() {
  if (leaving_) return;
  // Closing first sets the time scale back to 1 and ends the pause protection before the scene
  // changes. The load then follows at once, without the cover and bar that Turn and ReStart show.
  ClosePausePanel();
  leaving_ = true;
  LevelMgr::Instance()->LoadNextLv(1);
}

}  // namespace yishou
