// Navigation costs on a 600 x 600 m rolling terrain (sine hills, 1 m grid,
// scattered rock cylinders): the tiled build cold on one and two threads, the
// cached load, and one fixed step of a crowd chasing a moving target, through
// NavMeshAgent components and through a bare dtCrowd doing the same work
// (same mesh, parameters and retarget cadence), so that the ratio is the
// component's overhead. Stopped and parked crowds show what idle agents cost.
// The bare crowd reads the live mesh through engine/nav's private header.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavSystem.h"

using namespace yishou;

namespace {

constexpr float kWorld = 600;
constexpr int kRetargetEvery = 10;  // steps between a chaser's SetDestination (0.2 s)
constexpr int kWarmup = 50;         // steps before timing: first paths planned, crowd under way
const glm::vec3 kCentre(300, 0, 300);

float Height(float x, float z) {
  return 4 * std::sin(x / 37) * std::cos(z / 29) + 2 * std::sin(x / 13 + z / 17);
}

const NavBuildInput& Terrain() {
  static const NavBuildInput in = [] {
    NavBuildInput t;
    const int n = int(kWorld);
    t.vertices.reserve(size_t(n + 1) * (n + 1));
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) t.vertices.push_back({float(i), Height(float(i), float(j)), float(j)});
    auto v = [n](int i, int j) { return uint32_t(i * (n + 1) + j); };
    t.indices.reserve(size_t(n) * n * 6);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (uint32_t k : {v(i, j), v(i, j + 1), v(i + 1, j), v(i + 1, j), v(i, j + 1), v(i + 1, j + 1)})
          t.indices.push_back(k);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(10, kWorld - 10);
    for (int k = 0; k < 300; ++k) {
      const float x = u(rng), z = u(rng);
      t.obstacles.push_back(NavObstacle::Cylinder({x, Height(x, z), z}, 1.5f, 3));
    }
    t.settings.cellSize = 0.5f;
    t.settings.tileSize = 128;
    return t;
  }();
  return in;
}

std::filesystem::path CacheDir() {
  return std::filesystem::temp_directory_path() / "yishou-nav-bench";
}

void EnsureMesh() {
  if (!NavMesh::IsBuilt()) NavMesh::Build(Terrain(), CacheDir());
}

void BM_BuildCold(benchmark::State& state) {
  NavBuildInput in = Terrain();
  in.settings.buildThreads = int(state.range(0));
  NavBuildResult r;
  for (auto _ : state) r = NavMesh::Build(in);
  state.counters["tiles"] = r.tiles;
  state.counters["polys"] = r.polygons;
}
BENCHMARK(BM_BuildCold)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_LoadCached(benchmark::State& state) {
  NavMesh::Build(Terrain(), CacheDir());  // make sure the file exists
  NavBuildResult r;
  for (auto _ : state) r = NavMesh::Build(Terrain(), CacheDir());
  state.counters["fromCache"] = r.fromCache;
}
BENCHMARK(BM_LoadCached)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_InputHash(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(NavMesh::InputHash(Terrain()));
}
BENCHMARK(BM_InputHash)->Unit(benchmark::kMillisecond);

// --- crowds ------------------------------------------------------------------

std::vector<glm::vec3> Starts(int n) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> ang(0, 6.2831853f), rad(0, 1);
  std::vector<glm::vec3> out;
  for (int i = 0; i < n; ++i) {
    const float a = ang(rng), r = 100 * std::sqrt(rad(rng));
    const float x = kCentre.x + r * std::cos(a), z = kCentre.z + r * std::sin(a);
    out.push_back({x, Height(x, z), z});
  }
  return out;
}

glm::vec3 Target(int step) {
  const float a = step * 0.02f / 30;  // 1 m/s around a 30 m circle
  const float x = kCentre.x + 30 * std::cos(a), z = kCentre.z + 30 * std::sin(a);
  return {x, Height(x, z), z};
}

// A chaser that re-aims at the target every kRetargetEvery steps, staggered.
class Chaser : public Component {
 public:
  int phase = 0;
  NavMeshAgent* agent = nullptr;
  static inline int step = 0;
  static inline bool ordering = true;
  void FixedUpdate() override {
    if (ordering && (step + phase) % kRetargetEvery == 0) agent->SetDestination(Target(step));
  }
};

enum class Mode { Chase, Stopped, StoppedInCrowd, Parked };

void RunAgents(benchmark::State& state, Mode mode) {
  EnsureMesh();
  Runtime::Reset();
  NavCrowdSettings settings;
  settings.keepStoppedInCrowd = mode == Mode::StoppedInCrowd;
  NavSystem::Configure(settings);
  NavSystem::Install();
  const int n = int(state.range(0));
  Chaser::step = 0;
  std::vector<Chaser*> chasers;
  for (const glm::vec3& p : Starts(n)) {
    GameObject* g = GameObject::Create("Chaser");
    g->transform().SetPosition(p);
    auto* c = g->AddComponent<Chaser>();
    c->agent = g->AddComponent<NavMeshAgent>();
    c->phase = int(chasers.size());
    if (mode == Mode::Stopped || mode == Mode::StoppedInCrowd) c->agent->SetStopped(true);
    chasers.push_back(c);
  }
  if (mode == Mode::Parked) NavSystem::SetFocus({-1000, 0, -1000}, 10);
  // Idle agents get no orders: what they cost themselves is the question.
  Chaser::ordering = mode == Mode::Chase;
  for (int i = 0; i < kWarmup; ++i) {
    Runtime::Tick(0.02);
    ++Chaser::step;
  }
  for (auto _ : state) {
    Runtime::Tick(0.02);  // one fixed step
    ++Chaser::step;
  }
  state.counters["inCrowd"] = double(NavSystem::CrowdAgents());
  Runtime::Reset();
  NavSystem::Configure({});
}

void BM_AgentsChase(benchmark::State& state) { RunAgents(state, Mode::Chase); }
void BM_AgentsStopped(benchmark::State& state) { RunAgents(state, Mode::Stopped); }
void BM_AgentsStoppedInCrowd(benchmark::State& state) { RunAgents(state, Mode::StoppedInCrowd); }
void BM_AgentsParked(benchmark::State& state) { RunAgents(state, Mode::Parked); }

void BM_BareCrowdChase(benchmark::State& state) {
  EnsureMesh();
  auto& s = navdetail::S();
  const int n = int(state.range(0));
  const NavCrowdSettings& cs = NavSystem::settings();
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(cs.maxAgents, cs.maxAgentRadius, s.mesh);
  navdetail::UseLowQualityAvoidance(crowd);  // the same settings as the component
  dtCrowdAgentParams p{};
  p.radius = 0.5f;
  p.height = 2;
  p.maxAcceleration = 8;
  p.maxSpeed = 3.5f;
  p.collisionQueryRange = 4;
  p.pathOptimizationRange = 15;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  std::vector<int> ids;
  for (const glm::vec3& start : Starts(n)) {
    dtPolyRef ref;
    float pt[3];
    s.query->findNearestPoly(&start.x, &cs.placementHalfExtents.x, &s.filter, &ref, pt);
    ids.push_back(crowd->addAgent(pt, &p));
  }
  int step = 0;
  auto stepOnce = [&] {
    const glm::vec3 target = Target(step);
    for (int i = 0; i < n; ++i) {
      if ((step + i) % kRetargetEvery != 0) continue;
      dtPolyRef ref;
      float pt[3];
      s.query->findNearestPoly(&target.x, &cs.destinationHalfExtents.x, &s.filter, &ref, pt);
      crowd->requestMoveTarget(ids[i], ref, pt);
    }
    crowd->update(0.02f, nullptr);
    ++step;
  };
  for (int i = 0; i < kWarmup; ++i) stepOnce();
  for (auto _ : state) stepOnce();
  dtFreeCrowd(crowd);
}

// Same number of steps everywhere, so that both crowds are timed in the same state.
#define CROWD_ARGS \
  ->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true)
BENCHMARK(BM_AgentsChase) CROWD_ARGS;
BENCHMARK(BM_BareCrowdChase) CROWD_ARGS;
BENCHMARK(BM_AgentsStopped) CROWD_ARGS;
BENCHMARK(BM_AgentsStoppedInCrowd) CROWD_ARGS;
BENCHMARK(BM_AgentsParked) CROWD_ARGS;

}  // namespace
