// The bite, the eat and the eat zone of the beast model.
#include "PlayerFixture.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/FloatingText.h"
#include "game/data/EnemyTable.h"
#include "game/data/Events.h"
#include "game/data/PrefKeys.h"
#include "game/enemies/EnemyAi.h"
#include "game/effects/EggHpPanel.h"
#include "game/player/Egg.h"
#include "game/player/Item.h"
#include "game/world/GameManager.h"

namespace yishou::test {
namespace {

// Targets are laid along +z from the model's position, and each helper runs one frame so that the
// new components have started before the test acts on them.
class PlayerModelCtrlTest : public PlayerWorld {
 protected:
  // An egg lying `distance` m in front of the bite centre.
  Egg* MakeEgg(float distance) {
    GameObject* g = GameObject::Create("Egg");
    g->tag = "Prop";
    g->layer = LayerMask::NameToLayer("Egg");
    g->transform().SetPosition(Model().transform().position() + glm::vec3(0, 0, distance));
    // Next to no size, so whether a bite reaches the egg depends on `distance` alone.
    g->AddComponent<SphereCollider>()->radius = 0.01f;
    Egg* egg = g->AddComponent<Egg>();
    Frames(1);
    return egg;
  }
  // An enemy body stand-in with its own working record.
  EnemyAi* MakeEnemy(float distance, float hp, float def, float exp) {
    GameObject* g = GameObject::Create("Enemy");
    g->tag = "Enemy";
    g->layer = LayerMask::NameToLayer("Enemy");
    g->transform().SetPosition(Model().transform().position() + glm::vec3(0, 0, distance));
    g->AddComponent<BoxCollider>()->size = {0.02f, 0.02f, 0.02f};
    EnemyAi* ai = g->AddComponent<EnemyAi>();
    ai->enemyType = EnemyType::鸡;
    ai->currentEnemyInfo.enemyType = EnemyType::鸡;
    // One value sets both the hit points and their maximum. Passing 0 makes a body that is already
    // down but still on the Enemy layer; the eating tests move it to EnemyDie themselves.
    ai->currentEnemyInfo.hp = ai->currentEnemyInfo.maxHp = hp;
    ai->currentEnemyInfo.def = def;
    ai->currentEnemyInfo.exp = exp;
    Frames(1);
    return ai;
  }
  glm::vec3 BiteCentre() { return Model().transform().position(); }
};

// Level 50 still has the base radius of 2.5 m; ten levels later it is half as large again, 2.5 ×
// 1.5 = 3.75.
TEST_F(PlayerModelCtrlTest, BiteRadiusGrowsFromLevelFifty) {
  MakePlayer();
  PlayerModelCtrl& m = Model();
  EXPECT_FLOAT_EQ(m.BiteRadius(49), 2.5f);
  EXPECT_FLOAT_EQ(m.BiteRadius(50), 2.5f);
  EXPECT_FLOAT_EQ(m.BiteRadius(60), 3.75f);

  // At 3.2 m the egg lies between the two radii, so the same bite misses at level 49 and lands at
  // level 60.
  Egg* egg = MakeEgg(3.2f);
  const float full = egg->Body().Hp();
  PlayerTable::Instance().lv = 49;
  m.Atk(false);
  EXPECT_FLOAT_EQ(egg->Body().Hp(), full) << "out of reach at level 49";
  PlayerTable::Instance().lv = 60;
  m.Atk(false);
  EXPECT_LT(egg->Body().Hp(), full) << "within 3.75 m at level 60";
}

// The egg's maximum is 4 × 50 = 200. A bite starts from 50 - 10 = 40 and is multiplied by a random
// factor from 0.85 to 1.15, so it takes between 34 and 46.
TEST_F(PlayerModelCtrlTest, EggStartsAtFourTimesAttackAndTakesAttackMinusOwnDefence) {
  MakePlayer();  // atk 50, def 10
  Egg* egg = MakeEgg(1);
  EXPECT_FLOAT_EQ(egg->Body().MaxHp(), 200.f);
  EXPECT_FLOAT_EQ(egg->Body().Hp(), 200.f);
  GameObject* bar = GameObject::Create("EggHpPanel", egg->gameObject());
  EggHpPanel* panel = bar->AddComponent<EggHpPanel>();
  egg->headHPPanel = Handle<GameObject>(bar);
  Frames(1);
  Model().Atk(false);
  const float damage = 200 - egg->Body().Hp();
  EXPECT_GE(damage, 40 * 0.85f - 1e-3f);
  EXPECT_LE(damage, 40 * 1.15f + 1e-3f);
  // A bite of 40, for example, leaves the bar at 1 - 40 / 200 = 0.8.
  EXPECT_NEAR(panel->hp->fillAmount(), 1 - damage / 200, 1e-5f) << "the egg's bar loses the bite's share";
  EXPECT_EQ(Model().CurrentEgg.Get(), egg);
  EXPECT_TRUE(Model().isFocusEnemy);
  EXPECT_FLOAT_EQ(Model().ffTimeer, 1.f) << "time-scale hit effect started";
  EXPECT_FLOAT_EQ(pc->RunSpeed, 0.f) << "hit slowdown";
  // Fifty frames are 1 s of real time, but less than 1 s of game time while the hit effect runs.
  // After a hundred frames, even half speed has given the full second.
  Frames(50);
  EXPECT_LT(pc->RunSpeed, 6.f) << "still regaining: the hit effect slows time too";
  Frames(50);
  EXPECT_FLOAT_EQ(pc->RunSpeed, 6.f) << "speed regained after 2 × 0.5 s of game time";
}

// With attack 50, a defence of 10 leaves 40 and so 34 to 46 after the random factor. Defences of
// 50 and 70 both give exactly 0, where an unclamped 50 - 70 would add hit points.
TEST_F(PlayerModelCtrlTest, DamageFormulaOnEnemiesNeverHeals) {
  struct Case {
    float def;
    float lo, hi;  // max(atk − def, 0) × [0.85, 1.15], atk 50
  };
  // A defence above the attack blocks the bite: it must not heal the target.
  for (const Case& c : {Case{10, 34, 46}, Case{50, 0, 0}, Case{70, 0, 0}}) {
    SCOPED_TRACE(c.def);
    // Each case gets a fresh world within the one test. The framework's own SetUp ran before the
    // loop and its TearDown follows it, so the calls stay paired. The subscriptions are local to a
    // pass and end before the next reset.
    TearDown();
    SetUp();
    MakePlayer();
    EnemyAi* ai = MakeEnemy(1, 500, c.def, 30);
    int shown = 0;
    Subscriptions subs;
    subs += EventBus::On<ev::ShowEnemyInfo>([&](const ev::ShowEnemyInfo& e) { shown += e.show ? 1 : 0; });
    FloatingText::Clear();
    Model().Atk(false);
    const float damage = 500 - ai->currentEnemyInfo.hp;
    EXPECT_GE(damage, c.lo - 1e-3f);
    EXPECT_LE(damage, c.hi + 1e-3f);
    EXPECT_EQ(shown, 1);
    ASSERT_FALSE(FloatingText::Entries().empty());
    // The text cuts the fraction off: 37.6 shows as "- 37", and a blocked bite still shows "- 0".
    EXPECT_EQ(FloatingText::Entries().back().text, "- " + std::to_string(int(damage)));
  }
}

// A big beast's mouth sits metres above a low target (a 巨鲲's 6 m up, the sea
// boss low in the water): the bite reaches down to the feet, so each bite
// that lands under the mouth takes hit points whatever the beast's height.
TEST_F(PlayerModelCtrlTest, EveryBiteUnderTheMouthTakesHitPointsWhateverTheMouthsHeight) {
  for (float mouth : {0.f, 2.5f, 6.f, 9.3f}) {
    for (bool egg : {false, true}) {
      SCOPED_TRACE(std::to_string(mouth) + (egg ? " egg" : " enemy"));
      TearDown();
      SetUp();
      MakePlayer();
      GameObject* at = GameObject::Create("AtkPos", Model().gameObject());
      // Only the mouth is raised. The helpers place their targets from the model's own position,
      // so at 6 and 9.3 m the target is much farther below the mouth than the 2.5 m base radius.
      at->transform().SetLocalPosition({0, mouth, 0});
      Model().AtkPos = at;
      // Against the enemy's defence of 0, the weakest bite still takes 50 × 0.85 = 42.5, so a loss
      // of nothing can only mean a miss.
      PlayerTable::Instance().atkValue = 50;
      if (egg) {
        Egg* e = MakeEgg(0.5f);
        const float full = e->Body().Hp();
        Model().Atk(false);
        EXPECT_LT(e->Body().Hp(), full);
      } else {
        EnemyAi* hidden = MakeEnemy(0.2f, 500, 0, 30);
        hidden->gameObject()->SetActive(false);  // nearer, hidden: it must not stop the bite
        EnemyAi* ai = MakeEnemy(0.5f, 500, 0, 30);
        Frames(1);
        Model().Atk(false);
        EXPECT_LT(ai->currentEnemyInfo.hp, 500.f);
      }
    }
  }
}

TEST_F(PlayerModelCtrlTest, EatingABodyGivesItsExperienceOneSecondLater) {
  MakePlayer();
  EnemyAi* ai = MakeEnemy(1, 0, 5, 42);
  // Eating looks for bodies on this layer; the hit points of 0 alone do not move the enemy there.
  ai->gameObject()->layer = LayerMask::NameToLayer("EnemyDie");
  std::vector<std::string> order;
  std::vector<float> exps;
  Subscriptions subs;
  subs += EventBus::On<ev::Eating>([&] { order.push_back("Eating"); });
  subs += EventBus::On<ev::EndToEat>([&] { order.push_back("EndToEat"); });
  subs += EventBus::On<ev::UpdatePlayerExp>([&](const ev::UpdatePlayerExp& e) { exps.push_back(e.exp); });
  Model().Eat(false);
  // Both events are published inside the Eat call, as no frame has run yet. Only the experience is
  // delayed.
  EXPECT_EQ(order, (std::vector<std::string>{"Eating", "EndToEat"}));
  Frames(45);  // 0.9 s
  EXPECT_TRUE(exps.empty());
  EXPECT_FALSE(ai->gameObject()->activeSelf()) << "shrunk and put away";
  // This brings the total to 55 frames, or 1.1 s, just past the one-second delay.
  Frames(10);
  ASSERT_EQ(exps.size(), 1u);
  EXPECT_FLOAT_EQ(exps[0], 42.f);
}

TEST_F(PlayerModelCtrlTest, EatingTheSeaBossRecordsTheWin) {
  MakePlayer();
  EnemyAi* kun = MakeEnemy(1, 0, 5, 900);
  kun->currentEnemyInfo.enemyType = EnemyType::巨鲲;
  kun->gameObject()->layer = LayerMask::NameToLayer("EnemyDie");
  // The manager owns the tip and the win panel, so it has to exist before the meal pays out.
  GameManager* gm = GameManager::Create();
  Model().Eat(false);
  EXPECT_EQ(Read(keys::KunIsDead), 1) << "stored with the meal, before its tip and the win";
  Frames(45);
  EXPECT_FALSE(gm->WinPanel->activeSelf());
  Frames(10);
  EXPECT_EQ(gm->CurrentTip().value_or(""), "成功击败<color=#ffff00>噬月巨鲲</color>!");
  EXPECT_TRUE(gm->WinPanel->activeSelf());
  // The name arrives through the listener that the fixture attached, which gathers the player's
  // and the table's events in one list.
  EXPECT_NE(std::find(analytics.begin(), analytics.end(), "defeatFourthBoss"), analytics.end());
}

// The body has no hit points but is still on the Enemy layer, so the bite finds it. The hit effect
// starts before the hit points are looked at; after that there is no damage, no number and no
// enemy card.
TEST_F(PlayerModelCtrlTest, BiteOnADeadEnemyOnlyGivesTheHitFeedback) {
  MakePlayer();
  EnemyAi* ai = MakeEnemy(1, 0, 5, 10);
  int shown = 0;
  Subscriptions subs;
  subs += EventBus::On<ev::ShowEnemyInfo>([&] { ++shown; });
  FloatingText::Clear();
  Model().Atk(false);
  EXPECT_FLOAT_EQ(ai->currentEnemyInfo.hp, 0.f);
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(FloatingText::Entries().empty());
  EXPECT_FLOAT_EQ(Model().ffTimeer, 1.f) << "the hit feedback has already played";
  EXPECT_TRUE(Model().isFirst);
}

// At level 20 the payout must lie between 1600 and 2400, that is 2000 give or take a fifth. A
// range is checked because the amount is random.
TEST_F(PlayerModelCtrlTest, EatingABrokenEggGivesLevelBasedExperience) {
  MakePlayer();
  PlayerTable::Instance().lv = 20;
  Egg* egg = MakeEgg(1);
  egg->gameObject()->layer = LayerMask::NameToLayer("EggDie");
  GameManager* gm = GameManager::Create();
  std::vector<float> exps;
  Subscriptions subs;
  subs += EventBus::On<ev::UpdatePlayerExp>([&](const ev::UpdatePlayerExp& e) { exps.push_back(e.exp); });
  // The handle turns false once the egg is destroyed, where a raw pointer would be left dangling.
  Handle<GameObject> eggGo(egg->gameObject());
  Model().Eat(false);
  Frames(55);
  ASSERT_EQ(exps.size(), 1u);
  EXPECT_GE(exps[0], 1600.f);
  EXPECT_LE(exps[0], 2400.f);
  EXPECT_FALSE(eggGo) << "destroyed after shrinking";
  EXPECT_NE(std::find(analytics.begin(), analytics.end(), "eatEgg"), analytics.end());
  EXPECT_FALSE(gm->EggPopPanel->activeSelf());
  // 55 + 220 frames make 5.5 s since the eat, past the five seconds; at 1.1 s the panel was still
  // closed.
  Frames(220);  // the pop-up follows the eat by five seconds
  EXPECT_TRUE(gm->EggPopPanel->activeSelf());
}

// The stone is on the layer that Eat searches but has neither an Egg nor an EnemyAi. The end of
// the eat is still announced, yet nothing is paid and the stone stays.
TEST_F(PlayerModelCtrlTest, EatOfSomethingElseOnlyAnnouncesTheEat) {
  MakePlayer();
  GameObject* g = GameObject::Create("Stone");
  g->layer = LayerMask::NameToLayer("EnemyDie");
  g->transform().SetPosition(BiteCentre() + glm::vec3(0, 0, 1));
  g->AddComponent<BoxCollider>();
  Frames(1);
  int announced = 0, exps = 0;
  Subscriptions subs;
  subs += EventBus::On<ev::EndToEat>([&] { ++announced; });
  subs += EventBus::On<ev::UpdatePlayerExp>([&] { ++exps; });
  Model().Eat(false);
  // 1.2 s, longer than the delay after which a real body would pay its experience.
  Frames(60);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(exps, 0);
  EXPECT_TRUE(g->activeSelf());
}

TEST_F(PlayerModelCtrlTest, EatZoneOffersADeadBodyAndForgetsItOnLeaving) {
  MakePlayer();
  std::vector<bool> canEat;
  Subscriptions subs;
  subs += EventBus::On<ev::CanEat>([&](const ev::CanEat& e) { canEat.push_back(e.canEat); });
  GameObject* body = GameObject::Create("Body");
  body->tag = "Enemy";
  body->layer = LayerMask::NameToLayer("EnemyDie");
  body->transform().SetPosition(BiteCentre() + glm::vec3(0, 0, 1));
  auto* trig = body->AddComponent<BoxCollider>();
  trig->isTrigger = true;
  // The body is 1 m away, inside the zone's 1.5 m radius; the physics needs frames to report the
  // overlap.
  Frames(3);
  EXPECT_TRUE(Model().isCanEat);
  ASSERT_FALSE(canEat.empty());
  EXPECT_TRUE(canEat.front());
  body->transform().SetPosition({50, 0, 50});
  Frames(2);
  EXPECT_FALSE(Model().isCanEat);
  // The last event must take the offer back, as the first one made it.
  EXPECT_FALSE(canEat.back());
}

TEST_F(PlayerModelCtrlTest, ItemRegrowsAfterAMinute) {
  GameObject* g = GameObject::Create("Fruit");
  GameObject* visible = GameObject::Create("Visible", g);
  Item* item = g->AddComponent<Item>();
  auto* box = g->AddComponent<BoxCollider>();
  box->isTrigger = true;
  item->HideNode = visible;
  item->boxCollider = box;
  item->BeEat();
  EXPECT_FALSE(visible->activeSelf());
  EXPECT_FALSE(box->enabled());
  // 236 steps of 0.25 s are exactly 59 s; five more reach 60.25 s. A quarter has an exact binary
  // form, so the sum does not drift near the limit.
  Frames(59 * 4, 0.25);
  EXPECT_FALSE(visible->activeSelf());
  Frames(5, 0.25);
  EXPECT_TRUE(visible->activeSelf());
  EXPECT_TRUE(box->enabled());
}

// One frame into the effect the scale is already close to its low of 0.5. The following 120 frames
// are 2.4 s of real time, enough for a one-second effect even if it ran at half speed throughout,
// and the scale must return to exactly 1.
TEST_F(PlayerModelCtrlTest, TimeScaleDipsToHalfAndReturnsOverTheEffect) {
  MakePlayer();
  Model().FrameFrozen(1);
  Frames(1);
  EXPECT_LT(Time::timeScale, 0.55f);
  EXPECT_GE(Time::timeScale, 0.5f);
  Frames(120);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
}

}  // namespace
}  // namespace yishou::test
