// The experience sequence, the multi-level jump, the growth sequence and the
// HUD's own displays.
#include <cmath>

#include "HudFixture.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Events.h"
#include "game/data/OtherSetting.h"
#include "game/data/PrefKeys.h"
#include "game/rules/Experience.h"
#include "game/rules/Progression.h"

namespace yishou::test {
namespace {

// Drives the HUD through published events and stepped frames, then compares the stored player
// table with what the widgets show. A gain changes the table at once, while the level-up card
// opens about a second later, so the tests look at the table first and step 1.1 seconds before
// they look at the card. Growth follows the same pattern: level and beast are stored when it
// starts, and the model, names and banner follow after the bar. Tests that loop over cases rebuild
// the world for each one.
class GamePanelTest : public HudWorld {
 protected:
  void Gain(float g) { EventBus::Publish(ev::UpdatePlayerExp{g}); }
  // Looked up on each use, because HudWorld::SetUp installs another table for every case of a
  // loop.
  PlayerTable& T() { return PlayerTable::Instance(); }
};

TEST_F(GamePanelTest, GainsFillTheBarAndAFullBarLevelsUpOneSecondLater) {
  struct Case {
    const char* what;
    float exp, gain;  // at level 9, requirement 320
    int lv;
    float expAfter;
  };
  // The first case stops at 100 + 150 = 250, short of 320, so no card may open. In the last, 300 +
  // 50 - 320 leaves 30 for level 10.
  for (const Case& c : {Case{"below the requirement", 100, 150, 9, 250},
                        Case{"exactly the requirement", 0, 320, 10, 0},
                        Case{"one short, then the last point", 319, 1, 10, 0},
                        Case{"over the bar: the rest carries", 300, 50, 10, 30}}) {
    SCOPED_TRACE(c.what);
    // This runs on top of the framework's own SetUp, and the TearDown at the end of the loop comes
    // before the framework's, so both have to bear being called twice in a row.
    SetUp();
    MakeHud(9, 320, c.exp);
    Gain(c.gain);
    // Stored at once with its requirement (a quit in the second before the
    // card lost the level); the card waits.
    EXPECT_EQ(T().lv, c.lv) << "the level is stored at once";
    EXPECT_NEAR(T().exp, c.expAfter, 1e-3f);
    EXPECT_FALSE(Panel().gameObject()->activeSelf());
    Seconds(1.1);
    EXPECT_EQ(T().lv, c.lv);
    EXPECT_NEAR(T().exp, c.expAfter, 1e-3f);
    // The fraction is taken against the requirement stored now, which after a level-up is the new
    // level's and no longer 320.
    EXPECT_NEAR(hud->expProgress->fillAmount(), c.expAfter / T().maxExp, 1e-5f);
    EXPECT_EQ(Panel().gameObject()->activeSelf(), c.lv == 10);
    TearDown();
  }
}

// The store's durable commits, counted.
class CountingStore : public MemoryPrefsStore {
 public:
  // Values stay in memory through the base class. Counting Save alone means that any number of Set
  // calls before it still makes one commit.
  void Save() override { ++commits; }
  int commits = 0;
};

// Moves every key of the installed store into a counting one.
CountingStore* CountCommits() {
  auto store = std::make_unique<CountingStore>();
  PrefsStore& old = PlayerPrefs::Store();
  // Each value is read and written by its own kind, so a later typed read finds the same type. The
  // copying has to finish before Install puts the new store in the old one's place.
  for (const std::string& k : old.Keys()) switch (*old.KindOf(k)) {
      case PrefKind::Int: store->SetInt(k, old.GetInt(k)); break;
      case PrefKind::Float: store->SetFloat(k, old.GetFloat(k)); break;
      case PrefKind::Text: store->SetString(k, old.GetString(k)); break;
    }
  // Install takes the ownership, so the plain pointer is taken before the move. It serves for
  // counting only and must not be used once another store is installed.
  CountingStore* raw = store.get();
  PlayerPrefs::Install(std::move(store));
  return raw;
}

// A level-up is one act: the experience, the level, its stats, its
// requirement and the model's scale reach the disk in one commit (seven
// before), from the gain to the card's close.
TEST_F(GamePanelTest, OneLevelUpIsOneDurableCommit) {
  for (float gain : {320.f, 2.5f * 320}) {  // one level, and a jump over two
    SCOPED_TRACE(gain);
    SetUp();
    MakeHud(9, 320, 0);
    // Swapped in after MakeHud, so that the writes which prepare the world are not counted.
    CountingStore* store = CountCommits();
    Gain(gain);
    EXPECT_EQ(store->commits, 1);
    Seconds(1.1);
    ASSERT_TRUE(Panel().gameObject()->activeSelf());
    Panel().Close();
    // Two frames let work that follows the closing run, so a second commit from it would show in
    // the count.
    Frames(2);
    EXPECT_EQ(store->commits, 1);
    EXPECT_GT(T().lv, 9);
    TearDown();
  }
}

TEST_F(GamePanelTest, BoostMultipliesTheGainAndTheTipTruncatesIt) {
  MakeHud(9, 320, 0);
  rules::ExpBoost::Start(1.3f, 1e9);
  // 45.7 * 1.3 is 59.41. The table keeps the fraction, and the tip drops it and says 59.
  Gain(45.7f);
  EXPECT_NEAR(T().exp, 45.7f * 1.3f, 1e-3f);
  EXPECT_EQ(GamePanel::ExpTip(45.7f * 1.3f), "恭喜获得<color=#eee443>59</color>点经验");
}

TEST_F(GamePanelTest, JumpOfTwoLevelsKeepsTheRemainderAndGrantsOnlyTheLastLevel) {
  MakeHud(10, 550, 0);
  const float hp0 = T().maxHp, atk0 = T().atkValue;
  const glm::vec3 scale0 = T().originalScale;
  // 2.5 * 550 is 1375. Level 10 takes 550 and level 11 takes 640, which leaves the 185 checked
  // below.
  Gain(2.5f * 550);
  Seconds(1.1);
  EXPECT_EQ(T().lv, 12);
  EXPECT_NEAR(T().exp, 185, 1e-3f);
  EXPECT_FLOAT_EQ(T().maxExp, LevelTableRow(12)->maxExp);
  EXPECT_FLOAT_EQ(T().maxHp, hp0 + LevelTableRow(12)->hp) << "level 11's increments are not granted";
  EXPECT_FLOAT_EQ(T().atkValue, atk0 + LevelTableRow(12)->atk);
  // The scale grows by a step for both levels gained, unlike the hit points and attack, which take
  // the last level's increments alone.
  const glm::vec3 grown = scale0 + 2.f * OtherSetting::Instance().ScaleRate;
  EXPECT_NEAR(glm::vec3(T().originalScale).y, grown.y, 1e-5f);
  EXPECT_EQ(Text(Panel().CurrentLv), "10");
  EXPECT_EQ(Text(Panel().NextLv), "12");
  EXPECT_FALSE(rules::Experience::Pending()) << "the card shown, nothing waits";
}

TEST_F(GamePanelTest, EachLevelReachedSendsItsAnalyticsEventOnce) {
  struct Case {
    const char* what;
    int from;
    float extra;  // beyond the requirements of the levels from `from` to `to` - 1
    int to;
  };
  // Sums the requirements from level `from` up to `to` - 1; the target's own is not part of the
  // price. For 13 to 15 that is the rows of 13 and 14. The loop reads its rows unchecked, so the
  // levels after `from` must be in the table.
  auto need = [](int from, int to) {
    float sum = LevelTableRow(from) ? LevelTableRow(from)->maxExp : 0;
    for (int lv = from + 1; lv < to; ++lv) sum += LevelTableRow(lv)->maxExp;
    return sum;
  };
  std::vector<std::string> events;
  for (const Case& c : {Case{"a single level-up onto an event level", 14, 0, 15},
                        Case{"a jump ending on an event level", 13, 100, 15},
                        Case{"a jump passing an event level", 14, 100, 16},
                        Case{"a jump above fifty", 52, 100, 55}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The hook is static and holds a reference to the local vector, so it is cleared at the end of
    // each case, before the vector can go out of scope.
    PlayerTable::analyticsHook = [&events](const std::string& e) { events.push_back(e); };
    events.clear();
    MakeHud(c.from, LevelTableRow(c.from) ? LevelTableRow(c.from)->maxExp : 11000);
    // From 51 on a level costs a flat 11000 here: 52 to 55 is 3 * 11000 + 100 = 33100.
    Gain(c.from >= 51 ? 11000 * float(c.to - c.from) + c.extra : need(c.from, c.to) + c.extra);
    Seconds(1.1);
    EXPECT_EQ(T().lv, c.to);
    std::vector<std::string> expected;
    // Passed levels count as well as the last one, in rising order. Going from 52 to 55 therefore
    // expects "level50" three times, and a row without an event adds nothing.
    for (int lv = c.from + 1; lv <= c.to; ++lv)
      if (lv >= 51) expected.push_back("level50");
      else if (const char* e = LevelTableRow(lv)->event) expected.push_back(e);
    EXPECT_EQ(events, expected);
    PlayerTable::analyticsHook = nullptr;
    TearDown();
  }
}

TEST_F(GamePanelTest, JumpDiscardsTheCollectedExperience) {
  MakeHud(10, 550, 540);
  // The gain alone exceeds the requirement, which makes it a jump. The carry of a smaller gain
  // would have left 540 + 600 - 550 = 590 instead.
  Gain(600);
  Seconds(1.1);
  EXPECT_EQ(T().lv, 11);
  EXPECT_NEAR(T().exp, 50, 1e-3f) << "600 - 550; the 540 collected are gone";
}

TEST_F(GamePanelTest, JumpEndingExactlyOnARequirementStillAppliesItsLevels) {
  MakeHud(10, 550, 0);
  // 1190 - 550 leaves 640, just what level 11 asks for. The jump stops there with a full bar, and
  // the single point gained later makes 641, which buys level 12 and leaves 1.
  Gain(550 + 640);  // leaves exactly level 12's requirement
  Seconds(1.1);
  EXPECT_EQ(T().lv, 11) << "the jump's level is applied, not dropped";
  EXPECT_FLOAT_EQ(T().exp, T().maxExp) << "the remainder waits as a full bar";
  Gain(1);
  Seconds(1.1);
  EXPECT_EQ(T().lv, 12);
  EXPECT_NEAR(T().exp, 1, 1e-3f);
}

TEST_F(GamePanelTest, GainDuringAPendingLevelUpCountsOnceAfterIt) {
  MakeHud(9, 320, 0);
  Gain(320);
  Seconds(0.5);
  Gain(10);  // the bar reads full until the panel opens
  Seconds(1.0);
  EXPECT_EQ(T().lv, 10) << "ten points do not buy a second level";
  EXPECT_NEAR(T().exp, 10, 1e-3f);
}

TEST_F(GamePanelTest, BrokenGainsLeaveTheStoredExperienceAlone) {
  MakeHud(9, 320, 100);
  // NaN needs a case of its own: it compares false with everything, so a test for negative values
  // alone would let it into the stored sum.
  for (float g : {std::nanf(""), -50.f, INFINITY}) Gain(g);
  Seconds(1.1);
  EXPECT_FLOAT_EQ(T().exp, 100);
  EXPECT_EQ(T().lv, 9);
}

TEST_F(GamePanelTest, ClassLabelNameLevelAndBars) {
  MakeHud(12, 640, 320);
  T().stateType = 2;
  T().monsterId = int(MonsterId::麒麟);
  T().hp = T().maxHp * 0.25f;
  hud->InitData();
  EXPECT_EQ(Text(hud->classText), "荒兽");
  EXPECT_EQ(Text(hud->nameText), "麒麟");
  EXPECT_EQ(Text(hud->lvText), "等级 12");
  EXPECT_NEAR(hud->hpProgress->fillAmount(), 0.25f, 1e-5f);
  EXPECT_NEAR(hud->expProgress->fillAmount(), 0.5f, 1e-5f);
  Seconds(1.1);
  EXPECT_NEAR(hud->hurtProgress->fillAmount(), 0.25f, 1e-4f) << "the trailing bar follows";
  // stateType is still 2, so past level 50 the label follows the level and not the stored class.
  T().lv = 51;
  hud->InitData();
  EXPECT_EQ(Text(hud->classText), "神灵");
  EXPECT_NEAR(hud->classText->color.r, 0.4392157f, 1e-6f) << "in the class's colour";
}

TEST_F(GamePanelTest, EnemyCardOfADeadEnemyOpensAndClosesAtOnce) {
  MakeHud(5, 100);
  EnemyInfo info;
  info.aiName = "白虎";
  info.lv = 12;
  info.hp = 600;
  info.maxHp = 1200;
  EventBus::Publish(ev::ShowEnemyInfo{EnemyInfo(info), true});
  EXPECT_TRUE(hud->MonsterInfoObj->activeSelf());
  EXPECT_EQ(Text(hud->MonsterName), "白虎");
  EXPECT_EQ(Text(hud->MonsterLv), "等级 12") << "the level written as on the player's card";
  EXPECT_EQ(Text(hud->MonsterHp), "600/1200");
  info.maxHp = 82.5f;  // hit points in whole numbers: a scratch left alive never reads 0
  info.hp = 0.3f;
  EventBus::Publish(ev::ShowEnemyInfo{EnemyInfo(info), true});
  EXPECT_EQ(Text(hud->MonsterHp), "1/83");
  info.maxHp = 1200;
  info.hp = 0;
  // The flag is the same as in the calls that open the card; here the zero hit points decide,
  // after the text has been updated.
  EventBus::Publish(ev::ShowEnemyInfo{EnemyInfo(info), true});
  EXPECT_FALSE(hud->MonsterInfoObj->activeSelf());
  EXPECT_EQ(Text(hud->MonsterHp), "0/1200");
}

TEST_F(GamePanelTest, EatBarRunsForTheEatTimeAndHides) {
  MakeHud(5, 100);
  EventBus::Publish(ev::Eating{});
  EXPECT_TRUE(hud->EatProgressObj->activeSelf());
  Seconds(OtherSetting::Instance().EatSpeed + 0.1);
  EXPECT_FALSE(hud->EatProgressObj->activeSelf());
}

// Runs one growth from start to end with two surplus starts thrown in, so a success count of 1
// shows that a growth under way cannot be started again.
class GrowthTest : public GamePanelTest {
 protected:
  // The role selection has stored the next class and broadcasts the choice.
  void Grow(int lv, int toClass) {
    MakeHud(lv, 5000);
    // Set after MakeHud, so the HUD is built with the old class and the growth has a change to
    // show.
    T().stateType = toClass;
    // Subscribed before the first start, so no signal of the growth can slip past the counters.
    subs += EventBus::On<ev::BigUpSuccess>([this] { ++successes; });
    subs += EventBus::On<ev::ShowSkillTip>([this] { ++skillTips; });
    EventBus::Publish(ev::StartBigUp{0});
    Seconds(0.5);
    EventBus::Publish(ev::StartBigUp{0});  // a second start while the bar runs
    Seconds(OtherSetting::Instance().BigUpTime + 0.2);
    EventBus::Publish(ev::StartBigUp{0});  // and one while the old model shrinks away
    Seconds(2.5);
  }
  int successes = 0, skillTips = 0;
  Subscriptions subs;
};

TEST_F(GrowthTest, GrowthGivesOneFreeLevelANewBeastAndCapsTheScaleOnEveryAxis) {
  OtherSetting tall;
  tall.ScaleRate = glm::vec3(0.2f);
  OtherSetting::SetInstance(tall);
  Grow(30, 2);  // into 麒麟, whose record stands 2.4 high: 2.6 after the step
  EXPECT_EQ(T().lv, 31);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(T().monsterName(), "麒麟");
  // With a step of 0.2, x and z would reach just 1.2. The cap on the tall axis sets the whole
  // vector to 2.5.
  EXPECT_EQ(glm::vec3(T().originalScale), glm::vec3(2.5f)) << "capped on x and z too";
  EXPECT_EQ(skillTips, 0) << "only the first growth shows the skill tip";
  EXPECT_TRUE(hud->ClassInfoObj->activeSelf());
  EXPECT_EQ(Text(hud->classname), "麒麟");
  EXPECT_EQ(Text(hud->classInfo), "荒兽");
  EXPECT_FALSE(hud->ClassProgressObj->activeSelf());
  ASSERT_TRUE(pc->PlayerModel);
  EXPECT_TRUE(pc->canMove);
  Seconds(6);
  EXPECT_FALSE(hud->ClassInfoObj->activeSelf()) << "the banner leaves after five seconds";
}

TEST_F(GrowthTest, TheBeastsCardKeepsTheOldBeastUntilTheNewOneIsIn) {
  MakeHud(10, 5000);
  const std::string name = Text(hud->nameText), cls = Text(hud->classText);
  T().stateType = 1;  // the role selection stores the next class with its broadcast
  EventBus::Publish(ev::StartBigUp{0});
  // Stored whole at once, before the bar: a quit now keeps the chosen beast and its level.
  EXPECT_EQ(T().lv, 11);
  EXPECT_EQ(T().monsterId, int(MonsterId::白虎));
  Seconds(0.5);
  // The table already names 白虎 here, so a plain refresh would give the new beast away. The card
  // takes the new level from it but holds back the name and class.
  EventBus::Publish(ev::UpDatePlayerInfo{});  // a refresh while the bar runs
  EXPECT_EQ(Text(hud->nameText), name);
  EXPECT_EQ(Text(hud->classText), cls);
  EXPECT_EQ(Text(hud->lvText), "等级 11");
  // Covers the rest of the bar and the change of models after it; the new name may appear only
  // then.
  Seconds(OtherSetting::Instance().BigUpTime + 2.5);
  EXPECT_EQ(Text(hud->nameText), "白虎");
  EXPECT_EQ(Text(hud->classText), "猛兽");
}

TEST_F(GrowthTest, AboveFiftyGrowthLeavesTheScaleAlone) {
  Grow(55, 2);
  EXPECT_EQ(T().lv, 56);
  EXPECT_EQ(glm::vec3(T().originalScale), glm::vec3(1, 2.4f, 1)) << "the record's scale, no step, no cap";
}

TEST_F(GrowthTest, FirstGrowthShowsTheSkillTip) {
  Grow(10, 1);
  EXPECT_EQ(skillTips, 1);
  EXPECT_EQ(T().classInfo(), "猛兽");
}

}  // namespace
}  // namespace yishou::test
