// render_demo: opens a window (or the offscreen driver), draws the demo
// world for a few frames and saves a screenshot.
//   render_demo [--out FILE] [--frames N] [--beasts N] [--hidden] [--effects]
// --hud-text: the HUD is a real interface canvas with a line of Chinese rich
// text through the glyph atlas instead of the stand-in quads.
// --effects: radial blur at its peak, the second beast faded to half and the
// third dissolving, to look at the effect paths.
// --render-scale S: the 3D scene drawn at S of the window's size and scaled
// up, the interface at full size (the low preset's floor).
// --no-instancing: every item in a draw of its own (the same picture, to
// compare against the grouped draws).
// --blend-overlay: every interface quad blended whole (the same picture, to
// compare against opaque middles unblended and invisible quads skipped).
// --merge-props: the props behind the beasts merged by static batching.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Window.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/StaticBatch.h"
#include "engine/render/Lighting.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "tests/engine/render/DemoScene.h"

using namespace yishou;

int main(int argc, char** argv) {
  std::string out = "render_demo.png";
  int frames = 3, beasts = 3;
  bool hidden = false, effects = false, hudText = false, mergeProps = false;
  for (int i = 1; i < argc; ++i) {
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (!std::strcmp(argv[i], "--out")) out = next();
    else if (!std::strcmp(argv[i], "--frames")) frames = std::max(1, std::atoi(next()));
    else if (!std::strcmp(argv[i], "--beasts")) beasts = std::max(0, std::atoi(next()));
    else if (!std::strcmp(argv[i], "--hidden")) hidden = true;
    else if (!std::strcmp(argv[i], "--effects")) effects = true;
    else if (!std::strcmp(argv[i], "--hud-text")) hudText = true;
    else if (!std::strcmp(argv[i], "--no-instancing")) RenderSettings::instancing = false;
    else if (!std::strcmp(argv[i], "--blend-overlay")) RenderSettings::cheapOverlay = false;
    else if (!std::strcmp(argv[i], "--no-atlas")) RenderSettings::overlayAtlas = false;
    else if (!std::strcmp(argv[i], "--merge-props")) mergeProps = true;
    else if (!std::strcmp(argv[i], "--render-scale")) QualitySettings::renderScale = QualitySettings::minRenderScale = float(std::atof(next()));
    else {
      std::fprintf(stderr, "usage: render_demo [--out FILE] [--frames N] [--beasts N] [--hidden] [--effects] [--hud-text] [--render-scale S] [--no-instancing] [--blend-overlay] [--no-atlas] [--merge-props]\n");
      return 2;
    }
  }
  Log::Init(false);
  WindowOptions opts;
  opts.hidden = hidden;
  std::string err;
  auto window = Window::Open(opts, &err);
  if (!window) {
    std::fprintf(stderr, "render_demo: %s\n", err.c_str());
    return 3;
  }
  DemoScene::Build(beasts);
  if (mergeProps) StaticBatching::Combine(GameObject::Find("Props"));
  if (hudText) {
    // The interface refills the overlay each frame, replacing the stand-in quads.
    UiSystem::Install();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<ui::Canvas>();
    GameObject* bar = GameObject::Create("TopBar", canvas);
    ui::Rt(bar)->Place({0.5f, 1}, {0, -40}, {1280, 80});
    bar->AddComponent<ui::Image>()->color = {0, 0, 0, 0.55f};
    GameObject* line = GameObject::Create("HudLine", bar);
    ui::Rt(line)->Stretch();
    auto* text = line->AddComponent<ui::Text>();
    text->text = "<color=#ffd24a>噬月巨鲲</color> Lv:45  <color=#ff4040>生命 1200/1500</color>";
    text->fontSize = 44;
    text->alignment = ui::TextAnchor::MiddleCenter;
  }
  if (effects) {
    CameraEffects::RadialBlur({0.52f, 0.48f}, 2 * frames / 60.f, 0.25f);
    for (const char* name : {"dragon", "frog"})
      if (GameObject* b = GameObject::Find(name))
        for (auto* r : b->GetComponentsInChildren<MeshRenderer>()) {
          Material& m = *r->sharedMaterial();
          if (std::strcmp(name, "dragon") == 0) {
            SetMaterialRenderingMode(m, BlendMode::Fade);
            m.SetColor(glm::vec4(1, 1, 1, 0.45f));
          } else {
            m.SetFloat("_DissolveAmount", 0.5f);
          }
        }
  }
  for (int f = 0; f < frames && !window->quitRequested(); ++f) {
    window->PumpEvents();
    Runtime::Tick(1.0 / 60.0);
    window->Present();
  }
  bool ok = window->SaveScreenshot(out);
  Runtime::Reset();
  window.reset();
  SDL_Quit();
  return ok ? 0 : 1;
}
