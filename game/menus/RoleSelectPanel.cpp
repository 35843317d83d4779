/*
 * Offers three beasts of the next class, turns the focused one in 3D and hands the chosen one to
 * the growth through an event. Activation drives it: OnEnable works out the class, fills the cards
 * and grows the panel, and closing deactivates the object so that the next activation starts
 * afresh. A choice runs through Choose, directly for the free card or after a video for the
 * others. TmpStateType holds the offered class until Choose stores it, and the index on a card is
 * its position in that class's pool. Refreshes count down a stored number of free re-rolls.
 */
#include "game/menus/RoleSelectPanel.h"

#include <cmath>
#include <cstdio>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiSystem.h"
#include "game/data/Events.h"
#include "game/data/PrefKeys.h"
#include "game/host/ADManager.h"
#include "game/services/MusicManager.h"
#include "game/player/PlayerCtrl.h"
#include "game/rules/Progression.h"
#include "game/rules/Protection.h"

namespace yishou {

namespace {

ADManager* Ads() { return ADManager::Instance(); }
// False when there is no ad manager, so a caller that gets true may use Ads() without another
// check.
bool NotTapTap() {
  ADManager* ad = Ads();
  return ad && ad->isNotTapTap;
}
// Protection while the growth choice holds play; its own grant, ended by its own close.
void SetGod(bool on) {
  if (on) rules::Protection::Hold(rules::Guard::Growth);
  else rules::Protection::EndAll(rules::Guard::Growth);
}
void Show(const Handle<GameObject>& h, bool on) {
  if (GameObject* g = h.Get()) g->SetActive(on);
}
void SetSprite(const Handle<ui::Image>& image, const std::vector<SpritePtr>& looks, int look) {
  // A look outside the list leaves the image as it is, so a short sprite list is tolerated.
  if (ui::Image* i = image.Get(); i && look >= 0 && look < int(looks.size())) i->sprite = looks[look];
}
// A card shows one roster record; its backgrounds change only for a known look.
void FillCard(RoleItem& card, const MonsterData& m, int entry, const RoleCard& looks, std::optional<int> look) {
  if (ui::Text* t = card.RoleName.Get()) t->text = m.name;
  if (ui::Image* i = card.RoleIcon.Get()) i->sprite = ui::SpriteFactory::Get(m.BigIcon);
  if (ui::Text* t = card.RoleDesc.Get()) t->text = m.describe;
  // The position in the pool is what Choose publishes later, and TurnCard uses it to find the
  // beast's model.
  card.index = entry;
  // Without a look the texts and the picture have already changed, while the backgrounds stay from
  // the previous beast.
  if (!look) return;
  SetSprite(card.ItmeBg, looks.ItemBgs, *look);
  SetSprite(card.NameBg, looks.NameBgs, *look);
  SetSprite(card.DescBg, looks.DescBgs, *look);
  SetSprite(card.SelectBg, looks.SelectBgs, *look);
}

}  // namespace

std::string RoleSelectPanel::RefreshLabel(int freeCount) {
  // A count of 2 gives "免费刷新(2/2)"; 0 and the negative counts left by paid re-rolls give "立即刷新".
  return freeCount <= 0 ? "立即刷新" : "免费刷新(" + std::to_string(freeCount) + "/2)";
}

void RoleSelectPanel::Awake() { SetUp(); }

void RoleSelectPanel::SetUp() {
  // Both Awake and OnEnable come through here, and the flag keeps the listeners from being added
  // twice, which would run each choice twice for one press.
  if (setUp_) return;
  setUp_ = true;
  Show(Handle<GameObject>(CloseBtn ? CloseBtn->gameObject() : nullptr),
       PlayerTable::Instance().lv.get() >= kCloseLevel);
  Handle<RoleSelectPanel> self(this);
  auto bind = [&](const Handle<ui::Button>& b, std::function<void(RoleSelectPanel&)> fn) {
    if (ui::Button* button = b.Get()) button->onClick.AddListener([self, fn] {
      if (RoleSelectPanel* p = self.Get()) fn(*p);
    });
  };
  bind(DefaultBtn, [](RoleSelectPanel& p) {
    MusicManager::PlaySound(Sound::CardChosen);
    // Card 0 is filled with the pool's entry 0 and re-rolls leave it alone, so the beast index can
    // be fixed here.
    p.Choose(0, 0);
  });
  bind(SelectBtn1, [](RoleSelectPanel& p) { p.OnSelectBtn(1); });
  bind(SelectBtn2, [](RoleSelectPanel& p) { p.OnSelectBtn(2); });
  bind(RefashBtn, [](RoleSelectPanel& p) { p.OnRefashBtn(); });
  bind(CloseBtn, [](RoleSelectPanel& p) { p.OnCloseBtn(); });
}

void RoleSelectPanel::OnEnable() {
  SetUp();
  const bool canClose = PlayerTable::Instance().lv.get() >= kCloseLevel;
  MusicManager::PlaySound(Sound::PanelWhoosh);
  if (NotTapTap()) Ads()->showInsertDelay(0.8f, 13);
  // SetUp judged the level once; it may have reached kCloseLevel since, so the button is checked
  // again at each opening.
  if (canClose && CloseBtn) CloseBtn->gameObject()->SetActive(true);
  // Starts again from the stored class. InitRoleItem raises the value below, and without this
  // reset a panel closed without a choice would climb one class further at each opening.
  TmpStateType = PlayerTable::Instance().stateType.get();
  ShowFreeCount(Read(keys::FreeCount));
  InitRoleItem();
  transform().SetLocalScale(glm::vec3(0.1f));
  DOScale(transform(), 1.0f, 0.3f).SetTarget(this);
}

void RoleSelectPanel::ShowFreeCount(int freeCount) {
  Show(AdIcon, freeCount <= 0);
  if (ui::Text* t = RefashBtnText.Get()) t->text = RefreshLabel(freeCount);
}

// 神兽 has no class above it: at a growth level it is offered 幻兽 again.
void RoleSelectPanel::InitRoleItem() {
  // Classes 1, 2 and 3 become 2, 3 and 4, while 4 would reach 5 and goes to 3 instead. This step
  // belongs to an opening; refreshes call DisPlayRoleInfo directly so that the class does not move
  // again.
  TmpStateType = TmpStateType + 1 >= 5 ? 3 : TmpStateType + 1;
  if (const MonsterPool* pool = TargetPool()) DisPlayRoleInfo(*pool, true);
  else Log::Error("RoleSelectPanel: no pool for class {}", TmpStateType);
}

const MonsterPool* RoleSelectPanel::TargetPool() const {
  // Outside 1 to 4 there is no pool, and the callers treat null as nothing to show.
  if (TmpStateType < 1 || TmpStateType > 4) return nullptr;
  return PlayerTable::Instance().PoolFor(TmpStateType);
}

void RoleSelectPanel::DisPlayRoleInfo(const MonsterPool& monsterPool, bool isNeedChange) {
  const auto& beasts = monsterPool.Monsters;
  // One fixed entry plus two different drawn ones need three beasts. This check also guarantees
  // that both picks read below exist.
  if (beasts.size() < 3) {
    Log::Error("RoleSelectPanel: pool {} holds {} beasts, three are needed", int(monsterPool.stateType), beasts.size());
    return;
  }
  // A refresh passes false, so the free card stays and just the two paid cards change.
  if (isNeedChange)
    if (RoleItem* card = roleItems[0].Get()) {
      FillCard(*card, beasts[0], 0, roleCard, 0);
      ShowStats(*card, 0);
    }
  std::vector<int> picks = GetRandomSequence2(int(beasts.size()), 2);
  for (int k = 1; k <= 2; ++k) {
    const int e = picks[k - 1];
    if (RoleItem* card = roleItems[k].Get()) {
      FillCard(*card, beasts[e], e, roleCard, RoleCard::LookOf(beasts[e].monsterType));
      ShowStats(*card, e);
    }
  }
  turning_ = -1;  // the cards' pictures are the baked ones again; the next frame turns the focused one
}

namespace {
std::string Figure(float v, bool tenths) {
  char buf[32];
  if (tenths) std::snprintf(buf, sizeof buf, "%.1f", double(v));
  else std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));  // whole, toward zero, as the level-up card
  return buf;
}
}  // namespace

// Builds "now → after" with a coloured difference. From 100 to 130 reads "100 → 130" with a green
// +30; in tenths, 5.0 to 5.04 changes by less than 0.05 and gets the grey equals sign.
std::string RoleSelectPanel::StatFigures(float now, float after, bool tenths) {
  const float step = tenths ? 0.05f : 1.f;  // a change that would read as 0 is no change
  const float change = after - now;
  std::string mark;
  if (change >= step) mark = "<color=#8ef08e>+" + Figure(change, tenths) + "</color>";
  else if (change <= -step) mark = "<color=#ff8a7a>-" + Figure(-change, tenths) + "</color>";
  else mark = "<color=#b8b8b8>=</color>";
  return Figure(now, tenths) + " → " + Figure(after, tenths) + "  " + mark;
}

void RoleSelectPanel::ShowStats(RoleItem& card, int index) const {
  // Asks for the growth into the offered class, not the stored one, so TmpStateType must be set
  // before the cards are filled. Without a preview the rows are cleared, so no figures from an
  // earlier beast remain.
  const auto preview = rules::PreviewGrowth(TmpStateType, index);
  const float now[4] = {preview ? preview->now.maxHp : 0, preview ? preview->now.atkValue : 0,
                        preview ? preview->now.def : 0, preview ? preview->now.runSpeed : 0};
  const float after[4] = {preview ? preview->after.maxHp : 0, preview ? preview->after.atkValue : 0,
                          preview ? preview->after.def : 0, preview ? preview->after.runSpeed : 0};
  for (int i = 0; i < 4; ++i)
    if (ui::Text* t = card.StatFigures[size_t(i)].Get()) t->text = preview ? StatFigures(now[i], after[i], i == 3) : "";
}

// The card whose button has the focus turns (the free one until another is
// chosen); where no frames are drawn nothing is built.
void RoleSelectPanel::Update() {
  if (!turntable || !RenderSystem::FramesAreDrawn()) return;
  const GameObject* focused = Ui::Focused();
  // When none of the three buttons has the focus, the card already turning keeps turning; after a
  // new draw, when turning_ is -1, it falls back to the free card.
  int card = turning_ < 0 ? 0 : turning_;
  for (int k = 0; k < 3; ++k) {
    const Handle<ui::Button>& b = k == 0 ? DefaultBtn : k == 1 ? SelectBtn1 : SelectBtn2;
    if (focused && b && b->gameObject() == focused) card = k;
  }
  if (card != turning_) TurnCard(card);
}

void RoleSelectPanel::TurnCard(int k) {
  const MonsterPool* pool = TargetPool();
  RoleItem* card = roleItems[size_t(k)].Get();
  // Leaves before turning_ changes, so Update tries again on the next frame.
  if (!pool || !card || card->index < 0 || size_t(card->index) >= pool->Monsters.size()) return;
  if (turning_ >= 0)  // the card that turned shows its baked picture again
    if (RoleItem* old = roleItems[size_t(turning_)].Get(); old && pool && size_t(old->index) < pool->Monsters.size())
      if (ui::Image* i = old->RoleIcon.Get()) i->sprite = ui::SpriteFactory::Get(pool->Monsters[size_t(old->index)].BigIcon);
  // Set before the model is looked up. A beast without one keeps its flat picture, and Update does
  // not come back to it every frame.
  turning_ = k;
  const MonsterData& m = pool->Monsters[size_t(card->index)];
  // Takes the last path segment: "A/B/Wolf" gives "Look/Wolf". With no slash, rfind returns npos,
  // adding 1 wraps to 0, and the whole name is used.
  const std::string look = "Look/" + m.prefab.substr(m.prefab.rfind('/') + 1);
  if (!Resources::Has(look)) return;
  turntable->Show(Instantiate(Resources::Load(look)), 256);
  if (ui::Image* i = card->RoleIcon.Get()) i->sprite = turntable->sprite();
}

// A partial shuffle over positions 1 and up: each draw takes a value and
// moves the last unused one into its place.
std::vector<int> RoleSelectPanel::GetRandomSequence2(int total, int n) {
  std::vector<int> sequence(std::max(total, 0));
  for (int i = 0; i < total; ++i) sequence[i] = i;
  std::vector<int> output;
  // Stops when position 0 alone is left, so the free card's entry cannot be drawn and fewer than n
  // values may come back: a total of 2 yields one.
  for (int i = 0; i < n && total - i > 1; ++i) {
    const int r = Random::Range(1, total - i);
    output.push_back(sequence[r]);
    // With a total of 5 and a first draw of r = 2, value 2 goes out and 4 moves into its place.
    // The next draw covers positions 1 to 3, holding 1, 4 and 3, so 2 cannot repeat.
    sequence[r] = sequence[total - i - 1];
  }
  return output;
}

void RoleSelectPanel::OnSelectBtn(int k) {
  MusicManager::PlaySound(Sound::CardChosen);
  if (!ADManager::AsksBeforeVideo()) {
    RoleEvolve(k);
    return;
  }
  Show(RoleSelectPopup, true);
  // The popup serves both paid cards, so the pressed one is remembered for WatchVideoToEvolve.
  roleSelectIndex = k;
  Ads()->showInsertDelay(0.8f, k == 1 ? 16 : 17);
}

void RoleSelectPanel::RoleEvolve(int index) {
  if (index < 0 || index > 2) return;
  SetGod(true);
  ADManager* ad = Ads();
  if (!ad) return;
  ad->showVideo(
      [self = Handle<RoleSelectPanel>(this), index] {
        RoleSelectPanel* p = self.Get();
        if (!p) return;
        SetGod(false);
        RoleItem* card = p->roleItems[index].Get();
        p->Choose(index, card ? card->index : 0);
      },
      nullptr);
}

// The choice is one act with the growth it starts: the new class, beast,
// level and stats reach the store together (GamePanel::BigUp stores the
// rest at once), so a quit during the growth bar keeps the chosen card.
void RoleSelectPanel::Choose(int card, int beastIndex) {
  PlayerPrefs::Batch act;
  // Stored before the event goes out, so listeners that read the class during StartBigUp find the
  // new one. The batch above stays open until the function returns and covers both.
  PlayerTable::Instance().stateType = TmpStateType;
  EventBus::Publish(ev::StartBigUp{beastIndex});
  ShowSelectUi(card);
}

void RoleSelectPanel::WatchVideoToEvolve() { RoleEvolve(roleSelectIndex); }

void RoleSelectPanel::ShowSelectUi(int index) {
  for (int k = 0; k < 3; ++k)
    if (RoleItem* card = roleItems[k].Get()) Show(card->SelectUi, k == index);
  // An index outside 0 to 2 has no card to animate, so the panel closes at once instead of after
  // the 0.4 second pulse.
  if (RoleItem* card = index >= 0 && index < 3 ? roleItems[index].Get() : nullptr) {
    Transform& t = card->transform();
    DOScale(t, 1.2f, 0.2f);
    DOScale(t, 1.0f, 0.2f).SetDelay(0.2f).OnComplete([self = Handle<RoleSelectPanel>(this)] {
      if (self) self->ClosePanel();
    });
  } else {
    ClosePanel();
  }
  PlayerTable::Instance().stateType = TmpStateType;
}

void RoleSelectPanel::ClosePanel() {
  DOScale(transform(), 0.0f, 0.3f).SetTarget(this).OnComplete([self = Handle<RoleSelectPanel>(this)] {
    // Deactivating is needed as well as shrinking, because OnEnable, which draws the next offer,
    // runs when the object is activated again.
    if (self) self->gameObject()->SetActive(false);
  });
  SetGod(false);
  // Removes the frame and the pulse's scale from the cards, which are reused at the next opening.
  for (auto& h : roleItems)
    if (RoleItem* card = h.Get()) {
      Show(card->SelectUi, false);
      card->transform().SetLocalScale(glm::vec3(1));
    }
}

void RoleSelectPanel::OnRefashBtn() {
  // A free re-roll needs no confirmation, so the popup appears only when a video would follow and
  // the player has to be asked first.
  if (!ADManager::AsksBeforeVideo() || Read(keys::FreeCount) > 0) {
    RefreshRole();
    return;
  }
  Show(RoleSelectRefreshPopup, true);
  Ads()->showInsertDelay(0.8f, 18);
}

// A paid re-roll is counted only once its video completed, so a failed or
// closed video leaves cards, counter and label as they were.
void RoleSelectPanel::RefreshRole() {
  if (Read(keys::FreeCount) > 0) {
    // Redraws within the class already on offer and then uses up one free re-roll; no video is
    // involved on this branch.
    if (const MonsterPool* pool = TargetPool()) DisPlayRoleInfo(*pool, false);
    CountRefresh();
    return;
  }
  SetGod(true);
  ADManager* ad = Ads();
  if (!ad) return;
  ad->showVideo(
      [self = Handle<RoleSelectPanel>(this)] {
        RoleSelectPanel* p = self.Get();
        if (!p) return;
        SetGod(false);
        if (const MonsterPool* pool = p->TargetPool()) p->DisPlayRoleInfo(*pool, false);
        p->CountRefresh();
      },
      nullptr);
}

// The counter keeps falling below 0 with paid re-rolls.
void RoleSelectPanel::CountRefresh() {
  const int left = Read(keys::FreeCount) - 1;
  Write(keys::FreeCount, left);
  ShowFreeCount(left);
}

void RoleSelectPanel::WatchVideoToRefresh() { RefreshRole(); }

// Leaves without a choice: nothing is written to the stored class, and the next opening works it
// out again. Unlike ClosePanel, it also gives movement back to the player and publishes CanBigUp.
void RoleSelectPanel::OnCloseBtn() {
  DOScale(transform(), 0.0f, 0.3f).SetTarget(this).OnComplete([self = Handle<RoleSelectPanel>(this)] {
    if (self) self->gameObject()->SetActive(false);
  });
  SetGod(false);
  if (PlayerCtrl* p = PlayerCtrl::Instance()) p->canMove = true;
  EventBus::Publish(ev::CanBigUp{});
}

}  // namespace yishou
