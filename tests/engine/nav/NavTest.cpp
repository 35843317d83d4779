// Navigation over a small synthetic world: a 60 x 60 m plane, a ramp up to a
// plateau along +x, and a box wall in the middle. Built in tiles of 16 m so
// that paths cross tile borders.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSystem.h"

using namespace yishou;

namespace {

constexpr float kSize = 60;
// Wall: centre of base (20, 0, 30), 4 m wide in x, 20 m long in z.
const NavObstacle kWall = NavObstacle::Box({20, 0, 30}, {2, 10}, 3);

// Flat up to x = 40, then 0.3 m up per metre: x = 50 gives 3 m and the far edge, x = 60, gives 6
// m. The z argument is unnamed because the height doesn't depend on it.
float Ground(float x, float) { return x > 40 ? (x - 40) * 0.3f : 0; }  // ~17 degree ramp, walkable

// A square grid of vertices with two triangles per cell, plus the wall as an obstacle. Step 2
// gives n = 30, so 31 x 31 = 961 vertices and 1800 triangles.
NavBuildInput World(float step = 2) {
  NavBuildInput in;
  // The step should divide 60. Otherwise the cast drops the rest and the world ends early: step 7
  // gives n = 8 and an edge at 56 m.
  const int n = int(kSize / step);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) in.vertices.push_back({i * step, Ground(i * step, j * step), j * step});
  // Must match the order of the loop above, where z runs fastest: with n = 30, v(1, 0) is vertex
  // 31. The corners below are ordered so that both triangles of a cell face up (+y).
  auto v = [n](int i, int j) { return uint32_t(i * (n + 1) + j); };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (uint32_t k : {v(i, j), v(i, j + 1), v(i + 1, j), v(i + 1, j), v(i, j + 1), v(i + 1, j + 1)})
        in.indices.push_back(k);
  in.obstacles.push_back(kWall);
  in.settings.tileSize = 32;
  return in;
}

// A test in plan view that ignores height. The margin widens the wall on all four sides: 0 gives x
// 18 to 22 and z 20 to 40, and 0.3 gives x 17.7 to 22.3.
bool InsideWall(const glm::vec3& p, float margin) {
  return std::abs(p.x - 20) < 2 + margin && std::abs(p.z - 30) < 10 + margin;
}

class NavTest : public ::testing::Test {
 protected:
  // The settings go back to their defaults first, since several tests change the agent cap or the
  // stopped mode. A fatal failure here makes gtest skip the test body, so no test runs without a
  // mesh.
  void SetUp() override {
    Runtime::Reset();
    NavSystem::Configure({});
    NavSystem::Install();
    ASSERT_TRUE(NavMesh::Build(World())) << "the test world must build";
  }
  void TearDown() override { Runtime::Reset(); }

  // The position is set before the component is added, because the tests expect the agent to be on
  // the mesh at once, at that place. The component belongs to its game object, so tests remove it
  // with Destroy on the object.
  static NavMeshAgent* Spawn(glm::vec3 at, const char* name = "Agent") {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(at);
    return g->AddComponent<NavMeshAgent>();
  }
  // Both ways a stopped agent can be held: kept in the crowd or released from it.
  template <class F> static void InEachStoppedCrowdMode(F body) {
    // Configure runs before the body so that agents spawned there start under the chosen mode.
    // Bodies destroy their agent and tick once at the end, or the second round's crowd count would
    // include it.
    for (bool keep : {false, true}) {
      SCOPED_TRACE(keep ? "kept in the crowd" : "released from the crowd");
      NavCrowdSettings settings;
      settings.keepStoppedInCrowd = keep;
      NavSystem::Configure(settings);
      body(keep);
    }
  }
  // Runs frames until `done` or `seconds` of game time pass; true when done.
  template <class F> static bool RunUntil(float seconds, F done) {
    // Steps of 0.02 s, so 2 seconds are about 100 frames. The condition is asked after each tick,
    // and one that returns false every time turns the call into a plain wait.
    for (int i = 0; i < int(seconds / 0.02f); ++i) {
      Runtime::Tick(0.02);
      if (done()) return true;
    }
    return false;
  }
  // Returns an empty directory: whatever an earlier run left under the same name is deleted first,
  // so a cache test can't find an old file.
  static std::filesystem::path TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / ("yishou-nav-" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }
};

// --- agents ------------------------------------------------------------------

TEST_F(NavTest, AgentReachesDestinationWithinStoppingDistance) {
  struct Case { float stopping, baseOffset; glm::vec3 from, to; };
  const Case cases[] = {
      {0.0f, 0.0f, {5, 0, 5}, {10, 0, 50}},     // open ground
      {0.5f, 1.0f, {5, 0, 30}, {56, 0, 30}},    // around the wall and up the ramp
      {2.0f, 0.0f, {30, 0, 30}, {10, 0, 30}},   // other side of the wall
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stopping " << c.stopping << " to " << c.to.x << "," << c.to.z);
    NavMeshAgent* a = Spawn(c.from);
    a->SetStoppingDistance(c.stopping);
    a->SetBaseOffset(c.baseOffset);
    ASSERT_TRUE(a->isOnNavMesh());
    ASSERT_TRUE(a->SetDestination(c.to));
    // Taking the order and planning the path are separate steps: right after SetDestination the
    // path is still pending.
    EXPECT_TRUE(a->pathPending());
    bool crossed = false;
    const bool arrived = RunUntil(40, [&] {
      // Checked after every tick and kept once true, since the end position alone can't show a
      // walk through the wall.
      crossed |= InsideWall(a->nextPosition(), 0);
      // Arrived means planned, near enough and at rest. Without the pathPending part, a distance
      // read before the plan is in could pass for an arrival.
      return !a->pathPending() && a->remainingDistance() <= c.stopping + 0.1f && glm::length(a->velocity()) < 1e-3f;
    });
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(crossed) << "walked through the wall";
    const glm::vec3 p = a->transform().position();
    const glm::vec3 dest = a->destination();
    EXPECT_NEAR(dest.y, Ground(c.to.x, c.to.z), 0.4f);
    // Only x and z are compared, because baseOffset lifts the transform above the destination. The
    // height follows below: at x = 56 the ground is 4.8 m, so offset 1 puts the transform near 5.8
    // m.
    EXPECT_LE(glm::distance(glm::vec2(p.x, p.z), glm::vec2(dest.x, dest.z)), c.stopping + 0.15f);
    EXPECT_NEAR(p.y - c.baseOffset, Ground(p.x, p.z), 0.4f) << "transform = mesh position + baseOffset";
    EXPECT_TRUE(a->hasPath());
    Destroy(a->gameObject());
    // Lets the destroy take effect before the next case spawns its agent.
    Runtime::Tick(0.02);
  }
}

TEST_F(NavTest, AgentOffTheMeshSaysSoAndIgnoresOrders) {
  NavMeshAgent* a = Spawn({500, 0, 500});
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->SetDestination({10, 0, 10}));
  EXPECT_FALSE(a->hasPath());
  EXPECT_FALSE(a->pathPending());
  // Stopping and resuming an agent that has no place in the crowd must neither move it nor add it.
  a->SetStopped(true);
  a->SetStopped(false);
  RunUntil(1, [] { return false; });
  EXPECT_EQ(a->transform().position(), glm::vec3(500, 0, 500));
  EXPECT_EQ(a->velocity(), glm::vec3(0));
  EXPECT_EQ(NavSystem::CrowdAgents(), 0u);

  // Warping onto the mesh puts it on; warping off takes it off again.
  EXPECT_TRUE(a->Warp({10, 0.5f, 10}));
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_NEAR(a->transform().position().y, 0, 0.3f);
  // The return value tells whether the agent landed on the mesh, not whether it moved: the
  // transform goes to the new place either way.
  EXPECT_FALSE(a->Warp({-100, 0, 0}));
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_EQ(a->transform().position(), glm::vec3(-100, 0, 0));
}

TEST_F(NavTest, AgentsFollowTheMeshGoingAndComing) {
  NavMeshAgent* a = Spawn({10, 0, 10});
  ASSERT_TRUE(a->isOnNavMesh());
  // The agent stays enabled while the mesh goes away. It drops its place but stays known, which is
  // how the next Build can put it back without a call from the game.
  NavMesh::Clear();
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(a->SetDestination({10, 0, 20}));
  RunUntil(0.5f, [] { return false; });  // no mesh, no crowd: nothing to step
  ASSERT_TRUE(NavMesh::Build(World()));
  EXPECT_TRUE(a->isOnNavMesh()) << "a new mesh re-places enabled agents";
  EXPECT_TRUE(a->SetDestination({10, 0, 20}));
  EXPECT_TRUE(RunUntil(10, [&] { return !a->pathPending() && a->remainingDistance() < 0.2f; }));
}

// Two counts are involved: agents registered at all, and agents holding a place in the crowd.
// Disabling the component lowers both, and deactivating its object frees the crowd place too.
TEST_F(NavTest, DisabledAgentsHoldNoSlot) {
  NavMeshAgent* a = Spawn({5, 0, 5});
  NavMeshAgent* b = Spawn({8, 0, 5});
  EXPECT_EQ(NavSystem::CrowdAgents(), 2u);
  b->SetEnabled(false);
  EXPECT_EQ(NavSystem::CrowdAgents(), 1u);
  EXPECT_EQ(NavSystem::RegisteredAgents(), 1u);
  EXPECT_FALSE(b->isOnNavMesh());
  b->SetEnabled(true);
  EXPECT_EQ(NavSystem::CrowdAgents(), 2u);
  b->gameObject()->SetActive(false);
  EXPECT_EQ(NavSystem::CrowdAgents(), 1u);
  Destroy(a->gameObject());
  Runtime::Tick(0.02);
  // Zero, not one: b's object is still inactive, so a was the last registered agent.
  EXPECT_EQ(NavSystem::RegisteredAgents(), 0u) << "a destroyed agent gives its slot back";
  EXPECT_EQ(NavSystem::CrowdAgents(), 0u);
}

// The crowd starts small and doubles as agents come; those already walking
// keep walking to where they were sent, and the cap still holds.
TEST_F(NavTest, CrowdGrowsWithItsAgentsAndKeepsTheirOrders) {
  NavCrowdSettings settings;
  settings.maxAgents = 300;
  settings.keepStoppedInCrowd = true;
  NavSystem::Configure(settings);
  NavMeshAgent* walker = Spawn({4, 0, 4}, "Walker");
  ASSERT_TRUE(walker->SetDestination({10, 0, 50}));
  RunUntil(0.5f, [] { return false; });
  const glm::vec3 before = walker->transform().position();
  std::vector<NavMeshAgent*> crowd;
  for (int i = 0; i < 320; ++i) crowd.push_back(Spawn({26.f + float(i % 8) * 1.5f, 0, 2.f + float(i / 8) * 1.2f}));
  EXPECT_EQ(NavSystem::CrowdAgents(), 300u) << "the cap";
  // 320 newcomers and the walker make 321 agents; with 300 places taken, 21 are left parked.
  EXPECT_EQ(NavSystem::ParkedAgents(), 21u);
  EXPECT_TRUE(RunUntil(1, [&] { return walker->hasPath(); })) << "its order was re-planned in the larger crowd";
  EXPECT_TRUE(RunUntil(30, [&] { return walker->remainingDistance() <= walker->stoppingDistance() + 0.5f; }));
  // Reaching the goal alone could be met by a wrong distance, so the walker must also have covered
  // real ground since the crowd grew.
  EXPECT_GT(glm::length(walker->transform().position() - before), 10.f);
}

// Many parked agents waking in one step grow the crowd in the middle of the
// walk: an agent walked before the growth is moved over and must still be
// written back in that very step.
TEST_F(NavTest, AWalkerKeepsPaceWhenTheCrowdGrowsAroundIt) {
  NavMeshAgent* walker = Spawn({4, 0, 4}, "Walker");
  ASSERT_TRUE(walker->SetDestination({10, 0, 50}));
  // Parks the 200 before they join: the nearest column is at x = 26, about 22 m from the focus and
  // well past the 8 m radius, while the walker is inside it.
  NavSystem::SetFocus({4, 0, 4}, 8);
  NavMeshAgent* last = nullptr;
  for (int i = 0; i < 200; ++i) last = Spawn({26.f + float(i % 8) * 1.5f, 0, 2.f + float(i / 8) * 1.2f});
  // The last one spawned gets an order, so that there is also a moving newcomer to check when the
  // crowd grows.
  ASSERT_TRUE(last->SetDestination({30, 0, 55}));
  RunUntil(0.5f, [] { return false; });
  ASSERT_EQ(NavSystem::CrowdAgents(), 1u);
  // Step 0 is the small crowd, step 1 the one in which it grows, and step 2 the first full step in
  // the larger crowd.
  for (int step = 0; step < 3; ++step) {
    const glm::vec3 before = walker->transform().position();
    if (step == 1) NavSystem::ClearFocus();  // the 200 come in at once
    Runtime::Tick(0.02);
    EXPECT_GT(glm::distance(walker->transform().position(), before), 0.01f) << "step " << step;
    // Exact equality on purpose. If the walker's result were lost in the growth, its transform
    // would lag one step behind the position the crowd holds.
    EXPECT_EQ(walker->transform().position(), walker->nextPosition()) << "step " << step;
    EXPECT_EQ(last->transform().position(), last->nextPosition()) << "a newcomer, step " << step;
  }
  EXPECT_EQ(NavSystem::CrowdAgents(), 201u);
}

TEST_F(NavTest, StoppedAgentsStandStillAndResume) {
  InEachStoppedCrowdMode([&](bool keep) {
    NavMeshAgent* a = Spawn({5, 0, 5});
    ASSERT_TRUE(a->SetDestination({5, 0, 55}));
    RunUntil(2, [] { return false; });
    EXPECT_GT(glm::length(a->velocity()), 1.0f);
    a->SetStopped(true);
    // Takes away the remaining speed, so the position read next is where the agent should stay;
    // braking distance would otherwise eat into the 0.05 m allowed.
    a->SetVelocity(glm::vec3(0));
    const glm::vec3 held = a->transform().position();
    RunUntil(2, [] { return false; });
    EXPECT_LT(glm::distance(a->transform().position(), held), 0.05f) << "stopped means no movement";
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(a->hasPath()) << "the order stands while stopped";
    // The modes differ in this count only: stopped agents keep their place in one and give it up
    // in the other. Everything else here must hold in both.
    EXPECT_EQ(NavSystem::CrowdAgents(), keep ? 1u : 0u);
    // The new goal is 5 m to the side of the old one, so the final position shows which order was
    // followed after resuming.
    EXPECT_TRUE(a->SetDestination({10, 0, 55})) << "orders are taken while stopped";
    a->SetStopped(false);
    EXPECT_EQ(NavSystem::CrowdAgents(), 1u);
    EXPECT_TRUE(RunUntil(30, [&] { return !a->pathPending() && a->remainingDistance() < 0.2f; }));
    EXPECT_LT(glm::distance(a->transform().position(), glm::vec3(10, 0, 55)), 0.3f);
    Destroy(a->gameObject());
    Runtime::Tick(0.02);
  });
}

// A flyer rises and lands through its base offset, often while stopped (out of
// the crowd): the ground under it must stay where it is.
TEST_F(NavTest, BaseOffsetMovesAStoppedAgentAndKeepsItsGround) {
  InEachStoppedCrowdMode([&](bool keep) {
    NavMeshAgent* a = Spawn({5, 0, 5});
    ASSERT_TRUE(a->isOnNavMesh());
    a->SetStopped(true);
    Runtime::Tick(0.02);
    const float ground = a->transform().position().y;  // the mesh's surface
    // Nineteen changes with no frame between them. If an offset were added to the ground height
    // instead of replacing the last one, the error would pile up and show at 9 m.
    for (float off = 0; off <= 9; off += 0.5f) a->SetBaseOffset(off);
    RunUntil(0.5f, [] { return false; });
    EXPECT_NEAR(a->transform().position().y, ground + 9, 0.05f) << "up in the air";
    a->SetBaseOffset(0);
    RunUntil(0.5f, [] { return false; });
    EXPECT_NEAR(a->transform().position().y, ground, 0.05f) << "landed on the ground, not under it";
    // Back in the crowd, the agent must walk at ground height, which shows that the offsets didn't
    // shift its mesh position.
    a->SetStopped(false);
    ASSERT_TRUE(a->SetDestination({10, 0, 10}));
    RunUntil(1, [] { return false; });
    EXPECT_NEAR(a->transform().position().y, ground, 0.3f);
    Destroy(a->gameObject());
    Runtime::Tick(0.02);
  });
}

TEST_F(NavTest, SpeedIsHonouredAndInstallingTwiceStepsOnce) {
  NavSystem::Install();  // a second install must not double the step
  NavMeshAgent* a = Spawn({5, 0, 5});
  a->SetSpeed(2);
  // At 100 m/s² the agent is at full speed after 0.02 s, so the distance is close to speed times
  // time: 2 m/s for 2 s is 4 m. Stepping twice per frame would give about 8 m and break the upper
  // limit.
  a->SetAcceleration(100);
  ASSERT_TRUE(a->SetDestination({5, 0, 55}));
  RunUntil(2, [] { return false; });
  const float moved = glm::distance(a->transform().position(), glm::vec3(5, 0, 5));
  EXPECT_GT(moved, 3.0f);
  EXPECT_LE(moved, 4.05f);
  // Facing follows the velocity (+Z here).
  EXPECT_GT(a->transform().forward().z, 0.9f);
}

TEST_F(NavTest, MovingTheTransformWarpsTheAgent) {
  NavMeshAgent* a = Spawn({5, 0, 5});
  ASSERT_TRUE(a->SetDestination({5, 0, 20}));
  Runtime::Tick(0.02);
  // Game code writes the transform directly, without Warp. The agent has to take this as its new
  // place and plan again to the old goal, instead of being pulled back to where the crowd had it.
  a->transform().SetPosition({40, 0, 10});
  EXPECT_TRUE(RunUntil(20, [&] { return !a->pathPending() && a->remainingDistance() < 0.2f; }));
  EXPECT_LT(glm::distance(a->transform().position(), glm::vec3(5, 0, 20)), 0.3f);
}

TEST_F(NavTest, FocusParksFarAgentsAndWakesThemNear) {
  NavMeshAgent* near = Spawn({10, 0, 10}, "Near");
  NavMeshAgent* far = Spawn({50, 0, 50}, "Far");
  NavSystem::SetFocus({10, 0, 10}, 15);
  Runtime::Tick(0.02);
  EXPECT_EQ(NavSystem::CrowdAgents(), 1u);
  EXPECT_EQ(NavSystem::ParkedAgents(), 1u);
  EXPECT_TRUE(far->isOnNavMesh()) << "parked agents are still on the mesh";
  // An order is accepted while parked but not carried out yet; it is the one that must run after
  // the focus moves.
  EXPECT_TRUE(far->SetDestination({50, 0, 40}));
  const glm::vec3 held = far->transform().position();
  RunUntil(2, [] { return false; });
  EXPECT_EQ(far->transform().position(), held) << "a parked agent does not move";
  EXPECT_EQ(far->velocity(), glm::vec3(0));

  // Swaps the roles: Far is now about 7 m from the focus and Near about 49 m. Far's goal at (50,
  // 40) is also 7 m away, so it isn't parked again on the way.
  NavSystem::SetFocus({45, 0, 45}, 15);
  Runtime::Tick(0.02);
  EXPECT_EQ(NavSystem::ParkedAgents(), 1u);
  EXPECT_TRUE(near->isOnNavMesh());
  EXPECT_TRUE(RunUntil(10, [&] { return !far->pathPending() && far->remainingDistance() < 0.2f; }))
      << "woken agents carry on with the order they were given while parked";
  NavSystem::ClearFocus();
  Runtime::Tick(0.02);
  EXPECT_EQ(NavSystem::CrowdAgents(), 2u);
}

// --- queries -----------------------------------------------------------------

TEST_F(NavTest, SamplePositionFindsPointsWithinItsDistanceOnly) {
  struct Case { glm::vec3 p; float maxDistance; bool found; };
  const Case cases[] = {
      {{10, 1, 10}, 2, true},     // 1 m above the ground
      {{10, 3, 10}, 2, false},    // 3 m above: beyond reach
      {{20, 0, 30}, 1, false},    // in the wall's hole
      {{20, 0, 30}, 4, true},     // its edge is 2.5 m off in x
      {{65, 6, 10}, 3, false},    // 5.5 m past the world's edge
      {{65, 6, 10}, 8, true},
      {{10, 0, 10}, 0, false},
      {{10, 0, 10}, NAN, false},
      {{NAN, 0, 10}, 5, false},
  };
  // The distance is a full 3D one and the limit is a hard one. Zero and NaN as the limit, or NaN
  // in the point, give no result instead of a wrong one.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z << " within " << c.maxDistance);
    auto hit = NavMesh::SamplePosition(c.p, c.maxDistance);
    ASSERT_EQ(hit.has_value(), c.found);
    if (!hit) continue;
    EXPECT_LE(hit->distance, c.maxDistance);
    EXPECT_NEAR(hit->distance, glm::distance(hit->position, c.p), 1e-4f);
    EXPECT_NEAR(hit->position.y, Ground(hit->position.x, hit->position.z), 0.4f);
    // The mesh keeps back from the wall by about the agent's radius, so a hit must be more than
    // the bare wall away; 0.3 m leaves room for the rounding to cells.
    EXPECT_FALSE(InsideWall(hit->position, 0.3f));
  }
}

TEST_F(NavTest, PathGoesAroundTheWall) {
  const NavPath path = NavMesh::CalculatePath({10, 0, 30}, {30, 0, 30});
  ASSERT_EQ(path.status, NavPath::Status::Complete);
  // Start, end and at least one bend. The points between the corners are sampled below, since
  // corners clear of the wall could still be joined by a line through it.
  ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the wall";
  // The wall's ends are 10 m to the side of the direct line, halfway along it. Going round takes
  // at least 2 x 14.1 = 28.3 m against 20 m straight, less 1 m of tolerance.
  EXPECT_GT(path.Length(), 2 * std::hypot(10.0f, 10.0f) - 1);
  for (size_t i = 1; i < path.corners.size(); ++i)
    for (float t = 0; t <= 1; t += 0.05f)
      EXPECT_FALSE(InsideWall(glm::mix(path.corners[i - 1], path.corners[i], t), 0.4f))
          << "keeps most of the agent radius clear";
  EXPECT_EQ(NavMesh::CalculatePath({10, 0, 30}, {500, 0, 30}).status, NavPath::Status::Invalid);
}

// --- build: cache and bad input ----------------------------------------------

TEST_F(NavTest, SecondBuildLoadsTheCacheWithTheSameMesh) {
  const auto dir = TempDir("cache");
  const NavBuildResult cold = NavMesh::Build(World(), dir);
  ASSERT_TRUE(cold);
  EXPECT_FALSE(cold.fromCache);
  ASSERT_TRUE(std::filesystem::exists(cold.cacheFile));
  const auto coldHit = NavMesh::SamplePosition({33, 1, 12}, 3);
  const NavPath coldPath = NavMesh::CalculatePath({10, 0, 30}, {56, 0, 30});

  const NavBuildResult warm = NavMesh::Build(World(), dir);
  ASSERT_TRUE(warm);
  EXPECT_TRUE(warm.fromCache);
  EXPECT_EQ(warm.tiles, cold.tiles);
  EXPECT_EQ(warm.polygons, cold.polygons);
  const auto warmHit = NavMesh::SamplePosition({33, 1, 12}, 3);
  ASSERT_TRUE(coldHit && warmHit);
  EXPECT_EQ(warmHit->position, coldHit->position);
  EXPECT_EQ(NavMesh::CalculatePath({10, 0, 30}, {56, 0, 30}).corners, coldPath.corners);

  // Any change of input is another key.
  NavBuildInput moved = World();
  moved.obstacles[0].position.x += 1;
  EXPECT_NE(NavMesh::InputHash(moved), NavMesh::InputHash(World()));
  // The hash covers what shapes the mesh. A thread count in it would make machines with different
  // settings miss a cache file that fits.
  NavBuildInput threads = World();
  threads.settings.buildThreads = 1;
  EXPECT_EQ(NavMesh::InputHash(threads), NavMesh::InputHash(World())) << "thread count is not part of the mesh";
  // The directory holds a good file for the unmoved world, and it must not be used for this one.
  EXPECT_FALSE(NavMesh::Build(moved, dir).fromCache);
}

TEST_F(NavTest, DamagedCacheFileIsRebuilt) {
  const auto dir = TempDir("damaged");
  const NavBuildResult first = NavMesh::Build(World(), dir);
  ASSERT_TRUE(first);
  const auto size = std::filesystem::file_size(first.cacheFile);
  // keep is the file length after the damage. Cases that only change bytes pass the full size, so
  // the resize leaves them as they are; the others cut the end off.
  struct Damage { const char* what; std::function<void(std::fstream&)> apply; uintmax_t keep; };
  const Damage damages[] = {
      {"flipped payload byte", [&](std::fstream& f) { f.seekp(std::streamoff(size / 2)); f.put('\x5a'); }, size},
      {"garbage magic", [](std::fstream& f) { f.seekp(0); f.write("NOTANAVM", 8); }, size},
      {"wrong version", [](std::fstream& f) { f.seekp(8); f.put('\x7f'); }, size},
      {"truncated", [](std::fstream&) {}, size - 100},
      {"header only", [](std::fstream&) {}, 40},
      {"empty", [](std::fstream&) {}, 0},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // The case before changed the file, so each one starts from a full, valid cache.
    ASSERT_TRUE(NavMesh::Build(World(), dir));  // a good file first
    {
      // The inner block closes the stream, which writes its buffer out before the file is resized
      // and read again.
      std::fstream f(first.cacheFile, std::ios::in | std::ios::out | std::ios::binary);
      d.apply(f);
    }
    std::filesystem::resize_file(first.cacheFile, d.keep);
    const int warnings = Log::warnings;
    const NavBuildResult r = NavMesh::Build(World(), dir);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r.fromCache);
    EXPECT_EQ(r.polygons, first.polygons);
    EXPECT_GT(Log::warnings, warnings) << "the rebuild is logged";
    EXPECT_EQ(std::filesystem::file_size(first.cacheFile), size) << "a good file replaces the damaged one";
    // The replacement must also load, which the size check alone can't tell.
    EXPECT_TRUE(NavMesh::Build(World(), dir).fromCache);
  }
}

TEST_F(NavTest, BadInputIsAnErrorAndLeavesNoMesh) {
  NavMeshAgent* a = Spawn({10, 0, 10});
  ASSERT_TRUE(a->isOnNavMesh());
  // Each case spoils one thing in a good world, so the refusal can be traced to that one change.
  struct Case { const char* what; std::function<void(NavBuildInput&)> spoil; };
  const Case cases[] = {
      {"empty", [](NavBuildInput& in) { in.vertices.clear(); in.indices.clear(); }},
      {"NaN vertex", [](NavBuildInput& in) { in.vertices[7].y = NAN; }},
      {"index past the end", [](NavBuildInput& in) { in.indices[4] = uint32_t(in.vertices.size()); }},
      {"half a triangle", [](NavBuildInput& in) { in.indices.pop_back(); }},
      {"NaN obstacle", [](NavBuildInput& in) { in.obstacles[0].radius = NAN; }},
      {"zero cell size", [](NavBuildInput& in) { in.settings.cellSize = 0; }},
      {"vertical slope limit", [](NavBuildInput& in) { in.settings.agentMaxSlope = 90; }},
      {"no walkable area", [](NavBuildInput& in) {  // one wall standing upright
         in.vertices = {{0, 0, 0}, {0, 5, 0}, {5, 0, 0}, {5, 5, 0}};
         in.indices = {0, 1, 2, 2, 1, 3};
       }},
      {"all covered by an obstacle", [](NavBuildInput& in) {
         // Reaches from -10 to 70 m in x and z and from -5 to 35 m in height, so it covers the
         // whole world including the top of the ramp at 6 m.
         in.obstacles = {NavObstacle::Box({30, -5, 30}, {40, 40}, 40)};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with a good mesh and the agent on it. The checks after the failed build
    // then show that the old mesh was removed, not that there was none.
    ASSERT_TRUE(NavMesh::Build(World()));
    ASSERT_TRUE(a->isOnNavMesh());
    NavBuildInput in = World();
    c.spoil(in);
    const int errors = Log::errors;
    const NavBuildResult r = NavMesh::Build(in);
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
    // Exactly one more error: a bad build is logged, and it is logged once.
    EXPECT_EQ(Log::errors, errors + 1);
    EXPECT_FALSE(NavMesh::IsBuilt());
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->SetDestination({20, 0, 20}));
    EXPECT_FALSE(NavMesh::SamplePosition({10, 0, 10}, 5));
    Runtime::Tick(0.02);  // the game keeps running
  }
}

}  // namespace
