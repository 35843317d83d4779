// The prop cards: one card from each pool, the bonuses a taken card adds
// (fractions of the roster values or absolute), one card per offer, paid
// cards and re-draws that wait for their video, and offers earned by level.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "PanelFixture.h"
#include "game/data/Events.h"
#include "game/data/Localization.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/menus/PropSelectPanel.h"
#include "game/menus/RoleItem.h"

namespace yishou::test {
namespace {

// Every bonus keeps its default, so a test sets just the ones it measures. The description is
// derived from the name, which lets a mismatch between the two labels show.
CardInfo Card(const std::string& name) {
  CardInfo c;
  c.cardName = name;
  c.cardDesc = name + "说明";
  return c;
}

// The table lives in the fixture and the panel holds a pointer to it, so a test can change the
// pools before the draw.
struct PropCardsTest : PanelFixture {
  PropCardTable table;
  PropSelectPanel* panel = nullptr;
  const MonsterData* roster = nullptr;

  void SetUp() override {
    PanelFixture::SetUp();
    // These calls append. A test that runs SetUp again gets the same cards twice unless it assigns
    // the pool afresh.
    for (const char* n : {"普通甲", "普通乙", "普通丙"}) table.NorCardPool.push_back(Card(n));
    for (const char* n : {"稀有甲", "稀有乙"}) table.RareCardPool.push_back(Card(n));
    for (const char* n : {"神话甲", "神话乙"}) table.BestCardPool.push_back(Card(n));
    PlayerTable& t = PlayerTable::Instance();
    t.InitPlayerData(0, 0);
    // Percentage bonuses are measured against this record and not against the player's current
    // stats.
    roster = t.GetMonsterData(t.stateType, t.monsterId);
    ASSERT_NE(roster, nullptr);
  }
  void Build(int offers = 1) {
    Write(keys::PropOffers, offers);
    // The level already accounted for is stored as the current one, so that building the panel
    // earns no offers for levels reached earlier.
    Write(keys::PropOfferLv, PlayerTable::Instance().lv);
    panel = PropSelectPanel::Create(canvasGo);
    panel->propCardTable = &table;
    Frames(1);
  }
  // Twenty frames of 0.02 s give the opening 0.4 s to play before a test presses anything.
  void Open() {
    PropSelectPanel::Open();
    Frames(20);
  }
  std::string Shown(int slot) { return panel->propItems[size_t(slot)]->RoleName->text; }
  bool IsOpen() { return panel->panel->activeSelf(); }
};

TEST_F(PropCardsTest, EachSlotShowsACardOfItsOwnPool) {
  Ads(0);
  Build();
  // The order matters: slot 0 draws from the common pool, slot 1 from the rare one and slot 2 from
  // the best one.
  const std::vector<CardInfo>* pools[] = {&table.NorCardPool, &table.RareCardPool, &table.BestCardPool};
  for (int round = 0; round < 12; ++round) {
    panel->DisPlayPropInfo();
    for (int slot = 0; slot < 3; ++slot) {
      const auto& pool = *pools[slot];
      int index = panel->propItems[size_t(slot)]->index;
      // Checked before the cast below, since a negative index would turn into a huge unsigned one.
      ASSERT_GE(index, 0);
      ASSERT_LT(index, int(pool.size()));
      EXPECT_EQ(Shown(slot), pool[size_t(index)].cardName);
      EXPECT_EQ(panel->propItems[size_t(slot)]->RoleDesc->text, pool[size_t(index)].cardDesc);
    }
  }
}

TEST_F(PropCardsTest, BonusesAreFractionsOfTheRosterOrAbsolute) {
  PlayerTable& t = PlayerTable::Instance();
  t.atkValue = 999;  // whatever the current attack, the bonus comes from the roster
  t.hp = 10;
  const float def0 = t.def, maxHp0 = t.maxHp, dmg0 = t.skillDamage, speed0 = t.runSpeed, cd0 = t.skillCD;
  const glm::vec3 scale0 = t.originalScale;
  CardInfo c;
  c.addAtk = 0.1f;
  c.addDef = 0.2f;
  c.addHpMax = 0.5f;
  c.addVolume = 0.05f;
  c.addSkillDamage = 0.3f;
  c.reduceSkillCD = 0.1f;
  c.addMoveSpeed = 1.5f;
  int infoEvents = 0;
  subs += EventBus::On<ev::UpDatePlayerInfo>([&] { ++infoEvents; });
  Build();
  panel->addProp({c}, 0);
  // With a roster attack of 20 the card adds 2, giving 1001. A tenth of the current 999 would have
  // given 1098.9.
  EXPECT_FLOAT_EQ(t.atkValue, 999 + roster->atkValue * 0.1f);
  EXPECT_FLOAT_EQ(t.def, def0 + roster->def * 0.2f);
  EXPECT_FLOAT_EQ(t.maxHp, maxHp0 + roster->hp * 0.5f);
  EXPECT_FLOAT_EQ(t.hp, 10) << "current hit points stay";
  // Skill damage, speed and size are added as they stand, while the cooldown falls by a fraction
  // of the roster's cooldown.
  EXPECT_FLOAT_EQ(t.skillDamage, dmg0 + 0.3f);
  EXPECT_FLOAT_EQ(t.runSpeed, speed0 + 1.5f);
  EXPECT_FLOAT_EQ(t.skillCD, cd0 - roster->skillCd * 0.1f);
  EXPECT_FLOAT_EQ(t.originalScale.get().y, scale0.y + 0.05f);
  EXPECT_EQ(infoEvents, 1);
  // The list holds one card, so index 5 is out of range and must be ignored.
  panel->addProp({c}, 5);  // no such card: nothing changes
  EXPECT_FLOAT_EQ(t.runSpeed, speed0 + 1.5f);
}

// What a card gives this beast is said in figures: on the card before it is
// taken and in the toast after, in the interface's language, leaving out
// what gives nothing.
TEST_F(PropCardsTest, TheCardAndItsToastSayWhatChangedInEitherLanguage) {
  std::ifstream po(std::filesystem::path(YISHOU_SOURCE_DIR) / "content/i18n/en.po");
  std::stringstream text;
  text << po.rdbuf();
  Localization::UseCatalog(PoCatalog::Parse(text.str()));
  ASSERT_EQ(roster->name, "爪蛙");
  // The expected figures follow from these: 0.25 of 20 is 5 attack, 0.25 of 4 is 1 defence, and
  // 0.5 of 97 is 48.5 hit points.
  ASSERT_EQ(roster->atkValue, 20);  // the figures below are of this record
  ASSERT_EQ(roster->def, 4);
  ASSERT_EQ(roster->hp, 97);
  struct Case {
    const char* lang;
    float addAtk, addDef, addHpMax, addSkillDamage, addMoveSpeed;
    const char* card;   // on the card
    const char* toast;  // once taken
  };
  // Bonuses left at zero must not appear in the text. Skill damage of 0.2 reads as 20%, while a
  // speed of 0.3 is shown as it is.
  const Case cases[] = {
      {"zh", 0.25f, 0, 0, 0, 0, "攻击 +5", "锋利獠牙：攻击 +5"},
      {"en", 0.25f, 0, 0, 0, 0, "+5 attack", "Sharp Fangs: +5 attack"},
      {"zh", 0, 0.25f, 0.5f, 0, 0, "防御 +1，生命上限 +48.5", "锋利獠牙：防御 +1，生命上限 +48.5"},
      {"en", 0, 0, 0, 0.2f, 0.3f, "+20% skill damage, +0.3 speed", "Sharp Fangs: +20% skill damage, +0.3 speed"},
  };
  for (const Case& c : cases) {
    Runtime::Reset();
    SetUp();
    Localization::SetLanguage(c.lang);
    CardInfo card = Card("锋利獠牙");
    card.addAtk = c.addAtk;
    card.addDef = c.addDef;
    card.addHpMax = c.addHpMax;
    card.addSkillDamage = c.addSkillDamage;
    card.addMoveSpeed = c.addMoveSpeed;
    // A pool of one card fixes the random draw, so slot 0 must show this card. It also replaces
    // the cards SetUp has just appended.
    table.NorCardPool = {card};
    Ads(0);
    Build();
    Open();
    EXPECT_EQ(panel->propItems[0]->RoleGain->text, c.card) << c.lang;
    const size_t before = host->toasts.size();
    Press("PropDefaultBtn");
    // Taking the card must add exactly one toast, whatever the host had recorded before.
    ASSERT_EQ(host->toasts.size(), before + 1) << c.lang;
    EXPECT_EQ(host->toasts.back(), c.toast);
  }
  // The language is held outside the fixture, so it is put back for the tests that run afterwards.
  Localization::SetLanguage("zh");
}

TEST_F(PropCardsTest, TheFreeCardPaysOncePerOfferAndClosesThePanel) {
  table.NorCardPool = {Card("锋利")};
  table.NorCardPool[0].addAtk = 0.1f;
  Ads(0);
  Build(1);
  const float atk0 = PlayerTable::Instance().atkValue;
  Open();
  ASSERT_TRUE(IsOpen());
  Press("PropDefaultBtn");
  // Invoking the handler directly skips the check that a player could press the button, so the
  // panel's own guard has to stop the second payment.
  panel->DefaultBtn->onClick.Invoke();  // a second press during the card's pop
  panel->SelectBtn1->onClick.Invoke();  // and a paid one
  EXPECT_FLOAT_EQ(PlayerTable::Instance().atkValue, atk0 + roster->atkValue * 0.1f);
  EXPECT_EQ(Read(keys::PropOffers), 0);
  EXPECT_TRUE(panel->propItems[0]->SelectUi->activeSelf());
  Frames(60);
  EXPECT_FALSE(IsOpen());
  EXPECT_FALSE(panel->PropBtn->gameObject()->activeSelf()) << "no offer left to open";
  PropSelectPanel::Open();
  EXPECT_FALSE(IsOpen());
}

TEST_F(PropCardsTest, PaidCardsWaitForTheirVideoAndAStaleAnswerPaysNothing) {
  table.BestCardPool = {Card("神力")};
  table.BestCardPool[0].addMoveSpeed = 2;
  // Each free card gives 0.5 and the mythic one gives 2, so the run speed alone tells which card
  // was paid.
  table.NorCardPool[0].addMoveSpeed = table.NorCardPool[1].addMoveSpeed = table.NorCardPool[2].addMoveSpeed = 0.5f;
  Ads(1);
  Build(2);
  PlayerTable& t = PlayerTable::Instance();
  const float speed0 = t.runSpeed;
  Open();
  Press("PropSelectBtn2");
  EXPECT_TRUE(panel->LevelUpPopup->activeSelf());
  EXPECT_EQ(panel->AttributeSelectIndex, 2);
  Press("LevelUpPopupOkay");
  ASSERT_TRUE(host->videoPending);
  host->Fail();
  EXPECT_FLOAT_EQ(t.runSpeed, speed0) << "a failed video buys nothing";
  EXPECT_TRUE(IsOpen()) << "and the offer stays";
  // Calls the selection directly, without the popup. The earlier failure must leave the offer
  // usable for this second attempt.
  panel->AttributeSelect(2);
  host->Complete();
  EXPECT_FLOAT_EQ(t.runSpeed, speed0 + 2) << "card 2 is the mythic card it shows";
  EXPECT_EQ(Read(keys::PropOffers), 1);
  Frames(60);

  // The next offer: a video asked for, then the free card taken before it answers.
  Open();
  // This request is still open when the free card uses up the last offer. Its late answer must add
  // nothing, so the total gain is 2 + 0.5 = 2.5 and not 4.5.
  panel->AttributeSelect(2);
  Press("PropDefaultBtn");
  host->Complete();
  EXPECT_FLOAT_EQ(t.runSpeed, speed0 + 2.5f) << "only the free card was paid";
  EXPECT_EQ(Read(keys::PropOffers), 0);
}

TEST_F(PropCardsTest, ARedrawWhoseVideoFailsChangesNothing) {
  // With 23 common cards, eight re-draws are all but certain to show more than one different card.
  for (int i = 0; i < 20; ++i) table.NorCardPool.push_back(Card("普通" + std::to_string(i)));
  Ads(1);
  Build();
  Open();
  const std::string before[3] = {Shown(0), Shown(1), Shown(2)};
  Press("PropRefashBtn");
  Press("LevelUpRefreshPopupOkay");
  host->Fail();
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(Shown(slot), before[slot]);
  std::set<std::string> freeCards{Shown(0)};
  for (int i = 0; i < 8; ++i) {
    panel->WatchVideoToRefresh();
    host->Complete();
    freeCards.insert(Shown(0));
  }
  EXPECT_GT(freeCards.size(), 1u) << "a paid re-draw draws the free card too";
  EXPECT_EQ(Read(keys::PropOffers), 1) << "re-drawing takes no offer";
}

TEST_F(PropCardsTest, OffersComeEveryFifthLevelAndShowTheButton) {
  Ads(0);
  Build(0);
  PlayerTable& t = PlayerTable::Instance();
  EXPECT_FALSE(panel->PropBtn->gameObject()->activeSelf());
  // Level 5 earns one offer and staying there earns no more. Jumping to 12 passes 10 and earns the
  // second. Falling to 3 takes nothing away but lowers the level counted from, so reaching 5 again
  // earns a third.
  struct Step { int lv, offers; } steps[] = {{4, 0}, {5, 1}, {5, 1}, {12, 2}, {3, 2}, {5, 3}};
  for (auto s : steps) {
    t.lv = s.lv;
    Frames(1);
    EXPECT_EQ(Read(keys::PropOffers), s.offers) << "at level " << s.lv;
  }
  EXPECT_TRUE(panel->PropBtn->gameObject()->activeSelf());
  EXPECT_EQ(panel->PropBtnCount->text, "3");
  Press("PropBtn");
  Frames(20);
  EXPECT_TRUE(IsOpen());
}

// A level near 2^31 (a stored value no play reaches) is counted, not walked:
// walking it level by level overflowed and never ended.
TEST_F(PropCardsTest, AHugeStoredLevelEarnsItsOffersAtOnce) {
  Ads(0);
  Build(0);
  PlayerTable::Instance().lv = 2147483647;
  Frames(1);
  // The division drops the remainder, giving 429496729 multiples of five up to that level.
  EXPECT_EQ(Read(keys::PropOffers), 2147483647 / 5);
  EXPECT_EQ(Read(keys::PropOfferLv), 2147483647);
}

TEST_F(PropCardsTest, TapTapBuildsGoStraightToTheVideo) {
  Ads(1, /*notTapTap=*/false);
  Build();
  Open();
  Press("PropSelectBtn1");
  EXPECT_FALSE(panel->LevelUpPopup->activeSelf());
  EXPECT_TRUE(host->videoPending);
  // Ends the card's video first, so that the pending video checked below is the re-draw's own.
  host->Close();
  Press("PropRefashBtn");
  EXPECT_FALSE(panel->LevelUpRefreshPopup->activeSelf());
  EXPECT_TRUE(host->videoPending);
}

}  // namespace
}  // namespace yishou::test
