/*
 * Checks how a beast grows into the next class through three cards, one free and two paid by
 * video. Open sets the player's class and level, builds the panel and shows it, and event
 * listeners record the growth that was announced. Tests then press buttons and play the host's
 * part by completing, failing or closing the video. Both the events and the player table are
 * checked, because a choice has to change them together.
 */
#include <gtest/gtest.h>

#include <set>

#include "MenuFixture.h"
#include "engine/core/Random.h"
#include "engine/events/EventBus.h"
#include "engine/ui/SpriteFactory.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/host/ADManager.h"
#include "game/menus/RoleSelectPanel.h"

using namespace yishou;

namespace {

class RoleSelectTest : public MenuFixture {
 protected:
  // A beast of class `state` at level `lv` presses the evolve button.
  RoleSelectPanel* Open(int state, int lv) {
    // Cleared here because a test may open the panel several times, once per case.
    bigUps.clear();
    canBigUps = 0;
    // Class and level go into the player table before the panel is shown, since the target class
    // and the close button depend on them.
    PlayerTable::Instance().stateType = state;
    PlayerTable::Instance().lv = lv;
    RoleSelectPanel* p = BuildRolePanel();
    subs += EventBus::On<ev::StartBigUp>([this](const ev::StartBigUp& e) { bigUps.push_back(e.index); });
    subs += EventBus::On<ev::CanBigUp>([this] { ++canBigUps; });
    p->gameObject()->SetActive(true);
    Run(0.35);
    return p;
  }
  // Gives each card's position in its monster pool, in card order. It is not the number of the
  // card.
  static std::vector<int> Shown(RoleSelectPanel* p) {
    std::vector<int> out;
    for (auto& card : p->roleItems) out.push_back(card->index);
    return out;
  }
  // Videos wait for the host's answer instead of granting at once.
  void AdsOn() { ADManager::Instance()->ggtype = 1; }
  // Holds the pool position carried by each StartBigUp, in order, so an empty list means no growth
  // was announced.
  std::vector<int> bigUps;
  int canBigUps = 0;
};

TEST(RoleSequence, NeverPositionZeroNeverARepeat) {
  // A total of 3 is the tightest case: two different picks that avoid zero can only be 1 and 2, in
  // either order.
  for (int total : {3, 4, 6, 8}) {
    std::set<int> seen;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
      Random::Seed(seed);
      std::vector<int> picks = RoleSelectPanel::GetRandomSequence2(total, 2);
      ASSERT_EQ(picks.size(), 2u);
      EXPECT_NE(picks[0], picks[1]) << total << " seed " << seed;
      for (int p : picks) {
        EXPECT_GE(p, 1);
        EXPECT_LT(p, total);
        seen.insert(p);
      }
    }
    // The checks above keep picks within 1 to total - 1, so this count is reached only if each of
    // those positions came up.
    EXPECT_EQ(int(seen.size()), total - 1) << "every entry but the free one is offered sometimes";
  }
}

TEST_F(RoleSelectTest, TheCardsComeFromTheNextClassAndASacredBeastIsOfferedTheIllusoryPool) {
  struct Case { int state, lv, target; };
  // Classes 0 to 3 lead one class up, while class 4 is offered class 3's pool again.
  const Case cases[] = {{0, 10, 1}, {1, 20, 2}, {2, 30, 3}, {3, 40, 4}, {4, 50, 3}, {4, 60, 3}};
  for (const Case& c : cases) {
    // Each case gets a world of its own, as growing changes the player table and hides the panel.
    SetUp();
    RoleSelectPanel* p = Open(c.state, c.lv);
    EXPECT_EQ(p->TmpStateType, c.target) << c.state;
    const MonsterPool* pool = PlayerTable::Instance().PoolFor(c.target);
    std::vector<int> shown = Shown(p);
    EXPECT_EQ(shown[0], 0);
    EXPECT_NE(shown[1], 0);
    EXPECT_NE(shown[2], 0);
    EXPECT_NE(shown[1], shown[2]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p->roleItems[k]->RoleName->text, pool->Monsters[shown[k]].name);
    EXPECT_EQ(p->roleItems[0]->ItmeBg->sprite, p->roleCard.ItemBgs[0]);
    // The close button appears from level 50, so the case at 40 must not show it.
    EXPECT_EQ(Active("RoleCanvas/RoleSelectPanel/CloseBtn"), c.lv >= 50);

    Press("DefaultBtn");
    EXPECT_EQ(bigUps, std::vector<int>{0});
    EXPECT_EQ(PlayerTable::Instance().stateType.get(), c.target);
    Run(0.8);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    TearDown();
  }
}

// Each card shows what its growth makes of the stats: the free level's
// gains (its row of the level table, or the fixed step above 50) and the
// new beast's record added, its speed in place of the old; the change is
// marked up, down or unchanged.
TEST_F(RoleSelectTest, EachCardShowsTheStatsItsGrowthGivesBesideTodays) {
  struct Case {
    int state, lv;
    float maxHp, atk, def, speed;
    const char* figures[4];  // card 0: the target pool's first beast
  };
  // For the first case, hit points are 600 + 229 + 120 = 949, attack 30 + 39 + 12 = 81 and defence
  // 8 + 11 + 6 = 25. In the last, 20000.7 + 792 + 600 = 21392.7 is shown as 21392. Speed is
  // replaced, so its change is the new value less the old.
  const Case cases[] = {
      // 幼兽 at 12 → 鸡蛇兽 (229 hp, 39 attack, 11 defence, speed 7) with level 13's 120 / 12 / 6.
      {0, 12, 600, 30, 8, 6, {"600 → 949  <color=#8ef08e>+349</color>", "30 → 81  <color=#8ef08e>+51</color>",
                              "8 → 25  <color=#8ef08e>+17</color>", "6.0 → 7.0  <color=#8ef08e>+1.0</color>"}},
      // A faster beast than its next: the speed falls, marked red; an even speed reads "=".
      {0, 12, 600, 30, 8, 7.5f, {"600 → 949  <color=#8ef08e>+349</color>", "30 → 81  <color=#8ef08e>+51</color>",
                                 "8 → 25  <color=#8ef08e>+17</color>", "7.5 → 7.0  <color=#ff8a7a>-0.5</color>"}},
      {0, 12, 600, 30, 8, 7, {"600 → 949  <color=#8ef08e>+349</color>", "30 → 81  <color=#8ef08e>+51</color>",
                              "8 → 25  <color=#8ef08e>+17</color>", "7.0 → 7.0  <color=#b8b8b8>=</color>"}},
      // 神兽 at 50 → 麒麟 (792 / 134 / 40, speed 9) with the step above 50: 600 / 130 / 60.
      {4, 50, 20000.7f, 3000, 900, 12.5f, {"20000 → 21392  <color=#8ef08e>+1392</color>",
                                           "3000 → 3264  <color=#8ef08e>+264</color>",
                                           "900 → 1000  <color=#8ef08e>+100</color>",
                                           "12.5 → 9.0  <color=#ff8a7a>-3.5</color>"}},
  };
  for (const Case& c : cases) {
    SetUp();
    PlayerTable& t = PlayerTable::Instance();
    // Set after SetUp, which starts a new world, and before Open, so that the cards are worked out
    // from these values.
    t.maxHp = c.maxHp;
    t.hp = c.maxHp;
    t.atkValue = c.atk;
    t.def = c.def;
    t.runSpeed = c.speed;
    RoleSelectPanel* p = Open(c.state, c.lv);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p->roleItems[0]->StatFigures[size_t(i)]->text, c.figures[i]) << c.lv << " row " << i;
    // The paid cards follow their own beasts.
    const MonsterData& other = t.PoolFor(p->TmpStateType)->Monsters[size_t(p->roleItems[1]->index)];
    // Only the speed is checked for a paid card, against whichever beast it drew, because the draw
    // is random.
    EXPECT_NE(p->roleItems[1]->StatFigures[3]->text.find(RoleSelectPanel::StatFigures(c.speed, other.runSpeed, true)),
              std::string::npos);
  }
}

TEST_F(RoleSelectTest, CardLooksFollowRarityAndAPlainBeastKeepsTheOldLook) {
  RoleSelectPanel* p = Open(0, 10);
  struct Case { MonsterType type; int look; };
  // The number indexes both sprite lists. Look 0 belongs to the free card, so paid cards use 1 to
  // 3.
  const Case cases[] = {{MonsterType::稀有, 1}, {MonsterType::史诗, 2}, {MonsterType::神话, 3}};
  for (const Case& c : cases) {
    MonsterPool pool;
    // Three entries are the fewest that fill the cards: position 0 for the free one and two others
    // for the paid ones.
    pool.Monsters.resize(3);
    for (auto& m : pool.Monsters) {
      m.monsterType = c.type;
      m.BigIcon = "UI/Portrait";
    }
    p->DisPlayRoleInfo(pool, false);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(p->roleItems[k]->ItmeBg->sprite, p->roleCard.ItemBgs[c.look]);
      EXPECT_EQ(p->roleItems[k]->SelectBg->sprite, p->roleCard.SelectBgs[c.look]);
    }
  }
  // The rarity is left at its default here, and such a beast gets background 3, the same as a
  // mythic one.
  MonsterPool plain;
  plain.Monsters.resize(3);
  for (auto& m : plain.Monsters) m.BigIcon = "UI/Portrait";
  p->DisPlayRoleInfo(plain, false);
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(p->roleItems[k]->ItmeBg->sprite, p->roleCard.ItemBgs[3]);
}

// Two free re-rolls take the count from 2 to 0. The next is paid for by video and takes it to -1,
// where the label stays the same as at 0.
TEST_F(RoleSelectTest, FreeCountFallsTwoOneZeroMinusOneWithItsLabels) {
  RoleSelectPanel* p = Open(0, 10);
  EXPECT_EQ(p->RefashBtnText->text, "免费刷新(2/2)");
  EXPECT_FALSE(p->AdIcon->activeSelf());
  Press("RefashBtn");
  EXPECT_EQ(Read(keys::FreeCount), 1);
  EXPECT_EQ(p->RefashBtnText->text, "免费刷新(1/2)");
  Press("RefashBtn");
  EXPECT_EQ(Read(keys::FreeCount), 0);
  EXPECT_EQ(p->RefashBtnText->text, "立即刷新");
  EXPECT_TRUE(p->AdIcon->activeSelf());
  EXPECT_EQ(Shown(p)[0], 0);  // the free card is never re-rolled

  // The third needs a video: a popup and an interstitial first.
  AdsOn();
  // Cleared first, so that finding it true after the press shows the press set it.
  ADManager::Instance()->canShowInsert = false;
  Press("RefashBtn");
  EXPECT_TRUE(Active("RoleSelectRefreshPopup"));
  EXPECT_TRUE(ADManager::Instance()->canShowInsert);
  // Opening the popup uses up nothing; the count moves only when the video completes.
  EXPECT_EQ(Read(keys::FreeCount), 0);
  Press("RefreshVideoBtn");
  ASSERT_TRUE(host->videoPending);
  host->Complete();
  EXPECT_EQ(Read(keys::FreeCount), -1);
  EXPECT_EQ(p->RefashBtnText->text, "立即刷新");
}

TEST_F(RoleSelectTest, AFailedOrClosedVideoChangesNothing) {
  // Stored before the panel opens, so the very first refresh already needs a video.
  Write(keys::FreeCount, 0);
  RoleSelectPanel* p = Open(1, 20);
  AdsOn();
  const std::vector<int> before = Shown(p);
  const std::string name1 = p->roleItems[1]->RoleName->text;
  // Goes straight to the refresh without its popup, leaving the video as the only thing between
  // the call and a re-roll.
  p->RefreshRole();
  ASSERT_TRUE(host->videoPending);
  host->Fail();
  EXPECT_EQ(Shown(p), before);
  EXPECT_EQ(p->roleItems[1]->RoleName->text, name1);
  EXPECT_EQ(Read(keys::FreeCount), 0);
  EXPECT_EQ(p->RefashBtnText->text, "立即刷新");

  Press("SelectBtn2");
  EXPECT_TRUE(Active("RoleSelectPopup"));
  Press("RoleVideoBtn");
  ASSERT_TRUE(host->videoPending);
  // Closing the video early must count like a failure: no event, the class unchanged and the panel
  // still open.
  host->Close();
  EXPECT_TRUE(bigUps.empty());
  EXPECT_EQ(PlayerTable::Instance().stateType.get(), 1);
  EXPECT_TRUE(p->gameObject()->activeSelf());
}

TEST_F(RoleSelectTest, APaidCardAfterItsVideoGrowsIntoThatBeast) {
  RoleSelectPanel* p = Open(1, 20);
  AdsOn();
  // Noted before the choice because the event carries the beast's pool position, while
  // roleSelectIndex holds the card's number, here 1.
  const int offered = p->roleItems[1]->index;
  Press("SelectBtn1");
  EXPECT_EQ(p->roleSelectIndex, 1);
  Press("RoleVideoBtn");
  host->Complete();
  EXPECT_EQ(bigUps, std::vector<int>{offered});
  EXPECT_EQ(PlayerTable::Instance().stateType.get(), 2);
  EXPECT_TRUE(p->roleItems[1]->SelectUi->activeSelf());
  Run(0.8);
  EXPECT_FALSE(p->gameObject()->activeSelf());
  // The selection mark is cleared along with the closing, so it does not stay on the card.
  EXPECT_FALSE(p->roleItems[1]->SelectUi->activeSelf());
}

TEST_F(RoleSelectTest, FromLevelFiftyThePanelCanBeLeftWithoutGrowing) {
  // The beast is only of class 2, which shows that leaving depends on the level and not on the
  // class.
  RoleSelectPanel* p = Open(2, 50);
  Press("RoleCanvas/RoleSelectPanel/CloseBtn");
  // Leaving announces CanBigUp once and no StartBigUp, so the offer to grow is raised again while
  // the class stays as it was.
  EXPECT_EQ(canBigUps, 1);
  EXPECT_TRUE(bigUps.empty());
  EXPECT_EQ(PlayerTable::Instance().stateType.get(), 2);
  Run(0.4);
  EXPECT_FALSE(p->gameObject()->activeSelf());
}

}  // namespace
