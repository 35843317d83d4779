// Demo world: see DemoScene.h.
#include "tests/engine/render/DemoScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/render/FloatingText.h"
#include "engine/render/Lighting.h"
#include "engine/render/ModelBuilder.h"
#include "engine/render/Outline.h"
#include "engine/render/Projector.h"
#include "engine/render/Renderer.h"
#include "engine/render/WorldRenderers.h"

namespace yishou {

namespace {
float Height(float x, float z) {
  float h = 2.2f * std::sin(x * 0.045f) * std::cos(z * 0.04f) + 0.9f * std::sin(x * 0.13f + z * 0.07f);
  float d = std::hypot(x - 22, z - 30);  // a pond off to the right
  if (d < 18) h -= (18 - d) * 0.22f;
  return h;
}
glm::vec4 Ground(float x, float y, float z) {
  if (y < 0.1f && std::hypot(x - 22, z - 30) < 21) return {0.8f, 0.74f, 0.52f, 1};  // sand by the water
  if (y > 2.4f) return {0.52f, 0.5f, 0.46f, 1};     // rock
  if (x < -30) return {0.86f, 0.74f, 0.48f, 1};     // the desert region
  float v = 0.04f * std::sin(x * 0.7f) * std::sin(z * 0.6f), low = std::clamp(-y * 0.08f, 0.f, 0.15f);
  return {0.33f + v - low, 0.58f + v - low, 0.26f, 1};  // grass, darker in the hollows
}
ImagePtr HudAtlas() {
  // A coverage image with bars the width of letters, standing in for a glyph atlas.
  static ImagePtr img = [] {
    auto im = std::make_shared<Image>();
    im->width = 64;
    im->height = 16;
    im->format = PixelFormat::R8;
    im->pixels.assign(64 * 16, 0);
    for (int y = 3; y < 13; ++y)
      for (int x = 0; x < 64; ++x)
        if (x % 8 < 5 && (y < 5 || y > 10 || x % 8 == 0 || x % 8 == 4)) im->pixels[y * 64 + x] = 255;
    return im;
  }();
  return img;
}
// A rounded panel (soft rim, opaque middle) or, with `opaque`, a solid tile.
ImagePtr PanelImage(bool opaque) {
  auto im = std::make_shared<Image>();
  im->width = im->height = 64;
  im->pixels.resize(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float dx = std::max(std::abs(x - 31.5f) - 20, 0.f), dy = std::max(std::abs(y - 31.5f) - 20, 0.f);
      const float edge = std::clamp(12 - std::hypot(dx, dy), 0.f, 1.f);
      uint8_t* p = &im->pixels[size_t(y * 64 + x) * 4];
      p[0] = uint8_t(120 + x * 2);
      p[1] = uint8_t(90 + y * 2);
      p[2] = 160;
      p[3] = opaque ? 255 : uint8_t(edge * 255);
    }
  return im;
}
}  // namespace

void DemoScene::FillHud(int quads) {
  DrawList2D& d = DrawList2D::Overlay();
  d.Clear();
  d.AddRect({0, 0}, {1280, 56}, {0, 0, 0, 0.35f});
  d.AddRect({20, 16}, {320, 36}, {0.15f, 0.05f, 0.05f, 0.8f});
  d.AddRect({22, 18}, {250, 34}, {0.85f, 0.15f, 0.12f, 1});
  d.AddRect({20, 40}, {320, 48}, {0.1f, 0.1f, 0.2f, 0.8f});
  d.AddRect({22, 41}, {160, 47}, {0.3f, 0.6f, 1.0f, 1});
  // A line of "text" through the coverage atlas.
  for (int i = 0; i < 6; ++i)
    d.AddRect({360.f + i * 28, 18}, {384.f + i * 28, 42}, {1, 0.95f, 0.6f, 1}, HudAtlas(),
              {i * 8 / 64.f, 0, (i * 8 + 8) / 64.f, 1});
  // Panels as the game's interface draws them: whole and opaque but for
  // their rims, see-through, invisible, on a solid tile, turned.
  static const ImagePtr panel = PanelImage(false), tile = PanelImage(true);
  d.AddRect({430, 80}, {830, 300}, {1, 1, 1, 1}, panel);
  d.AddRect({470, 320}, {650, 400}, {1, 0.9f, 0.8f, 0.6f}, panel);
  d.AddRect({0, 56}, {1280, 720}, {1, 1, 1, 0}, panel);
  d.AddRect({860, 320}, {960, 420}, {1, 1, 1, 1}, tile);
  Quad2D turned;
  const glm::vec2 c(760, 380);
  for (int k = 0; k < 4; ++k) {
    const float a = glm::radians(20.f + 90.f * float(k) - 135.f);
    turned.corners[k] = c + 90.f * glm::vec2(std::cos(a), std::sin(a));
  }
  turned.image = panel;
  d.Add(turned);
  // Joystick and buttons, then filler quads up to the asked count.
  d.AddRect({60, 520}, {220, 680}, {1, 1, 1, 0.18f});
  d.AddRect({110, 570}, {170, 630}, {1, 1, 1, 0.45f});
  for (int i = 0; i < 3; ++i) d.AddRect({1080.f - i * 110, 580}, {1170.f - i * 110, 670}, {0.95f, 0.8f, 0.3f, 0.7f});
  for (int i = int(d.quads().size()); i < quads; ++i) {
    float x = 900 + (i % 10) * 36, y = 70 + (i / 10 % 10) * 14;
    d.AddRect({x, y}, {x + 30, y + 10}, {0.2f, 0.2f, 0.25f, 0.25f});
  }
}

void DemoScene::Build(int beasts, int hudQuads) {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  auto* cam = camGo->AddComponent<Camera>();
  cam->farClipPlane = 160;
  camGo->transform().SetPosition({0, Height(0, -6) + 3.2f, -6});
  camGo->transform().LookAt({0, Height(0, 2) + 0.8f, 3});
  camGo->AddComponent<OutlineEffect>();

  GameObject* sun = GameObject::Create("Directional Light");
  sun->transform().SetRotation(LookRotation(glm::normalize(glm::vec3(-0.45f, -1, 0.6f))));
  sun->AddComponent<Light>()->intensity = 1.05f;

  auto sky = MakeSkyMaterial({0.2f, 0.42f, 0.82f, 1}, {0.78f, 0.86f, 0.95f, 1}, {0.4f, 0.38f, 0.33f, 1});
  sky->SetFloat("_Rotation", 73);
  RenderSettings::skybox = sky;

  GameObject* terrain = GameObject::Create("Terrain");
  AddTerrainRenderer(terrain, Meshes::HeightField(96, 96, 2.0f, {-96, -80}, Height, Ground));
  CreateWaterPlane({40, 40}, -0.5f)->transform().SetPosition({22, -0.5f, 30});

  // Beasts in rows, cycling through every recipe; the first three up front.
  std::vector<std::string> files = ModelBuilder::RecipeFiles();
  const char* front[3] = {"tiger", "dragon", "frog"};
  int n = 0;
  for (int i = 0; i < beasts; ++i) {
    std::string path = i < 3 ? ModelBuilder::ModelsDir() + "/" + front[i] + ".json"
                             : (files.empty() ? std::string() : files[size_t(i) % files.size()]);
    GameObject* b = ModelBuilder::BuildFile(path);
    int row = i < 3 ? 0 : 1 + (i - 3) / 12, col = i < 3 ? i - 1 : (i - 3) % 12 - 6;
    float x = i < 3 ? col * 3.2f : col * 3.5f + 1.7f, z = i < 3 ? 2.0f : 2.0f + row * 4.5f;
    b->transform().SetPosition({x, Height(x, z), z});
    b->transform().SetRotation(Euler({0, i < 3 ? 200.f - col * 25 : float(i * 47 % 360), 0}));
    ++n;
    if (i == 0) {
      // Outline the first beast's parts and paint a circle under it.
      for (MeshRenderer* r : b->GetComponentsInChildren<MeshRenderer>()) r->gameObject()->AddComponent<Outline>();
      GameObject* circle = GameObject::Create("SkillArea", b);
      circle->transform().SetLocalPosition({0, 3, 0});
      auto* p = circle->AddComponent<Projector>();
      p->orthographicSize = 2.2f;
      p->material->SetColor("_Color", {1, 0.25f, 0.1f, 0.7f});
    }
  }
  // Props behind the beasts, each piece its own mesh and colour as the
  // realms' are (one tilted), for static batching to merge.
  GameObject* props = GameObject::Create("Props");
  for (int i = 0; i < 12; ++i) {
    const float x = -11 + 2 * float(i), z = 9 + float(i % 3) * 2.5f;
    MeshPtr mesh = i % 3 == 0 ? Meshes::Box({1.2f, 1.6f + 0.2f * float(i % 4), 1.2f})
                 : i % 3 == 1 ? Meshes::Sphere(0.8f, 10, 7) : Meshes::Cylinder(0.5f, 0.2f, 2.4f, 8);
    GameObject* g = GameObject::Create("Prop", props);
    g->transform().SetPosition({x, Height(x, z) + 0.4f, z});
    g->transform().SetRotation(Euler({0, float(i * 37), i == 4 ? 25.f : 0.f}));
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    auto m = std::make_shared<Material>();
    m->SetColor({0.45f + 0.04f * float(i), 0.4f, 0.55f - 0.03f * float(i), 1});
    r->SetMaterial(std::move(m));
  }
  FloatingText::Spawn({0, 2.5f, 2}, "-128", {1, 1, 1, 1}, 100);
  FillHud(hudQuads);
}

}  // namespace yishou
