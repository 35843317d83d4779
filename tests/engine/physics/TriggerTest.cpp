// Trigger enter/stay/exit: once per pair, each step, and exits for every way
// a collider can go (leaving, disabled, deactivated, destroyed), including
// handlers that destroy objects while the pairs are walked.
#include <algorithm>

#include "PhysicsFixture.h"

using namespace yishou;
using namespace yishou::test;

namespace {

int Count(const std::vector<std::string>& log, const std::string& s) { return int(std::count(log.begin(), log.end(), s)); }

class TriggerTest : public PhysicsTest {
 protected:
  // A static spherical region and a mover (a kinematic body) outside it.
  void SetUp() override {
    PhysicsTest::SetUp();
    region = Make("Region", {0, 0, 0});
    Collide<SphereCollider>(region, true)->radius = 3;
    region->AddComponent<TriggerLog>(&log);
    mover = Make("Mover", {10, 0, 0});
    Collide<BoxCollider>(mover);
    mover->AddComponent<Rigidbody>()->isKinematic = true;
    mover->AddComponent<TriggerLog>(&log);
  }
  GameObject* region = nullptr;
  GameObject* mover = nullptr;
};

}  // namespace

TEST_F(TriggerTest, EnterOnceStayEachStepExitOnLeaving) {
  Steps(2);
  EXPECT_TRUE(log.empty());
  mover->transform().SetPosition({1, 0, 0});
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Region.enter:Mover", "Mover.enter:Region"}));
  log.clear();
  Steps(3);
  EXPECT_EQ(Count(log, "Region.stay:Mover"), 3);
  EXPECT_EQ(Count(log, "Mover.stay:Region"), 3);
  EXPECT_EQ(Count(log, "Region.enter:Mover"), 0);
  log.clear();
  mover->transform().SetPosition({10, 0, 0});
  Steps(2);
  EXPECT_EQ(log, (std::vector<std::string>{"Region.exit:Mover", "Mover.exit:Region"}));
  EXPECT_EQ(PhysicsSystem::TriggerPairCount(), 0u);
}

TEST_F(TriggerTest, ExitWhenTheOtherSideGoesAway) {
  struct Way { const char* what; std::function<void(GameObject*)> go; const char* expectAtRegion; bool moverHearsIt; };
  std::vector<Way> ways = {
      {"collider disabled", [](GameObject* g) { g->GetComponent<BoxCollider>()->SetEnabled(false); }, "Region.exit:Mover", true},
      {"object deactivated", [](GameObject* g) { g->SetActive(false); }, "Region.exit:Mover", false},
      {"object destroyed", [](GameObject* g) { Destroy(g); }, "Region.exit:Mover", true},  // still alive when it hears it
  };
  for (auto& w : ways) {
    SetUp();
    mover->transform().SetPosition({0, 0, 0});
    Steps(2);
    log.clear();
    w.go(mover);
    Steps(1);  // a destroy takes effect at the end of this frame
    Steps(1);
    EXPECT_EQ(Count(log, w.expectAtRegion), 1) << w.what;
    EXPECT_EQ(Count(log, "Mover.exit:Region"), w.moverHearsIt ? 1 : 0) << w.what;
    EXPECT_EQ(Count(log, "Region.stay:Mover"), 0) << w.what;
    EXPECT_EQ(PhysicsSystem::TriggerPairCount(), 0u) << w.what;
    TearDown();
  }
}

TEST_F(TriggerTest, TriggerTriggerPairsAndNoPairsBetweenStatics) {
  // A moving trigger meets the static trigger region.
  GameObject* zone = Make("Zone", {0, 0, 1});
  Collide<SphereCollider>(zone, true)->radius = 0.5f;
  zone->AddComponent<Rigidbody>()->isKinematic = true;
  zone->AddComponent<TriggerLog>(&log);
  // A static solid inside the region never pairs with it.
  GameObject* rock = Make("Rock", {1, 0, 0});
  Collide<BoxCollider>(rock);
  rock->AddComponent<TriggerLog>(&log);
  Steps(1);
  EXPECT_EQ(Count(log, "Region.enter:Zone"), 1);
  EXPECT_EQ(Count(log, "Zone.enter:Region"), 1);
  EXPECT_EQ(Count(log, "Region.enter:Rock"), 0);
  EXPECT_EQ(Count(log, "Rock.enter:Region"), 0);
}

TEST_F(TriggerTest, HandlersThatDestroyOrDeactivateDoNotBreakTheWalk) {
  // Three movers enter together; the region's handler destroys the first it
  // hears of and deactivates the next.
  struct Eater : Component {
    int seen = 0;
    void OnTriggerEnter(Collider& o) override {
      if (seen++ == 0) Destroy(o.gameObject());
      else o.gameObject()->SetActive(false);
    }
  };
  region->AddComponent<Eater>();
  std::vector<GameObject*> movers;
  for (int i = 0; i < 3; ++i) {
    GameObject* g = Make("M" + std::to_string(i), {0, 0, float(i) * 0.5f});
    Collide<SphereCollider>(g)->radius = 0.2f;
    g->AddComponent<Rigidbody>()->isKinematic = true;
    g->AddComponent<TriggerLog>(&log);
    movers.push_back(g);
  }
  Steps(3);
  // Every enter heard was followed by exactly one exit for the deactivated ones.
  int enters = 0, exits = 0;
  for (auto& s : log) {
    enters += s.rfind("Region.enter:M", 0) == 0;
    exits += s.rfind("Region.exit:M", 0) == 0;
  }
  EXPECT_EQ(enters, 3);
  EXPECT_EQ(exits, 3);
  EXPECT_EQ(PhysicsSystem::TriggerPairCount(), 0u);
}

TEST_F(TriggerTest, InstallAgainReplacesTheHooks) {
  PhysicsSystem::Install();
  PhysicsSystem::Install();
  mover->transform().SetPosition({0, 0, 0});
  Steps(1);
  EXPECT_EQ(Count(log, "Region.enter:Mover"), 1);
  EXPECT_EQ(Count(log, "Region.stay:Mover"), 0);  // a doubled hook would have stayed already
}

// A trigger that rides on a kinematic body sits in the ground without a
// pair with the terrain (nothing listens, and the height field test is the
// costliest of a step), while a falling one, such as a dropped egg, still
// lands on it.
TEST_F(TriggerTest, OnlyFallingTriggersMeetTheTerrain) {
  GameObject* ground = MakeTerrain();
  ground->AddComponent<TriggerLog>(&log);
  GameObject* carried = Make("Carried", {50, 0.2f, 50});
  Collide<SphereCollider>(carried, true)->radius = 1;
  carried->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* falling = Make("Falling", {-50, 2, -50});
  Collide<SphereCollider>(falling, true)->radius = 0.5f;
  falling->AddComponent<Rigidbody>();
  falling->AddComponent<TriggerLog>(&log);
  Steps(60);
  EXPECT_EQ(Count(log, "Terrain.enter:Carried"), 0);
  EXPECT_EQ(Count(log, "Falling.enter:Terrain"), 1);
}
