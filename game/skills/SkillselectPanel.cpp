/*
 * Builds one card per skill, keeps each card's look in step with the stored keys, and runs the two
 * flows a player can start from it: unlocking by video and equipping. The first activation of the
 * panel only builds the cards and hides it again; later ones refresh the cards and grow the panel
 * into view. Both flows write the stored keys first and then publish RefreshSkillList, on which
 * the panel has the cards re-read their state. Protection is held from the request for a video
 * until its answer, an equip or the closing of the panel.
 */
#include "game/skills/SkillselectPanel.h"

#include "engine/core/Log.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/host/ADManager.h"
#include "game/services/MusicManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/rules/Protection.h"

namespace yishou {
namespace {

using ui::UiBuild;

// Protection while the skill list holds play; its own grant, ended by its own close.
void SetGod(bool on) {
  if (on) rules::Protection::Hold(rules::Guard::Equip);
  else rules::Protection::EndAll(rules::Guard::Equip);
}

bool NotTapTap() { return ADManager::Instance()->isNotTapTap; }

// Sets the three parts of the equip button together, so that label, picture and clickability
// agree. Each handle is checked by itself, so a card without one part still gets the others.
void SetButton(SkillItem& c, const char* label, const SpritePtr& picture, bool enabled) {
  if (auto* t = c.EquipBtnText.Get()) t->text = label;
  if (auto* img = c.EquipBtnImg.Get()) img->sprite = picture;
  if (auto* b = c.EquipBtn.Get()) b->SetInteractable(enabled);
}

void SetBackground(SkillItem& c, const SpritePtr& picture) {
  if (auto* bg = c.ItemBg.Get()) bg->sprite = picture;
}

void ShowUnlockBtn(SkillItem& c, bool show) {
  if (auto* b = c.AdUnLockBtn.Get()) b->gameObject()->SetActive(show);
}

// The pop-out of a chosen card, then `done`.
void PopCard(GameObject* card, std::function<void()> done) {
  DOScale(card->transform(), 1.2f, 0.2f);
  // The delay equals the first tween's length: the card swells to 1.2, is back at 1 after 0.4 s,
  // and only then does done run.
  DOScale(card->transform(), 1.f, 0.2f).SetDelay(0.2f).OnComplete(std::move(done));
}

// A card: background, icon, name, description, and the equip button under the unlock button.
SkillItem* BuildCard(GameObject* parent) {
  GameObject* card = UiBuild::Box("SkillCard", parent, {0.5f, 0.5f}, {0, 0}, {320, 430}, "UI/SkillCardLocked");
  auto* c = card->AddComponent<SkillItem>();
  c->ItemBg = Handle<ui::Image>(card->GetComponent<ui::Image>());
  GameObject* icon = UiBuild::Box("skillIcon", card, {0.5f, 1}, {0, -95}, {130, 130}, "UI/Glyph");
  // With raycasts off, a press or drag on the icon goes to what lies behind it instead of stopping
  // here.
  icon->GetComponent<ui::Image>()->raycastTarget = false;
  c->skillIcon = Handle<ui::Image>(icon->GetComponent<ui::Image>());
  GameObject* name = UiBuild::Box("skillNameBox", card, {0.5f, 1}, {0, -190}, {290, 44});
  // InitSkillItems finds this text by the path "skillNameBox/skillName", as SkillItem holds no
  // handle to it; renaming either object leaves the name blank.
  UiBuild::Label(name, "", 32, {1, 0.9f, 0.55f, 1}, ui::TextAnchor::MiddleCenter, "skillName");
  GameObject* lv = UiBuild::Box("skillLvBox", card, {1, 1}, {-40, -30}, {60, 30});
  c->skillLv = Handle<ui::Text>(UiBuild::Label(lv, "", 20));
  // The carousel looks for a child of this name to show or hide the description, so the name must
  // stay.
  GameObject* desc = UiBuild::Box("skillDesc", card, {0.5f, 0.5f}, {0, -75}, {280, 90});
  auto* descText = UiBuild::Label(desc, "", 22, {0.92f, 0.92f, 0.95f, 1}, ui::TextAnchor::UpperCenter);
  c->skillDesc = Handle<ui::Text>(descText);
  ui::Button* equip = UiBuild::TextButton("EquipBtn", card, {0.5f, 0}, {0, 55}, {220, 66}, "装备", 28,
                                          "UI/EquipBtn");
  c->EquipBtn = Handle<ui::Button>(equip);
  c->EquipBtnImg = Handle<ui::Image>(equip->GetComponent<ui::Image>());
  c->EquipBtnText = Handle<ui::Text>(equip->gameObject()->GetComponentInChildren<ui::Text>(true));
  // Same anchor and offset as the equip button but 290 wide against 220, so it covers that button
  // while active. ShowUnlockBtn decides which of the two the player can reach.
  ui::Button* unlock = UiBuild::TextButton("AdUnLockBtn", card, {0.5f, 0}, {0, 55}, {290, 66}, "", 22,
                                           "UI/VideoBtn");
  c->AdUnLockBtn = Handle<ui::Button>(unlock);
  c->AdDescText = Handle<ui::Text>(UiBuild::Label(unlock->gameObject(), "", 22, {1, 1, 1, 1}));
  c->AdDescText->bestFit = true;  // the count written into it must stay on the button
  c->Equip = ui::SpriteFactory::Get("UI/EquipBtn");
  c->Equiped = ui::SpriteFactory::Get("UI/EquipedBtn");
  c->UnlockSprite = ui::SpriteFactory::Get("UI/SkillCardUnlocked");
  c->LockSprite = ui::SpriteFactory::Get("UI/SkillCardLocked");
  return c;
}

}  // namespace

// ---------------------------------------------------------------- SkillItem

std::string SkillItem::ProgressText(int count, int total) {
  // With videos off one press pays the whole price, so a count would mean nothing.
  if (ADManager::VideosOff()) return "解锁";
  return "观看解锁视频(" + std::to_string(count) + "/" + std::to_string(total) + ")";
}

// Works out the card in two passes: the stored keys first, then the exclusive skill's rule, which
// overrides the result. It reads skillName and totalLockNum, so both must be filled before the
// first call. A card with no unlock key, a stored count of 1 and a total of 3 shows "观看解锁视频(1/3)"
// with its equip button disabled.
void SkillItem::ApplyState() {
  const std::string unlockKey = keys::SkillUnlockKey(skillName);
  if (PlayerPrefs::HasKey(unlockKey)) {
    if (PlayerPrefs::GetString(unlockKey) == skillName) {
      ShowUnlockBtn(*this, false);
      if (Read(keys::CurrentSkillName) == skillName)
        SetButton(*this, "已装备", Equiped, false);
      else
        SetButton(*this, "装备", Equip, true);
      SetBackground(*this, UnlockSprite);
    }
    // A key holding another value leaves the card as it was.
  } else {
    ShowUnlockBtn(*this, true);
    adCount = PlayerPrefs::GetInt(keys::SkillVideoCountKey(skillName), 0);
    if (auto* t = AdDescText.Get()) t->text = ProgressText(adCount, totalLockNum);
    SetBackground(*this, LockSprite);
    // Locked: nothing to equip yet, so the button under the lock says so.
    SetButton(*this, "未解锁", Equiped, false);
  }
  // The exclusive skill goes by the beast, not by videos. Monster 13 may equip it even without an
  // unlock key; other beasts see neither the unlock button nor a usable equip button, whatever is
  // stored.
  if (skillName == kExclusiveSkill) {
    if (PlayerTable::Instance().monsterId == kExclusiveMonsterId) {
      SetButton(*this, "装备", Equip, true);
      ShowUnlockBtn(*this, false);
      SetBackground(*this, UnlockSprite);
      if (Read(keys::CurrentSkillName) == skillName) SetButton(*this, "已装备", Equiped, false);
    } else {
      ShowUnlockBtn(*this, false);
      SetButton(*this, "玄武专属", Equiped, false);
    }
  }
}

void SkillItem::OnEquip() {
  // The exclusive skill stays refused to other beasts even if a press slips through.
  if (skillName == kExclusiveSkill && PlayerTable::Instance().monsterId != kExclusiveMonsterId) return;
  MusicManager::PlaySound(Sound::SkillChosen);
  // Stored before the refresh below is published, because ApplyState compares this key with each
  // card's name to decide which one reads "已装备".
  Write(keys::CurrentSkillName, skillName);
  EventBus::Publish(ev::ChangeSkill{SkillInstance});
  PlayerTable::Instance().skillCD = SkillCD;
  Handle<GameObject> list = panel;
  // The card pops for 0.4 s and the list then shrinks for 0.3 s, so the panel goes inactive about
  // 0.7 s after the press. The handle is looked up again at each stage because the panel may be
  // destroyed in between.
  PopCard(gameObject(), [list] {
    if (GameObject* p = list.Get())
      DOScale(p->transform(), 0.f, 0.3f).OnComplete([list] {
        if (GameObject* p2 = list.Get()) p2->SetActive(false);
        // The list was the only thing keeping play paused; leaving the beast
        // invulnerable after an equip would make it immune for the rest of the stay.
        SetGod(false);
      });
  });
  // The other cards lose their "已装备" at the refresh the equip implies.
  EventBus::Publish(ev::RefreshSkillList{});
  SetButton(*this, "已装备", Equiped, false);
}

void SkillItem::OnUnlockBtn() {
  // Without the question there is no popup, and tempSkillName stays unset; UnlockSkillRecall skips
  // its name check under the same condition.
  if (!ADManager::AsksBeforeVideo()) {
    UnlockSkillRecall();
    return;
  }
  if (GameObject* popup = SkillSelectPopup.Get()) popup->SetActive(true);
  // Static, hence common to all cards: it records which card opened the shared popup, and the
  // confirm listeners compare their own name with it.
  tempSkillName = skillName;
  ADManager::Instance()->showInsertDelay(0.8f, 19);
}

void SkillItem::OnOkay() {
  if (GameObject* popup = SkillSelectPopup.Get()) popup->SetActive(false);
  UnlockSkillRecall();
}

void SkillItem::UnlockSkillRecall() {
  if (ADManager::AsksBeforeVideo() && skillName != tempSkillName) return;
  // Held from the moment the video is requested. An accepted answer releases it, and so does
  // ClosePanel.
  SetGod(true);
  Handle<SkillItem> self(this);
  Handle<GameObject> list = panel;
  ADManager::Instance()->showVideo(
      [self, list] {
        SkillItem* c = self.Get();
        GameObject* p = list.Get();
        // An answer that arrives after the list was closed (or the world left) counts nothing.
        if (!c || !p || !p->activeInHierarchy()) {
          Log::Info("skill list: a video answer after the list closed is ignored");
          return;
        }
        SetGod(false);
        // With a total of 3 and 1 stored, this answer saves 2 and the card stays locked; the next
        // saves 3 and unlocks it. With videos off the total itself is saved, so the comparison
        // below passes at once.
        const std::string key = keys::SkillVideoCountKey(c->skillName);
        // The videos a skill asks are its price; with videos off one press pays it.
        c->adCount = ADManager::VideosOff() ? c->totalLockNum : PlayerPrefs::GetInt(key, 0) + 1;
        PlayerPrefs::SetInt(key, c->adCount);
        PlayerPrefs::Save();
        Log::Info("当前解锁的技能名字是: {}", c->skillName);
        EventBus::Publish(ev::RefreshSkillList{});
        if (c->adCount >= c->totalLockNum) c->UnlockSkill();
      },
      nullptr);
}

void SkillItem::UnlockSkill() {
  Log::Info("当前要解锁的技能是{}", skillName);
  ShowUnlockBtn(*this, false);
  // The value has to be the skill's own name: ApplyState takes the card as unlocked only when key
  // and name match. It is saved before the refresh, which reads it back.
  PlayerPrefs::SetString(keys::SkillUnlockKey(skillName), skillName);
  PlayerPrefs::Save();
  EventBus::Publish(ev::RefreshSkillList{});
}

// Call once per card, after OkayBtn is set: a second call would add the listeners again, and one
// press would then act twice. The listeners hold handles, so a press after the card is gone does
// nothing.
void SkillItem::BindButtons() {
  Handle<SkillItem> self(this);
  if (auto* b = EquipBtn.Get()) b->onClick.AddListener([self] { if (auto* c = self.Get()) c->OnEquip(); });
  if (auto* b = AdUnLockBtn.Get()) b->onClick.AddListener([self] { if (auto* c = self.Get()) c->OnUnlockBtn(); });
  // The shared confirm button reaches every card; only the one whose popup opened acts.
  if (auto* b = OkayBtn.Get())
    b->onClick.AddListener([self] {
      if (auto* c = self.Get(); c && c->skillName == tempSkillName) c->OnOkay();
    });
}

// ------------------------------------------------------------ SkillListPanel

SkillListPanel* SkillListPanel::Instance() { return instance_.Get(); }

void SkillListPanel::Awake() { instance_ = Handle<SkillListPanel>(this); }

void SkillListPanel::OnDestroy() {
  // Cleared only if it still points here, so destroying an old panel doesn't wipe the handle of a
  // newer one.
  if (instance_.Get() == this) instance_ = {};
}

// During the closing shrink the object is still active for 0.3 s, which is why closing_ counts
// too.
bool SkillListPanel::isOpen() const { return gameObject()->activeInHierarchy() && !closing_; }

void SkillListPanel::OnEnable() {
  if (!setUp_) {
    SetUp();
    return;  // set-up hides the list again; it is not a showing
  }
  closing_ = false;
  // Card states depend on stored keys and the current monsterId, so they are read afresh to catch
  // what changed while the list was hidden.
  RefreshSkillList();
  // Closing leaves the scale at 0; growth restarts from 0.1 at each showing.
  transform().SetLocalScale(glm::vec3(0.1f));
  DOScale(transform(), 1.f, 0.3f);
  // firstTime is still true after the set-up activation, which returns earlier, so the first real
  // showing skips this call and later ones make it.
  if (NotTapTap() && !firstTime) ADManager::Instance()->showInsertDelay(0.8f, 12);
  firstTime = false;
}

void SkillListPanel::SetUp() {
  setUp_ = true;
  MusicManager::PlaySound(Sound::PanelWhoosh);
  InitSkillItems();
  Handle<SkillListPanel> self(this);
  // Subscribed once here rather than in OnEnable, so repeated showings don't pile up handlers.
  subscriptions_ += EventBus::On<ev::RefreshSkillList>([self] {
    if (auto* p = self.Get()) p->RefreshSkillList();
  });
}

void SkillListPanel::InitSkillItems() {
  const SkillTable& table = skillTable ? *skillTable : SkillTable::Instance();
  CircleList* list = CircleListInstance.Get();
  if (!list || !Item) {
    Log::Error("skill list: no carousel or card template; the list stays empty");
    gameObject()->SetActive(false);
    return;
  }
  for (const SkillInfo& info : table.skillInfos) {
    SkillItem* c = Item(list->gameObject());
    c->gameObject()->name = "SkillCard_" + info.skillName;
    c->gameObject()->SetActive(true);
    c->skillName = info.skillName;
    if (auto* img = c->skillIcon.Get()) img->sprite = ui::SpriteFactory::Get(info.skillIcon);
    if (Transform* n = c->transform().Find("skillNameBox/skillName"))
      if (auto* t = n->gameObject()->GetComponent<ui::Text>()) t->text = info.skillName;
    if (auto* t = c->skillDesc.Get()) t->text = info.skillDesc;
    c->totalLockNum = info.Count;
    c->SkillInstance = info.skillPrefab;
    c->SkillCD = info.skillCd;
    if (auto* t = c->skillLv.Get()) t->gameObject()->SetActive(false);
    c->SkillSelectPopup = SkillSelectPopup;
    c->OkayBtn = OkayBtn;
    c->panel = Handle<GameObject>(gameObject());
    c->BindButtons();
    // Must follow the assignments of skillName and totalLockNum, from which the keys and the
    // progress label are built.
    c->ApplyState();
    TmpRectList.emplace_back(c);
    list->AddItem(c->gameObject());
  }
  gameObject()->SetActive(false);
}

void SkillListPanel::RefreshSkillList() {
  for (auto& h : TmpRectList)
    if (SkillItem* c = h.Get()) c->ApplyState();
}

void SkillListPanel::ClosePanel() {
  // Set before the tween starts, so isOpen answers false from the press on, not only once the
  // panel has shrunk away.
  closing_ = true;
  Handle<GameObject> self(gameObject());
  DOScale(transform(), 0.f, 0.3f).OnComplete([self] {
    if (GameObject* g = self.Get()) g->SetActive(false);
  });
  // The popup is a child of the panel and keeps its own active flag; left on, it would reappear
  // with the next showing.
  if (GameObject* popup = SkillSelectPopup.Get()) popup->SetActive(false);
  // Ends the hold of a video still unanswered. Once the panel is inactive, a late answer returns
  // before reaching its own release.
  SetGod(false);
}

SkillListPanel* SkillListPanel::Create(GameObject* canvas) {
  GameObject* root = UiBuild::Cover("SkillselectPanel", canvas, {0.02f, 0.03f, 0.08f, 0.72f});
  root->SetActive(false);  // woken by the game manager's first showing
  GameObject* title = UiBuild::Box("Title", root, {0.5f, 1}, {0, -60}, {500, 70});
  UiBuild::Label(title, "技能列表", 44, {1, 0.88f, 0.5f, 1});
  GameObject* hint = UiBuild::Box("Hint", root, {0.5f, 1}, {0, -110}, {700, 40});
  UiBuild::Label(hint, "左右拖动查看技能，观看视频解锁后即可装备", 22, {0.8f, 0.82f, 0.9f, 1});
  GameObject* ring = UiBuild::Box("SkillCircleList", root, {0.5f, 0.5f}, {0, -30}, {1200, 520}, {}, {1, 1, 1, 0.001f});
  auto* list = ring->AddComponent<CircleList>();
  // Front card centred; a wider share of the ring shows than the bare defaults allow.
  list->RadiusX = 500;
  list->RadiusY = 110;
  list->CenterY = 110;
  list->MinScale = 0.4f;
  ui::Button* close = UiBuild::TextButton("SkillListCloseBtn", root, {1, 1}, {-90, -60}, {130, 60}, "关闭", 28);

  UiBuild::Popup popup = UiBuild::ConfirmPopup("SkillSelectPopup", root, "观看一段视频，解锁进度+1", "SkillOkayBtn",
                                                "SkillPopupCloseBtn", "确定", "取消");
  popup.cancel->onClick.AddListener([] { MusicManager::PlaySound(Sound::ButtonClick); });

  // Added while the root is inactive, so OnEnable and its set-up run only after the carousel, card
  // builder and popup handles below are in place.
  auto* panel = root->AddComponent<SkillListPanel>();
  instance_ = Handle<SkillListPanel>(panel);  // a hidden object wakes only when first shown
  panel->CircleListInstance = Handle<CircleList>(list);
  panel->Item = BuildCard;
  panel->SkillSelectPopup = Handle<GameObject>(popup.root);
  panel->OkayBtn = Handle<ui::Button>(popup.okay);
  panel->CloseBtn = Handle<ui::Button>(close);
  Handle<SkillListPanel> self(panel);
  close->onClick.AddListener([self] {
    MusicManager::PlaySound(Sound::ButtonClick);
    if (auto* p = self.Get()) p->ClosePanel();
  });
  return panel;
}

}  // namespace yishou
