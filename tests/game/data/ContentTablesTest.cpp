// The content tables: the shipped data walked entry by entry, the look-ups
// the rules lean on, load-time validation with located messages, and a
// balance check of the bosses against the level table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <unistd.h>

#include "engine/assets/Content.h"
#include "game/data/ContentTables.h"
#include "game/data/PlayerTable.h"

using namespace yishou;
using nlohmann::json;

// ---------------------------------------------------------------------------
// The shipped tables
// ---------------------------------------------------------------------------

TEST(ContentTables, EnumerationNamesMatchTheirValues) {
  EXPECT_EQ(NameOf(EnemyType::巨蝎), "巨蝎");
  EXPECT_EQ(NameOf(EnemyType::巨鲲), "巨鲲");
  EXPECT_EQ(NameOf(EnemyType::鸡), "鸡");
  EXPECT_EQ(NameOf(EnemyType::合枳), "合枳");
  EXPECT_EQ(NameOf(EnemyType::白泽), "白泽");
  EXPECT_EQ(int(EnemyType::白泽), kEnemyTypeCount - 1);
  EXPECT_EQ(FromName<EnemyType>("山蟹"), EnemyType(19));
  EXPECT_EQ(FromName<EnemyAtkType>("PassiveAtk"), EnemyAtkType(2));
  EXPECT_EQ(FromName<EffectType>("BigUpOver"), EffectType(4));
  EXPECT_EQ(FromName<CardType>("神话"), CardType(2));
  EXPECT_EQ(FromName<ItemType>("雪莲"), ItemType(1));
  EXPECT_EQ(FromName<SkillType>("Stone"), SkillType(2));
  EXPECT_FALSE(FromName<EnemyType>("Dragon"));
  EXPECT_EQ(NameOf(EffectType(5)), "");
}

TEST(ContentTables, EveryShippedEntryIsUsable) {
  LoadContentTables();

  const auto& enemies = EnemyTable::Instance().enemyInfos;
  ASSERT_EQ(enemies.size(), size_t(kEnemyTypeCount));
  for (size_t i = 0; i < enemies.size(); ++i) {
    const EnemyInfo& e = enemies[i];
    SCOPED_TRACE(std::string(NameOf(e.enemyType)));
    EXPECT_EQ(int(e.enemyType), int(i));
    EXPECT_EQ(e.prefab, "Enemy/" + std::string(NameOf(e.enemyType)));
    EXPECT_EQ(e.hp, e.maxHp);  // the copy in each enemy starts full
    EXPECT_GT(e.exp, 0);
    EXPECT_GT(e.runSpeed, e.walkSpeed);
    // Noticing happens inside the territory, or a chase would end as it starts.
    EXPECT_LT(e.safeDistance, 1.2f * e.territorialLimits);
    EXPECT_GE(e.atkDis, 100);  // centimetres: at least a metre of reach
    EXPECT_LE(e.atkDis, 500);
    EXPECT_GE(e.resetTime, 20);
    // An attacker must hit through the defence of a beast of its own level,
    // or its bites heal (the floor is the full attack, see the enemy rules).
    if (e.enemyAtkType == EnemyAtkType::ActiveAtk) {
      EXPECT_GT(e.atkValue, 0);
    }
  }
  // The bosses give much more than any ordinary kind.
  float ordinaryMaxExp = 0;
  for (size_t i = kBossCount; i < enemies.size(); ++i) ordinaryMaxExp = std::max(ordinaryMaxExp, enemies[i].exp);
  for (int b = 0; b < kBossCount; ++b) EXPECT_GT(enemies[size_t(b)].exp, ordinaryMaxExp) << b;

  const auto& effects = EffectTable::Instance().Effects;
  ASSERT_EQ(effects.size(), size_t(kEffectTypeCount));
  for (int k = 0; k < kEffectTypeCount; ++k)
    EXPECT_EQ(EffectTable::Instance().GetEffect(k), "Effect/" + std::string(NameOf(EffectType(k))));

  const SkillTable& skills = SkillTable::Instance();
  for (const auto& s : skills.skillInfos) {
    SCOPED_TRACE(s.skillName);
    EXPECT_EQ(s.skillPrefab, "Skill/" + s.skillName);
    EXPECT_FALSE(s.skillIcon.empty());
    EXPECT_FALSE(s.skillDesc.empty());
  }
  // Names that rules match on, and every skill a roster beast carries.
  for (const char* n : {"熔岩吐息", "龙之吐息", "霜落", "龙啸破", "冰霜刺击", "憾地", "爆裂溅", "震地", "潮汐旋击"})
    EXPECT_TRUE(skills.Find(n)) << n;
  const PlayerTable& roster = PlayerTable::Instance();
  for (int st = 0; st < 5; ++st)
    for (const auto& m : roster.PoolFor(st)->Monsters)
      if (!m.skill.empty()) {
        EXPECT_TRUE(skills.Find(m.skill.substr(std::string("Skill/").size()))) << m.name;
      }

  const PropCardTable& cards = PropCardTable::Instance();
  std::pair<const std::vector<CardInfo>*, CardType> pools[] = {
      {&cards.NorCardPool, CardType::普通}, {&cards.RareCardPool, CardType::稀有}, {&cards.BestCardPool, CardType::神话}};
  for (auto [pool, type] : pools) {
    ASSERT_FALSE(pool->empty());
    for (const auto& c : *pool) {
      SCOPED_TRACE(c.cardName);
      EXPECT_EQ(c.cardType, type);
      EXPECT_FALSE(c.cardDesc.empty());
      float total = c.addAtk + c.addDef + c.addHpMax + c.addVolume + c.addSkillDamage + c.reduceSkillCD + c.addMoveSpeed;
      EXPECT_GT(total, 0);  // a card that grants nothing is a data slip
    }
  }

  const OtherSetting& other = OtherSetting::Instance();
  EXPECT_GE(other.Stories.size(), 6u);
  EXPECT_GE(other.Tips.size(), 6u);
}

TEST(ContentTables, GetEnemyInfoReturnsACopyByKind) {
  EnemyTable& table = EnemyTable::Instance();
  EnemyInfo kun = table.GetEnemyInfo(3);
  EXPECT_EQ(kun.enemyType, EnemyType::巨鲲);
  EXPECT_EQ(kun.aiName, "噬月巨鲲");
  float maxHp = kun.maxHp;
  kun.hp = 1;
  kun.maxHp *= 1.3f;
  kun.aiName = "猎手";
  EnemyInfo again = table.GetEnemyInfo(EnemyType::巨鲲);
  EXPECT_EQ(again.maxHp, maxHp);
  EXPECT_EQ(again.hp, maxHp);
  EXPECT_EQ(again.aiName, "噬月巨鲲");
}

TEST(ContentTables, GetEffectIsNoneOutsideTheFiveEffects) {
  const EffectTable& table = EffectTable::Instance();
  EXPECT_EQ(table.GetEffect(EffectType::Blood), "Effect/Blood");
  EXPECT_EQ(table.GetEffect(5), std::nullopt);
  EXPECT_EQ(table.GetEffect(-1), std::nullopt);
}

// ---------------------------------------------------------------------------
// OtherSetting: defaults of a new asset, and the shipped file's precedence
// ---------------------------------------------------------------------------

class ContentFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = Content::Dir();
    dir_ = std::filesystem::temp_directory_path() /
           ("yishou-content-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    Content::SetDir(original_);
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& file, const json& doc) {
    std::ofstream(dir_ / file) << doc.dump(1);
    Content::SetDir(dir_);
  }
  json Shipped(const std::string& file) {
    Content::SetDir(original_);
    return Content::LoadJson(file);
  }
  // The message of the ContentError that loading throws, or "" when it loads.
  template <class F> static std::string LoadError(F load) {
    try {
      load();
    } catch (const ContentError& e) {
      return e.what();
    }
    return "";
  }

  std::filesystem::path original_, dir_;
};

TEST_F(ContentFolder, OtherSettingDefaultsAndShippedValues) {
  OtherSetting fresh;
  EXPECT_FLOAT_EQ(fresh.ExpRate, 1.3f);
  EXPECT_FLOAT_EQ(fresh.CanSeeEnemy, 15);
  EXPECT_EQ(fresh.ScaleRate, glm::vec3(0.03f));
  EXPECT_FLOAT_EQ(fresh.HatchTime, 5);
  EXPECT_FLOAT_EQ(fresh.BigUpTime, 2.5f);
  EXPECT_FLOAT_EQ(fresh.Speed, 6);
  EXPECT_FLOAT_EQ(fresh.BgmVolume, 0.7f);
  EXPECT_FLOAT_EQ(fresh.SoundVolume, 0.5f);
  EXPECT_TRUE(fresh.Stories.empty());
  EXPECT_TRUE(fresh.Tips.empty());

  Write("OtherSetting.json", {{"ExpRate", 2}, {"Tips", {"先吃再说"}}});
  OtherSetting loaded = OtherSetting::Load();
  EXPECT_FLOAT_EQ(loaded.ExpRate, 2);           // the file wins
  EXPECT_FLOAT_EQ(loaded.CanSeeEnemy, 15);      // what it leaves out keeps the default
  EXPECT_EQ(loaded.Tips, std::vector<std::string>{"先吃再说"});
}

// ---------------------------------------------------------------------------
// Validation: each fault names file, entry and field
// ---------------------------------------------------------------------------

TEST_F(ContentFolder, BadEnemyDataIsLocated) {
  struct Case {
    const char* what;
    std::function<void(json&)> spoil;
    std::vector<std::string> expect;  // substrings of the message
  };
  const Case cases[] = {
      {"wrong type", [](json& d) { d["enemyInfos"][5]["lv"] = "two"; },
       {"EnemyTable.json", "enemyInfos[5]", "\"lv\"", "whole number"}},
      {"out of range", [](json& d) { d["enemyInfos"][7]["atkDis"] = -3; },
       {"enemyInfos[7]", "\"atkDis\"", "out of range"}},
      {"hp above maxHp", [](json& d) { d["enemyInfos"][4]["hp"] = 1e6; }, {"enemyInfos[4]", "\"hp\"", "out of range"}},
      {"kinds swapped", [](json& d) { std::swap(d["enemyInfos"][1], d["enemyInfos"][2]); },
       {"enemyInfos[1]", "\"enemyType\"", "must be 血猿", "found 火龙"}},
      {"kind missing", [](json& d) { d["enemyInfos"].erase(35); },
       {"\"enemyInfos\"", "needs exactly 36", "first missing kind: 白泽"}},
      {"unknown kind", [](json& d) { d["enemyInfos"][0]["enemyType"] = "Scorpion"; },
       {"enemyInfos[0]", "unknown enemy kind \"Scorpion\""}},
      {"unknown temperament", [](json& d) { d["enemyInfos"][9]["enemyAtkType"] = "Angry"; },
       {"enemyInfos[9]", "\"enemyAtkType\"", "unknown temperament \"Angry\"", "DoNo, ActiveAtk, PassiveAtk"}},
      {"misspelt field", [](json& d) { d["enemyInfos"][3]["resetTme"] = 30; },
       {"enemyInfos[3]", "\"resetTme\"", "unknown field"}},
      {"field missing", [](json& d) { d["enemyInfos"][12].erase("exp"); }, {"enemyInfos[12]", "\"exp\"", "missing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = Shipped("EnemyTable.json");
    c.spoil(doc);
    Write("EnemyTable.json", doc);
    std::string msg = LoadError([] { EnemyTable::Load(); });
    ASSERT_FALSE(msg.empty());
    for (const auto& part : c.expect) EXPECT_NE(msg.find(part), std::string::npos) << msg;
  }
}

TEST_F(ContentFolder, BadDataInTheOtherTablesIsLocated) {
  struct Case {
    const char* file;
    std::function<void(json&)> spoil;
    std::function<void()> load;
    std::vector<std::string> expect;
  };
  const Case cases[] = {
      {"EffectTable.json", [](json& d) { d["Effects"][2]["effectType"] = "Sparkle"; }, [] { EffectTable::Load(); },
       {"Effects[2]", "unknown effect \"Sparkle\""}},
      {"EffectTable.json", [](json& d) { d["Effects"].erase(4); }, [] { EffectTable::Load(); },
       {"\"Effects\"", "needs exactly 5"}},
      {"SkillTable.json", [](json& d) { d["skillInfos"][1]["skillName"] = d["skillInfos"][0]["skillName"]; },
       [] { SkillTable::Load(); }, {"skillInfos[1]", "\"skillName\"", "appears twice"}},
      {"SkillTable.json", [](json& d) { d["skillInfos"][0]["Count"] = 0; }, [] { SkillTable::Load(); },
       {"skillInfos[0]", "\"Count\"", "out of range"}},
      {"PropCardTable.json", [](json& d) { d["BestCardPool"] = json::array(); }, [] { PropCardTable::Load(); },
       {"\"BestCardPool\"", "at least one card"}},
      {"PropCardTable.json", [](json& d) { d["RareCardPool"][0]["cardType"] = "传说"; }, [] { PropCardTable::Load(); },
       {"RareCardPool[0]", "unknown card rarity"}},
      {"PropCardTable.json", [](json& d) { d["NorCardPool"][0]["reduceSkillCD"] = 1.5; }, [] { PropCardTable::Load(); },
       {"NorCardPool[0]", "\"reduceSkillCD\"", "out of range"}},
      {"OtherSetting.json", [](json& d) { d["Tips"][1] = 7; }, [] { OtherSetting::Load(); },
       {"OtherSetting.json", "\"Tips\"", "entry 1"}},
      {"OtherSetting.json", [](json& d) { d["SoundVolume"] = "loud"; }, [] { OtherSetting::Load(); },
       {"\"SoundVolume\"", "expected a number"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect.front());
    json doc = Shipped(c.file);
    c.spoil(doc);
    Write(c.file, doc);
    std::string msg = LoadError(c.load);
    ASSERT_FALSE(msg.empty());
    EXPECT_NE(msg.find(c.file), std::string::npos) << msg;
    for (const auto& part : c.expect) EXPECT_NE(msg.find(part), std::string::npos) << msg;
  }
}

// ---------------------------------------------------------------------------
// Balance: the recommended boss levels (15, 25, 35, 45) must be right
// ---------------------------------------------------------------------------
//
// A player who evolved on time (at 10, 20, 30 and 40) carries the roster
// stats of every class reached plus the level table's increments; we take the
// pool average for each class. Bites land once per attack cooldown (1 s),
// each dealing attack − defence (the [0.85, 1.15] factor averages out). A
// boss bites about every 2 s for attack − the player's defence.
//
// At the recommended level the boss should take roughly half a minute to
// two minutes of bites, and the player should outlast that many seconds of
// boss bites with margin to spare for the ground circles; ten levels lower
// the fight should be hopeless: far more bites, and the player falls first.
namespace {
struct Stats {
  float atk = 0, def = 0, hp = 0;
};
Stats PlayerAt(const PlayerTable& roster, int lv) {
  Stats s;
  for (int cls = 0; cls <= std::min(4, lv / 10); ++cls) {
    const auto& ms = roster.PoolFor(cls)->Monsters;
    for (const auto& m : ms) {
      s.atk += m.atkValue / float(ms.size());
      s.def += m.def / float(ms.size());
      s.hp += m.hp / float(ms.size());
    }
  }
  for (int l = 2; l <= lv; ++l) {
    const LevelRow* row = LevelTableRow(l);
    s.atk += row->atk;
    s.def += row->def;
    s.hp += row->hp;
  }
  return s;
}
float BitesToKill(const Stats& p, const EnemyInfo& boss) {
  float dmg = p.atk - boss.def;
  return dmg > 0 ? boss.maxHp / dmg : INFINITY;
}
float SecondsToFall(const Stats& p, const EnemyInfo& boss) {
  float dmg = boss.atkValue >= p.def ? boss.atkValue - p.def : boss.atkValue;
  return 2 * p.hp / dmg;
}
}  // namespace

TEST(ContentTables, BossesFitTheirRecommendedLevels) {
  const PlayerTable roster = PlayerTable::Load();
  const EnemyTable& table = EnemyTable::Instance();
  const int recommended[kBossCount] = {15, 25, 35, 45};
  for (int b = 0; b < kBossCount; ++b) {
    EnemyInfo boss = table.GetEnemyInfo(b);
    SCOPED_TRACE(boss.aiName);
    EXPECT_EQ(boss.lv, recommended[b]);

    Stats ready = PlayerAt(roster, recommended[b]);
    float bites = BitesToKill(ready, boss);
    EXPECT_GE(bites, 30);
    EXPECT_LE(bites, 120);
    EXPECT_GT(SecondsToFall(ready, boss), 1.2f * bites);

    Stats early = PlayerAt(roster, recommended[b] - 10);
    float earlyBites = BitesToKill(early, boss);
    EXPECT_GT(earlyBites, 3 * bites);
    EXPECT_LT(SecondsToFall(early, boss), earlyBites);

    // Eating it is worth more than the level it was fought at needs.
    EXPECT_GT(boss.exp, LevelTableRow(recommended[b])->maxExp);
  }
}

TEST(ContentTables, OrdinaryKindsFitTheLevelOfTheirRegion) {
  const PlayerTable roster = PlayerTable::Load();
  const auto& enemies = EnemyTable::Instance().enemyInfos;
  for (size_t i = kBossCount; i < enemies.size(); ++i) {
    const EnemyInfo& e = enemies[i];
    SCOPED_TRACE(e.aiName);
    // A handful of bites by a beast of the same level, a few eats a level.
    float bites = BitesToKill(PlayerAt(roster, e.lv), e);
    EXPECT_GE(bites, 2);
    EXPECT_LE(bites, 15);
    float maxExp = e.lv == 1 ? 80 : LevelTableRow(std::min(e.lv, 49))->maxExp;
    EXPECT_GE(maxExp / e.exp, 2);
    EXPECT_LE(maxExp / e.exp, 8);
  }
}
