// The scene controller on a bare world: spawn regions by level, the level
// hook's announcements, the portal rule, realm entry and the sky.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Lighting.h"
#include "engine/tween/Tween.h"
#include "game/data/Events.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/enemies/BornPoint.h"
#include "game/world/GameManager.h"
#include "game/world/SceneCtrl.h"

namespace yishou {
namespace {

class SceneCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    TweenSystem::Install();
    Time::timeScale = 1;
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    PlayerTable::SetInstance(PlayerTable{});
    RenderSettings::skybox = MakeSkyMaterial(glm::vec4(1), glm::vec4(1), glm::vec4(1));
    gm = GameManager::Create();
    GameObject* go = GameObject::Create("SceneCtrl");
    // Inactive while the handles below are filled in, so start-up code cannot run against empty
    // regions, realms or doors.
    go->SetActive(false);
    sc = go->AddComponent<SceneCtrl>();
    sc->BigScene = Handle<GameObject>(GameObject::Create("BigScene"));
    // Paired by index with the names below; the two lists must keep the same order or the region
    // checks compare the wrong objects.
    Handle<GameObject>* regions[] = {&sc->XLY, &sc->JXHA, &sc->ZHD, &sc->HKPY, &sc->FYP, &sc->SSY, &sc->PYG, &sc->WLY};
    const char* names[] = {"XLY", "JXHA", "ZHD", "HKPY", "FYP", "SSY", "PYG", "WLY"};
    for (int i = 0; i < 8; ++i) {
      GameObject* r = GameObject::Create(names[i], sc->BigScene.Get());
      GameObject* point = GameObject::Create("BornPoint", r);
      GameObject* tip = GameObject::Create("HudTip", point);
      // Hidden at first, so a visible tip proves the controller lit it; tests find it by the path
      // BornPoint/HudTip.
      tip->SetActive(false);
      point->AddComponent<BornPoint>()->HudTip = Handle<GameObject>(tip);
      *regions[i] = Handle<GameObject>(r);
    }
    Handle<GameObject>* realms[] = {&sc->DesertScene, &sc->ForestScene, &sc->VolcanoScene, &sc->SeaScene};
    Handle<GameObject>* doors[] = {&sc->DesertSceneDoor, &sc->ForestSceneDoor, &sc->VolcanoSceneDoor, &sc->SeaSceneDoor};
    Handle<GameObject>* starts[] = {&sc->DesertStartPos, &sc->ForestStartPos, &sc->VolcanoStartPos, &sc->SeaStartPos};
    for (int i = 0; i < 4; ++i) {
      GameObject* realm = GameObject::Create("Realm" + std::to_string(i));
      GameObject* start = GameObject::Create("Start", realm);
      // A different x for each realm shows where the player was sent: index 3 gives 100 * 4, hence
      // (400, 2, 0).
      start->transform().SetPosition({100.f * (i + 1), 2, 0});
      GameObject* door = GameObject::Create("Door" + std::to_string(i), sc->BigScene.Get());
      door->SetActive(false);
      *realms[i] = Handle<GameObject>(realm);
      *starts[i] = Handle<GameObject>(start);
      *doors[i] = Handle<GameObject>(door);
    }
    player = GameObject::Create("Player");
    sc->Player = Handle<GameObject>(player);
    // Entry 0 is the very material already installed and entry 1 a separate one, so a sky change
    // can be checked by identity.
    sc->skyboxMate = {RenderSettings::skybox, MakeSkyMaterial(glm::vec4(0), glm::vec4(0), glm::vec4(0))};
    Record<ev::BossComingEvent>();
    Record<ev::EggComingEvent>();
    Record<ev::BossChallenge>();
  }
  void TearDown() override {
    Runtime::Reset();
    RenderSettings::Reset();
    // The hook is static and would otherwise outlive this test's controller.
    PlayerTable::lvEventHook = nullptr;
  }
  void StartAt(int lv) {
    PlayerTable::Instance().lv = lv;
    sc->gameObject()->SetActive(true);
    Frames(1);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Runtime::Tick(0.02);
  }
  // Adding 0.5 rounds to the nearest frame; a quotient just under a whole number would otherwise
  // lose one. 1.1 s is 55 frames.
  static void Seconds(double s) { Frames(int(s / 0.02 + 0.5)); }
  std::string Tip() const { return gm->CurrentTip().value_or(""); }
  static bool Shown(const Handle<GameObject>& h) { return h->activeSelf(); }

  GameManager* gm = nullptr;
  SceneCtrl* sc = nullptr;
  GameObject* player = nullptr;
  std::vector<std::string> events;
  Subscriptions subs;
  template <class E>
  void Record() {
    // Keeps just the event's name, in publishing order; the payload is dropped.
    subs += EventBus::On<E>([this] { events.emplace_back(E::name); });
  }
};

TEST_F(SceneCtrlTest, SpawnRegionByLevel) {
  StartAt(1);
  struct Case {
    int lv;
    const char* region;
  };
  // Both ends of several bands are tried. Levels of 0 and below land in WLY, the same region as 41
  // and up, not in the first one.
  const Case cases[] = {{1, "XLY"},   {10, "XLY"},  {11, "JXHA"}, {15, "JXHA"}, {16, "ZHD"},  {21, "HKPY"},
                        {26, "FYP"},  {31, "SSY"},  {35, "SSY"},  {36, "PYG"},  {40, "PYG"},  {41, "WLY"},
                        {45, "WLY"},  {0, "WLY"},   {-1, "WLY"}};
  for (const Case& c : cases) {
    Transform* t = sc->GetBornPoint(c.lv);
    ASSERT_NE(t, nullptr) << c.lv;
    EXPECT_EQ(t->gameObject()->name, c.region) << c.lv;
  }
}

TEST_F(SceneCtrlTest, LevelHookAnnouncesByLevel) {
  struct Case {
    int lv;
    std::vector<std::string> events;
    std::string tip;  // empty: none
  };
  const std::string challenge{ev::BossChallenge::name}, dragon{ev::BossComingEvent::name},
      egg{ev::EggComingEvent::name};
  // Level 11 announces its boss rather than a region refresh, 14, 16 and 24 pair an event with a
  // refresh tip, and 50 and 51 refresh with no event.
  const Case cases[] = {
      {10, {}, ""},
      {11, {challenge}, "<color=#ffff00>魔鏖巨蝎</color>已出现,请前往传送门挑战!"},
      {14, {dragon}, "<color=#ffff00>苣薢海岸</color>的怪物已刷新,击败将获得更多经验!"},
      {16, {egg}, "<color=#ffff00>征皇岛</color>的怪物已刷新,击败将获得更多经验!"},
      {24, {dragon}, "<color=#ffff00>壶口平原</color>的怪物已刷新,击败将获得更多经验!"},
      {50, {}, "<color=#ffff00>卧龙崖</color>的怪物已刷新,击败将获得更多经验!"},
      {51, {}, "<color=#ffff00>卧龙崖</color>的怪物已刷新,击败将获得更多经验!"},
  };
  StartAt(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lv);
    events.clear();
    // No time passes between cases, so a tip from the case before would still be up.
    gm->HideMissonTips();
    // Going through the hook instead of LvEvent also proves that start-up installed it.
    PlayerTable::lvEventHook(c.lv);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(Tip(), c.tip);
  }
  EXPECT_TRUE(Shown(sc->DesertSceneDoor)) << "level 11 shows the desert portal";
  EXPECT_TRUE(sc->HKPY->transform().Find("BornPoint/HudTip")->gameObject()->activeSelf());
}

TEST_F(SceneCtrlTest, VisitedRegionAndRealmsSilenceTheirEvents) {
  Write(keys::HKPY, 1);
  StartAt(20);
  // Must follow StartAt, which resets this flag to 0.
  Write(keys::InBossRoom, 1);  // in a realm now
  sc->LvEvent(24);
  sc->LvEvent(26);  // egg level (the last before the next dragon)
  EXPECT_TRUE(events.empty()) << "no dragon or egg inside a realm, then or later";
  Write(keys::InBossRoom, 0);
  // The flag is already cleared, so an event merely postponed until the realm was left would turn
  // up during this wait.
  Seconds(30);
  EXPECT_TRUE(events.empty());
  // Level 24 lights this same tip in the hook test, where HKPY was not marked as visited.
  EXPECT_FALSE(sc->HKPY->transform().Find("BornPoint/HudTip")->gameObject()->activeSelf());
}

// A stay that ended in a realm (a pause to the menu, a restart, the win
// panel's reincarnation) left the flag set: the next stay's dragon and egg
// never came.
TEST_F(SceneCtrlTest, AStayStartsOutsideTheRealms) {
  Write(keys::InBossRoom, 1);
  StartAt(20);
  EXPECT_EQ(Read(keys::InBossRoom), 0);
  sc->LvEvent(24);
  EXPECT_FALSE(events.empty()) << "the dragon comes again";
}

TEST_F(SceneCtrlTest, AJumpsLastLevelAnnouncesOnce) {
  StartAt(10);
  for (int lv : {11, 12, 13, 14, 14}) sc->LvEvent(lv);  // the panel applies the last level again
  // The challenge comes from 11 and the dragon from the first 14; the repeated 14 must add
  // nothing.
  EXPECT_EQ(std::count(events.begin(), events.end(), ev::BossComingEvent::name), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), ev::BossChallenge::name), 1);
}

TEST_F(SceneCtrlTest, PortalRuleOpensByLevelAndBeatenBosses) {
  // Written before StartAt because the portals are opened during start-up.
  Write(keys::ApeIsDead, 1);
  StartAt(30);
  EXPECT_TRUE(Shown(sc->DesertSceneDoor));
  EXPECT_FALSE(Shown(sc->ForestSceneDoor)) << "its boss is beaten";
  EXPECT_TRUE(Shown(sc->VolcanoSceneDoor));
  EXPECT_FALSE(Shown(sc->SeaSceneDoor));
  // Level 9 is too low to open a portal, so running the rule again shows that it leaves open doors
  // alone.
  PlayerTable::Instance().lv = 9;
  sc->OpenPortals();
  EXPECT_TRUE(Shown(sc->DesertSceneDoor)) << "the rule never hides a portal";
}

TEST_F(SceneCtrlTest, EnteringTheSeaRealm) {
  StartAt(40);
  // Realm numbers count from 0, so 3 is the fourth realm, the sea.
  EventBus::Publish(ev::EnterBossScene{3});
  EXPECT_EQ(Read(keys::InBossRoom), 1);
  EXPECT_FALSE(Shown(sc->BigScene));
  EXPECT_TRUE(Shown(sc->SeaScene));
  EXPECT_FALSE(Shown(sc->DesertScene));
  EXPECT_EQ(player->transform().position(), glm::vec3(400, 2, 0));
  EXPECT_TRUE(gm->LoadingPanel->activeSelf());
  // The player moves at once but the sky changes later, while the loading panel is up; hence one
  // check before the wait and one after.
  EXPECT_EQ(RenderSettings::skybox, sc->skyboxMate[0]);
  Seconds(1.1);
  EXPECT_EQ(RenderSettings::skybox, sc->skyboxMate[1]);

  EventBus::Publish(ev::EnterBossScene{7});  // no such realm: nobody moves
  // The realm being left is hidden even though the number matches no other.
  EXPECT_FALSE(Shown(sc->SeaScene));
  EXPECT_EQ(player->transform().position(), glm::vec3(400, 2, 0));
}

TEST_F(SceneCtrlTest, SkyTurnsAndWrapsToZero) {
  // 359.9 + 0.3 * 1 passes 360 and restarts at exactly 0, not at the remainder 0.2.
  EXPECT_EQ(SceneCtrl::TurnSky(359.9f, 0.3f, 1), 0.f);
  EXPECT_FLOAT_EQ(SceneCtrl::TurnSky(176, 0.02f, 0.5f), 176.01f);
  // NaN has to be replaced, since adding to it gives NaN again on every later frame.
  EXPECT_EQ(SceneCtrl::TurnSky(std::nanf(""), 0.02f, 0.5f), 0.f);
  StartAt(1);
  Seconds(2);
  // Two seconds at the resting speed of 0.5 add 1 to the starting 176; the tolerance covers the
  // extra frame ticked by StartAt.
  EXPECT_NEAR(RenderSettings::skybox->GetFloat("_Rotation"), 177, 0.05);
}

TEST_F(SceneCtrlTest, DragonDarkensTheSkyAndLetsItGo) {
  StartAt(14);
  // A different event from BossComingEvent, which the level hook publishes.
  EventBus::Publish(ev::BossComing{});
  Seconds(3.6);
  EXPECT_FLOAT_EQ(RenderSettings::skybox->GetFloat("_Exposure"), 0.3f);
  // Three times the resting speed of 0.5.
  EXPECT_FLOAT_EQ(sc->Speed, 1.5f);
  Seconds(20.5);  // 23.6 s after the dragon's warning
  EXPECT_FLOAT_EQ(sc->Speed, 0.5f);
  EXPECT_EQ(Tip(), "巨龙离去,天空恢复正常!");
  // Exposure gets this further time to climb from 0.3 to 1; speed and tip have already changed.
  Seconds(3.1);
  EXPECT_FLOAT_EQ(RenderSettings::skybox->GetFloat("_Exposure"), 1.f);
}

}  // namespace
}  // namespace yishou
