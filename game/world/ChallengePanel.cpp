// The boss list: its behaviour, then the builder of both boss panels.
#include "game/world/ChallengePanel.h"

#include "engine/assets/Content.h"
#include "game/services/Analytics.h"
#include "game/world/BossFightPanel.h"
#include "game/world/PanelShared.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/SharedTools.h"
#include "game/host/ADManager.h"
#include "game/services/MusicManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/UICanvasControllerInput.h"
#include "game/world/GameManager.h"
#include "game/rules/Protection.h"

namespace yishou {
using namespace boss_panels;

// ---------------------------------------------------------------------------
// [SECTION] The boss list

void ChallengePanel::Start() {
  // Start is also called directly by the opener that Create installs. Without this guard the
  // listeners would be added twice, and one press would open the card, log and play its sound
  // twice.
  if (wired_) return;
  wired_ = true;
  Handle<ChallengePanel> self(this);
  // Realm order, 0 to 3. The unlock levels, beaten flags, icons and texts are indexed the same
  // way, so a reordering here has to be made in all of them.
  const Handle<ui::Button>* buttons[4] = {&ScoBtn, &ApeBtn, &DarBtn, &KunBtn};
  for (int i = 0; i < 4; ++i)
    if (ui::Button* b = buttons[i]->Get()) b->onClick.AddListener([self, i] {
      if (ChallengePanel* p = self.Get()) p->ShowBossChallengePanel(i);
    });
  // Both buttons put away only the detail card; the list behind it stays open and its protection
  // stays in force.
  for (const Handle<ui::Button>* close : {&ReturnBtn, &CloseBtn})
    if (ui::Button* b = close->Get()) b->onClick.AddListener([self] {
      ChallengePanel* p = self.Get();
      if (!p) return;
      MyTools::SetActive(p->BossPanel.Get(), false);
      MusicManager::PlaySound(Sound::ConfirmTwoTone);
    });
  if (ui::Button* b = ListCloseBtn.Get()) b->onClick.AddListener([self] {
    if (ChallengePanel* p = self.Get()) p->Close();
  });
}

// The opener is a static callback that outlives this panel, so it is dropped together with it.
void ChallengePanel::OnDestroy() {
  UICanvasControllerInput::openBossList = nullptr;
}

// Brings the list up to date at each opening, since the player's level and the beaten flags can
// change in between. Entries are only ever unlocked here; none is locked again.
void ChallengePanel::OpenChallengePanel() {
  const int lv = PlayerTable::Instance().lv;
  Log::Info("玩家当前等级{}", lv);
  // Enter hides the whole list with the detail card still switched on, so the card is put away
  // here before the list is seen again.
  MyTools::SetActive(BossPanel.Get(), false);
  const Handle<ui::Button>* buttons[4] = {&ScoBtn, &ApeBtn, &DarBtn, &KunBtn};
  for (int i = 0; i < 4; ++i) {
    GameObject* item = BossItems[size_t(i)].Get();
    // A level equal to the unlock level is enough, as only a lower one is skipped.
    if (!item || lv < kUnlockLevel[i]) continue;  // left locked as built
    Transform& t = item->transform();
    // Children are found by position: BuildList makes the card first (0) and the lock second (1),
    // and inside the card the icon (0) and then the defeated mark (1). Adding a child before these
    // would switch the wrong one.
    if (Transform* lock = t.GetChild(1)) lock->gameObject()->SetActive(false);
    bool beaten = Read(kBossKeys[i]) == 1;
    if (Transform* card = t.GetChild(0))
      if (Transform* mark = card->GetChild(1)) mark->gameObject()->SetActive(beaten);
    // A beaten boss cannot be chosen again from the list. Only a stored value of 1 counts as
    // beaten.
    if (ui::Button* b = buttons[i]->Get()) b->SetInteractable(!beaten);
  }
}

// Fills and opens the detail card for one realm. Index 1, for example, shows level 25 and the
// forest ape. An index outside 0 to 3 returns before the card is changed or opened.
void ChallengePanel::ShowBossChallengePanel(int index) {
  static const char* kTip1[4] = {"推荐等级: 15", "推荐等级: 25", "推荐等级: 35", "推荐等级: 45"};
  static const char* kTip2[4] = {"是否进入黄金沙漠,挑战魔鏖巨蝎?", "是否进入旷野森林,挑战齐天巨猿?", "是否进入炎热地狱,挑战炼狱魔龙?",
                                 "是否进入无尽大海,挑战噬月巨鲲?"};
  Analytics::Event("firstBossChallengeGuidance");
  gameObject()->SetActive(true);
  MusicManager::PlaySound(Sound::PaperSwish);
  if (index < 0 || index > 3) return;
  if (ui::Text* t = tip1.Get()) t->text = kTip1[index];
  if (ui::Text* t = tip2.Get()) t->text = kTip2[index];
  if (ui::Image* img = BossImg.Get()) img->sprite = BossIcons[size_t(index)];
  MyTools::SetActive(BossPanel.Get(), true);
  // The second argument differs by realm, 10 to 13, so index 2 passes 12.
  if (ADManager* ad = ADManager::Instance()) ad->showInsertDelay(0.8f, 10 + index);
  Handle<ChallengePanel> self(this);
  // One enter button serves all four realms, so its action is set again for each card opened.
  OnlyAction(EnterBtn, [self, index] {
    if (ChallengePanel* p = self.Get()) p->Enter(index);
  });
}

// The index was checked before this action was set. The list closes first, then the teleport is
// broadcast.
void ChallengePanel::Enter(int index) {
  Analytics::Event(kClickEvents[index]);
  MusicManager::PlaySound(Sound::ConfirmTwoTone);
  gameObject()->SetActive(false);
  EventBus::Publish(ev::EnterBossScene{index});
  OnlyAction(EnterBtn, nullptr);
  // Entering and closing are the two ways out of the list, and each has to end this guard; a new
  // way out that skipped it would leave the protection running.
  rules::Protection::EndAll(rules::Guard::BossList);
}

// Closing the list without a choice gives back the invincibility the
// challenge button took.
void ChallengePanel::Close() {
  MusicManager::PlaySound(Sound::ConfirmTwoTone);
  gameObject()->SetActive(false);
  rules::Protection::EndAll(rules::Guard::BossList);
}

// ---------------------------------------------------------------------------
// [SECTION] Builder

namespace {

using ui::UiBuild;
constexpr const char* kBossNames[4] = {"魔鏖巨蝎", "齐天巨猿", "炼狱魔龙", "噬月巨鲲"};
constexpr const char* kRealmNames[4] = {"黄金沙漠", "旷野森林", "炎热地狱", "无尽大海"};

// Builds the list and its detail card, both hidden. The order in which children are made matters,
// because OpenChallengePanel finds them by position.
ChallengePanel* BuildList(GameObject* canvas) {
  GameObject* root = UiBuild::Cover("ChallengePanel", canvas, {0, 0, 0, 0.7f});
  root->SetActive(false);
  GameObject* frame = UiBuild::Box("Frame", root, {0.5f, 0.5f}, {0, 0}, {1060, 560}, "UI/Panel", kCard);
  UiBuild::Label(UiBuild::Box("Title", frame, {0.5f, 1}, {0, -46}, {600, 60}), "Boss挑战", 40, kGold);
  auto* p = root->AddComponent<ChallengePanel>();
  p->BossIcons = BossIcons();
  // Points at the panel's own button fields, so the loop below can fill them in realm order,
  // matching Start.
  Handle<ui::Button>* buttons[4] = {&p->ScoBtn, &p->ApeBtn, &p->DarBtn, &p->KunBtn};
  const auto& names = ChallengePanel::kRealmButtons;
  for (int i = 0; i < 4; ++i) {
    // Centres fall at -375, -125, 125 and 375, even about the middle; at 220 wide the entries
    // stand 30 apart.
    GameObject* item = UiBuild::Box("BossItem" + std::to_string(i), frame, {0.5f, 0.5f}, {-375 + 250.f * i, -10}, {220, 330});
    // The name comes from kRealmButtons, which presses by name rely on.
    GameObject* card = UiBuild::Box(names[i], item, {0.5f, 0.5f}, {0, 0}, {220, 330}, "UI/CardFrame");
    auto* btn = card->AddComponent<ui::Button>();
    UiBuild::Box("Icon", card, {0.5f, 0.5f}, {0, 40}, {170, 170}, BossIconName(i));
    GameObject* mark = UiBuild::Box("Defeated", card, {0.5f, 0.5f}, {0, 40}, {190, 80}, "UI/Panel", {0.1f, 0.5f, 0.15f, 0.9f});
    UiBuild::Label(mark, "已击败", 34, {1, 1, 1, 1});
    mark->SetActive(false);
    UiBuild::Label(UiBuild::Box("Name", card, {0.5f, 0}, {0, 88}, {210, 40}), kBossNames[i], 28, kGold);
    UiBuild::Label(UiBuild::Box("Realm", card, {0.5f, 0}, {0, 48}, {210, 36}), kRealmNames[i], 22);
    // Made after the card, so it is the item's child 1, the one hidden on unlocking.
    GameObject* lock = UiBuild::Box("Lock", item, {0.5f, 0.5f}, {0, 0}, {220, 330}, "UI/Panel", {0, 0, 0, 0.78f});
    // Padlock and level above the dimmed name and realm, clear of both.
    UiBuild::Box("LockIcon", lock, {0.5f, 0.5f}, {0, 62}, {90, 90}, "UI/Lock");
    UiBuild::Label(UiBuild::Box("Unlock", lock, {0.5f, 0.5f}, {0, -20}, {210, 40}), std::to_string(kUnlockLevel[i]) + "级解锁", 26);
    p->BossItems[size_t(i)] = Handle<GameObject>(item);
    *buttons[i] = Handle<ui::Button>(btn);
  }
  p->ListCloseBtn = Handle<ui::Button>(UiBuild::TextButton("ListCloseBtn", frame, {1, 1}, {-60, -46}, {80, 60}, "关闭", 24));

  // Belongs to the root rather than the frame, so it covers the whole list and is hidden along
  // with it.
  GameObject* card = UiBuild::Cover("BossPanel", root, {0, 0, 0, 0.5f});
  card->SetActive(false);
  GameObject* box = UiBuild::Box("Card", card, {0.5f, 0.5f}, {0, 0}, {600, 460}, "UI/Panel", kCard);
  // The first boss's picture only holds the place until a realm is chosen; the two tips are
  // likewise written at that moment.
  p->BossImg = Handle<ui::Image>(UiBuild::Box("BossImg", box, {0.5f, 0.5f}, {0, 80}, {180, 180}, boss_panels::BossIconName(0))->GetComponent<ui::Image>());
  p->tip1 = Handle<ui::Text>(UiBuild::Label(UiBuild::Box("tip1", box, {0.5f, 0.5f}, {0, -36}, {560, 44}), "", 30, kGold));
  p->tip2 = Handle<ui::Text>(UiBuild::Label(UiBuild::Box("tip2", box, {0.5f, 0.5f}, {0, -86}, {560, 44}), "", 26));
  p->ReturnBtn = Handle<ui::Button>(UiBuild::TextButton("ReturnBtn", box, {0.5f, 0}, {-140, 56}, {220, 72}, "返回", 30));
  p->EnterBtn = Handle<ui::Button>(UiBuild::TextButton("EnterBtn", box, {0.5f, 0}, {140, 56}, {220, 72}, "进入挑战", 30));
  p->CloseBtn = Handle<ui::Button>(UiBuild::TextButton("CloseBtn", box, {1, 1}, {-50, -40}, {70, 56}, "X", 28));
  p->BossPanel = Handle<GameObject>(card);
  return p;
}

}  // namespace

// Run this after the game manager and the controls exist: each is looked up once during the build,
// and one that is absent is simply left unconnected.
ChallengePanel* BossPanels::Create() {
  // Loaded before either builder runs, as both ask for the boss pictures.
  ui::SpriteFactory::LoadRecipes((Content::Dir() / "ui" / "bosses.json").string());
  GameObject* canvas = GameObject::Create("BossCanvas");
  canvas->AddComponent<ui::Canvas>()->sortingOrder = 45;  // under the game manager's confirmations (50)
  ui::Rt(canvas);
  BossFightPanel* popup = BuildBossFightPanel(canvas);
  ChallengePanel* list = BuildList(canvas);
  if (GameManager* gm = GameManager::Instance()) gm->BossFightPanel = Handle<BossFightPanel>(popup);
  Handle<ChallengePanel> h(list);
  // The order counts: the list is shown, then wired, then refreshed. The handle lets a call made
  // after the list is gone end quietly.
  UICanvasControllerInput::openBossList = [h] {
    ChallengePanel* p = h.Get();
    if (!p) return;
    p->gameObject()->SetActive(true);
    p->Start();  // wired before the first press, even on the frame it opens
    p->OpenChallengePanel();
  };
  return list;
}

}  // namespace yishou
