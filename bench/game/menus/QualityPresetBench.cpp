// What the settings' quality choice costs on the desktop: the world view's
// frame time in a real window (llvmpipe under Xvfb at 1280×720, or SDL's
// offscreen driver) with the low and the high preset applied the way the
// settings panel applies them, side by side in one run: medians of each
// preset's frames, and their ratio. The view is fixed (a cub just landed, no
// input), so the two presets draw the same scene.
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build-*/bench/game/menus/bench_quality_presets
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/GlBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/menus/SettingPanel.h"
#include "game/scenes/Game.h"
#include "tools/scenario/Scenario.h"

namespace yishou {
namespace {

using Clock = std::chrono::steady_clock;

// Both presets in one boot, in alternating blocks of frames, so that a
// machine that speeds up or slows down during the run weighs on both alike.
void QualityWorldView(benchmark::State& state) {
  WindowOptions o;
  std::string err;
  auto w = Window::Open(o, &err);
  if (!w) {
    state.SkipWithError(("no display: " + err).c_str());
    return;
  }
  w->capFrames = false;  // the cost of a frame, not the cap's wait
  GameOptions g;
  g.installTools = Scenario::Install;  // the scenario vocabulary
  g.memoryStore = true;
  g.seed = 7;
  g.installRenderer = [&w] { w->InstallRenderer(); };
  Game::Boot(g);
  Scenario::frameTime = 1.0 / 60;
  Scenario::AdvanceSeconds(2);
  PlayerTable::Instance().InitPlayerData(0, 0);
  Write(keys::isHaveRole, 1);
  SceneManager::LoadScene(2);
  Scenario::AdvanceSeconds(1.5);
  auto frame = [&w] {
    auto t0 = Clock::now();
    w->PumpEvents();
    Runtime::Tick(1.0 / 60);
    w->Present();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  struct Preset {
    bool high;
    int cap;
    std::vector<double> ms;
    float farClip = 0;
    int triangles = 0, items = 0, drawCalls = 0;
  } presets[] = {{false, 60, {}}, {true, 30, {}}};  // each with its cap when the panel is set up
  for (auto _ : state) {
    for (Preset& p : presets) {
      SettingPanel::ApplyQuality(p.high, p.cap);
      for (int i = 0; i < 5; ++i) frame();  // the new far clip settles
      for (int i = 0; i < 40; ++i) p.ms.push_back(frame());
      if (Camera* cam = Camera::main()) p.farClip = cam->farClipPlane;
      p.triangles = RenderSystem::lastFrame().triangles;
      p.items = int(RenderSystem::lastFrame().items.size());
      if (auto* gl = dynamic_cast<GlBackend*>(RenderSystem::backend())) p.drawCalls = gl->drawCalls();
    }
  }
  for (Preset& p : presets) {
    std::sort(p.ms.begin(), p.ms.end());
    const std::string k = p.high ? "high_" : "low_";
    state.counters[k + "median_ms"] = p.ms[p.ms.size() / 2];
    state.counters[k + "cap"] = p.cap;
    state.counters[k + "farClip"] = p.farClip;
    state.counters[k + "triangles"] = p.triangles;
    state.counters[k + "items"] = p.items;
    state.counters[k + "drawCalls"] = p.drawCalls;
  }
  state.counters["high_vs_low"] = presets[1].ms[presets[1].ms.size() / 2] / presets[0].ms[presets[0].ms.size() / 2];
  Game::Shutdown();
  RenderSystem::Shutdown();
  w.reset();
}
BENCHMARK(QualityWorldView)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace yishou
