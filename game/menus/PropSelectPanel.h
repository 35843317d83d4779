// The prop card panel of the world: three stat cards at once, one from each
// rarity pool of the prop card table. The common card is free, the rare and
// the mythic card cost a rewarded video each, and the whole offer can be
// re-drawn for a video. Taking a card adds its bonuses to the beast's stored
// stats for good and closes the panel.
//
// Offers are earned by levelling: one for every kOfferEvery levels reached,
// kept under "PropOffers" so an offer earned in a fight waits for the player;
// the prop button ("PropBtn") shows while one is waiting and opens the panel.
// One offer pays one card: a second press or a late video answer after a
// card was taken (or after the panel closed) adds nothing.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Widgets.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/PropCardTable.h"

namespace yishou {

class RoleItem;

// What a card adds to the beast now: attack, defence and maximum hit points
// as shares of its roster record, the skill cooldown as a share of its base
// cooldown (taken off), size, skill damage and speed as they are.
struct PropGain {
  float atkValue = 0, def = 0, maxHp = 0, volume = 0, skillDamage = 0, runSpeed = 0, skillCD = 0;
};

class PropSelectPanel : public Component {
 public:
  static constexpr const char* kTypeName = "PropSelectPanel";
  static constexpr int kOfferEvery = 5;  // levels between two offers

  Handle<ui::Button> DefaultBtn, SelectBtn1, SelectBtn2, RefashBtn;
  std::array<Handle<RoleItem>, 3> propItems;
  PropCardTable* propCardTable = nullptr;  // null: PropCardTable::Instance()
  Handle<GameObject> LevelUpPopup;
  int AttributeSelectIndex = 0;
  Handle<GameObject> LevelUpRefreshPopup;
  Handle<ui::Button> LevelUpPopupOkay, LevelUpRefreshPopupOkay;
  Handle<ui::Button> PropBtn;  // the opener on the world canvas
  Handle<ui::Text> PropBtnCount;
  // The card window itself; this component stays on an always-active parent
  // so that offers are counted while the window is hidden.
  Handle<GameObject> panel;

  // The panel of the loaded world, or null.
  static PropSelectPanel* Instance();
  // Builds the panel (hidden) and its opener button under `canvas`.
  static PropSelectPanel* Create(GameObject* canvas);
  // Shows the panel when an offer waits (the prop button's action).
  static void Open();

  void InitPropItem() { DisPlayPropInfo(); }
  void DisPlayPropInfo();
  void addProp(const std::vector<CardInfo>& cardInfos, int index);
  static PropGain GainOf(const CardInfo& card, const MonsterData& roster);
  // What changed, in the interface's language ("攻击 +12，生命上限 +30" /
  // "+12 attack, +30 max HP"), after the card's name when `name` is given:
  // the card shows it before it is taken, the toast after.
  static std::string GainText(const PropGain& gain, const std::string& name = {});
  void ShowSelectUi(int index);
  void ClosePanel();
  void AttributeSelect(int index);
  void WatchVideoToSelect() { AttributeSelect(AttributeSelectIndex); }
  void WatchVideoToRefresh();
  // Offers earned by the level since the last check (called every frame).
  static void EarnOffers();
  // Shows the card window and draws an offer (the opening steps).
  void Show();
  bool isOpen() const;  // shown, nothing taken yet

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  const PropCardTable& Table() const;
  const std::vector<CardInfo>& PoolOf(int slot) const;
  void TakeCard(int slot);
  void RefreshOpener();
  bool taken_ = false;   // a card of this showing has been paid
  int showing_ = 0;      // counts showings, so a stale video answer is recognised
  static inline Handle<PropSelectPanel> instance_;
};

}  // namespace yishou
