// The one hit function over every damage path: each row is one blow on one
// kind of body, with the striker's and the target's numbers, and what it must
// leave behind (the damage, the hit points, a death, the beast's protection,
// the random draws a seed's story depends on, the body's layer, the hooks).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "game/data/EnemyTable.h"
#include "game/data/PlayerTable.h"
#include "game/rules/Health.h"
#include "game/rules/Protection.h"

namespace yishou::rules {
namespace {

constexpr int kAlive = 3, kDeadLayer = 11;

enum class Body { Beast, Enemy, Boss, Egg, Claw };

struct Row {
  const char* path;
  HitSource source;
  Body target;
  float atk, strikerDef;  // the striker's attack and own defence
  float scale, rate;      // skill damage, the zone's or pulse's rate
  std::optional<float> exact;
  float def, hp;          // the target's defence and hit points before
  bool protect;           // the beast holds a protection token
  float base;             // the expected damage before the random factor (exact: the damage)
  bool landed, killed;
  int layerAfter;
};

// The rules each kind of body is made with in the game.
HitRules RulesOf(Body b) {
  HitRules r;
  switch (b) {
    case Body::Beast: r.guarded = true; break;
    case Body::Enemy: r.deadLayer = kDeadLayer; r.card = HitRules::Card::Enemy; break;
    case Body::Boss:
      r.deadLayer = kDeadLayer;
      r.textSize = 4;
      r.card = HitRules::Card::Boss;
      r.floorShare = kBossFloorShare;
      break;
    case Body::Egg: r.strikerDefence = true; r.deadLayer = kDeadLayer; break;
    case Body::Claw: r.strikerDefence = true; r.zoneRate = false; r.deadLayer = kDeadLayer; break;
  }
  return r;
}

constexpr std::optional<float> kFormula = std::nullopt;
using S = HitSource;
using B = Body;

const Row kRows[] = {
    // path                         source        target   atk  sDef scale rate exact      def   hp    prot   base    landed killed layerAfter
    {"bite on an enemy",            S::Bite,      B::Enemy, 100, 10, 1,   1,   kFormula,  20,   500,  false, 80,     true,  false, kAlive},
    {"bite that kills an enemy",    S::Bite,      B::Enemy, 100, 10, 1,   1,   kFormula,  20,   50,   false, 80,     true,  true,  kDeadLayer},
    {"bite on a body already down", S::Bite,      B::Enemy, 100, 10, 1,   1,   kFormula,  20,   0,    false, 0,      false, false, kAlive},
    {"bite below the defence",      S::Bite,      B::Enemy, 100, 10, 1,   1,   kFormula,  140,  500,  false, 0,      true,  false, kAlive},
    {"bite on a boss",              S::Bite,      B::Boss,  100, 10, 1,   1,   kFormula,  30,   5000, false, 70,     true,  false, kAlive},
    {"bite on the egg",             S::Bite,      B::Egg,   100, 10, 1,   1,   kFormula,  0,    400,  false, 90,     true,  false, kAlive},
    {"bite that breaks the egg",    S::Bite,      B::Egg,   100, 10, 1,   1,   kFormula,  0,    60,   false, 90,     true,  true,  kDeadLayer},
    {"bite on a claw",              S::Bite,      B::Claw,  100, 10, 1,   1,   kFormula,  0,    999999, false, 90,   true,  false, kAlive},
    {"skill zone on an enemy",      S::Skill,     B::Enemy, 100, 10, 1.5f, 2,  kFormula,  20,   500,  false, 80 * 1.5f * 2, true, false, kAlive},
    {"skill zone on the egg",       S::Skill,     B::Egg,   100, 10, 1.5f, 2,  kFormula,  0,    400,  false, 90 * 1.5f * 2, true, false, kAlive},
    {"skill zone on a claw",        S::Skill,     B::Claw,  100, 10, 1.5f, 2,  kFormula,  0,    999999, false, 90 * 1.5f, true, false, kAlive},
    {"bite on a boss above the attack", S::Bite, B::Boss,  100, 10, 1,   1,   kFormula,  130,  5000, false, 10,     true,  false, kAlive},
    {"skill on a boss above the attack", S::Skill, B::Boss, 100, 10, 1.5f, 2,  kFormula,  130,  5000, false, 10 * 1.5f * 2, true, false, kAlive},
    {"area pulse on a boss",        S::Skill,     B::Boss,  100, 10, 1,   5,   kFormula,  30,   5000, false, 70 * 5, true,  false, kAlive},
    {"growth sweep",                S::Sweep,     B::Enemy, 0,   0,  1,   1,   99999.f,   20,   500,  false, 99999,  true,  true,  kAlive},
    {"enemy bite",                  S::EnemyBite, B::Beast, 50,  0,  1,   1,   kFormula,  10,   100,  false, 40,     true,  false, kAlive},
    {"enemy bite, beast protected", S::EnemyBite, B::Beast, 50,  0,  1,   1,   kFormula,  10,   100,  true,  0,      false, false, kAlive},
    {"enemy bite below the defence",S::EnemyBite, B::Beast, 50,  0,  1,   1,   kFormula,  80,   100,  false, 0,      true,  false, kAlive},
    {"enemy bite that kills",       S::EnemyBite, B::Beast, 50,  0,  1,   1,   kFormula,  10,   20,   false, 40,     true,  true,  kAlive},
    {"enemy bite on a dead beast",  S::EnemyBite, B::Beast, 50,  0,  1,   1,   kFormula,  10,   0,    false, 0,      false, false, kAlive},
    {"boss ground circle",          S::BossSkill, B::Beast, 150, 0,  1,   1,   kFormula,  10,   1000, false, 150,    true,  false, kAlive},
    {"boss ground circle, protected", S::BossSkill, B::Beast, 150, 0, 1,  1,   kFormula,  10,   1000, true,  150,    true,  false, kAlive},
    {"boss ground circle on a corpse", S::BossSkill, B::Beast, 150, 0, 1, 1,   kFormula,  10,   0,    false, 0,      false, false, kAlive},
    {"sea boss water",              S::Wave,      B::Beast, 60,  0,  1,   1,   kFormula,  10,   1000, false, 60,     true,  false, kAlive},
    {"sea boss water, protected",   S::Wave,      B::Beast, 60,  0,  1,   1,   kFormula,  10,   1000, true,  0,      false, false, kAlive},
    {"falling claw, protected",     S::Claw,      B::Beast, 0,   0,  1,   1,   999999.f,  10,   1000, true,  999999, true,  true,  kAlive},
};

class HitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    Protection::Clear();
    hook = HitHooks::Add([this](Health& h, const Hit& hit, const HitReport& r) {
      hooked.push_back({&h, hit.source, r.damage});
    });
  }
  void TearDown() override {
    HitHooks::Remove(hook);
    Protection::Clear();
    Runtime::Reset();
  }

  struct Hooked {
    Health* target;
    HitSource source;
    float damage;
  };
  HitHooks::Id hook = 0;
  std::vector<Hooked> hooked;
};

TEST_F(HitTest, EveryDamagePathThroughTheOneHitFunction) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.path);
    hooked.clear();
    Protection::Clear();
    GameObject* go = GameObject::Create("Body");
    go->layer = kAlive;
    Health* h = go->AddComponent<Health>();
    h->rules = RulesOf(row.target);
    EnemyInfo record;
    record.def = row.def;
    record.hp = row.hp;
    record.maxHp = std::max(row.hp, 1.f);
    PlayerTable& t = PlayerTable::Instance();
    switch (row.target) {
      case B::Beast:
        t.def = row.def;
        t.maxHp = 1000;
        t.hp = row.hp;
        h->BindBeast();
        break;
      case B::Enemy:
      case B::Boss: h->Bind(record); break;
      case B::Egg:
      case B::Claw: h->Own(row.hp, std::max(row.hp, 1.f)); break;
    }
    int reactions = 0;
    float reacted = -1;
    h->onChange = [&](float d) {
      ++reactions;
      reacted = d;
    };
    if (row.protect) Protection::Grant(Guard::Revive);

    // The factor the hit must draw, and the draw after it: a refused or an
    // exact hit draws nothing, so the seed's next number is the first one.
    Random::Seed(42);
    const float factor = Random::Range(0.85f, 1.15f), second = Random::Range(0.85f, 1.15f);
    const bool draws = row.landed && !row.exact;
    const float expected = row.exact ? *row.exact : row.base * factor;
    Random::Seed(42);

    Hit hit{.source = row.source, .atk = row.atk, .strikerDef = row.strikerDef, .scale = row.scale, .rate = row.rate,
            .exact = row.exact};
    const HitReport r = Strike(*h, hit);

    EXPECT_EQ(r.landed, row.landed);
    EXPECT_NEAR(r.damage, row.landed ? expected : 0, std::max(1e-3f, expected * 1e-5f));
    const float hpAfter = row.landed ? (row.target == B::Beast ? std::max(row.hp - expected, 0.f) : row.hp - expected) : row.hp;
    EXPECT_NEAR(h->Hp(), hpAfter, std::max(1e-2f, row.hp * 1e-5f));
    if (row.landed) {
      EXPECT_NEAR(r.hpAfter, h->Hp(), 1e-3f);
    }
    EXPECT_EQ(r.killed, row.killed);
    EXPECT_EQ(h->Alive(), row.landed ? !row.killed : row.hp > 0);
    EXPECT_EQ(go->layer, row.layerAfter);
    EXPECT_NEAR(Random::Range(0.85f, 1.15f), draws ? second : factor, 1e-6f) << "draws the factor only for a hit that lands";
    // The owner reacts and the hooks run once for a landed hit, never for a refused one.
    EXPECT_EQ(reactions, row.landed ? 1 : 0);
    if (row.landed) {
      EXPECT_NEAR(reacted, r.damage, 1e-3f);
    }
    ASSERT_EQ(hooked.size(), row.landed ? 1u : 0u);
    if (row.landed) {
      EXPECT_EQ(hooked[0].target, h);
      EXPECT_EQ(hooked[0].source, row.source);
    }
    if (row.protect) {
      EXPECT_TRUE(Protection::Active()) << "a blow never ends a grant";
    }
    Destroy(go);
    Runtime::Reset();
  }
}

// The beast's stored hit points stop at 0 (the death sequence reads them),
// and the beast's body is the one bound last and still standing.
TEST_F(HitTest, TheBeastsStoredHitPointsStopAtZero) {
  PlayerTable& t = PlayerTable::Instance();
  t.maxHp = 100;
  t.hp = 30;
  GameObject* go = GameObject::Create("Beast");
  Health* h = go->AddComponent<Health>();
  h->BindBeast();
  EXPECT_EQ(Health::Beast(), h);
  h->Change(1e6f);
  EXPECT_EQ(float(t.hp), 0.f);
  EXPECT_FALSE(h->Alive());
  Destroy(go);
  Runtime::Reset();
  EXPECT_EQ(Health::Beast(), nullptr) << "no body outside the world";
}

}  // namespace
}  // namespace yishou::rules
