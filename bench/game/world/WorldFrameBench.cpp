// A headless world frame with every region filled ×1, ×3, ×10 and ×33: the
// bot plays in XLY while the rest of the world lives on. Reports the median
// and the 99th percentile of the frame time and the counts behind them
// (enemies, agents in the crowd, parked agents), and two ratios:
//   vs_x3      this size's median over the ×3 median (linear growth: the
//              enemy ratio, printed beside it as enemies_vs_x3);
//   vs_bare    the whole frame over the bare middleware doing the same work,
//              like for like: the median of the live frames that ran one
//              fixed step (step_frame_ms) over the median of one bare step
//              (bare_ms): the crowd's agents copied into a bare dtCrowd
//              (same mesh, parameters, targets and avoidance settings) and
//              the world's collision objects copied into a bare Bullet world
//              (same shapes, poses and broadphase masks; those the live
//              world moved over half a second moved every step, counted
//              as bare_moving), both stepped at the fixed rate in blocks
//              between the live frames.
// And the world's cold load.
//
//   build-*/bench/game/world/bench_world --benchmark_filter=WorldFrame
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/game/world/BenchClock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/internal/World.h"
#include "game/enemies/EnemyAi.h"
#include "game/rules/Protection.h"
#include "game/enemies/EnemyBorn.h"
#include "game/player/PlayerCtrl.h"
#include "tools/autoplay/AutoPlay.h"
#include "game/scenes/Game.h"
#include "tools/scenario/Scenario.h"
#include "bench/game/world/WorldSetup.h"

namespace yishou {
namespace {

using bench::Clock;
using bench::Ms;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Boots the game, goes to the world with a cub and fills every spawner,
// each holding `multiplier` times its quota. The cub is kept invulnerable
// (re-set each frame, as panels clear the flag): at ×33 its home region
// kills it during the fill, and the restart would measure a fresh, empty
// world. Enemies still chase and bite; only the damage is skipped.
void FillWorld(int multiplier) {
  // The bot's last stick from the size before is still held and would walk
  // the new cub on its first frame: each size starts from the same world.
  Input::Reset();
  GameOptions o;
  o.installTools = Scenario::Install;  // the scenario vocabulary
  o.headless = true;
  o.memoryStore = true;
  o.seed = 7;
  Game::Boot(o);
  Runtime::AddHook(Hook::Input, HookOrder::Late, [] {
    if (PlayerCtrl::Instance()) rules::Protection::Hold(rules::Guard::Debug);
  });
  bench::EnterWorldWithACub();
  AutoPlay::Begin();
  Scenario::AdvanceFrames(2);
  for (GameObject* go : GameObject::All())
    if (auto* b = go->GetComponent<EnemyBorn>()) {
      for (EnemyCount& c : b->enemyBorn) c.maxCount *= multiplier;
      b->InitEnemy();
    }
  Scenario::AdvanceSeconds(0.06 * 16 * multiplier);  // 0.05 s an enemy, the largest spawner's worth
}

// --- the bare middleware pair ---

// The live crowd's agents, with their parameters and targets, in a crowd of
// their own on the same mesh.
struct BareCrowd {
  dtCrowd* crowd = nullptr;
  std::vector<std::pair<dtPolyRef, glm::vec3>> targets;  // per bare agent

  BareCrowd() {
    const auto& s = navdetail::S();
    if (!s.crowd) return;
    std::vector<const dtCrowdAgent*> live;
    for (int i = 0; i < s.crowd->getAgentCount(); ++i)
      if (const dtCrowdAgent* a = s.crowd->getAgent(i); a && a->active) live.push_back(a);
    crowd = dtAllocCrowd();
    crowd->init(std::max<int>(int(live.size()), 1), s.crowdSettings.maxAgentRadius, s.mesh);
    navdetail::UseLowQualityAvoidance(crowd);
    for (const dtCrowdAgent* a : live) {
      int id = crowd->addAgent(a->npos, &a->params);
      if (id < 0) continue;
      targets.push_back({a->targetRef, navdetail::G(a->targetPos)});
      if (a->targetRef) crowd->requestMoveTarget(id, a->targetRef, a->targetPos);
    }
  }
  ~BareCrowd() { dtFreeCrowd(crowd); }

  void Step(float dt, int step) {
    if (!crowd) return;
    // Chasers re-issue their orders a few times a second.
    if (step % 10 == 0)
      for (int i = 0; i < int(targets.size()); ++i)
        if (targets[i].first) crowd->requestMoveTarget(i, targets[i].first, &targets[i].second.x);
    crowd->update(dt, nullptr);
  }
};

// A copy of one of the world's primitive shapes: the live world frees a
// collider's shape when the collider goes (an eaten beast) while the bare
// world still steps. The terrain, which stays for the whole scene, is shared.
btCollisionShape* OwnShape(btCollisionShape* s, std::vector<std::unique_ptr<btCollisionShape>>& owned) {
  btCollisionShape* copy = nullptr;
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: copy = new btBoxShape(static_cast<btBoxShape*>(s)->getHalfExtentsWithMargin()); break;
    case SPHERE_SHAPE_PROXYTYPE: copy = new btSphereShape(static_cast<btSphereShape*>(s)->getRadius()); break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<btCapsuleShape*>(s);
      const float r = c->getRadius(), h = 2 * c->getHalfHeight();
      if (c->getUpAxis() == 0) copy = new btCapsuleShapeX(r, h);
      else if (c->getUpAxis() == 2) copy = new btCapsuleShapeZ(r, h);
      else copy = new btCapsuleShape(r, h);
      break;
    }
    default: return s;
  }
  copy->setMargin(s->getMargin());
  owned.emplace_back(copy);
  return copy;
}

// Which of the live world's collision objects moved over a few frames: a
// beast's body is no Bullet kinematic object (it has no rigid body; its
// transform moves it), so the flag alone would leave hundreds unmoved.
using Moved = std::unordered_set<const btCollisionObject*>;
Moved WatchMoves(int frames) {
  const btCollisionWorld& w = PhysicsWorld::Get().world();
  std::unordered_map<const btCollisionObject*, btVector3> before;
  for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
    const btCollisionObject* o = w.getCollisionObjectArray()[i];
    before[o] = o->getWorldTransform().getOrigin();
  }
  Scenario::AdvanceFrames(frames);
  Moved moved;
  for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
    const btCollisionObject* o = w.getCollisionObjectArray()[i];
    auto it = before.find(o);
    if (o->isKinematicObject() || (it != before.end() && it->second != o->getWorldTransform().getOrigin())) moved.insert(o);
  }
  return moved;
}

// The world's collision objects (primitive shapes copied, poses and masks
// copied) in a bare dynamics world; those the live world moves walk a small
// circle each step.
struct BareBullet {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<std::pair<btCollisionObject*, btVector3>> moving;

  explicit BareBullet(const Moved& moved) {
    btCollisionWorld& src = PhysicsWorld::Get().world();
    for (int i = 0; i < src.getNumCollisionObjects(); ++i) {
      const btCollisionObject* o = src.getCollisionObjectArray()[i];
      auto copy = std::make_unique<btCollisionObject>();
      copy->setCollisionShape(OwnShape(const_cast<btCollisionShape*>(o->getCollisionShape()), shapes));
      copy->setWorldTransform(o->getWorldTransform());
      copy->setCollisionFlags(o->getCollisionFlags());
      const btBroadphaseProxy* p = o->getBroadphaseHandle();
      world.addCollisionObject(copy.get(), p ? p->m_collisionFilterGroup : -1, p ? p->m_collisionFilterMask : -1);
      if (moved.count(o)) moving.push_back({copy.get(), o->getWorldTransform().getOrigin()});
      objects.push_back(std::move(copy));
    }
  }
  ~BareBullet() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }

  int Step(float dt, int step) {
    const float a = float(step) * 0.05f;
    for (auto& [o, home] : moving) {
      btTransform t = o->getWorldTransform();
      t.setOrigin(home + btVector3(std::cos(a), 0, std::sin(a)) * 0.5f);
      o->setWorldTransform(t);
      world.updateSingleAabb(o);
    }
    world.stepSimulation(dt, 0);
    int touching = 0;  // what the trigger pass reads
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
      touching += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
    return touching;
  }
};

// The bare pair, stepped at the fixed rate beside the live world: a few
// steps after every block of live frames, so that the machine's drift in
// speed (a shared host's speed wanders by a fifth from second to second)
// falls on both sides of the ratio alike.
struct BarePair {
  BareCrowd crowd;
  BareBullet bullet;
  int step = 0;
  std::vector<double> ms;
  explicit BarePair(const Moved& moved) : bullet(moved) {
    for (; step < 50; ++step) Step();  // paths planned, pairs found
  }
  void Step() {
    const float dt = Time::fixedDeltaTime;
    crowd.Step(dt, step);
    benchmark::DoNotOptimize(bullet.Step(dt, step));
  }
  void Measure(int steps) {
    for (int i = 0; i < steps; ++i, ++step) {
      auto t0 = Clock::now();
      Step();
      ms.push_back(Ms(t0, Clock::now()));
    }
  }
  double StepMs() const { return Median(ms); }
};

std::map<int, double>& MedianBySize() {
  static std::map<int, double> m;
  return m;
}
std::map<int, double>& EnemiesBySize() {
  static std::map<int, double> m;
  return m;
}

// The measured frame, kept out of line so that an instruction count can be
// limited to it: valgrind --tool=callgrind --toggle-collect='*MeasuredFrame*'
[[gnu::noinline]] void MeasuredFrame() { Runtime::Tick(1.0 / 60); }

void WorldFrame(benchmark::State& state) {
  const int size = int(state.range(0));
  FillWorld(size);
  Scenario::AdvanceSeconds(2);  // settle: paths planned, first chases under way
  BarePair bare(WatchMoves(30));  // copied from the settled world
  std::vector<double> ms, oneStep;  // every frame; the frames that ran exactly one fixed step
  const double fixedFrom = Time::fixedTime;
  for (auto _ : state) {
    const double stepsFrom = Time::fixedTime;
    auto t0 = Clock::now();
    MeasuredFrame();
    ms.push_back(Ms(t0, Clock::now()));
    if (std::lround((Time::fixedTime - stepsFrom) / Time::fixedDeltaTime) == 1) oneStep.push_back(ms.back());
    if (ms.size() % 50 == 0) bare.Measure(13);  // about 300 bare steps over the 1200 frames
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double oneStepMedian = Median(oneStep);
  const double enemies = double(EnemyAi::All().size());
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["enemies"] = enemies;
  // Fixed steps a measured frame carried on average: below the 0.83 of a
  // 1/60 s frame while a bite's hit-stop slows game time.
  state.counters["steps"] = (Time::fixedTime - fixedFrom) / Time::fixedDeltaTime / double(ms.size());
  state.counters["crowd"] = double(NavSystem::CrowdAgents());
  state.counters["parked"] = double(NavSystem::ParkedAgents());
  // Like for like: a live frame that ran one fixed step against one bare
  // step (a frame's steps vary, 0.83 on average and fewer under hit-stop).
  const double bareMs = bare.StepMs();
  state.counters["step_frame_ms"] = oneStepMedian;
  state.counters["bare_ms"] = bareMs;
  state.counters["bare_moving"] = double(bare.bullet.moving.size());
  state.counters["vs_bare"] = bareMs > 0 ? oneStepMedian / bareMs : 0;
  MedianBySize()[size] = median;
  EnemiesBySize()[size] = enemies;
  if (MedianBySize().count(3) && size != 3) {
    state.counters["vs_x3"] = median / MedianBySize()[3];
    state.counters["enemies_vs_x3"] = enemies / EnemiesBySize()[3];
  }
  Game::Shutdown();
}
BENCHMARK(WorldFrame)->Arg(1)->Arg(3)->Arg(10)->Arg(33)->Iterations(1200)->Unit(benchmark::kMillisecond);

// Building the world scene from content, navigation mesh included (the
// benchmark keeps no files, so the mesh is built cold every time).
void WorldLoadCold(benchmark::State& state) {
  GameOptions o;
  o.installTools = Scenario::Install;  // the scenario vocabulary
  o.headless = true;
  o.memoryStore = true;
  Game::Boot(o);
  Scenario::AdvanceSeconds(3);
  for (auto _ : state) {
    SceneManager::LoadScene(2);
    Scenario::AdvanceFrames(1);
  }
  state.counters["objects"] = double(GameObject::All().size());
  Game::Shutdown();
}
BENCHMARK(WorldLoadCold)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace yishou
