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

// A handler that ends another standing pair (its side disabled or
// deactivated) while the step's calls go out: that pair hears its exit at
// once and no stay after it; the pair still standing keeps its calls.
TEST_F(TriggerTest, APairEndedDuringAnotherPairsCallHearsNoStayAfterItsExit) {
  struct Culler : Component {
    std::function<void(GameObject*)> end;
    GameObject* victim = nullptr;
    GameObject* movers[2] = {};
    void OnTriggerStay(Collider& o) override {
      if (victim) return;
      victim = o.gameObject() == movers[0] ? movers[1] : movers[0];
      end(victim);
    }
  };
  struct Way { const char* what; std::function<void(GameObject*)> end; };
  std::vector<Way> ways = {
      {"collider disabled", [](GameObject* g) { g->GetComponent<BoxCollider>()->SetEnabled(false); }},
      {"object deactivated", [](GameObject* g) { g->SetActive(false); }},
  };
  for (auto& w : ways) {
    SetUp();
    mover->transform().SetPosition({0, 0, 0});
    GameObject* second = Make("Second", {0.5f, 0, 0});
    Collide<BoxCollider>(second);
    second->AddComponent<Rigidbody>()->isKinematic = true;
    second->AddComponent<TriggerLog>(&log);
    Steps(1);
    ASSERT_EQ(PhysicsSystem::TriggerPairCount(), 2u) << w.what;
    auto* culler = region->AddComponent<Culler>();
    culler->end = w.end;
    culler->movers[0] = mover;
    culler->movers[1] = second;
    log.clear();
    Steps(1);
    ASSERT_NE(culler->victim, nullptr) << w.what;
    const std::string victim = culler->victim->name;
    const std::string kept = victim == "Mover" ? "Second" : "Mover";
    // Whichever pair comes first is the one whose call ends the other.
    EXPECT_EQ(Count(log, "Region.exit:" + victim), 1) << w.what;
    EXPECT_EQ(Count(log, "Region.stay:" + victim), 0) << w.what;
    EXPECT_EQ(Count(log, "Region.stay:" + kept), 1) << w.what;
    EXPECT_EQ(Count(log, kept + ".stay:Region"), 1) << w.what;
    EXPECT_EQ(PhysicsSystem::TriggerPairCount(), 1u) << w.what;
    log.clear();
    Steps(2);
    EXPECT_EQ(Count(log, "Region.stay:" + kept), 2) << w.what;
    EXPECT_EQ(Count(log, "Region.exit:" + victim), 0) << w.what;
    TearDown();
  }
}

// Which components hear a standing pair follows the objects' component
// lists as they change: sides that take only enter and exit are not called
// each step, a stay taker added while the pair stands hears the next step,
// and one removed hears nothing more.
TEST_F(TriggerTest, ComponentsAddedOrRemovedWhileAPairStands) {
  struct EdgeLog : Component {
    std::vector<std::string>* log;
    explicit EdgeLog(std::vector<std::string>* l) : log(l) {}
    void OnTriggerEnter(Collider& o) override { log->push_back(name() + ".enter:" + o.name()); }
    void OnTriggerExit(Collider& o) override { log->push_back(name() + ".exit:" + o.name()); }
  };
  GameObject* gate = Make("Gate", {40, 0, 0});
  Collide<SphereCollider>(gate, true)->radius = 2;
  gate->AddComponent<EdgeLog>(&log);
  GameObject* walker = Make("Walker", {40, 0, 10});
  Collide<BoxCollider>(walker);
  walker->AddComponent<Rigidbody>()->isKinematic = true;
  walker->AddComponent<EdgeLog>(&log);
  Steps(1);
  walker->transform().SetPosition({40, 0, 0});
  Steps(3);
  EXPECT_EQ(log, (std::vector<std::string>{"Gate.enter:Walker", "Walker.enter:Gate"}));
  log.clear();

  std::vector<std::string> late;
  auto* listener = walker->AddComponent<TriggerLog>(&late);
  Steps(2);
  EXPECT_EQ(late, (std::vector<std::string>{"Walker.stay:Gate", "Walker.stay:Gate"}));
  EXPECT_TRUE(log.empty());  // the edge-only sides still hear no stay

  Destroy(listener);
  Steps(1);  // gone at the end of this frame
  late.clear();
  Steps(2);
  EXPECT_TRUE(late.empty());

  walker->transform().SetPosition({40, 0, 10});
  Steps(1);
  EXPECT_EQ(log, (std::vector<std::string>{"Gate.exit:Walker", "Walker.exit:Gate"}));
  EXPECT_EQ(PhysicsSystem::TriggerPairCount(), 0u);
}
