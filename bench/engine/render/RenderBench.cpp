// Renderer frame time at 1280 × 720: the demo world with 100 beasts and a
// HUD's worth of overlay quads, through the GL back end (llvmpipe under
// Xvfb, or the offscreen driver), and the frame gathering alone on the null
// back end. The GL case skips when no window can be opened.
//   xvfb-run -a -s "-screen 0 1280x720x24" build-*/bench/engine/render/bench_render
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Lighting.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "tests/engine/render/DemoScene.h"

using namespace yishou;

// Args: beasts, and 1 for repeated meshes grouped into instanced draws (0:
// one draw per item, the same picture). backend_ms is the median main-thread
// time in the back end's Draw.
static void BM_GlWorldFrame(benchmark::State& state) {
  WindowOptions o;
  o.hidden = true;
  std::string err;
  auto window = Window::Open(o, &err);
  if (!window) {
    state.SkipWithError(("no display: " + err).c_str());
    return;
  }
  window->capFrames = false;
  Runtime::Reset();
  window->InstallRenderer();
  RenderSettings::instancing = state.range(1) != 0;
  DemoScene::Build(int(state.range(0)), 200);
  for (int i = 0; i < 3; ++i) {  // uploads happen on the first frames
    Runtime::Tick(1.0 / 60);
    window->Present();
  }
  std::vector<double> backend;
  for (auto _ : state) {
    window->PumpEvents();
    Runtime::Tick(1.0 / 60);
    window->Present();
    backend.push_back(window->renderer()->drawMs());
  }
  std::sort(backend.begin(), backend.end());
  const RenderFrame& f = RenderSystem::lastFrame();
  state.counters["triangles"] = f.triangles;
  state.counters["items"] = double(f.items.size());
  state.counters["batches"] = double(f.batches.size());
  state.counters["drawCalls"] = window->renderer()->drawCalls();
  state.counters["backend_ms"] = backend.empty() ? 0 : backend[backend.size() / 2];
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  RenderSettings::instancing = true;
  Runtime::Reset();
  window.reset();
}
BENCHMARK(BM_GlWorldFrame)
    ->ArgNames({"beasts", "instanced"})
    ->Args({3, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Frame gathering alone, with and without the grouping into batches.
static void BM_NullWorldFrame(benchmark::State& state) {
  Runtime::Reset();
  RenderSystem::Install(std::make_unique<NullBackend>());
  Screen::Reset();
  RenderSettings::instancing = state.range(1) != 0;
  DemoScene::Build(int(state.range(0)), 200);
  for (auto _ : state) Runtime::Tick(1.0 / 60);
  state.counters["items"] = double(RenderSystem::lastFrame().items.size());
  state.counters["batches"] = double(RenderSystem::lastFrame().batches.size());
  RenderSettings::instancing = true;
  Runtime::Reset();
  RenderSystem::Shutdown();
}
BENCHMARK(BM_NullWorldFrame)->ArgNames({"beasts", "instanced"})->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMicrosecond);
