// The level-up card: it applies the level and shows the stats either side.
#include "HudFixture.h"
#include "engine/events/EventBus.h"
#include "engine/ui/UiSystem.h"
#include "game/data/Events.h"
#include "game/data/PrefKeys.h"

namespace yishou::test {
namespace {

class LevelUpPanelTest : public HudWorld {
 protected:
  PlayerTable& T() { return PlayerTable::Instance(); }
};

TEST_F(LevelUpPanelTest, OneLevelUpShowsBeforeAndAfterColumns) {
  MakeHud(12, 640);
  Write(keys::CurrentLv, 12);
  // The stats are read before LvUp because it changes the player table in place. They are
  // truncated to whole numbers, the form the card's labels use.
  const int hp = int(T().maxHp), atk = int(T().atkValue), def = int(T().def), rate = int(T().hpReceiveRate);
  // An argument of 0 means one level above the present one, so 12 becomes 13.
  Panel().LvUp(0);
  EXPECT_EQ(T().lv, 13);
  const LevelRow* r = LevelTableRow(13);
  EXPECT_EQ(Text(Panel().CurrentLv), "12");
  EXPECT_EQ(Text(Panel().NextLv), "13");
  EXPECT_EQ(Text(Panel().CurrentMaxHp), std::to_string(hp));
  EXPECT_EQ(Text(Panel().NextMaxHp), std::to_string(int(hp + r->hp)));
  EXPECT_EQ(Text(Panel().CurrentLifeBack), std::to_string(rate));
  EXPECT_EQ(Text(Panel().NextLifeBack), std::to_string(int(T().hpReceiveRate)));
  EXPECT_EQ(Text(Panel().CurrentAtk), std::to_string(atk));
  EXPECT_EQ(Text(Panel().NextAtk), std::to_string(int(atk + r->atk)));
  EXPECT_EQ(Text(Panel().CurrentDef), std::to_string(def));
  EXPECT_EQ(Text(Panel().NextDef), std::to_string(int(def + r->def)));
  EXPECT_FLOAT_EQ(T().hp, T().maxHp) << "a level-up heals to full";
  EXPECT_TRUE(pc->isGod()) << "invincible while the card is open";
}

TEST_F(LevelUpPanelTest, TargetLevelIsSetDirectlyWithOnlyItsIncrements) {
  MakeHud(12, 640);
  const float hp = T().maxHp;
  Panel().LvUp(15);
  EXPECT_EQ(T().lv, 15);
  // Going from 12 to 15 adds only row 15's hit points. Rows 13 and 14 are skipped, not summed.
  EXPECT_FLOAT_EQ(T().maxHp, hp + LevelTableRow(15)->hp);
  EXPECT_EQ(Text(Panel().NextLv), "15");
}

TEST_F(LevelUpPanelTest, EvolveOfferRepeatsOnEveryLevelOfTheBandUntilTheBeastGrows) {
  MakeHud(18, 1000);
  T().stateType = 1;  // 猛兽: grows from 20
  int offers = 0, refreshes = 0;
  Subscriptions subs;
  subs += EventBus::On<ev::CanBigUp>([&] { ++offers; });
  subs += EventBus::On<ev::UpDatePlayerInfo>([&] { ++refreshes; });
  // Three single steps from 18 reach 19, 20 and 21. The offer count goes 0, 1, 2, while the info
  // broadcast fires on each of the three.
  Panel().LvUp(0);
  EXPECT_EQ(offers, 0) << "19";
  Panel().LvUp(0);
  Panel().LvUp(0);
  EXPECT_EQ(offers, 2) << "20 and 21";
  EXPECT_EQ(refreshes, 3);
  EXPECT_EQ(Text(hud->lvText), "等级 21") << "the HUD refreshed from the broadcast";
}

TEST_F(LevelUpPanelTest, CloseButtonHidesTheCardAndEndsInvincibility) {
  MakeHud(3, 100);
  Panel().LvUp(0);
  Seconds(0.4);  // the pop-in
  EXPECT_EQ(Panel().transform().localScale(), glm::vec3(1));
  // The streamed message is evaluated only when the assertion fails, so a successful press happens
  // once.
  ASSERT_TRUE(Ui::Press("LvUpCloseBtn")) << Ui::Press("LvUpCloseBtn").error;
  EXPECT_FALSE(Panel().gameObject()->activeSelf());
  // Level-up makes the player invincible, so closing the card has to undo it as well as hide the
  // card.
  EXPECT_FALSE(pc->isGod());
}

}  // namespace
}  // namespace yishou::test
