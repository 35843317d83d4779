/*
 * Counts earned offers against the stored level, draws three cards, pays one of them into the
 * stored stats and closes again. Create fills the handles that Start later binds to button
 * presses, so it has to finish first. Update keeps the offer count and the opener button current,
 * while Show, TakeCard and ClosePanel carry one showing from draw to shrink. Two members guard
 * payment: taken_ shuts the showing once a card is paid or the panel closes, and showing_ lets a
 * video callback recognise that it belongs to an earlier showing. Offers and the last counted
 * level live in the preferences, and the bonuses go to PlayerTable.
 */
#include "game/menus/PropSelectPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "game/data/Events.h"
#include "game/data/Localization.h"
#include "game/data/PlayerTable.h"
#include "game/host/ADManager.h"
#include "game/services/MusicManager.h"
#include "game/menus/RoleItem.h"
#include "game/player/PlayerCtrl.h"
#include "game/rules/Protection.h"

namespace yishou {
namespace {

using ui::UiBuild;

// Protection while the prop cards holds play; its own grant, ended by its own close.
void SetGod(bool on) {
  if (on) rules::Protection::Hold(rules::Guard::Offer);
  else rules::Protection::EndAll(rules::Guard::Offer);
}

// Hands out a reference without testing for null, so an ADManager must exist on the paths that use
// it; addProp fetches the pointer itself and tests it.
ADManager& Ads() { return *ADManager::Instance(); }

// Indexed by card slot, in the same order as PoolOf: slot 0 draws from the common pool, 1 from the
// rare one, 2 from the best one.
constexpr const char* kRarity[3] = {"普通", "稀有", "神话"};
constexpr glm::vec4 kRarityColor[3] = {{0.85f, 0.88f, 0.92f, 1}, {0.45f, 0.7f, 1, 1}, {1, 0.6f, 0.2f, 1}};

RoleItem* BuildCard(GameObject* parent, int slot) {
  // Slot 1 is the centre: slots 0, 1 and 2 land at x = -340, 0 and 340. With cards 300 wide that
  // leaves a gap of 40 between neighbours. The take buttons in Create use the same formula and
  // must move together with this one.
  const float x = float(slot - 1) * 340;
  GameObject* card = UiBuild::Box("PropCard" + std::to_string(slot), parent, {0.5f, 0.5f}, {x, 40}, {300, 380},
                                  "UI/CardFrame");
  auto* item = card->AddComponent<RoleItem>();
  item->ItmeBg = Handle<ui::Image>(card->GetComponent<ui::Image>());
  // The frame is 24 larger than the card both ways, so it shows around the edges. It starts hidden
  // and ShowSelectUi turns it on for the chosen card.
  GameObject* select = UiBuild::Box("SelectUi", card, {0.5f, 0.5f}, {0, 0}, {324, 404}, "UI/SelectFrame");
  select->GetComponent<ui::Image>()->raycastTarget = false;
  select->SetActive(false);
  item->SelectUi = Handle<GameObject>(select);
  GameObject* rarity = UiBuild::Box("Rarity", card, {0.5f, 1}, {0, -30}, {200, 36});
  UiBuild::Label(rarity, kRarity[slot], 24, kRarityColor[slot]);
  GameObject* icon = UiBuild::Box("RoleIcon", card, {0.5f, 1}, {0, -112}, {104, 104}, "UI/Glyph");
  icon->GetComponent<ui::Image>()->raycastTarget = false;
  item->RoleIcon = Handle<ui::Image>(icon->GetComponent<ui::Image>());
  GameObject* name = UiBuild::Box("RoleNameBox", card, {0.5f, 1}, {0, -192}, {280, 44});
  item->RoleName = Handle<ui::Text>(UiBuild::Label(name, "", 32, {1, 0.9f, 0.55f, 1}));
  GameObject* desc = UiBuild::Box("RoleDescBox", card, {0.5f, 0}, {0, 122}, {270, 64});
  item->RoleDesc = Handle<ui::Text>(UiBuild::Label(desc, "", 24, glm::vec4(1), ui::TextAnchor::UpperCenter));
  // What the card gives this beast, in figures: up to two lines.
  GameObject* gain = UiBuild::Box("RoleGainBox", card, {0.5f, 0}, {0, 50}, {264, 66});
  item->RoleGain = Handle<ui::Text>(UiBuild::Label(gain, "", 21, {0.56f, 0.94f, 0.56f, 1}, ui::TextAnchor::MiddleCenter, "RoleGain"));
  return item;
}

// A paid choice's confirmation: its confirm button also hides it.
UiBuild::Popup Confirm(const char* name, GameObject* parent, const char* message) {
  // The button names are derived from the popup's name: "LevelUpPopup" gives "LevelUpPopupOkay"
  // and "LevelUpPopupCloseBtn". Renaming the popup renames both.
  UiBuild::Popup p = UiBuild::ConfirmPopup(name, parent, message, std::string(name) + "Okay",
                                           std::string(name) + "CloseBtn", "确定", "取消");
  Handle<GameObject> h(p.root);
  // This listener just hides the popup. The one that starts the video is added to the same button
  // in Start, so both have to stay attached.
  p.okay->onClick.AddListener([h] {
    if (GameObject* g = h.Get()) g->SetActive(false);
  });
  return p;
}

}  // namespace

PropSelectPanel* PropSelectPanel::Instance() { return instance_.Get(); }

void PropSelectPanel::Awake() { instance_ = Handle<PropSelectPanel>(this); }

void PropSelectPanel::OnDestroy() {
  // A newer panel may have registered itself before this one is destroyed; clearing without the
  // test would wipe the newer panel's entry.
  if (instance_.Get() == this) instance_ = {};
}

const PropCardTable& PropSelectPanel::Table() const {
  return propCardTable ? *propCardTable : PropCardTable::Instance();
}

const std::vector<CardInfo>& PropSelectPanel::PoolOf(int slot) const {
  const PropCardTable& t = Table();
  // Any slot other than 0 or 1 falls through to the best pool, so callers keep slots within 0 to
  // 2.
  return slot == 0 ? t.NorCardPool : slot == 1 ? t.RareCardPool : t.BestCardPool;
}

// Turns false the moment taken_ is set, although the window stays active while it shrinks. Button
// presses and video answers test this, so they are refused during the closing animation too.
bool PropSelectPanel::isOpen() const {
  GameObject* p = panel.Get();
  return p && p->activeInHierarchy() && !taken_;
}

void PropSelectPanel::EarnOffers() {
  // Compares the present level with the last one counted, so a jump over several levels in one
  // frame is credited in full and an unchanged level returns without writing.
  const int lv = PlayerTable::Instance().lv;
  const int counted = Read(keys::PropOfferLv);
  if (lv == counted) return;
  if (lv > counted) {
    // Counted, not walked level by level: a stored level near 2^31 made
    // the walk overflow and never end.
    const auto multiples = [](int64_t l) { return l <= 0 ? 0 : l / kOfferEvery; };
    // Multiples of kOfferEvery passed since the last count: going from level 3 to 11 gives 11/5 -
    // 3/5 = 2 - 0 = 2 offers, for levels 5 and 10. From 11 to 14 gives 2 - 2 = 0.
    const int64_t earned = multiples(lv) - multiples(counted);
    // The sum is made in 64 bits and capped at INT32_MAX, so a very large stored count stops there
    // instead of wrapping to a negative one.
    if (earned > 0)
      Write(keys::PropOffers, int(std::min<int64_t>(int64_t(Read(keys::PropOffers)) + earned, INT32_MAX)));
  }
  // A level lost to the death penalty earns its offers again when it is reached again.
  Write(keys::PropOfferLv, lv);
}

void PropSelectPanel::Open() {
  PropSelectPanel* p = Instance();
  if (!p || p->isOpen()) return;
  // Opening needs a waiting offer but does not spend it; TakeCard takes it off once a card is
  // paid.
  if (Read(keys::PropOffers) <= 0) return;
  p->Show();
}

void PropSelectPanel::Show() {
  GameObject* p = panel.Get();
  if (!p) return;
  // A new number makes callbacks from earlier showings fail their comparison, even though isOpen()
  // is true again by the time they arrive.
  ++showing_;
  taken_ = false;
  p->SetActive(true);
  SetGod(true);
  MusicManager::PlaySound(Sound::PanelWhoosh);
  // Draws while the window is already active. The tween below grows it from a tenth of its size to
  // full size in 0.3 seconds.
  DisPlayPropInfo();
  p->transform().SetLocalScale(glm::vec3(0.1f));
  DOScale(p->transform(), 1.f, 0.3f);
}

void PropSelectPanel::Start() {
  Handle<PropSelectPanel> self(this);
  // Attaches an action to a button and skips an empty handle. The listener holds a handle to the
  // panel rather than the raw pointer, so a press after the panel is destroyed does nothing.
  auto bind = [self](Handle<ui::Button>& b, std::function<void(PropSelectPanel&)> fn) {
    if (auto* btn = b.Get())
      btn->onClick.AddListener([self, fn] {
        if (auto* p = self.Get()) fn(*p);
      });
  };
  bind(DefaultBtn, [](PropSelectPanel& p) {
    // Repeats the check that TakeCard makes, so that a second press during the closing animation
    // does not play the sound either.
    if (!p.isOpen()) return;
    MusicManager::PlaySound(Sound::CardChosen);
    p.TakeCard(0);
  });
  for (int k : {1, 2}) {
    bind(k == 1 ? SelectBtn1 : SelectBtn2, [k](PropSelectPanel& p) {
      if (!p.isOpen()) return;
      MusicManager::PlaySound(Sound::CardChosen);
      // Without a question to ask, the video starts straight from the press; otherwise the popup's
      // confirm button starts it.
      if (!ADManager::AsksBeforeVideo()) {
        p.AttributeSelect(k);
        return;
      }
      if (GameObject* pop = p.LevelUpPopup.Get()) pop->SetActive(true);
      // Both paid cards share one popup, so the pressed slot is kept here for WatchVideoToSelect
      // to read on confirmation. The initial 0 is refused by AttributeSelect.
      p.AttributeSelectIndex = k;
      Ads().showInsertDelay(0.8f, k == 1 ? 20 : 21);
    });
  }
  bind(RefashBtn, [](PropSelectPanel& p) {
    if (!p.isOpen()) return;
    if (!ADManager::AsksBeforeVideo()) {
      p.WatchVideoToRefresh();
      return;
    }
    if (GameObject* pop = p.LevelUpRefreshPopup.Get()) pop->SetActive(true);
    Ads().showInsertDelay(0.8f, 22);
  });
  bind(LevelUpPopupOkay, [](PropSelectPanel& p) { p.WatchVideoToSelect(); });
  bind(LevelUpRefreshPopupOkay, [](PropSelectPanel& p) { p.WatchVideoToRefresh(); });
  bind(PropBtn, [](PropSelectPanel&) {
    MusicManager::PlaySound(Sound::ButtonClick);
    Open();
  });
  // Sets the opener's visibility and count at once instead of leaving them as built until the
  // first Update.
  RefreshOpener();
}

void PropSelectPanel::Update() {
  EarnOffers();
  RefreshOpener();
}

void PropSelectPanel::RefreshOpener() {
  // A negative stored count is shown as 0 and keeps the opener hidden.
  const int offers = std::max(0, Read(keys::PropOffers));
  if (auto* b = PropBtn.Get()) b->gameObject()->SetActive(offers > 0 && !isOpen());
  if (auto* t = PropBtnCount.Get()) t->text = std::to_string(offers);
}

// Draws one entry per slot from that slot's pool and fills in the card. The slots are drawn
// independently and nothing excludes the previous draw, so a re-roll can bring the same card back.
void PropSelectPanel::DisPlayPropInfo() {
  for (int slot = 0; slot < 3; ++slot) {
    const std::vector<CardInfo>& pool = PoolOf(slot);
    RoleItem* item = propItems[size_t(slot)].Get();
    if (!item || pool.empty()) continue;  // the table's loader refuses empty pools
    // The index is kept on the card because TakeCard looks it up again in the same pool; that is
    // what makes the card paid the card shown.
    item->index = Random::Range(0, int(pool.size()));
    const CardInfo& c = pool[size_t(item->index)];
    if (auto* t = item->RoleName.Get()) t->text = c.cardName;
    if (auto* img = item->RoleIcon.Get()) img->sprite = ui::SpriteFactory::Get(c.cardIcon);
    if (auto* t = item->RoleDesc.Get()) t->text = c.cardDesc;
    // The gain text depends on the beast worn now. With no roster record it is left empty,
    // matching addProp, which applies nothing in that case.
    const MonsterData* r = PlayerTable::Instance().wornMonster();
    if (auto* t = item->RoleGain.Get()) t->text = r ? GainText(GainOf(c, *r)) : "";
  }
}

// Shares are taken from the roster record, not from the current stats, so repeated cards add up
// linearly instead of compounding. With a roster attack of 40 and addAtk of 0.1 the gain is 4,
// however much attack earlier cards have added.
PropGain PropSelectPanel::GainOf(const CardInfo& c, const MonsterData& r) {
  PropGain g;
  g.atkValue = r.atkValue * c.addAtk;
  g.def = r.def * c.addDef;
  g.maxHp = r.hp * c.addHpMax;
  g.volume = c.addVolume;
  g.skillDamage = c.addSkillDamage;
  g.runSpeed = c.addMoveSpeed;
  g.skillCD = r.skillCd * c.reduceSkillCD;
  return g;
}

namespace {
// Whole numbers as such, the rest to a tenth.
std::string Amount(float v) {
  char buf[32];
  // Rounded before the whole-number test, so 11.96 becomes 12 and prints as "12" rather than
  // "12.0", while 0.25 prints as "0.3".
  const double tenths = std::round(double(v) * 10) / 10;
  if (tenths == std::floor(tenths)) std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(tenths));
  else std::snprintf(buf, sizeof buf, "%.1f", tenths);
  return buf;
}
}  // namespace

std::string PropSelectPanel::GainText(const PropGain& g, const std::string& name) {
  // Each part is its own text (its English entry a pattern), joined in the
  // language's own way: a list of any length has no single entry.
  struct Part { float amount; const char* zh; };
  // Skill damage is stored as a fraction and shown in percent, so 0.15 reads "+15%". The cooldown
  // part has a minus sign in its text because its gain is a positive amount to be taken off.
  const Part parts[] = {{g.atkValue, "攻击 +{0}"},        {g.def, "防御 +{0}"},
                        {g.maxHp, "生命上限 +{0}"},       {g.volume, "体型 +{0}"},
                        {g.skillDamage * 100, "技能伤害 +{0}%"}, {g.runSpeed, "移动速度 +{0}"},
                        {g.skillCD, "技能冷却 -{0}秒"}};
  const bool zh = Localization::IsChinese();
  std::string out;
  for (const Part& p : parts) {
    // Anything under 0.05 would round to 0.0. Written as a negated comparison, the test also skips
    // a NaN, for which the comparison is false.
    if (!(std::abs(p.amount) >= 0.05f)) continue;  // nothing that reads as 0
    std::string text = p.zh;
    // The figure goes in before the translation, so Translate receives a finished phrase such as
    // "攻击 +12".
    text.replace(text.find("{0}"), 3, Amount(p.amount));
    if (!out.empty()) out += zh ? "，" : ", ";
    out += Localization::Translate(text);
  }
  // With no part worth showing the result is empty even when a name is given, so a card's name
  // never stands alone.
  if (out.empty() || name.empty()) return out;
  return Localization::Translate(name) + (zh ? "：" : ": ") + out;
}

void PropSelectPanel::addProp(const std::vector<CardInfo>& cardInfos, int index) {
  // Both refusals, here and for a missing roster record, come before the first write, so a failed
  // call leaves the stats untouched.
  if (index < 0 || index >= int(cardInfos.size())) {
    Log::Warn("prop cards: no card {} in a pool of {}", index, cardInfos.size());
    return;
  }
  const CardInfo& c = cardInfos[size_t(index)];
  PlayerTable& t = PlayerTable::Instance();
  const MonsterData* r = t.wornMonster();
  if (!r) {
    Log::Warn("prop cards: the stored beast ({}, {}) is not in the roster; no bonus applied", int(t.stateType),
              int(t.monsterId));
    return;
  }
  // The same calculation that filled the card's gain text, so for the same beast the stats move by
  // the amounts the player was shown.
  const PropGain g = GainOf(c, *r);
  t.atkValue = t.atkValue + g.atkValue;
  t.def = t.def + g.def;
  t.maxHp = t.maxHp + g.maxHp;
  EventBus::Publish(ev::UpDatePlayerInfo{});
  // The volume is added to all three axes alike: a scale of (1, 1, 1) with a volume of 0.1 becomes
  // (1.1, 1.1, 1.1). It is stored at once, and a live model grows to it over one second.
  const glm::vec3 scale = t.originalScale.get() + glm::vec3(g.volume);
  t.originalScale = scale;
  if (PlayerCtrl* p = PlayerCtrl::Instance())
    if (GameObject* model = p->PlayerModel.Get()) DOScale(model->transform(), scale, 1);
  t.skillDamage = t.skillDamage + g.skillDamage;
  t.runSpeed = t.runSpeed + g.runSpeed;
  t.skillCD = t.skillCD - g.skillCD;
  // Said once it is stored, so the words never run ahead of the stats.
  if (ADManager* ad = ADManager::Instance()) ad->androidToast(GainText(g, c.cardName));
}

// Expects a slot from 0 to 2, as it indexes the card array directly.
void PropSelectPanel::TakeCard(int slot) {
  RoleItem* item = propItems[size_t(slot)].Get();
  if (!item || taken_) return;
  // Set before anything is paid, because addProp publishes an event; a listener that led back here
  // would find the card already taken.
  taken_ = true;
  addProp(PoolOf(slot), item->index);
  Write(keys::PropOffers, std::max(0, Read(keys::PropOffers) - 1));
  ShowSelectUi(slot);
}

void PropSelectPanel::AttributeSelect(int index) {
  // Slot 0 is free and has no video, and 0 is also the value of an index that was never chosen.
  if (index != 1 && index != 2) return;
  SetGod(true);
  Handle<PropSelectPanel> self(this);
  // Copied into the callback, because the member may have moved on by the time the video answers.
  const int showing = showing_;
  Ads().showVideo(
      [self, index, showing] {
        PropSelectPanel* p = self.Get();
        // Only the offer that asked is paid: not after a card was taken or the panel closed.
        if (!p || p->showing_ != showing || !p->isOpen()) {
          Log::Info("prop cards: a video answer for a closed offer is ignored");
          return;
        }
        SetGod(false);
        p->TakeCard(index);
      },
      nullptr);
}

// Uses the same showing check as AttributeSelect, but its reward is a new draw of all three slots.
// Neither taken_ nor the offer count changes, so a re-roll does not use up the offer.
void PropSelectPanel::WatchVideoToRefresh() {
  SetGod(true);
  Handle<PropSelectPanel> self(this);
  const int showing = showing_;
  Ads().showVideo(
      [self, showing] {
        PropSelectPanel* p = self.Get();
        if (!p || p->showing_ != showing || !p->isOpen()) return;
        SetGod(false);
        p->DisPlayPropInfo();
      },
      nullptr);
}

void PropSelectPanel::ShowSelectUi(int index) {
  for (int i = 0; i < 3; ++i)
    if (RoleItem* item = propItems[size_t(i)].Get())
      if (GameObject* s = item->SelectUi.Get()) s->SetActive(i == index);
  RoleItem* chosen = propItems[size_t(index)].Get();
  if (!chosen) return;
  Handle<PropSelectPanel> self(this);
  DOScale(chosen->transform(), 1.2f, 0.2f);
  // The delay equals the length of the first tween, so the card shrinks back just as it finishes
  // growing. The panel starts to close after 0.4 seconds in all.
  DOScale(chosen->transform(), 1.f, 0.2f).SetDelay(0.2f).OnComplete([self] {
    if (auto* p = self.Get()) p->ClosePanel();
  });
}

void PropSelectPanel::ClosePanel() {
  // Shuts the showing before the 0.3 second shrink begins; the window itself is deactivated when
  // that tween ends.
  taken_ = true;
  if (GameObject* p = panel.Get()) {
    Handle<GameObject> h(p);
    DOScale(p->transform(), 0.f, 0.3f).OnComplete([h] {
      if (GameObject* g = h.Get()) g->SetActive(false);
    });
  }
  SetGod(false);
  // The cards are reused by the next showing, so frames and scales go back to their starting state
  // here.
  for (auto& h : propItems)
    if (RoleItem* item = h.Get()) {
      if (GameObject* s = item->SelectUi.Get()) s->SetActive(false);
      item->transform().SetLocalScale(glm::vec3(1));
    }
  // The popups are children of the window and keep their own active flag; one left on would
  // reappear with the next showing.
  for (auto* pop : {LevelUpPopup.Get(), LevelUpRefreshPopup.Get()})
    if (pop) pop->SetActive(false);
}

PropSelectPanel* PropSelectPanel::Create(GameObject* canvas) {
  // The host carries the component and stays active, so Update keeps running while its child
  // window is hidden.
  GameObject* host = GameObject::Create("PropSelect", canvas);
  ui::Rt(host)->Stretch();
  ui::Button* opener = UiBuild::TextButton("PropBtn", host, {1, 1}, {-420, -70}, {104, 104}, "属性卡", 24,
                                           "UI/RoundButton");
  GameObject* badge = UiBuild::Box("PropBtnBadge", opener->gameObject(), {1, 1}, {-14, -14}, {40, 40}, "UI/Circle",
                                   {0.9f, 0.2f, 0.15f, 1});
  badge->GetComponent<ui::Image>()->raycastTarget = false;
  ui::Text* count = UiBuild::Label(badge, "0", 22);

  GameObject* p = UiBuild::Cover("PropSelectPanel", host, {0.02f, 0.03f, 0.08f, 0.72f});
  GameObject* title = UiBuild::Box("Title", p, {0.5f, 1}, {0, -60}, {600, 70});
  UiBuild::Label(title, "选择一张属性卡", 44, {1, 0.88f, 0.5f, 1});
  auto* c = host->AddComponent<PropSelectPanel>();
  c->panel = Handle<GameObject>(p);
  c->PropBtn = Handle<ui::Button>(opener);
  c->PropBtnCount = Handle<ui::Text>(count);
  // Start skips empty handles without a message, so a handle left unset here means a button that
  // does nothing.
  for (int slot = 0; slot < 3; ++slot) c->propItems[size_t(slot)] = Handle<RoleItem>(BuildCard(p, slot));
  auto takeBtn = [p](const char* name, int slot, const char* text, const char* sprite) {
    return Handle<ui::Button>(UiBuild::TextButton(name, p, {0.5f, 0.5f}, {float(slot - 1) * 340, -200}, {240, 70},
                                                  text, 28, sprite));
  };
  c->DefaultBtn = takeBtn("PropDefaultBtn", 0, "免费领取", "UI/Button");
  c->SelectBtn1 = takeBtn("PropSelectBtn1", 1, "视频领取", "UI/VideoBtn");
  c->SelectBtn2 = takeBtn("PropSelectBtn2", 2, "视频领取", "UI/VideoBtn");
  c->RefashBtn = Handle<ui::Button>(
      UiBuild::TextButton("PropRefashBtn", p, {0.5f, 0}, {0, 70}, {260, 70}, "视频换一批", 28, "UI/VideoBtn"));
  UiBuild::Popup select = Confirm("LevelUpPopup", p, "观看一段视频，领取这张属性卡");
  c->LevelUpPopup = Handle<GameObject>(select.root);
  c->LevelUpPopupOkay = Handle<ui::Button>(select.okay);
  UiBuild::Popup redraw = Confirm("LevelUpRefreshPopup", p, "观看一段视频，换一批属性卡");
  c->LevelUpRefreshPopup = Handle<GameObject>(redraw.root);
  c->LevelUpRefreshPopupOkay = Handle<ui::Button>(redraw.okay);
  // Only the window is switched off. The opener is a child of the host, so it can still appear.
  p->SetActive(false);
  return c;
}

}  // namespace yishou
