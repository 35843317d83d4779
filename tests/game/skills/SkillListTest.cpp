// The skill list: the carousel's layout, visible set and turning, and the
// cards' unlocking by video, equipping and the beast-exclusive skill.
#include <algorithm>
#include <cmath>

#include "../menus/PanelFixture.h"
#include "engine/audio/Audio.h"
#include "game/services/MusicManager.h"
#include "engine/ui/Graphic.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/SkillTable.h"
#include "game/skills/CircleList.h"
#include "game/skills/SkillselectPanel.h"

namespace yishou::test {
namespace {

constexpr float kPi = CircleList::kPi;

// ------------------------------------------------------------------ carousel

struct CarouselTest : PanelFixture {
  CircleList* list = nullptr;
  // Kept in the order the cards were added, so position i here matches ring index i. RemoveItem
  // does not touch this vector, so after a removal the two numberings no longer agree.
  std::vector<GameObject*> cards;
  // Builds a ring of n bare cards under the canvas. Each card gets only what the list or the
  // helpers below look at: a size and a child named "skillDesc", which DescShown dereferences
  // without a null check.
  void Make(int n) {
    GameObject* g = GameObject::Create("List", canvasGo);
    ui::Rt(g)->Place({0.5f, 0.5f}, {0, 0}, {1200, 600});
    g->AddComponent<ui::Image>()->color = {1, 1, 1, 0.01f};
    list = g->AddComponent<CircleList>();
    // Self-turning is off so that running frames leaves the angle at zero. Tests about turning
    // switch it back on themselves.
    list->IsAutoMove = false;
    for (int i = 0; i < n; ++i) {
      GameObject* c = GameObject::Create("Card" + std::to_string(i));
      ui::Rt(c)->sizeDelta = {100, 100};
      GameObject::Create("skillDesc", c);
      cards.push_back(c);
      list->AddItem(c);
    }
  }
  // On screen: its card is shown and the description is switched on.
  bool DescShown(int i) const { return cards[size_t(i)]->transform().Find("skillDesc")->gameObject()->activeInHierarchy(); }
  // Indices come out in ascending order, so the result can be compared directly with an expected
  // vector.
  std::vector<int> Visible() const {
    std::vector<int> v;
    for (size_t i = 0; i < cards.size(); ++i)
      if (cards[i]->activeSelf()) v.push_back(int(i));
    return v;
  }
};

// Four cards are a quarter turn apart. Card 0 starts at the back, so card 2 sits 2 × π/2 = π
// further round, which is the front. Cards 1 and 3 stand at the sides and are hidden.
TEST_F(CarouselTest, FourCardsAtAngleZeroPutCardTwoAloneAtTheFront) {
  Make(4);
  EXPECT_FLOAT_EQ(list->mDeltaAngle, kPi / 2);
  ui::RectTransform* front = ui::Rt(cards[2]);
  EXPECT_NEAR(front->transform().localScale().x, list->MaxScale, 1e-5f);
  EXPECT_NEAR(front->anchoredPosition.x, 0, 1e-3f);
  EXPECT_NEAR(front->anchoredPosition.y, -list->RadiusY, 1e-3f) << "the front is the bottom of the ellipse";
  EXPECT_NEAR(ui::Rt(cards[0])->anchoredPosition.y, list->RadiusY, 1e-3f) << "the back is the top";
  EXPECT_EQ(Visible(), std::vector<int>{2});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(DescShown(i), i == 2) << "card " << i;
  EXPECT_EQ(list->FrontIndex(), 2);
  // Siblings draw in order, so index 3 of four puts the front card over its neighbours.
  EXPECT_EQ(cards[2]->transform().GetSiblingIndex(), 3) << "the largest card draws last";
}

TEST_F(CarouselTest, VisibleSetFollowsTheScaleAsTheRingTurns) {
  // Nine cards are 2π/9 ≈ 0.70 rad apart, so at angle 0 cards 4 and 5 stand equally far from the
  // front, 20 degrees to either side. A turn of 0.35 is about half a step and brings a single card
  // to the middle.
  Make(9);
  list->MinScale = 0.4f;
  for (float angle : {0.f, 0.35f, 1.f, 2.5f, 6.2f}) {
    // The angle is written directly and the layout called by hand, so no frame has to run between
    // the two.
    list->mRotateAngle = angle;
    list->SetPosiztionByDistance();
    // The expected set uses the list's own SlotFor, so this checks that showing and hiding follow
    // the 0.85 threshold, not that the scale formula itself is right.
    std::vector<int> expect;
    for (int i = 0; i < 9; ++i)
      if (list->SlotFor(i, 9, angle).scale > 0.85f) expect.push_back(i);
    EXPECT_EQ(Visible(), expect) << "angle " << angle;
    EXPECT_FALSE(expect.empty()) << "some card is always in front at angle " << angle;
    EXPECT_LE(expect.size(), 2u);
  }
}

TEST_F(CarouselTest, AnglesWrapIntoOneTurn) {
  Make(3);
  // Covers wrapping below zero (0 − 0.5 gives about 5.78), past the top (6 + 1 gives about 0.72)
  // and over several turns at once, where adding or subtracting 2π a single time would not be
  // enough. The last case is exactly one turn and must give 0, because the range excludes 2π.
  struct Case { float start, delta, expect; } cases[] = {
      {0, -0.5f, 2 * kPi - 0.5f}, {6, 1, 7 - 2 * kPi}, {1, 4 * kPi, 1}, {0.2f, -20 * kPi, 0.2f}, {0, 2 * kPi, 0},
  };
  for (auto c : cases) {
    list->mRotateAngle = c.start;
    float a = list->AddToRotateAngle(c.delta);
    EXPECT_NEAR(a, c.expect, 1e-3f) << c.start << " + " << c.delta;
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 2 * kPi);
  }
  // The start is 1 rather than 0 so that a reset can be told apart from an angle left unchanged.
  // NaN fails ordered comparisons, so range checks alone would let it through.
  list->mRotateAngle = 1;
  EXPECT_EQ(list->AddToRotateAngle(std::nanf("")), 0) << "a broken delta resets instead of poisoning the ring";
}

TEST_F(CarouselTest, TurnsByItselfOnUnscaledTimeAndPausesWhileDragged) {
  Make(4);
  list->IsAutoMove = true;
  Time::timeScale = 0;  // a paused game: the list still turns
  Frames(10, 0.1);
  // Ten frames of 0.1 s at 0.3 rad/s turn the ring back by 0.3 from 0, which wraps to 2π − 0.3 ≈
  // 5.98.
  EXPECT_NEAR(list->mRotateAngle, 2 * kPi - 0.3f, 1e-3f);
  list->OnPointerDown({});
  const float held = list->mRotateAngle;
  Frames(10, 0.1);
  EXPECT_EQ(list->mRotateAngle, held) << "no auto-turn while the pointer is down";
  list->OnPointerUp({});
  Frames(1, 0.1);
  // One frame after release moves the ring by one frame's worth, 0.03. Time that passed while the
  // pointer was down must not be caught up in a jump.
  EXPECT_NEAR(list->mRotateAngle, held - 0.03f, 1e-4f);
}

TEST_F(CarouselTest, TheTickSoundsWhenANewCardTurnsToTheFrontNotEveryFrame) {
  AudioSystem::Install(std::make_unique<NullAudioBackend>());
  auto* mm = GameObject::Create("MusicManager")->AddComponent<MusicManager>();
  // Clips are named after their index so the play log tells which entry sounded. The tick counted
  // below is sound_26, so the list has to hold at least 27 clips.
  for (int i = 0; i < 30; ++i) mm->sounds.push_back(std::make_shared<AudioClip>(SilentClip("sound_" + std::to_string(i))));
  Make(4);
  list->IsAutoMove = true;
  Frames(1);
  // Takes out whatever was played during set-up, so that the count below starts from nothing.
  AudioSystem::TakePlays();
  int fronts = 0, last = list->FrontIndex();
  // 120 × 0.1 s × 0.3 rad/s = 3.6 rad. With cards 1.57 rad apart, that is enough for at least two
  // changes of the front card.
  for (int i = 0; i < 120; ++i) {  // 12 s at 0.3 rad/s: a bit over half a turn
    Frames(1, 0.1);
    if (list->FrontIndex() != last) ++fronts, last = list->FrontIndex();
  }
  int ticks = 0;
  for (auto& p : AudioSystem::TakePlays()) ticks += p.clip == "sound_26";
  EXPECT_GE(fronts, 2);
  EXPECT_EQ(ticks, fronts) << "one tick per card reaching the front";
}

TEST_F(CarouselTest, RemovingACardRespacesTheRing) {
  Make(4);
  list->RemoveItem(cards[1]);
  // The spacing is read after a frame has run: 2π/3 ≈ 2.09 instead of π/2.
  Frames(1);
  EXPECT_EQ(list->mItemTransformList.size(), 3u);
  EXPECT_NEAR(list->mDeltaAngle, 2 * kPi / 3, 1e-5f);
  list->RemoveItem(nullptr);  // nothing to do
  EXPECT_EQ(list->ItemTransformList().size(), 3u);
}

// --------------------------------------------------------------------- cards

SkillTable Table() {
  SkillTable t;
  // As the tests below read them, the last two numbers are the cooldown in seconds and the videos
  // needed to unlock. 霜落 therefore asks for 3 videos, and equipping 憾地 sets a cooldown of 7.
  t.skillInfos = {
      {"Skill/憾地", "憾地", "SkillIcon/憾地", "重踏", 7, 1},
      {"Skill/霜落", "霜落", "SkillIcon/霜落", "寒霜", 6, 3},
      {"Skill/龙啸破", "龙啸破", "SkillIcon/龙啸破", "龙啸", 5, 2},
      {"Skill/潮汐旋击", "潮汐旋击", "SkillIcon/潮汐旋击", "潮汐", 5, 3},
  };
  return t;
}

struct SkillCardsTest : PanelFixture {
  SkillListPanel* panel = nullptr;
  void SetUp() override {
    PanelFixture::SetUp();
    // The table has to be in place before Build creates the cards. Monster 0 is not the one the
    // exclusive skill belongs to, so that card starts out refused.
    SkillTable::SetInstance(Table());
    PlayerTable::Instance().monsterId = 0;
  }
  void TearDown() override {
    SkillTable::Unload();
    PanelFixture::TearDown();
  }
  // The list as the world builds it: shown once by the game manager (set-up), then closed.
  void Build() {
    panel = SkillListPanel::Create(canvasGo);
    panel->gameObject()->SetActive(true);
    Frames(1);
    // A failed ASSERT here returns from Build only; the calling test still runs on.
    ASSERT_FALSE(panel->gameObject()->activeSelf()) << "set-up hides the list";
  }
  void Show() {
    panel->gameObject()->SetActive(true);
    Frames(20);  // the pop-in tween
  }
  // Finds a card by skill name, skipping handles whose card is gone. It returns null for an
  // unknown name, and the helpers below dereference the result unchecked.
  SkillItem* Card(const std::string& name) {
    for (auto& h : panel->TmpRectList)
      if (h && h->skillName == name) return h.Get();
    return nullptr;
  }
  std::string Label(const std::string& name) { return Card(name)->EquipBtnText->text; }
  bool UnlockShown(const std::string& name) { return Card(name)->AdUnLockBtn->gameObject()->activeSelf(); }
  bool EquipEnabled(const std::string& name) { return Card(name)->EquipBtn->interactable; }
  // A card's unlock press as the player makes it (with the popup's confirmation).
  void WatchOne(const std::string& name, bool complete = true) {
    // Works only where the question popup appears, that is with videos on and outside TapTap
    // builds. With complete set to false the video stays unanswered, so the test can fail it or
    // close the list first.
    Card(name)->OnUnlockBtn();
    panel->OkayBtn->onClick.Invoke();
    if (complete) host->Complete();
  }
};

TEST_F(SkillCardsTest, VideosCountUpAcrossVisitsUntilTheSkillUnlocks) {
  Ads(1);
  Build();
  Show();
  EXPECT_EQ(Card("霜落")->AdDescText->text, "观看解锁视频(0/3)");
  EXPECT_TRUE(UnlockShown("霜落"));
  WatchOne("霜落");
  EXPECT_EQ(Card("霜落")->AdDescText->text, "观看解锁视频(1/3)");
  // Progress is stored under the skill's name plus "_skill". Ownership is a separate entry,
  // written under the bare name once the skill unlocks.
  EXPECT_EQ(PlayerPrefs::GetInt("霜落_skill"), 1);

  // Leave the world and come back: the progress is in the store.
  Runtime::Reset();
  // The reset took down the old world, so the systems, canvas, ads and list are built anew, and
  // Build points panel at the new list.
  TweenSystem::Install();
  UiSystem::Install();
  NewCanvas();
  Ads(1);
  Build();
  Show();
  EXPECT_EQ(Card("霜落")->AdDescText->text, "观看解锁视频(1/3)");
  WatchOne("霜落");
  // One video from the earlier visit and two from this one make the 3 that the table asks for.
  WatchOne("霜落");
  EXPECT_FALSE(UnlockShown("霜落"));
  EXPECT_EQ(PlayerPrefs::GetString("霜落"), "霜落");
  EXPECT_EQ(Label("霜落"), "装备");
  EXPECT_TRUE(EquipEnabled("霜落"));
  EXPECT_TRUE(UnlockShown("龙啸破")) << "other skills stay locked";
}

TEST_F(SkillCardsTest, AFailedVideoOrOneAnsweredAfterTheListClosedCountsNothing) {
  Ads(1);
  Build();
  Show();
  WatchOne("霜落", false);
  host->Fail();
  EXPECT_EQ(PlayerPrefs::GetInt("霜落_skill"), 0);
  // The video is left pending while the list closes, so its completion arrives with no list open
  // to receive it.
  WatchOne("霜落", false);
  panel->ClosePanel();
  Frames(30);
  host->Complete();
  EXPECT_EQ(PlayerPrefs::GetInt("霜落_skill"), 0) << "the answer came after the list was closed";
  Show();
  EXPECT_EQ(Card("霜落")->AdDescText->text, "观看解锁视频(0/3)");
}

TEST_F(SkillCardsTest, EquippingStoresTheSkillHandsOverItsTemplateAndSetsTheCooldown) {
  // A skill counts as unlocked when its own name is stored under its name, so these two lines
  // replace the unlocking steps.
  PlayerPrefs::SetString("憾地", "憾地");
  PlayerPrefs::SetString("龙啸破", "龙啸破");
  Ads(0);
  std::vector<std::string> templates;
  // Declared after the vector its callback writes to, so it is destroyed before that vector.
  Subscriptions subs;
  subs += EventBus::On<ev::ChangeSkill>([&](const ev::ChangeSkill& e) { templates.push_back(e.skillTemplate); });
  Build();
  Show();
  EXPECT_EQ(Label("憾地"), "装备");
  Card("憾地")->EquipBtn->onClick.Invoke();
  EXPECT_EQ(Read(keys::CurrentSkillName), "憾地");
  EXPECT_FLOAT_EQ(PlayerTable::Instance().skillCD, 7);
  EXPECT_EQ(templates, std::vector<std::string>{"Skill/憾地"});
  EXPECT_EQ(Label("憾地"), "已装备");
  EXPECT_FALSE(EquipEnabled("憾地"));
  Frames(60);
  EXPECT_FALSE(panel->gameObject()->activeSelf()) << "the list closes after the card's pop";

  Show();
  Card("龙啸破")->EquipBtn->onClick.Invoke();
  EXPECT_FLOAT_EQ(PlayerTable::Instance().skillCD, 5);
  EXPECT_EQ(Label("龙啸破"), "已装备");
  EXPECT_EQ(Label("憾地"), "装备") << "the label moves to the new skill";
  EXPECT_TRUE(EquipEnabled("憾地"));
}

TEST_F(SkillCardsTest, TheTideSkillBelongsToXuanwuAlone) {
  Ads(0);
  Build();
  Show();
  EXPECT_EQ(Label("潮汐旋击"), "玄武专属");
  EXPECT_FALSE(UnlockShown("潮汐旋击"));
  EXPECT_FALSE(EquipEnabled("潮汐旋击"));
  // Calls the handler directly, past the disabled button, so OnEquip has to check the monster
  // itself.
  Card("潮汐旋击")->OnEquip();  // even a press that slips through equips nothing
  EXPECT_EQ(Read(keys::CurrentSkillName), "");

  PlayerTable::Instance().monsterId = SkillItem::kExclusiveMonsterId;
  // The cards re-read the monster on a refresh. The skill can then be equipped although nothing in
  // this test unlocked it.
  panel->RefreshSkillList();
  EXPECT_EQ(Label("潮汐旋击"), "装备");
  EXPECT_TRUE(EquipEnabled("潮汐旋击"));
  Card("潮汐旋击")->EquipBtn->onClick.Invoke();
  EXPECT_EQ(Read(keys::CurrentSkillName), "潮汐旋击");
}

TEST_F(SkillCardsTest, TapTapBuildsSkipThePopupAndTheInterstitial) {
  Ads(1, /*notTapTap=*/false);
  Build();
  Show();
  panel->ClosePanel();
  Frames(30);
  Show();  // a second showing would ask for an interstitial elsewhere
  Card("霜落")->AdUnLockBtn->onClick.Invoke();
  EXPECT_FALSE(panel->SkillSelectPopup->activeSelf());
  EXPECT_TRUE(host->videoPending) << "straight to the video";
  // Completing the video counts at once, with no press of OkayBtn in between.
  host->Complete();
  EXPECT_EQ(PlayerPrefs::GetInt("霜落_skill"), 1);
}

TEST_F(SkillCardsTest, OnlyShowingsAfterTheFirstAskForAnInterstitial) {
  ADManager* ads = Ads(1);
  Build();
  // Build has already shown the list once for set-up. That showing does not count, so this is the
  // first one the player sees.
  Show();
  EXPECT_FALSE(ads->canShowInsert) << "the first showing stays clean";
  panel->ClosePanel();
  Frames(30);
  Show();
  EXPECT_TRUE(ads->canShowInsert);
}

TEST_F(SkillCardsTest, OnlyTheCardWhosePopupOpenedAnswersTheSharedConfirm) {
  Ads(1);
  Build();
  Show();
  Card("霜落")->OnUnlockBtn();
  EXPECT_TRUE(panel->SkillSelectPopup->activeSelf());
  // The cards share this one button. If each of them answered it, the counters of the other two
  // skills checked below would rise as well.
  panel->OkayBtn->onClick.Invoke();
  host->Complete();
  Frames(1);
  EXPECT_EQ(PlayerPrefs::GetInt("霜落_skill"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("龙啸破_skill"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("憾地_skill"), 0);
}


// With videos off the card reads "unlock" and one press unlocks it: no
// question first, no count of videos to sit through.
TEST_F(SkillCardsTest, WithVideosOffOnePressUnlocksWithoutAQuestion) {
  Ads(0);
  Build();
  Show();
  EXPECT_EQ(Card("霜落")->AdDescText->text, "解锁");
  Card("霜落")->OnUnlockBtn();
  EXPECT_FALSE(panel->SkillSelectPopup->activeSelf());
  EXPECT_FALSE(UnlockShown("霜落"));
  // Ownership is stored straight away, although the table asks for 3 videos for this skill.
  EXPECT_EQ(PlayerPrefs::GetString("霜落"), "霜落");
  EXPECT_TRUE(EquipEnabled("霜落"));
  EXPECT_TRUE(UnlockShown("龙啸破")) << "only the pressed card";
}

}  // namespace
}  // namespace yishou::test
