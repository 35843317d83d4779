// A headless world frame with every region filled, and with ten times as
// many enemies: the bot plays in XLY while the rest of the world lives on.
// Reports the median and the 99th percentile of the frame time, and the
// counts behind them (enemies, agents in the crowd); and the world's load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/nav/NavSystem.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/enemies/EnemyAi.h"
#include "game/enemies/EnemyBorn.h"
#include "game/scenes/AutoPlay.h"
#include "game/scenes/Game.h"
#include "game/scenes/Scenario.h"

namespace yishou {
namespace {

// Boots the game, goes to the world with a cub and fills every spawner,
// each holding `multiplier` times its quota.
void FillWorld(int multiplier) {
  GameOptions o;
  o.headless = true;
  o.memoryStore = true;
  o.seed = 7;
  Game::Boot(o);
  Scenario::AdvanceSeconds(3);
  PlayerTable& t = PlayerTable::Instance();
  t.stateType = 0;
  t.InitPlayerData(0, 0);
  Write(keys::isHaveRole, 1);
  SceneManager::LoadScene(2);
  AutoPlay::Begin();
  Scenario::AdvanceFrames(2);
  for (GameObject* go : GameObject::All())
    if (auto* b = go->GetComponent<EnemyBorn>()) {
      for (EnemyCount& c : b->enemyBorn) c.maxCount *= multiplier;
      b->InitEnemy();
    }
  Scenario::AdvanceSeconds(0.06 * 16 * multiplier);  // 0.05 s an enemy, the largest spawner's worth
}

void WorldFrame(benchmark::State& state) {
  FillWorld(int(state.range(0)));
  Scenario::AdvanceSeconds(2);  // settle: paths planned, first chases under way
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Runtime::Tick(1.0 / 60);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["enemies"] = double(EnemyAi::All().size());
  state.counters["crowd"] = double(NavSystem::CrowdAgents());
  state.counters["parked"] = double(NavSystem::ParkedAgents());
  Game::Shutdown();
}
BENCHMARK(WorldFrame)->Arg(1)->Arg(10)->Iterations(1200)->Unit(benchmark::kMillisecond);

// Building the world scene from content, navigation mesh included (the
// benchmark keeps no files, so the mesh is built cold every time).
void WorldLoadCold(benchmark::State& state) {
  GameOptions o;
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
