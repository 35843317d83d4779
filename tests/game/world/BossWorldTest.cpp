// Portals, the boss panels and the claws on the player's smallest world: one
// confirmation runs one entry, a beaten sea boss's portal goes 2 s after the
// return, the boss list unlocks by level, a later pop-up enters only its own
// boss, the claws fall on time and a landed claw is harmless.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/physics/Collider.h"
#include "engine/render/Lighting.h"
#include "engine/ui/UiSystem.h"
#include "game/data/Events.h"
#include "game/rules/Protection.h"
#include "game/data/PrefKeys.h"
#include "game/world/BossDoor.h"
#include "game/world/BossFightPanel.h"
#include "game/world/ChallengePanel.h"
#include "game/world/DragonFly.h"
#include "game/world/GameManager.h"
#include "game/world/SceneCtrl.h"
#include "game/enemies/Trap.h"
#include "tests/game/player/PlayerFixture.h"

namespace yishou::test {
namespace {

// Counts how often its object is shown.
class ShowCount : public Component {
 public:
  // Tests read this to tell one entry into a realm from two. It is added while the realm is still
  // hidden, so the first showing counts as 1.
  int shown = 0;
  void OnEnable() override { ++shown; }
};

class BossWorldTest : public PlayerWorld {
 protected:
  // Builds a main scene with four portals and four realms, each with an exit. The SceneCtrl stays
  // inactive until StartAt, so it wakes with its references filled in and the level set.
  void SetUp() override {
    PlayerWorld::SetUp();
    UiSystem::Install();
    Write(keys::isFirstGame, 1);
    Write(keys::ShowGuide, 1);
    RenderSettings::skybox = MakeSkyMaterial(glm::vec4(1), glm::vec4(1), glm::vec4(1));
    gm = GameManager::Create();
    GameObject* go = GameObject::Create("SceneCtrl");
    go->SetActive(false);
    sc = go->AddComponent<SceneCtrl>();
    sc->BigScene = Handle<GameObject>(GameObject::Create("BigScene"));
    sc->skyboxMate = {RenderSettings::skybox, MakeSkyMaterial(glm::vec4(0), glm::vec4(0), glm::vec4(0))};
    // These arrays run in parallel: index 0 is the desert, 1 the forest, 2 the volcano and 3 the
    // sea. The tests use the same numbers as realm ids, so the order must not change.
    Handle<GameObject>* realms[] = {&sc->DesertScene, &sc->ForestScene, &sc->VolcanoScene, &sc->SeaScene};
    Handle<GameObject>* doors[] = {&sc->DesertSceneDoor, &sc->ForestSceneDoor, &sc->VolcanoSceneDoor, &sc->SeaSceneDoor};
    Handle<GameObject>* starts[] = {&sc->DesertStartPos, &sc->ForestStartPos, &sc->VolcanoStartPos, &sc->SeaStartPos};
    const char* doorNames[] = {"DesertSceneDoor", "ForestSceneDoor", "VolcanoSceneDoor", "SeaSceneDoor"};
    for (int i = 0; i < 4; ++i) {
      GameObject* realm = GameObject::Create("Realm" + std::to_string(i));
      realm->SetActive(false);
      shows[i] = realm->AddComponent<ShowCount>();
      GameObject* start = GameObject::Create("Start", realm);
      // Each point is placed apart from the others so a test can tell which one was used. The
      // desert start is (100, 0, 50), and the way back from the sea, index 3, is (40, 0, -30).
      start->transform().SetPosition({100.f * float(i + 1), 0, 50});
      GameObject* door = GameObject::Create(doorNames[i], sc->BigScene.Get());
      door->SetActive(false);
      portals[i] = door->AddComponent<BossDoor>();
      portals[i]->BornPoint = Handle<GameObject>(start);
      GameObject* exit = GameObject::Create("BigSceneDoor", realm);
      GameObject* back = GameObject::Create("Back", sc->BigScene.Get());
      back->transform().SetPosition({10.f * float(i + 1), 0, -30});
      exits[i] = exit->AddComponent<BossDoor>();
      exits[i]->BornPoint = Handle<GameObject>(back);
      *realms[i] = Handle<GameObject>(realm);
      *starts[i] = Handle<GameObject>(start);
      *doors[i] = Handle<GameObject>(door);
    }
    MakePlayer();
    // Has to be set before StartAt activates the controller.
    sc->Player = Handle<GameObject>(player);
  }
  void TearDown() override {
    PlayerWorld::TearDown();
    RenderSettings::Reset();
    // The hook is static and would outlive this world, so a later test could call into objects
    // that are gone.
    PlayerTable::lvEventHook = nullptr;
  }
  // The level is written before the controller wakes, because it decides which portals are open:
  // 15 opens the desert portal, 45 the sea portal as well.
  void StartAt(int lv) {
    PlayerTable::Instance().lv = lv;
    sc->gameObject()->SetActive(true);
    Frames(1);
  }
  // Turns seconds into frames of 0.02 s, so 0.3 s is 15 frames. The added 0.5 rounds to the
  // nearest frame; without it a quotient just under a whole number would lose one.
  static void Seconds(double s) { Frames(int(s / 0.02 + 0.5)); }
  static void Press(const char* widget) {
    // A failed ASSERT leaves this helper only, not the test that called it, so later checks may
    // fail as a consequence.
    auto r = Ui::Press(widget);
    ASSERT_TRUE(r.ok) << widget << ": " << r.error;
  }
  Collider& Body() { return *player->GetComponent<Collider>(); }

  GameManager* gm = nullptr;
  SceneCtrl* sc = nullptr;
  ShowCount* shows[4] = {};
  BossDoor* portals[4] = {};
  BossDoor* exits[4] = {};
};

TEST_F(BossWorldTest, TouchingAPortalTwiceBeforeConfirmingRunsOneEntry) {
  StartAt(15);
  BossDoor* door = portals[0];
  ASSERT_TRUE(door->gameObject()->activeSelf());
  door->OnTriggerEnter(Body());
  EXPECT_TRUE(gm->BossTipPanel->activeSelf());
  EXPECT_EQ(gm->tip->text, "是否进入黄金沙漠挑战Boss魔鏖巨蝎?");
  // The second touch comes while the question is still open and must not queue another entry.
  door->OnTriggerEnter(Body());
  EXPECT_EQ(Read(keys::SceneId), 0);
  Frames(30);  // the card has grown in
  Press("ConfirmBtn");
  EXPECT_FALSE(pc->canMove);  // the teleport holds the beast
  Seconds(3.1);
  EXPECT_EQ(shows[0]->shown, 1);
  EXPECT_TRUE(sc->DesertScene->activeSelf());
  EXPECT_FALSE(sc->BigScene->activeSelf());
  EXPECT_EQ(Read(keys::InBossRoom), 1);
  EXPECT_NEAR(glm::distance(player->transform().position(), glm::vec3(100, 0, 50)), 0, 0.5f);
  // Waits well past the teleport, so that a second entry started by the extra touch would have
  // time to show up in the count.
  Seconds(5);
  EXPECT_EQ(shows[0]->shown, 1);
}

TEST_F(BossWorldTest, OnlyThePlayerOpensAPortal) {
  StartAt(15);
  GameObject* rock = GameObject::Create("Rock");
  auto* box = rock->AddComponent<BoxCollider>();
  // The portal is called with a collider that belongs to no player, so the question must stay
  // closed.
  portals[0]->OnTriggerEnter(*box);
  EXPECT_FALSE(gm->BossTipPanel->activeSelf());
}

TEST_F(BossWorldTest, TheSeaPortalGoesTwoSecondsAfterReturningFromAWonSeaRealm) {
  Write(keys::SceneId, 3);
  StartAt(45);
  ASSERT_TRUE(sc->SeaSceneDoor->activeSelf());
  sc->SeaScene->SetActive(true);
  // The win is stored before the return begins, since it is what makes the portal go away
  // afterwards.
  Write(keys::KunIsDead, 1);
  // Starts the return directly, without the touch and the confirmation.
  exits[3]->Return();
  Seconds(3.1);
  EXPECT_TRUE(sc->BigScene->activeSelf());
  EXPECT_FALSE(sc->SeaScene->activeSelf());
  EXPECT_EQ(Read(keys::InBossRoom), 0);
  EXPECT_NEAR(glm::distance(player->transform().position(), glm::vec3(40, 0, -30)), 0, 0.5f);
  // Together with the 3.1 s above this checks at 4.9 s and then at 5.2 s. A teleport of about 3 s
  // plus the 2 s delay puts the removal at about 5 s, between the two.
  Seconds(1.8);
  EXPECT_TRUE(sc->SeaSceneDoor->activeSelf());
  Seconds(0.3);
  EXPECT_FALSE(sc->SeaSceneDoor->activeSelf());
  EXPECT_TRUE(sc->DesertSceneDoor->activeSelf());  // the others stay as the portal rule set them
}

// ---------------------------------------------------------------------------
// Panels

TEST_F(BossWorldTest, TheBossListUnlocksTheDesertAtTenAndMarksABeatenBoss) {
  // One level short of the desert's 10, so the list opens with four locked bosses.
  StartAt(9);
  ChallengePanel* list = BossPanels::Create();
  ASSERT_NE(list, nullptr);
  // The second child of a boss item is its lock, so an active child means the boss is still
  // closed.
  auto locked = [list](int i) { return list->BossItems[size_t(i)]->transform().GetChild(1)->gameObject()->activeSelf(); };
  list->OpenChallengePanel();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(locked(i)) << i;
  PlayerTable::Instance().lv = 10;
  // Changing the level does not update the list by itself here; opening it again reads the new
  // level.
  list->OpenChallengePanel();
  EXPECT_FALSE(locked(0));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(locked(i)) << i;
  EXPECT_TRUE(list->ScoBtn->interactable);
  Write(keys::ScoIsDead, 1);
  list->OpenChallengePanel();
  // The beaten mark is the second child of the item's first child. A beaten boss also loses its
  // button, although the level would still allow it.
  EXPECT_TRUE(list->BossItems[0]->transform().GetChild(0)->GetChild(1)->gameObject()->activeSelf());
  EXPECT_FALSE(list->ScoBtn->interactable);
}

TEST_F(BossWorldTest, AfterTheLaterButtonTheNextPopUpEntersItsOwnBossOnly) {
  StartAt(21);
  BossPanels::Create();
  std::vector<int> entered;
  Subscriptions subs;
  subs += EventBus::On<ev::EnterBossScene>([&entered](const ev::EnterBossScene& e) { entered.push_back(e.realm); });
  BossFightPanel* popup = gm->BossFightPanel.Get();
  ASSERT_NE(popup, nullptr);
  popup->ShowBossChallengePanel(0);
  Frames(60);
  Press("BossFightPanel/Node/ReturnBtn");
  // The later button shrinks the pop-up to nothing, so the next showing has to put the scale back
  // or it would open invisible.
  Seconds(0.6);
  EXPECT_FLOAT_EQ(popup->transform().localScale().x, 0);
  popup->ShowBossChallengePanel(1);
  EXPECT_FLOAT_EQ(popup->transform().localScale().x, 1);  // shown whole again
  Seconds(1.2);
  Press("BossFightPanel/Node/EnterBtn");
  // Exactly one event, for realm 1. An entry left over from the first pop-up would add a 0 to this
  // list.
  EXPECT_EQ(entered, std::vector<int>{1});
  EXPECT_FALSE(popup->gameObject()->activeSelf());
}

// ---------------------------------------------------------------------------
// Claws

TEST_F(BossWorldTest, ClawsFallAtOneAndAHalfFourAndAHalfAndSevenAndAHalfThenOneANextAttack) {
  StartAt(15);
  std::vector<double> made;
  Resources::Register("Test/Claw", [&made](GameObject* parent) {
    // Notes the game time at which each claw is made, which is what the checks below compare.
    made.push_back(Time::time);
    return GameObject::Create("Claw", parent);
  });
  auto* traps = GameObject::Create("TrapsManager")->AddComponent<TrapsManager>();
  traps->Traps = {Resources::Load("Test/Claw")};
  traps->count = 3;
  traps->rate = 1.5f;
  Frames(1);
  const double t0 = Time::time;
  EventBus::Publish(ev::BossComing{});
  // A fourth claw in the same rhythm would fall at 10.5 s, so 12 s is long enough to show that the
  // attack stops at three.
  Seconds(12);
  // The first claw comes after one rate of 1.5 s, the following ones two rates apart, so the third
  // falls at 1.5 + 2 × 3.0 = 7.5 s. Claw i has 2i + 1 waits behind it, which gives the third a
  // tolerance of 0.05 + 0.02 × 5 = 0.15 s.
  ASSERT_EQ(made.size(), 3u);
  // A routine wait resumes on the frame after its time: a frame of slack per wait.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(made[i] - t0, 1.5 + 3.0 * double(i), 0.05 + 0.02 * double(2 * i + 1)) << i;
  const double t1 = Time::time;
  EventBus::Publish(ev::BossComing{});
  // A second claw would follow at 4.5 s, inside this wait, so a total of four means this attack
  // made just one.
  Seconds(6);
  ASSERT_EQ(made.size(), 4u);
  EXPECT_NEAR(made[3] - t1, 1.5, 0.05);
}

TEST_F(BossWorldTest, AFallingClawKillsWhateverTheInvincibilityAndALandedOneIsHarmless) {
  StartAt(15);
  auto* trap = GameObject::Create("龙爪")->AddComponent<Trap>();
  Frames(1);
  // isDown marks a claw that has landed. This half comes first because a beast killed by the
  // falling claw could no longer show that a landed one does nothing.
  trap->isDown = true;
  trap->OnTriggerEnter(Body());
  EXPECT_FALSE(pc->isDie);
  trap->isDown = false;
  // Granted only now, so the harmless touch above cannot be put down to the protection.
  rules::Protection::Grant(rules::Guard::Debug);
  trap->OnTriggerEnter(Body());
  EXPECT_TRUE(pc->isDie);
}

}  // namespace
}  // namespace yishou::test
