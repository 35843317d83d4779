// The window frame where a player spends it: one whole autoplayed game
// (seed 1, menu to win panel, fixed 1/60 s frames) in a real window at
// 1280×720, drawn in short windows spread over the game and fast-forwarded
// (nothing drawn) in between, each drawn frame classed by what shows: the
// main world and each realm, and of those frames the heavy fights (in the
// main world at least four living enemies within 15 m, in a realm the boss
// alive within 20 m; drawn more often, as they come and go quickly). Right after each game frame the same frame's 3D content is
// drawn again by GlFloor, the least a GL program must do to show it, so both
// sides meet the host's drift in speed alike.
//
//   WindowScene/<scene>  median_ms, p99_ms (input, the game, the swap),
//                        floor_ms, floor_p99_ms, vs_floor (median over the
//                        floor's median), frames, triangles, batches (the
//                        3D draws, the floor's too), draws (the game's GL
//                        draw calls, interface included), each a mean a
//                        frame; cpu_ms and floor_cpu_ms (CPU time of every
//                        thread, the rasteriser's included, a frame: steadier
//                        than wall time on a shared host) and cpu_vs_floor;
//                        for the world and the realms capped_fps:
//                        five seconds played as the game's own loop plays
//                        them (real frame times, the window's 60 fps cap),
//                        frames over seconds.
//
// The render scale stays whole (the floor draws every pixel). Environment:
// YISHOU_BENCH_SPACING scales the game time between drawn windows (default
// 1; 0.5 draws twice as often), YISHOU_BENCH_SEED picks another game,
// YISHOU_BENCH_SHOTS=DIR saves each scene's first measured frame there,
// YISHOU_BENCH_ATLAS=0 draws the interface with a texture per image (the
// draws the interface atlas saves, in a run of the same build),
// YISHOU_BENCH_QUALITY=high plays at the High preset (default Low).
//
//   scripts/bench-window [CORES]   (xvfb-run; CORES through taskset)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <time.h>

#include "bench/game/world/BenchClock.h"
#include "bench/game/world/GlFloor.h"
#include "bench/game/world/WorldSetup.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Lighting.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/EnemyAi.h"
#include "game/player/PlayerCtrl.h"
#include "tools/autoplay/AutoPlay.h"
#include "game/scenes/Game.h"
#include "tools/scenario/Scenario.h"
#include "game/world/SceneCtrl.h"

namespace yishou {
namespace {

using bench::Clock;
using bench::Ms;
using bench::ProcessCpuMs;

const char* const kScenes[] = {"world",  "world_fight",  "desert",  "desert_fight", "forest",
                               "forest_fight", "volcano", "volcano_fight", "sea", "sea_fight"};
const char* const kRealms[4] = {"desert", "forest", "volcano", "sea"};

struct SceneStats {
  std::vector<double> game, floor;
  double gameCpu = 0, floorCpu = 0;  // ms of CPU over every thread, the rasteriser's included
  double triangles = 0, batches = 0, draws = 0;
  int cappedFrames = 0;
  double cappedSeconds = 0;
};

// The GL back end, drawing only while the bench wants a picture: in between
// it stands for a headless back end (nothing gathered, no interface list).
class SwitchedBackend : public RenderBackend {
 public:
  std::unique_ptr<GlBackend> gl = std::make_unique<GlBackend>();
  bool on = false;
  const char* name() const override { return "gl"; }
  void Draw(const RenderFrame& f) override {
    if (on) gl->Draw(f);
  }
  Image ReadPixels() override { return gl->ReadPixels(); }
  bool wantsFrames() const override { return on; }
};
SwitchedBackend* gSwitched = nullptr;

void DrawFrames(bool on) {
  gSwitched->on = on;
  DrawList2D::overlayWanted = on;
}

// What the frame shows; empty outside the world scene.
std::string Classify() {
  SceneCtrl* sc = SceneCtrl::Instance();
  PlayerCtrl* p = PlayerCtrl::Instance();
  if (SceneManager::activeSceneIndex() != 2 || !sc || !p) return {};
  const glm::vec3 at = p->transform().position();
  const Handle<GameObject>* realms[4] = {&sc->DesertScene, &sc->ForestScene, &sc->VolcanoScene, &sc->SeaScene};
  for (int i = 0; i < 4; ++i) {
    GameObject* root = realms[i]->Get();
    if (!root || !root->activeSelf()) continue;
    bool fight = false;
    for (BossAI* b : BossAI::All())
      if (b->gameObject()->activeInHierarchy() && b->currentEnemyInfo.hp > 0 && b->transform().IsChildOf(&root->transform()))
        fight = fight || glm::distance(at, b->transform().position()) < 20;
    for (EnemyAi* e : EnemyAi::All())
      if (e->enemyType == EnemyType::巨鲲 && e->gameObject()->activeInHierarchy() && e->currentEnemyInfo.hp > 0)
        fight = fight || glm::distance(at, e->transform().position()) < 20;
    return std::string(kRealms[i]) + (fight ? "_fight" : "");
  }
  int near = 0;
  for (EnemyAi* e : EnemyAi::All())
    if (e->gameObject()->activeInHierarchy() && e->currentEnemyInfo.hp > 0 && glm::distance(at, e->transform().position()) < 15)
      ++near;
  return near >= 4 ? "world_fight" : "world";
}

std::string TopScene(const std::string& scene) { return scene.substr(0, scene.find('_')); }

std::map<std::string, SceneStats>& Results() {
  static std::map<std::string, SceneStats> r;
  return r;
}
std::string gFailure;

// One frame of the game as the bench draws it, then the floor's of the same content.
void MeasuredFrame(Window& w, bench::GlFloor& floor, std::vector<SceneStats*> into, bool counted) {
  const double c0 = ProcessCpuMs();
  const auto t0 = Clock::now();
  w.PumpEvents();
  Runtime::Tick(1.0 / 60);
  w.Present();
  const auto t1 = Clock::now();
  const double c1 = ProcessCpuMs();
  const RenderFrame& f = RenderSystem::lastFrame();
  floor.Draw(f);
  w.Present();
  const auto t2 = Clock::now();
  const double c2 = ProcessCpuMs();
  if (!counted) return;
  for (SceneStats* s : into) {
    s->game.push_back(Ms(t0, t1));
    s->floor.push_back(Ms(t1, t2));
    s->gameCpu += c1 - c0;
    s->floorCpu += c2 - c1;
    s->triangles += f.triangles;
    s->batches += double(f.batches.size());
    s->draws += gSwitched->gl->drawCalls();
  }
}

// Five seconds as the game's own loop runs them: real frame times, the cap.
void CappedSeconds(Window& w, SceneStats& s) {
  w.capFrames = true;
  auto last = Clock::now();
  const auto start = last;
  int frames = 0;
  while (Ms(start, Clock::now()) < 5000) {
    w.PumpEvents();
    const auto now = Clock::now();
    Runtime::Tick(std::chrono::duration<double>(now - last).count());
    last = now;
    w.Present();
    ++frames;
  }
  s.cappedFrames = frames;
  s.cappedSeconds = Ms(start, Clock::now()) / 1000;
  w.capFrames = false;
}

void PlayTheGame() {
  WindowOptions wo;
  wo.width = 1280;
  wo.height = 720;
  std::string err;
  auto w = Window::Open(wo, &err);
  if (!w) {
    gFailure = "no display: " + err;
    return;
  }
  w->capFrames = false;
  if (const char* atlas = std::getenv("YISHOU_BENCH_ATLAS")) RenderSettings::overlayAtlas = std::atoi(atlas) != 0;
  GameOptions o;
  o.installTools = Scenario::Install;  // the scenario vocabulary
  o.memoryStore = true;
  o.seed = std::getenv("YISHOU_BENCH_SEED") ? std::strtoull(std::getenv("YISHOU_BENCH_SEED"), nullptr, 10) : 1;
  o.installRenderer = [] {
    auto b = std::make_unique<SwitchedBackend>();
    gSwitched = b.get();
    RenderSystem::Install(std::move(b));
  };
  if (std::string why = Game::Boot(o); !why.empty()) {
    gFailure = why;
    return;
  }
  bench::GlFloor floor;
  if (!floor.ok()) {
    gFailure = "the floor's shaders did not build";
    return;
  }
  Scenario::frameTime = 1.0 / 60;
  bench::UseBenchQuality();
  DrawFrames(false);
  Handle<AutoPlay> bot(AutoPlay::Begin());
  const double spacing = std::getenv("YISHOU_BENCH_SPACING") ? std::atof(std::getenv("YISHOU_BENCH_SPACING")) : 1;
  constexpr int kWindow = 60, kWarm = 3;  // frames drawn a window, the first few not counted
  std::map<std::string, double> since;    // game seconds in a scene since its last window
  std::map<std::string, double> shownFor;  // seconds the top scene has shown without a break
  std::string window, lastTop;  // the window's scene, empty between windows
  int windowFrame = 0;
  while (Time::time < 3 * 3600) {
    AutoPlay* b = bot.Get();
    if (!b || b->won) break;
    const std::string scene = Classify();
    const std::string top = scene.empty() ? "" : TopScene(scene);
    shownFor[top] = top == lastTop ? shownFor[top] + 1.0 / 60 : 0;
    lastTop = top;
    // A window of the scene as a whole every half minute in the main world
    // and every few seconds in a realm, so that its frames weigh by time
    // played; and, as fights come and go quickly, one of the fight alone
    // every few seconds while one is on (counted in the fight only).
    const bool fight = scene != top;
    const bool wholeWindow = window.find('_') == std::string::npos;  // not a fight's
    if (!window.empty() && window != (wholeWindow ? top : scene)) window.clear();
    if (window.empty() && !scene.empty()) {
      if ((since[top] += 1.0 / 60) >= spacing * (top == "world" ? 30 : 4)) window = top;
      else if (fight && (since[scene] += 1.0 / 60) >= spacing * 4) window = scene;
      if (!window.empty()) {
        since[window] = 0;
        windowFrame = 0;
      }
    }
    // The world ten minutes in, each realm five seconds in: played capped once.
    const bool capNow = !scene.empty() && Results()[top].cappedFrames == 0 && shownFor[top] > 5 &&
                        (top != "world" || Time::time > 600);
    if (capNow) {
      QualitySettings::minRenderScale = QualitySettings::renderScale = 1;
      DrawFrames(true);
      CappedSeconds(*w, Results()[top]);
      DrawFrames(false);
      window.clear();
      continue;
    }
    if (window.empty()) {
      Runtime::Tick(1.0 / 60);
      continue;
    }
    QualitySettings::minRenderScale = QualitySettings::renderScale = 1;
    DrawFrames(true);
    std::vector<SceneStats*> into{&Results()[scene]};
    if (window == top && fight) into.push_back(&Results()[top]);
    MeasuredFrame(*w, floor, into, windowFrame >= kWarm);
    if (const char* dir = std::getenv("YISHOU_BENCH_SHOTS"); dir && windowFrame == kWarm && into[0]->game.size() == 1)
      RenderSystem::Screenshot(std::string(dir) + "/" + scene + ".png");
    DrawFrames(false);
    if (++windowFrame >= kWindow) window.clear();
  }
  Game::Shutdown();
  RenderSystem::Shutdown();
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

void WindowScene(benchmark::State& state, std::string scene) {
  static bool played = false;
  if (!played) {
    played = true;
    PlayTheGame();
  }
  if (!gFailure.empty()) {
    state.SkipWithError(gFailure.c_str());
    return;
  }
  const SceneStats& s = Results()[scene];
  if (s.game.empty()) {
    state.SkipWithError("the game never showed this scene");
    return;
  }
  const double median = Quantile(s.game, 0.5), floorMedian = Quantile(s.floor, 0.5);
  for (auto _ : state) state.SetIterationTime(median / 1000);
  const double n = double(s.game.size());
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = Quantile(s.game, 0.99);
  state.counters["floor_ms"] = floorMedian;
  state.counters["floor_p99_ms"] = Quantile(s.floor, 0.99);
  state.counters["vs_floor"] = median / std::max(floorMedian, 1e-6);
  state.counters["frames"] = n;
  state.counters["cpu_ms"] = s.gameCpu / n;
  state.counters["floor_cpu_ms"] = s.floorCpu / n;
  state.counters["cpu_vs_floor"] = s.gameCpu / std::max(s.floorCpu, 1e-6);
  state.counters["triangles"] = s.triangles / n;
  state.counters["batches"] = s.batches / n;
  state.counters["draws"] = s.draws / n;
  if (s.cappedSeconds > 0) state.counters["capped_fps"] = s.cappedFrames / s.cappedSeconds;
}

const int kRegistered = [] {
  for (const char* scene : kScenes)
    benchmark::RegisterBenchmark((std::string("WindowScene/") + scene).c_str(), WindowScene, std::string(scene))
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
}  // namespace yishou
