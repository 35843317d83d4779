/*
 * Runs the timed reward box of the world HUD and the locks that a video opens. A coroutine counts
 * finishTime down once a second and then opens the box; a press resets the count, sets up an offer
 * (RewardExp, rewardOpen_, offer_) and starts a new coroutine. Either take button closes the offer
 * and publishes the experience on the EventBus. The locks work apart from that: a press leads to a
 * stored key, and Update reacts once the key is set.
 */
#include "game/menus/TimerReward.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/host/ADManager.h"
#include "game/services/Analytics.h"
#include "game/services/MusicManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/services/TipLine.h"
#include "game/world/GameManager.h"
#include "game/rules/Protection.h"

namespace yishou {
namespace {

using ui::UiBuild;

constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr glm::vec4 kYellow{1, 0.9f, 0.2f, 1};

// Protection while the reward holds play; its own grant, ended by its own close.
void SetGod(bool on) {
  if (on) rules::Protection::Hold(rules::Guard::Offer);
  else rules::Protection::EndAll(rules::Guard::Offer);
}

void ShowExperienceEffect() {
  if (PlayerCtrl* p = PlayerCtrl::Instance())
    if (GameObject* fx = p->ExperienceEffect.Get()) fx->SetActive(true);
}

}  // namespace

// ------------------------------------------------------------- TimerReward

TimerReward* TimerReward::Instance() { return instance_.Get(); }

void TimerReward::Awake() { instance_ = Handle<TimerReward>(this); }

// The handle is cleared only while it still points here, so a box destroyed after a newer one's
// Awake does not wipe out the newer one.
void TimerReward::OnDestroy() {
  if (instance_.Get() == this) instance_ = {};
}

// Minutes are unpadded and seconds padded to two digits: 300 gives 5分00秒 and 65 gives 1分05秒. Zero
// and below give the plain 0分0秒.
std::string TimerReward::NumberToMinute(int num) {
  if (num <= 0) return "0分0秒";
  const int m = num / 60, s = num % 60;
  return std::to_string(m) + "分" + (s < 10 ? "0" : "") + std::to_string(s) + "秒";
}

void TimerReward::Start() {
  Handle<TimerReward> self(this);
  if (auto* b = BoxBtn.Get()) b->onClick.AddListener([self] { if (auto* t = self.Get()) t->OnButtonClick(); });
  if (auto* b = NormalGetBtn.Get()) b->onClick.AddListener([self] { if (auto* t = self.Get()) t->NormalReward(); });
  if (auto* b = DoubleGetBtn.Get()) b->onClick.AddListener([self] { if (auto* t = self.Get()) t->DoubleReward(); });
  if (auto* t = Time.Get()) {
    t->text = NumberToMinute(finishTime);
    t->color = kWhite;
  }
  StartTicking();
}

// Raising the generation before passing it on makes a coroutine still waiting see a mismatch and
// end, so two runs cannot both take a second off finishTime.
void TimerReward::StartTicking() { StartCoroutine(Tick(++tickGeneration_)); }

Routine TimerReward::Tick(int generation) {
  Handle<TimerReward> self(this);
  while (true) {
    co_await Wait(1);
    TimerReward* t = self.Get();
    if (!t || t->tickGeneration_ != generation) co_return;
    // Read before the update, so the loop ends on the tick that opens the box, one after the count
    // reaches 0. From 300, tick 300 brings finishTime to 0 and shows 0分0秒; tick 301 finds 0, opens
    // the box and stops.
    const bool wasOpen = t->finishTime <= 0;
    t->TimerUpdate();
    if (wasOpen) co_return;  // the ticking stops once the box is open
  }
}

void TimerReward::TimerUpdate() {
  if (finishTime > 0) {
    finishTime -= 1;
    if (auto* t = Time.Get()) {
      t->text = NumberToMinute(finishTime);
      t->color = kWhite;
    }
    return;
  }
  if (GameObject* g = shines.Get()) g->SetActive(true);
  if (auto* box = UnopenBox.Get()) box->sprite = openSprite;
  if (auto* t = Time.Get()) {
    t->text = "点击领取";
    t->color = kYellow;
  }
}

void TimerReward::OnButtonClick() {
  Analytics::Event("clickReward");
  MusicManager::PlaySound(Sound::ButtonClick);
  // The test is on the count and not on the open picture, so a press is already accepted in the
  // last second, while finishTime is 0 and the opening tick is still to come.
  if (finishTime > 0) {
    TipLine::Tip("在线奖励时间未到, 请耐心等待哦");
    return;
  }
  // At level 10 the base is 500, so the offer lies between about 400 and 600. The panel shows it
  // cut to a whole number, while the published value keeps its fraction.
  RewardExp = Random::Range(0.8f, 1.2f) * float(PlayerTable::Instance().lv * 50);
  // With videos off the box pays at once what its best choice would (the
  // doubled reward needs no video then), with no panel to answer.
  const bool now = ADManager::VideosOff();
  if (GameObject* g = ReceivePanel.Get(); g && !now) g->SetActive(true);
  if (auto* t = RewardPanelText.Get()) t->text = "获得 " + std::to_string(int(RewardExp)) + " 经验";
  rewardOpen_ = true;
  ++offer_;
  ADManager::Instance()->showInsertDelay(0.8f, 15);
  // Goes back to 300 before StartTicking; a run started with 0 would open the box again on its
  // first tick.
  finishTime = kCountdown;
  if (GameObject* g = shines.Get()) g->SetActive(false);
  if (auto* box = UnopenBox.Get()) {
    box->sprite = closeSprite;
    box->SetNativeSize();
  }
  if (auto* t = Time.Get()) {
    t->text = NumberToMinute(finishTime);
    t->color = kWhite;
  }
  StartTicking();
  if (now) DoubleReward();
}

void TimerReward::NormalReward() {
  MusicManager::PlaySound(Sound::ButtonClick);
  // One press of the box pays once, whichever button takes it.
  if (!rewardOpen_) return;
  rewardOpen_ = false;
  SetGod(false);  // a doubled video that failed before this take left play protected
  if (GameObject* g = ReceivePanel.Get()) g->SetActive(false);
  ShowExperienceEffect();
  EventBus::Publish(ev::UpdatePlayerExp{RewardExp});
}

void TimerReward::DoubleReward() {
  MusicManager::PlaySound(Sound::ButtonClick);
  if (!rewardOpen_) return;
  SetGod(true);
  Handle<TimerReward> self(this);
  // The number is kept by value with the request. Say offer 1's video is still unanswered when the
  // plain reward is taken and a later press opens offer 2: rewardOpen_ is true again, but 1
  // differs from 2 and the old answer is dropped.
  const int offer = offer_;
  // The offer stays open until the video succeeds, so without a success both buttons can still be
  // used.
  ADManager::Instance()->showVideo(
      [self, offer] {
        TimerReward* t = self.Get();
        if (!t || !t->rewardOpen_ || t->offer_ != offer) {
          Log::Info("online reward: a video answer for a taken reward is ignored");
          return;
        }
        t->rewardOpen_ = false;
        SetGod(false);
        if (GameObject* g = t->ReceivePanel.Get()) g->SetActive(false);
        ShowExperienceEffect();
        EventBus::Publish(ev::UpdatePlayerExp{2 * t->RewardExp});
      },
      nullptr);
}

TimerReward* TimerReward::Create(GameObject* canvas) {
  GameObject* item = UiBuild::Box("OnlineReward", canvas, {1, 1}, {-300, -80}, {120, 150});
  GameObject* shine = UiBuild::Box("shines", item, {0.5f, 1}, {0, -55}, {150, 150}, "UI/Shine");
  shine->GetComponent<ui::Image>()->raycastTarget = false;
  shine->SetActive(false);
  GameObject* boxGo = UiBuild::Box("BoxBtn", item, {0.5f, 1}, {0, -55}, {100, 100}, "UI/TreasureClosed");
  auto* btn = boxGo->AddComponent<ui::Button>();
  GameObject* label = UiBuild::Box("Time", item, {0.5f, 0}, {0, 20}, {160, 36}, "UI/BarBack", {0, 0, 0, 0.6f});
  label->GetComponent<ui::Image>()->raycastTarget = false;
  ui::Text* time = UiBuild::Label(label, "", 22);

  GameObject* panel = UiBuild::Cover("ReceivePanel", canvas, {0, 0, 0, 0.55f});
  GameObject* card = UiBuild::Box("ReceiveBox", panel, {0.5f, 0.5f}, {0, 0}, {560, 340}, "UI/Panel");
  GameObject* title = UiBuild::Box("Title", card, {0.5f, 1}, {0, -50}, {500, 60});
  UiBuild::Label(title, "在线奖励", 38, {1, 0.88f, 0.5f, 1});
  GameObject* line = UiBuild::Box("RewardLine", card, {0.5f, 0.5f}, {0, 20}, {500, 60});
  ui::Text* reward = UiBuild::Label(line, "", 34);
  ui::Button* normal = UiBuild::TextButton("NormalGetBtn", card, {0.5f, 0}, {-125, 70}, {220, 70}, "直接领取", 28);
  ui::Button* twice = UiBuild::TextButton("DoubleGetBtn", card, {0.5f, 0}, {125, 70}, {220, 70}, "视频双倍", 28,
                                          "UI/VideoBtn");
  panel->SetActive(false);

  // Start reads these handles to bind the buttons and fill the label, so they have to be set
  // before it runs; Awake needs none of them.
  auto* t = item->AddComponent<TimerReward>();
  t->UnopenBox = Handle<ui::Image>(boxGo->GetComponent<ui::Image>());
  t->closeSprite = ui::SpriteFactory::Get("UI/TreasureClosed");
  t->openSprite = ui::SpriteFactory::Get("UI/TreasureOpen");
  t->shines = Handle<GameObject>(shine);
  t->ReceivePanel = Handle<GameObject>(panel);
  t->Time = Handle<ui::Text>(time);
  t->RewardPanelText = Handle<ui::Text>(reward);
  t->NormalGetBtn = Handle<ui::Button>(normal);
  t->DoubleGetBtn = Handle<ui::Button>(twice);
  t->BoxBtn = Handle<ui::Button>(btn);
  return t;
}

// ------------------------------------------------------------ RewardUnLock

void RewardUnLock::Awake() {
  // With no parent ItemName keeps what it had, and an empty one leaves the lock closed, since
  // unlocked() and IsToUnlock() both refuse it.
  if (Transform* parent = transform().parent()) ItemName = parent->gameObject()->name;
}

bool RewardUnLock::unlocked() const { return !ItemName.empty() && PlayerPrefs::GetInt(ItemName, 0) != 0; }

// Writes the key without touching the buttons. Update picks it up, which also lets another lock
// with the same key open without being told.
void RewardUnLock::IsToUnlock() {
  if (ItemName.empty()) return;
  PlayerPrefs::SetInt(ItemName, 1);
  PlayerPrefs::Save();
}

void RewardUnLock::ToUnLock() {
  if (auto* item = Items.Get()) item->SetInteractable(true);
  if (auto* lock = AdToUnLock.Get()) lock->gameObject()->SetActive(false);
}

void RewardUnLock::Start() {
  Handle<RewardUnLock> self(this);
  if (auto* lock = AdToUnLock.Get())
    lock->onClick.AddListener([self] {
      RewardUnLock* r = self.Get();
      if (!r) return;
      MusicManager::PlaySound(Sound::ButtonClick);
      if (!r->askVideo) {
        r->IsToUnlock();
        return;
      }
      SetGod(true);
      // A lock's video that fails must not leave play protected: nothing else would end it.
      ADManager::Instance()->showVideo(
          [self] {
            // Protection ends before the lock is looked up, so it also ends when the lock was
            // destroyed while the video ran.
            SetGod(false);
            if (RewardUnLock* r2 = self.Get()) r2->IsToUnlock();
          },
          [] { SetGod(false); });
    });
  if (!unlocked())
    if (auto* item = Items.Get()) item->SetInteractable(false);
}

void RewardUnLock::Update() {
  if (unlocked()) ToUnLock();
}

// Lays the lock over the item as a sibling, using its anchorMin, position and size. An item
// already unlocked gets a lock too, which Update then hides. A null item gives null.
RewardUnLock* RewardUnLock::Attach(ui::Selectable* item) {
  if (!item) return nullptr;
  GameObject* parent = item->transform().parent() ? item->transform().parent()->gameObject() : nullptr;
  ui::RectTransform* target = ui::Rt(item->gameObject());
  GameObject* lockGo = UiBuild::Box("AdToUnLock", parent, target->anchorMin, target->anchoredPosition,
                                    target->sizeDelta, "UI/Panel", {1, 1, 1, 0.92f});
  GameObject* icon = UiBuild::Box("LockIcon", lockGo, {0.5f, 0.5f}, {0, 14}, {48, 48}, "UI/Lock");
  icon->GetComponent<ui::Image>()->raycastTarget = false;
  GameObject* label = UiBuild::Box("LockLabel", lockGo, {0.5f, 0}, {0, 22}, {target->sizeDelta.x, 30});
  UiBuild::Label(label, "视频解锁", 20);
  auto* lock = lockGo->AddComponent<ui::Button>();
  auto* r = lockGo->AddComponent<RewardUnLock>();
  r->Items = Handle<ui::Selectable>(item);
  r->AdToUnLock = Handle<ui::Button>(lock);
  return r;
}

}  // namespace yishou
