// The game in a real window (Mesa llvmpipe under Xvfb at 1280×720, or
// SDL's offscreen driver): start-up to an interactive menu, and the world
// view's frame time while the bot plays, HUD and all.
//
//   WindowStartup  process-level boot (window, GL, audio device, content,
//                  store) until the menu's start button can be pressed;
//                  reports ms and the ratio to the 500 ms goal.
//   WindowWorld    a headless-identical game (seed 7, fixed 1/60 s frames)
//                  drawn every frame: median and p99 frame time, fps, the
//                  part spent before the swap (backend_ms of it in the GL
//                  back end's Draw), the process's CPU time a
//                  frame over all threads (cpu_ms), triangles and draw calls;
//                  ratio to the 16.7 ms (60 fps) goal. YISHOU_BENCH_SECONDS
//                  sets the autoplay length (default 20 s of game time);
//                  YISHOU_BENCH_SHOT=FILE.png saves the fixed world view
//                  used to compare pictures before and after renderer work;
//                  YISHOU_BENCH_COAST_SHOT=FILE.png one from the south shore
//                  looking out to sea; YISHOU_BENCH_NO_INSTANCING=1 draws
//                  every item on its own, to measure what grouping saves;
//                  YISHOU_BENCH_NO_ATLAS=1 draws the interface with a
//                  texture per image (what the interface atlas saves);
//                  YISHOU_BENCH_QUALITY=high plays at the High preset
//                  (default Low, as a first game starts).
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build-*/bench/game/world/bench_world_window
//   (taskset -c 0,1 in front for the 2-core figure)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <vector>

#include <time.h>

#include "bench/game/world/BenchClock.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Lighting.h"
#include "engine/render/RenderSystem.h"
#include "tools/autoplay/AutoPlay.h"
#include "game/scenes/Game.h"
#include "tools/scenario/Scenario.h"
#include "bench/game/world/WorldSetup.h"

namespace yishou {
namespace {

using bench::Clock;
using bench::Ms;
using bench::ProcessCpuMs;

std::unique_ptr<Window> OpenWindow(benchmark::State& state) {
  WindowOptions o;
  o.width = 1280;
  o.height = 720;
  std::string err;
  auto w = Window::Open(o, &err);
  if (!w) state.SkipWithError(("no display: " + err).c_str());
  else w->capFrames = false;
  return w;
}

GameOptions WindowGame(Window* w, bool withAudio) {
  GameOptions o;
  o.installTools = Scenario::Install;  // the scenario vocabulary
  o.memoryStore = true;
  o.seed = 7;
  o.installRenderer = [w] { w->InstallRenderer(); };
  if (withAudio) o.installAudio = [] { AudioSystem::Install(OpenAudioDevice()); };
  return o;
}

bool MenuReady() {
  if (SceneManager::activeSceneIndex() != 1) return false;
  GameObject* b = GameObject::Find("StartBtn");
  return b && b->activeInHierarchy();
}

// One frame as the front end runs it: input, the game, the swap.
void Frame(Window& w, double dt) {
  w.PumpEvents();
  Runtime::Tick(dt);
  w.Present();
}

void WindowStartup(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto w = OpenWindow(state);
    if (!w) return;
    Game::Boot(WindowGame(w.get(), true));
    auto last = Clock::now();
    for (int i = 0; i < 600 && !MenuReady(); ++i) {
      auto now = Clock::now();
      Frame(*w, std::chrono::duration<double>(now - last).count());
      last = now;
    }
    const double ms = Ms(t0, Clock::now());
    total += ms;
    state.SetIterationTime(ms / 1000);
    Game::Shutdown();
    RenderSystem::Shutdown();
    w.reset();
  }
  const double ms = total / double(state.iterations());
  state.counters["menu_ms"] = ms;
  state.counters["vs_goal"] = ms / 500;
}
BENCHMARK(WindowStartup)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void WindowWorld(benchmark::State& state) {
  auto w = OpenWindow(state);
  if (!w) return;
  Game::Boot(WindowGame(w.get(), false));
  Scenario::frameTime = 1.0 / 60;
  RenderSettings::instancing = !std::getenv("YISHOU_BENCH_NO_INSTANCING");  // one draw per item, to compare
  RenderSettings::overlayAtlas = !std::getenv("YISHOU_BENCH_NO_ATLAS");     // a texture per interface image
  bench::UseBenchQuality();
  // A fixed view first: a new cub just landed in the world, the camera behind it.
  bench::EnterWorldWithACub();
  Scenario::AdvanceSeconds(1.5);
  if (const char* shot = std::getenv("YISHOU_BENCH_SHOT")) RenderSystem::Screenshot(shot);
  if (const char* shot = std::getenv("YISHOU_BENCH_COAST_SHOT")) {
    // On the south shore by JXHA, turned round to look out to sea.
    std::istringstream coast(R"({"cmd":"teleport","x":-80,"y":3,"z":-236})"
                             "\n" R"({"cmd":"look","x":90,"y":0})" "\n" R"({"cmd":"frames","count":110})"
                             "\n" R"({"cmd":"look","x":0,"y":0})" "\n" R"({"cmd":"advance","seconds":0.5})" "\n");
    std::ostringstream out, err;
    Scenario::Run(coast, out, err);
    RenderSystem::Screenshot(shot);
  }
  AutoPlay::Begin();
  const double seconds = std::getenv("YISHOU_BENCH_SECONDS") ? std::atof(std::getenv("YISHOU_BENCH_SECONDS")) : 20;
  std::vector<double> frame, before, backend;
  double grouped = 0;  // draws the instancing saved, over all frames
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    const int n = int(seconds * 60);
    for (int i = 0; i < n; ++i) {
      auto t0 = Clock::now();
      w->PumpEvents();
      Runtime::Tick(1.0 / 60);
      auto t1 = Clock::now();
      w->Present();
      auto t2 = Clock::now();
      frame.push_back(Ms(t0, t2));
      before.push_back(Ms(t0, t1));
      if (auto* gl = dynamic_cast<GlBackend*>(RenderSystem::backend())) backend.push_back(gl->drawMs());
      const RenderFrame& drawn = RenderSystem::lastFrame();
      grouped += double(drawn.items.size() - drawn.batches.size());
    }
  }
  const double cpuPerFrame = (ProcessCpuMs() - cpu0) / double(std::max<size_t>(frame.size(), 1));
  std::sort(frame.begin(), frame.end());
  std::sort(before.begin(), before.end());
  std::sort(backend.begin(), backend.end());
  const double median = frame[frame.size() / 2];
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = frame[std::min(frame.size() - 1, frame.size() * 99 / 100)];
  state.counters["fps"] = 1000 / median;
  state.counters["main_ms"] = before[before.size() / 2];
  if (!backend.empty()) state.counters["backend_ms"] = backend[backend.size() / 2];  // of main_ms, in the GL back end
  state.counters["cpu_ms"] = cpuPerFrame;  // mean, all threads
  state.counters["triangles"] = RenderSystem::lastFrame().triangles;
  state.counters["items"] = double(RenderSystem::lastFrame().items.size());
  state.counters["batches"] = double(RenderSystem::lastFrame().batches.size());  // the items' draws
  state.counters["saved_draws"] = grouped / double(std::max<size_t>(frame.size(), 1));  // mean a frame
  if (auto* gl = dynamic_cast<GlBackend*>(RenderSystem::backend())) state.counters["drawCalls"] = gl->drawCalls();
  state.counters["vs_goal"] = median / (1000.0 / 60);
  Game::Shutdown();
  RenderSystem::Shutdown();
  w.reset();
}
BENCHMARK(WindowWorld)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace yishou
