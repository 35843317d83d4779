// What the settings' quality choice costs on the desktop: the world view's
// frame time in a real window (llvmpipe under Xvfb at 1280×720, or SDL's
// offscreen driver) with the low and the high preset applied the way the
// settings panel applies them, side by side in one run. The view is fixed
// (a cub just landed, no input), so the two presets draw the same scene.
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
#include "game/scenes/Scenario.h"

namespace yishou {
namespace {

using Clock = std::chrono::steady_clock;

void QualityWorldView(benchmark::State& state) {
  const bool high = state.range(0) == 1;
  WindowOptions o;
  std::string err;
  auto w = Window::Open(o, &err);
  if (!w) {
    state.SkipWithError(("no display: " + err).c_str());
    return;
  }
  w->capFrames = false;  // the cost of a frame, not the cap's wait
  GameOptions g;
  g.memoryStore = true;
  g.seed = 7;
  g.installRenderer = [&w] { w->InstallRenderer(); };
  Game::Boot(g);
  Scenario::frameTime = 1.0 / 60;
  Scenario::AdvanceSeconds(2);
  PlayerTable& t = PlayerTable::Instance();
  t.InitPlayerData(0, 0);
  Write(keys::isHaveRole, 1);
  Write(keys::Quality, high ? 1 : 0);
  SceneManager::LoadScene(2);
  Scenario::AdvanceSeconds(1.5);
  SettingPanel::ApplyQuality(high, 30);
  for (int i = 0; i < 10; ++i) {
    Runtime::Tick(1.0 / 60);
    w->Present();
  }
  std::vector<double> frames;
  for (auto _ : state) {
    auto t0 = Clock::now();
    w->PumpEvents();
    Runtime::Tick(1.0 / 60);
    w->Present();
    frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(frames.begin(), frames.end());
  state.counters["median_ms"] = frames[frames.size() / 2];
  state.counters["qualityLevel"] = QualitySettings::GetQualityLevel();
  state.counters["frameCap"] = Application::targetFrameRate;
  if (Camera* cam = Camera::main()) state.counters["farClip"] = cam->farClipPlane;
  state.counters["triangles"] = RenderSystem::lastFrame().triangles;
  state.counters["items"] = double(RenderSystem::lastFrame().items.size());
  if (auto* gl = dynamic_cast<GlBackend*>(RenderSystem::backend())) state.counters["drawCalls"] = gl->drawCalls();
  Game::Shutdown();
  RenderSystem::Shutdown();
  w.reset();
}
BENCHMARK(QualityWorldView)->ArgName("high")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace
}  // namespace yishou
