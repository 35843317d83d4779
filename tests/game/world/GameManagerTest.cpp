// The game manager on the player's smallest world: the death penalty bands,
// restart and revival from the lose panel, the tip line, item pick-ups,
// reincarnation and what Escape does.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/input/Input.h"
#include "engine/render/FloatingText.h"
#include "engine/ui/UiSystem.h"
#include "game/data/Events.h"
#include "game/data/Localization.h"
#include "game/data/PrefKeys.h"
#include "game/host/ADManager.h"
#include "game/host/ScriptedHost.h"
#include "game/player/Item.h"
#include "tests/game/player/PlayerFixture.h"
#include "game/world/GameManager.h"

namespace yishou::test {
namespace {

// Runs a real GameManager and player against a scripted host, so a test decides when a video
// succeeds or fails. Tests call the manager, press its buttons or publish events, let simulated
// time pass, and then read the panels, the player's flags and the shared PlayerTable. Each test
// starts with the first-game offer and the guide marked as done. Videos wait for Complete() or
// Fail(), so nothing is granted until the test answers. The lose panel is reached through Die(),
// which includes the wait before it appears.
class GameManagerTest : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    UiSystem::Install();
    host = std::make_shared<ScriptedHost>();
    host->adMode = 1;  // videos wait for the host's answer
    // The host is installed with its ad mode set before ADManager is first used, so the manager
    // starts out with this host in place.
    HostBridge::Install(host);
    Write(keys::isFirstGame, 1);  // no first-game offer over the panels
    Write(keys::ShowGuide, 1);
    ADManager::Instance();
    gm = GameManager::Create();
    MakePlayer();
  }
  // The world goes first and the host after it, so objects that are still being destroyed have a
  // host to call.
  void TearDown() override {
    PlayerWorld::TearDown();
    HostBridge::Install(nullptr);
  }
  static void Seconds(double s) { Frames(int(s / 0.02 + 0.5)); }
  void Die() {
    // Far above the largest maximum in the level bands, 58000, so a single hit is fatal at any
    // level used here.
    pc->UpdatePlayerHp(1e6f);
    Seconds(3.1);
    ASSERT_TRUE(gm->LosePanel->activeSelf());
  }
  static void Press(const char* widget) {
    auto r = Ui::Press(widget);
    ASSERT_TRUE(r.ok) << widget << ": " << r.error;
  }
  // HideNode is the visible part of the item. The tests take it being switched off as the sign
  // that the item was picked up.
  Item* MakeItem(const char* name, ItemType type) {
    GameObject* g = GameObject::Create(name);
    GameObject* look = GameObject::Create("HideNode", g);
    auto* it = g->AddComponent<Item>();
    it->ItemType = type;
    it->ItemName = name;
    it->HideNode = Handle<GameObject>(look);
    return it;
  }

  std::shared_ptr<ScriptedHost> host;
  GameManager* gm = nullptr;
};

TEST_F(GameManagerTest, DeathPenaltyFallsToTheFirstLevelOfTheBand) {
  struct Case {
    int lvAtDeath;
    DeathBand want;
  };
  const DeathBand b1{1, 10, 1, 50, 80, 400, 35, 5}, b2{11, 20, 11, 240, 640, 2400, 190, 55},
      b3{21, 30, 21, 590, 1710, 5900, 619, 164}, b4{31, 40, 31, 1500, 3450, 15000, 1500, 360},
      b5{41, 50, 41, 3550, 6200, 35500, 3700, 900}, b6{51, 0, 51, 5800, 18100, 58000, 6100, 2300};
  const Case cases[] = {{1, b1},  {10, b1}, {11, b2}, {20, b2}, {21, b3}, {25, b3}, {30, b3},
                        {31, b4}, {40, b4}, {41, b5}, {50, b5}, {51, b6}, {60, b6},
                        {0, b1}, {-3, b1}};  // a stored level below 1 is never lifted to the top band
  PlayerTable& t = PlayerTable::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lvAtDeath);
    t.exp = 123;
    t.hp = 7;
    t.skillCD = 4;
    t.maxHp = 12584, t.atkValue = 1926, t.def = 600, t.hpReceiveRate = 2000;
    GameManager::DeadPunishment(c.lvAtDeath);
    EXPECT_EQ(t.lv.get(), c.want.lv);
    EXPECT_EQ(t.exp.get(), 0.f);
    EXPECT_EQ(t.maxExp.get(), c.want.maxExp);
    // The band's table stats were far above a real beast's: a death that
    // raised them rewarded dying. A restart never leaves a stat higher.
    EXPECT_LE(t.maxHp.get(), 12584.f);
    EXPECT_LE(t.atkValue.get(), 1926.f);
    EXPECT_LE(t.def.get(), 600.f);
    EXPECT_LE(t.hpReceiveRate.get(), 2000.f);
    EXPECT_EQ(t.hp.get(), 7.f) << "refilled when the beast is set up again";
    EXPECT_EQ(t.skillCD.get(), 4.f);
  }
}

// The lost levels take back what they gave; never more than half a stat (a
// jump gives one level's stats for several levels).
TEST_F(GameManagerTest, DeathPenaltyTakesBackWhatTheLostLevelsGave) {
  struct Case {
    int lvAtDeath;
    float maxHp, atk, def, rate;       // before
    float wantHp, wantAtk, wantDef, wantRate;
  };
  const Case cases[] = {
      // 42..45 gave 4 x (600, 130, 60) and 293.25 + 292.5 + 288.75 + 302.5 regeneration.
      {45, 12584, 1926, 600, 3000, 10184, 1406, 360, 1823},
      {41, 12584, 1926, 600, 2000, 12584, 1926, 600, 2000},  // the band's first level costs only experience
      {15, 1238, 139, 60, 300, 758, 91, 36, 181.25f},         // 12..15: 4 x (120, 12, 6) and 118.75 regeneration
      {45, 3000, 400, 100, 500, 1500, 200, 50, 250},          // a beast that jumped: half is the floor
  };
  PlayerTable& t = PlayerTable::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lvAtDeath);
    t.maxHp = c.maxHp, t.atkValue = c.atk, t.def = c.def, t.hpReceiveRate = c.rate;
    GameManager::DeadPunishment(c.lvAtDeath);
    EXPECT_FLOAT_EQ(t.maxHp.get(), c.wantHp);
    EXPECT_FLOAT_EQ(t.atkValue.get(), c.wantAtk);
    EXPECT_FLOAT_EQ(t.def.get(), c.wantDef);
    EXPECT_FLOAT_EQ(t.hpReceiveRate.get(), c.wantRate);
  }
}

TEST_F(GameManagerTest, RestartAppliesThePenaltyOnceAndShowsWhereItLands) {
  PlayerTable::Instance().lv = 25;
  Die();
  EXPECT_NE(gm->losePenaltyText->text.find("21级"), std::string::npos);
  Press("ReStartBtn");
  PlayerTable::Instance().lv = 30;  // a second press must not fall again from here
  // 30 lies in the band from 21 to 30, so a second penalty would show up as 21. The buttons are
  // invoked directly, so their handlers run even with the loading panel in front.
  gm->ReStartBtn->onClick.Invoke();
  gm->AdReceiveBtn->onClick.Invoke();
  EXPECT_EQ(PlayerTable::Instance().lv.get(), 30);
  EXPECT_EQ(host->CountCalls("showVideo"), 0) << "no revival once the restart began";
  EXPECT_TRUE(gm->LoadingPanel->activeSelf());
}

TEST_F(GameManagerTest, RevivalRefillsAndProtectsForThreeSeconds) {
  host->notTapTap = false;  // the lose panel's button revives at once
  ADManager::Instance()->isNotTapTap = false;
  Die();
  Press("AdReceiveBtn");
  ASSERT_TRUE(host->videoPending);
  host->Fail();
  Seconds(1);
  EXPECT_TRUE(gm->LosePanel->activeSelf()) << "a failed video leaves the choice open";
  EXPECT_TRUE(pc->isGod());

  Press("AdReceiveBtn");
  ASSERT_TRUE(host->Complete());
  host->Repeat();  // a host repeating the callback grants nothing twice
  EXPECT_FALSE(gm->LosePanel->activeSelf());
  EXPECT_EQ(PlayerTable::Instance().hp.get(), PlayerTable::Instance().maxHp.get());
  EXPECT_TRUE(pc->isDie) << "stands up 0.3 s later";
  Seconds(0.36);
  EXPECT_FALSE(pc->isDie);
  EXPECT_TRUE(pc->canMove);
  EXPECT_EQ(gm->CurrentTip().value_or(""), "重生3秒内处于无敌状态!");
  Seconds(2.54);  // 2.9 s after the video
  EXPECT_TRUE(pc->isGod());
  Seconds(0.2);
  EXPECT_FALSE(pc->isGod());
}

TEST_F(GameManagerTest, ANewTipReplacesTheLastAndStaysThreeSeconds) {
  gm->ShowMissonTips("first");
  // The first tip would go at 3 s. The second starts at 2 s, so it must still be there at 4.9 s
  // and be gone at 5.1 s.
  Seconds(2);
  gm->ShowMissonTips("second");
  EXPECT_EQ(gm->CurrentTip().value_or(""), "second");
  Seconds(2.9);
  EXPECT_EQ(gm->CurrentTip().value_or(""), "second") << "the first tip's hide was cancelled";
  Seconds(0.2);
  EXPECT_FALSE(gm->CurrentTip());
}

TEST_F(GameManagerTest, PickUpTakesOnlyTheItemShownLast) {
  Item* a = MakeItem("A", ItemType::雪莲);
  Item* b = MakeItem("B", ItemType::雪莲);
  EventBus::Publish(ev::ShowItemInfo{true, a});
  EventBus::Publish(ev::ShowItemInfo{false, a});
  EXPECT_FALSE(gm->itemPanel->gameObject()->activeSelf());
  EventBus::Publish(ev::ShowItemInfo{true, b});
  EXPECT_EQ(gm->itemPanel->itmeName->text, "B");
  Frames(1);
  Press("GetBtn");
  EXPECT_TRUE(a->HideNode->activeSelf());
  EXPECT_FALSE(b->HideNode->activeSelf());
  EXPECT_FALSE(gm->itemPanel->gameObject()->activeSelf());
}

TEST_F(GameManagerTest, BloodFruitHealsATenthUpToTheMaximum) {
  struct Case {
    ItemType type;
    float hp, maxHp;
    float wantHp;
    const char* number;  // null: no number shown
  };
  const Case cases[] = {{ItemType::血龙果, 500, 1234, 623, "+ 123"},
                        {ItemType::血龙果, 1200, 1234, 1234, "+ 123"},
                        {ItemType::血龙果, 1234, 1234, 1234, "+ 123"},
                        {ItemType::雪莲, 500, 1234, 500, nullptr}};
  int hpEvents = 0;
  Subscriptions subs;
  subs += EventBus::On<ev::UpdatePlayerHp>([&] { ++hpEvents; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    PlayerTable::Instance().maxHp = c.maxHp;
    PlayerTable::Instance().hp = c.hp;
    FloatingText::Clear();
    hpEvents = 0;
    Item* it = MakeItem("Fruit", c.type);
    EventBus::Publish(ev::ShowItemInfo{true, it});
    gm->itemPanel->GetBtn->onClick.Invoke();
    EXPECT_EQ(PlayerTable::Instance().hp.get(), c.wantHp);
    EXPECT_EQ(hpEvents, c.wantHp != c.hp ? 1 : 0);
    if (c.number) {
      ASSERT_EQ(FloatingText::Entries().size(), 1u);
      EXPECT_EQ(FloatingText::Entries()[0].text, c.number);
    } else {
      EXPECT_TRUE(FloatingText::Entries().empty());
    }
  }
}

// What a reward says it gives, it gives: 雪莲 says "much experience" and gave
// none; the two items showed one icon.
TEST_F(GameManagerTest, SnowLotusGivesMuchExperienceAndEachItemHasItsOwnIcon) {
  std::vector<float> gains;
  Subscriptions subs;
  subs += EventBus::On<ev::UpdatePlayerExp>([&](const ev::UpdatePlayerExp& e) { gains.push_back(e.exp); });
  PlayerTable::Instance().lv = 20;
  Item* it = MakeItem("Lotus", ItemType::雪莲);
  EventBus::Publish(ev::ShowItemInfo{true, it});
  gm->itemPanel->GetBtn->onClick.Invoke();
  ASSERT_EQ(gains.size(), 1u);
  EXPECT_GE(gains[0], 0.8f * 2000 - 1e-2f);
  EXPECT_LE(gains[0], 1.2f * 2000 + 1e-2f);
  EXPECT_NE(gm->itemPanel->GetIcon(ItemType::血龙果), gm->itemPanel->GetIcon(ItemType::雪莲));
}

TEST_F(GameManagerTest, ReincarnationClearsTheBossesBeforeTheMenuLoads) {
  for (auto k : {keys::ScoIsDead, keys::ApeIsDead, keys::DarIsDead, keys::KunIsDead}) Write(k, 1);
  gm->ShowWinPanel();
  Frames(1);
  Press("GameCanvas/WinPanel/Card/TurnBtn");
  EXPECT_EQ(Read(keys::isFirstGame), 1);
  EXPECT_EQ(Read(keys::isHaveRole), 0);
  // Read right after the press, before any frame runs. The role is given up at once, but the
  // beaten bosses stay until the cover hides the world, and are cleared within the next 2.6 s.
  EXPECT_EQ(Read(keys::ScoIsDead), 1) << "only once the cover is full";
  Seconds(2.6);
  for (auto k : {keys::ScoIsDead, keys::ApeIsDead, keys::DarIsDead, keys::KunIsDead}) EXPECT_EQ(Read(k), 0);
  EXPECT_EQ(Read(keys::GameOver), 1);
  EXPECT_EQ(std::count(host->analytics.begin(), host->analytics.end(), "clickReborn"), 1);
}

TEST_F(GameManagerTest, EscapeClosesTheTopPanelOrPauses) {
  Frames(1);
  gm->OnCancel();
  EXPECT_TRUE(gm->PausePanel->activeSelf());
  EXPECT_EQ(Time::timeScale, 0.f);
  EXPECT_TRUE(pc->isGod());
  gm->OnCancel();
  EXPECT_FALSE(gm->PausePanel->activeSelf());
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(pc->isGod());

  gm->BossTipPanel->AddComponent<ui::FocusScope>()->modal = true;  // as the world scene marks its panels
  gm->ShowBossTipPanel(true, "message", [] {}, "Boss挑战");
  Seconds(0.6);
  gm->OnCancel();  // presses the panel's own cancel
  Seconds(0.6);
  EXPECT_FALSE(gm->BossTipPanel->activeSelf());
  EXPECT_FALSE(gm->PausePanel->activeSelf());

  Die();
  gm->OnCancel();
  EXPECT_TRUE(gm->LosePanel->activeSelf()) << "the lose panel asks for a choice";
  EXPECT_FALSE(gm->PausePanel->activeSelf());
}

TEST_F(GameManagerTest, OnlyThePromptOnScreenCanBeConfirmed) {
  int first = 0, second = 0;
  gm->ShowBossTipPanel(true, "a", [&] { ++first; }, "Boss挑战");
  // The second prompt replaces the first while it is still open. If the callbacks piled up on the
  // button, one confirm would run both and first would be 1.
  gm->ShowBossTipPanel(true, "b", [&] { ++second; }, "轮回转世");
  Seconds(0.6);
  Press("ConfirmBtn");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(gm->title->text, "轮回转世");
}

// The rating prompt is for a phone's store in the Chinese market: it opens
// only where a rating can be given, with the Chinese interface, and pays
// only for a rating the host took.
TEST_F(GameManagerTest, TheRatingPromptOnlyWhereARatingCanBeGivenAndPaysOnlyThen) {
  struct Case {
    const char* lang;
    bool takesRatings, notTapTap;
    bool asked, paid;
  } cases[] = {
      {"zh", true, true, true, true},     // a phone's store, Chinese interface
      {"en", true, true, false, true},    // English interface: never asked (the market does not decide)
      {"zh", false, true, false, false},  // the desktop: no store to rate on, nothing earned
      {"zh", true, false, false, true},   // a TapTap build never asks
  };
  float earned = 0;
  Subscriptions subs;
  subs += EventBus::On<ev::UpdatePlayerExp>([&](const ev::UpdatePlayerExp& e) { earned += e.exp; });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lang << " takes " << c.takesRatings << " notTapTap " << c.notTapTap);
    Localization::SetLanguage(c.lang);
    host->takesRatings = c.takesRatings;
    ADManager::instance->isNotTapTap = c.notTapTap;
    Write(keys::Haoping, 0);
    gm->OpenHaoping();
    EXPECT_EQ(Read(keys::Haoping), c.asked ? 1 : 0) << "an unasked prompt stays due";
    EXPECT_EQ(gm->HaopingPanel && gm->HaopingPanel->activeSelf(), c.asked && gm->HaopingPanel);
    earned = 0;
    gm->ClickHaoping();  // as its button would, shown or not
    Seconds(1.1);
    EXPECT_EQ(earned > 0, c.paid) << earned;
  }
  Localization::SetLanguage("zh");
}

}  // namespace
}  // namespace yishou::test

