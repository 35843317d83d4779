// The beast's stored stats and the rules on top of them.
#include <gtest/gtest.h>

#include <limits>

#include <fstream>

#include "engine/assets/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "game/data/PlayerTable.h"

using namespace yishou;

namespace {
MonsterData Record(MonsterId id, float hp, float rate, float atk, float def, float speed = 7) {
  MonsterData m;
  m.monsterId = id;
  m.name = std::string(MonsterIdName(id));
  m.hp = hp;
  m.hpReceiveRate = rate;
  m.atkValue = atk;
  m.def = def;
  m.runSpeed = speed;
  m.originalScale = {1.5f, 1.5f, 1.5f};
  m.cameraHight = 2.5f;
  m.cameraDis = 7;
  m.cameraOffset = 2.1f;
  m.skillCd = 4;
  return m;
}

class PlayerTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    PlayerTable t;
    t.Y_Pool.Monsters = {Record(MonsterId::爪蛙, 100, 4, 18, 5), Record(MonsterId::仙羊, 120, 5, 16, 6)};
    t.M_Pool.stateType = StateType::猛兽;
    t.M_Pool.Monsters = {Record(MonsterId::白鵺, 250, 10, 35, 12, 8), Record(MonsterId::举父, 260, 10, 36, 13),
                         Record(MonsterId::狡, 270, 11, 37, 14)};
    PlayerTable::SetInstance(std::move(t));
    events.clear();
    levelHooks.clear();
    PlayerTable::analyticsHook = [this](const std::string& e) { events.push_back(e); };
    PlayerTable::lvEventHook = [this](int lv) { levelHooks.push_back(lv); };
  }
  void TearDown() override {
    PlayerTable::analyticsHook = nullptr;
    PlayerTable::lvEventHook = nullptr;
  }
  PlayerTable& T() { return PlayerTable::Instance(); }
  std::vector<std::string> events;
  std::vector<int> levelHooks;
};
}  // namespace

TEST_F(PlayerTableTest, FreshInstallDefaults) {
  auto& t = T();
  EXPECT_EQ(int(t.lv), 1);
  EXPECT_EQ(float(t.maxExp), 80);
  EXPECT_EQ(float(t.runSpeed), 6);
  EXPECT_EQ(float(t.skillDamage), 1);
  EXPECT_EQ(float(t.skillCD), 5);
  EXPECT_EQ(float(t.cameraHight), 2);
  EXPECT_EQ(float(t.cameraDis), 6);
  EXPECT_EQ(float(t.cameraOffset), 2);
  EXPECT_EQ(t.classInfo(), "幼兽");
  for (float v : {t.exp.get(), t.hp.get(), t.maxHp.get(), t.hpReceiveRate.get(), t.atkValue.get(), t.def.get()})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(t.originalScale.get(), glm::vec3(0));
  EXPECT_EQ(int(t.stateType), 0);
  EXPECT_EQ(int(t.monsterId), 0);
  // Settings and flags on a fresh install.
  EXPECT_EQ(Read(keys::FreeCount), 2);
  EXPECT_EQ(Read(keys::View), 80);
  EXPECT_EQ(Read(keys::Sensitive), 2);
  EXPECT_EQ(ReadDistance(), 6);
  EXPECT_EQ(ReadHight(), 2);
  EXPECT_EQ(Read(keys::isHaveRole), 0);
}

TEST_F(PlayerTableTest, ClassInfoNames) {
  const char* want[] = {"幼兽", "猛兽", "荒兽", "幻兽", "神兽", "", ""};
  int classes[] = {0, 1, 2, 3, 4, 7, -1};
  for (int i = 0; i < 7; ++i) {
    T().stateType = classes[i];
    EXPECT_EQ(T().classInfo(), want[i]) << classes[i];
  }
}

TEST_F(PlayerTableTest, InitWithoutRoleResetsFirst) {
  auto& t = T();
  t.lv = 33;
  t.exp = 900;
  t.maxExp = 4000;
  t.hp = 5000;
  t.atkValue = 700;
  t.def = 300;
  t.hpReceiveRate = 90;
  t.skillDamage = 1.3f;
  t.InitPlayerData(0, 1);
  EXPECT_EQ(int(t.lv), 1);
  EXPECT_EQ(float(t.exp), 0);
  EXPECT_EQ(float(t.maxExp), 80);
  EXPECT_EQ(int(t.monsterId), int(MonsterId::仙羊));
  EXPECT_EQ(float(t.hp), 120);
  EXPECT_EQ(float(t.maxHp), 120);
  EXPECT_EQ(float(t.hpReceiveRate), 5);
  EXPECT_EQ(float(t.atkValue), 16);
  EXPECT_EQ(float(t.def), 6);
  EXPECT_EQ(float(t.runSpeed), 7);
  EXPECT_EQ(t.originalScale.get(), glm::vec3(1.5f));
  EXPECT_EQ(float(t.skillCD), 4);
  EXPECT_FLOAT_EQ(float(t.skillDamage), 1.3f);  // prop-card bonus survives
  EXPECT_EQ(t.monsterName(), "仙羊");
}

TEST_F(PlayerTableTest, InitWithRoleAccumulatesAndReplaces) {
  auto& t = T();
  t.InitPlayerData(0, 0);
  Write(keys::isHaveRole, 1);
  t.lv = 10;
  t.LvUp(10, false);  // refills hp to maxHp
  float maxBefore = t.maxHp, atkBefore = t.atkValue, defBefore = t.def, rateBefore = t.hpReceiveRate;
  t.stateType = 1;  // the role selection stores the class first
  // Until the new beast arrives the player still wears the old one: its record
  // answers (the HUD, the skill button and the prop cards read it meanwhile).
  ASSERT_NE(t.wornMonster(), nullptr);
  EXPECT_EQ(t.monsterName(), "爪蛙");
  EXPECT_EQ(t.wornMonster()->atkValue, 18);
  t.InitPlayerData(1, 2);
  EXPECT_EQ(t.monsterName(), "狡");
  EXPECT_EQ(int(t.lv), 10);
  EXPECT_EQ(int(t.monsterId), int(MonsterId::狡));
  EXPECT_EQ(float(t.maxHp), maxBefore + 270);
  EXPECT_EQ(float(t.hp), float(t.maxHp));
  EXPECT_EQ(float(t.atkValue), atkBefore + 37);
  EXPECT_EQ(float(t.def), defBefore + 14);
  EXPECT_EQ(float(t.hpReceiveRate), rateBefore + 11);
  EXPECT_EQ(float(t.runSpeed), 7);
  EXPECT_EQ(float(t.cameraDis), 7);
  EXPECT_EQ(t.classInfo(), "猛兽");
}

TEST_F(PlayerTableTest, InitUsesStoredClassNotPoolArgument) {
  auto& t = T();
  // Class left at 0 while initialising from the 猛兽 pool: no 0-record for 白鵺.
  t.InitPlayerData(1, 0);
  EXPECT_EQ(int(t.monsterId), int(MonsterId::白鵺));
  EXPECT_EQ(float(t.hp), 0);  // nothing added: the record was not found
  t.InitPlayerData(9, 0);     // unknown class does nothing
  EXPECT_EQ(int(t.monsterId), int(MonsterId::白鵺));
}

TEST_F(PlayerTableTest, LastMatchingRecordWins) {
  PlayerTable t = PlayerTable::Instance();
  t.Y_Pool.Monsters.push_back(Record(MonsterId::爪蛙, 999, 0, 0, 0));
  ASSERT_NE(t.GetMonsterData(0, 0), nullptr);
  EXPECT_EQ(t.GetMonsterData(0, 0)->hp, 999);
  EXPECT_EQ(t.GetMonsterData(0, int(MonsterId::巨鲲)), nullptr);
  EXPECT_EQ(t.GetMonsterData(5, 0), nullptr);
  EXPECT_EQ(t.GetMonsterData(-1, 0), nullptr);
}

// Every row 2..49, level 50 and levels above, with both isSetExp modes.
TEST_F(PlayerTableTest, LevelTable) {
  struct Expect { float hp, rate, atk, def, maxExp; const char* event; };
  auto expected = [](int lv) -> std::optional<Expect> {
    if (lv >= 51) return Expect{600, 350, 130, 60, 11000, "level50"};
    if (const LevelRow* r = LevelTableRow(lv)) return Expect{r->hp, r->hpReceiveRate, r->atk, r->def, r->maxExp, r->event};
    return std::nullopt;
  };
  // Spot rows against the published table so that a shifted row is caught.
  EXPECT_EQ(LevelTableRow(2)->maxExp, 100);
  EXPECT_EQ(LevelTableRow(11)->maxExp, 640);
  EXPECT_EQ(LevelTableRow(12)->maxExp, 640);
  EXPECT_EQ(LevelTableRow(19)->atk, 15);
  EXPECT_EQ(LevelTableRow(31)->hpReceiveRate, 133.5f);
  EXPECT_EQ(LevelTableRow(49)->maxExp, 11520);
  EXPECT_EQ(LevelTableRow(50), nullptr);
  EXPECT_EQ(LevelTableRow(1), nullptr);
  for (int lv : {2, 5, 10, 11, 12, 15, 19, 20, 29, 30, 31, 40, 41, 45, 48, 49, 50, 51, 60, 99, 1, 0, -3}) {
    // The full pass first: a full pass right after the requirement pass of the
    // same level is the end of a multi-level jump, whose event is already sent.
    for (bool isSetExp : {false, true}) {
      auto& t = T();
      t.maxHp = 100;
      t.hp = 40;
      t.hpReceiveRate = 1;
      t.atkValue = 10;
      t.def = 2;
      t.maxExp = 77;
      Write(keys::ScoIsDead, 1);
      events.clear();
      levelHooks.clear();
      t.LvUp(lv, isSetExp);
      EXPECT_EQ(levelHooks, std::vector<int>{lv}) << lv;  // the scene hook always runs
      auto e = expected(lv);
      SCOPED_TRACE("lv " + std::to_string(lv) + (isSetExp ? " setExp" : " full"));
      if (!e) {
        EXPECT_EQ(float(t.maxExp), 77);
        EXPECT_EQ(float(t.hp), 40);
        EXPECT_TRUE(events.empty());
        continue;
      }
      EXPECT_EQ(float(t.maxExp), e->maxExp);
      if (isSetExp) {
        EXPECT_EQ(float(t.maxHp), 100);
        EXPECT_EQ(float(t.hp), 40);
        EXPECT_EQ(float(t.atkValue), 10);
      } else {
        EXPECT_EQ(float(t.maxHp), 100 + e->hp);
        EXPECT_EQ(float(t.hp), 100 + e->hp);  // a level-up heals fully
        EXPECT_FLOAT_EQ(float(t.hpReceiveRate), 1 + e->rate);
        EXPECT_EQ(float(t.atkValue), 10 + e->atk);
        EXPECT_EQ(float(t.def), 2 + e->def);
      }
      EXPECT_EQ(events, e->event ? std::vector<std::string>{e->event} : std::vector<std::string>{});
      EXPECT_EQ(Read(keys::ScoIsDead), lv >= 51 ? 0 : 1);
    }
  }
}

TEST_F(PlayerTableTest, IsCanBigBands) {
  struct Case { int lv; int cls; bool want; };
  const Case cases[] = {
      {9, 0, false},  {10, 0, true},  {15, 0, true},  {15, 1, false}, {19, 0, true},  {20, 1, true},
      {20, 2, false}, {29, 0, true},  {30, 2, true},  {39, 3, false}, {40, 3, true},  {45, 4, false},
      {49, 3, true},  {50, 4, true},  {50, 0, true},  {55, 0, false}, {55, 4, false}, {60, 4, true},
      {70, 2, true},  {51, 0, false}, {0, 0, false},  {12, 7, false},
  };
  for (const auto& c : cases) {
    T().stateType = c.cls;
    EXPECT_EQ(T().IsCanBig(c.lv), c.want) << "lv " << c.lv << " class " << c.cls;
  }
}

TEST_F(PlayerTableTest, EveryWriteIsFlushed) {
  // A store that counts saves: one per property write, three keys for the vector.
  struct Counting : MemoryPrefsStore {
    int* saves;
    explicit Counting(int* s) : saves(s) {}
    void Save() override { ++*saves; }
  };
  int saves = 0;
  PlayerPrefs::Install(std::make_unique<Counting>(&saves));
  T().hp = 3;
  T().hp += 4;
  T().originalScale = glm::vec3(2);
  EXPECT_EQ(saves, 3);
  EXPECT_EQ(PlayerPrefs::GetFloat("originalScale_y"), 2);
  // The store outlives this test and saves once more when replaced: it must
  // not count into a dead local then.
  PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
}

// A save whose class or beast the roster does not hold would show no model
// and enter the world with no hit points.
TEST_F(PlayerTableTest, AStoredBeastOutsideItsClassIsRepaired) {
  struct Case { int haveRole, cls, id; bool repaired; int wantCls, wantId; };
  const Case cases[] = {
      {1, 0, int(MonsterId::仙羊), false, 0, int(MonsterId::仙羊)},
      {1, 0, int(MonsterId::白鵺), true, 0, int(MonsterId::爪蛙)},
      {1, 1, int(MonsterId::狡), false, 1, int(MonsterId::狡)},
      {1, 1, int(MonsterId::仙羊), true, 1, int(MonsterId::白鵺)},
      {1, 9, int(MonsterId::仙羊), true, 0, int(MonsterId::仙羊)},
      {1, -3, 77, true, 0, int(MonsterId::爪蛙)},
      {0, 0, int(MonsterId::白鵺), false, 0, int(MonsterId::白鵺)},  // no beast yet: nothing to repair
  };
  for (const Case& c : cases) {
    PlayerPrefs::SetInt("isHaveRole", c.haveRole);
    T().stateType = c.cls;
    T().monsterId = c.id;
    T().lv = 12;
    const int warnings = Log::warnings;
    EXPECT_EQ(T().RepairStoredBeast(), c.repaired) << c.cls << "/" << c.id;
    EXPECT_EQ(int(T().stateType), c.wantCls);
    EXPECT_EQ(int(T().monsterId), c.wantId);
    EXPECT_EQ(PlayerPrefs::GetInt("monsterId"), c.wantId) << "stored";
    EXPECT_EQ(int(T().lv), 12);
    EXPECT_EQ(Log::warnings > warnings, c.repaired);
  }
}

// A stored level or stat no play reaches (a hand-edited or foreign save)
// would overflow the next level or a conversion to a whole number: it is
// brought into range, with a warning, and the store says so too.
TEST_F(PlayerTableTest, StoredLevelsAndStatsOutOfReachAreBroughtIntoRange) {
  PlayerPrefs::SetInt("isHaveRole", 1);
  T().stateType = 0;
  T().monsterId = int(MonsterId::爪蛙);
  struct Case { int lv; float atk, hp; int wantLv; float wantAtk, wantHp; };
  const Case cases[] = {
      {2147483647, 3e38f, 120, 10000, 1e7f, 120},
      {-5, -3e38f, std::numeric_limits<float>::quiet_NaN(), 1, -1e7f, 0},
      {37, 55, std::numeric_limits<float>::infinity(), 37, 55, 0},
  };
  for (const Case& c : cases) {
    T().lv = c.lv;
    T().atkValue = c.atk;
    T().hp = c.hp;
    const int warnings = Log::warnings;
    EXPECT_TRUE(T().RepairStoredBeast()) << c.lv;
    EXPECT_EQ(PlayerPrefs::GetInt("lv"), c.wantLv);
    EXPECT_EQ(PlayerPrefs::GetFloat("atkValue"), c.wantAtk);
    EXPECT_EQ(PlayerPrefs::GetFloat("hp"), c.wantHp);
    EXPECT_GT(Log::warnings, warnings);
  }
  T().lv = 37;
  T().atkValue = 55;
  T().hp = 120;
  EXPECT_FALSE(T().RepairStoredBeast()) << "sound values stay as they are";
}

TEST(PlayerTableContent, ShippedRosterLoads) {
  PlayerTable t = PlayerTable::Load();
  EXPECT_GE(t.Y_Pool.Monsters.size(), 1u);
  for (const MonsterPool* p : {&t.M_Pool, &t.H_Pool, &t.A_Pool, &t.S_Pool}) {
    EXPECT_GE(p->Monsters.size(), 3u);
    for (auto& m : p->Monsters) EXPECT_FALSE(m.skill.empty()) << m.name;  // every class above the first has a skill
  }
}

TEST(PlayerTableContent, BadRosterNamesFileEntryAndField) {
  auto dir = std::filesystem::temp_directory_path() / "yishou-roster-test";
  std::filesystem::create_directories(dir);
  auto original = Content::Dir();
  Content::SetDir(dir);
  struct Case { const char* text; const char* mustSay; };
  const Case cases[] = {
      {"{", "not valid JSON"},
      {R"({"Y_Pool":{"Monsters":[{"monsterId":"爪蛙","name":"a","hp":"many"}]}})", "Y_Pool.Monsters[0]: field \"hp\""},
      {R"({"Y_Pool":{"Monsters":[{"monsterId":"龙猫","name":"a"}]}})", "unknown beast"},
      {R"({"Y_Pool":{"Monsters":[]}})", "field \"Monsters\": needs at least 1"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "PlayerTable.json") << c.text;
    try {
      PlayerTable::Load();
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("PlayerTable.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mustSay), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove(dir / "PlayerTable.json");
  EXPECT_THROW(PlayerTable::Load(), ContentError);  // missing file
  Content::SetDir(original);
}
