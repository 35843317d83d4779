#include "game/scenes/Portraits.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/SpriteFactory.h"
#include "game/scenes/Templates.h"

namespace yishou {

namespace {

Portraits::Cost& TheCost() {
  static Portraits::Cost c;
  return c;
}
std::map<std::string, int>& Triangles() {
  static std::map<std::string, int> t;
  return t;
}

// Three-quarter view: in front of the creature (it faces +Z), to its right
// and a little above; the key light from above the other shoulder.
constexpr glm::vec3 kViewFrom{0.62f, 0.36f, 1.f};
constexpr glm::vec3 kLightFrom{-0.45f, 0.85f, 0.55f};

// Premultiplied colour, for filtering and laying pictures over each other.
struct Px {
  glm::vec3 c{0};
  float a = 0;
};
using Picture = std::vector<Px>;

Px Over(const Px& top, const Px& under) { return {top.c + under.c * (1 - top.a), top.a + under.a * (1 - top.a)}; }

// The read-back at twice the size, each 2 × 2 block averaged (premultiplied,
// so the transparent background puts no dark rim round the model).
Picture Halve(const Image& big, int size) {
  Picture out(size_t(size) * size);
  if (big.width != size * 2 || big.height != size * 2 || big.pixels.size() < size_t(big.width) * big.height * 4) return out;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Px sum;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t* p = &big.pixels[(size_t(2 * y + dy) * big.width + 2 * x + dx) * 4];
          const float a = p[3] / 255.f;
          sum.c += glm::vec3(p[0], p[1], p[2]) / 255.f * a;
          sum.a += a;
        }
      out[size_t(y) * size + x] = {sum.c / 4.f, sum.a / 4};
    }
  return out;
}

SpritePtr ToSprite(const Picture& pic, int size) {
  auto img = std::make_shared<Image>();
  img->width = img->height = size;
  img->pixels.resize(size_t(size) * size * 4);
  for (size_t i = 0; i < pic.size(); ++i) {
    const glm::vec3 c = pic[i].a > 0 ? pic[i].c / pic[i].a : glm::vec3(0);
    for (int k = 0; k < 3; ++k) img->pixels[i * 4 + k] = uint8_t(std::lround(std::clamp(c[k], 0.f, 1.f) * 255));
    img->pixels[i * 4 + 3] = uint8_t(std::lround(std::clamp(pic[i].a, 0.f, 1.f) * 255));
  }
  auto s = std::make_shared<Sprite>();
  s->image = img;
  s->w = s->h = float(size);
  return s;
}

float Coverage(float inside) { return std::clamp(inside + 0.5f, 0.f, 1.f); }

// A round frame: a dusk-blue disc, the model kept inside the gold ring.
Picture RoundFrame(const Picture& model, int size) {
  const float r = size * 0.5f, ring = size * 0.04f;
  const glm::vec3 centreColour(0.44f, 0.56f, 0.72f), rimColour(0.17f, 0.24f, 0.35f), gold(0.91f, 0.77f, 0.45f);
  Picture out(model.size());
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = glm::length(glm::vec2(x + 0.5f - r, y + 0.5f - r));
      const float disc = Coverage(r - 0.5f - d), inner = Coverage(r - ring - d);
      const glm::vec3 back = glm::mix(centreColour, rimColour, std::clamp(d / r, 0.f, 1.f));
      Px px{back * disc, disc};
      const Px& m = model[size_t(y) * size + x];
      px = Over({m.c * inner, m.a * inner}, px);
      const float band = disc * (1 - inner);
      px = Over({gold * band, band}, px);
      out[size_t(y) * size + x] = px;
    }
  return out;
}

// Standing on the card: a soft shadow under the feet, the model over it.
Picture OnItsShadow(const Picture& model, int size, glm::vec2 feet) {
  Picture out(model.size());
  const glm::vec2 radius(size * 0.3f, size * 0.065f);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const glm::vec2 q = (glm::vec2(x + 0.5f, y + 0.5f) - feet) / radius;
      const float a = 0.4f * std::clamp(1 - glm::dot(q, q), 0.f, 1.f);
      out[size_t(y) * size + x] = Over(model[size_t(y) * size + x], {glm::vec3(0), a});
    }
  return out;
}

// Where the ground under the middle of the box falls in a size × size picture of the frame (y down).
glm::vec2 Feet(const RenderFrame& f, const Bounds& box, int size) {
  const glm::vec3 c = box.center();
  const glm::vec4 p = f.viewProjection * glm::vec4(c.x, box.min.y, c.z, 1);
  if (p.w <= 0) return {size * 0.5f, size * 0.88f};
  const glm::vec2 s((p.x / p.w * 0.5f + 0.5f) * size, (0.5f - p.y / p.w * 0.5f) * size);
  return glm::clamp(s, glm::vec2(size * 0.2f), glm::vec2(size * 0.8f, size * 0.93f));
}

// The points a round portrait frames: the head with its horns and ears,
// and a little of the neck below it; the whole body for a creature with no
// head of its own.
std::vector<glm::vec3> PortraitPoints(const std::vector<const MeshRenderer*>& all) {
  std::vector<glm::vec3> points = RendererPoints(all, 12000);
  for (const MeshRenderer* r : all) {
    if (r->gameObject()->name != "Head") continue;
    Bounds b = r->worldBounds();
    const glm::vec3 size = b.size();
    b.min -= size * 0.12f + glm::vec3(0, size.y * 0.35f, 0);
    b.max += size * 0.12f;
    std::vector<glm::vec3> near;
    for (const glm::vec3& p : points)
      if (b.Contains(p)) near.push_back(p);
    if (near.size() > 20) return near;
  }
  return points;
}

SpritePtr Blank() {
  static SpritePtr blank = [] {
    auto img = std::make_shared<Image>();
    img->width = img->height = 4;
    img->pixels.assign(64, 0);
    auto s = std::make_shared<Sprite>();
    s->image = img;
    s->w = s->h = 4;
    return s;
  }();
  return blank;
}

}  // namespace

SpritePtr Portraits::Bake(const std::string& kind, bool bigIcon) {
  if (!RenderSystem::FramesAreDrawn() || !CreatureTemplates::Model(kind)) return Blank();
  const auto t0 = std::chrono::steady_clock::now();
  const int size = bigIcon ? kIconSize : kPortraitSize;
  GameObject* model = CreatureTemplates::BuildStill(kind);

  std::vector<const MeshRenderer*> renderers;
  for (MeshRenderer* r : model->GetComponentsInChildren<MeshRenderer>(true)) renderers.push_back(r);
  const Bounds whole = RenderersBounds(renderers);
  // A round frame keeps to its inner disc, so a portrait leaves the corners more room.
  OffscreenView view = bigIcon ? FrameRenderers(renderers, kViewFrom, 26, 1, 0.1f)
                               : FramePoints(PortraitPoints(renderers), kViewFrom, 26, 1, 0.22f);
  view.renderers = renderers;
  view.lightDirection = -glm::normalize(kLightFrom);
  view.lightColor = glm::vec3(0.8f);
  view.ambient = glm::vec3(0.55f);
  ImagePtr target = RenderSystem::CreateTarget(size * 2, size * 2);
  const RenderFrame frame = RenderSystem::BuildFrame(view, size * 2, size * 2);
  Triangles()[kind] = frame.triangles;
  RenderSystem::backend()->DrawToTarget(frame, target);
  const Picture drawn = Halve(RenderSystem::ReadTarget(target), size);

  RenderSystem::DestroyTarget(target);
  Destroy(model);
  const Picture pic = bigIcon ? OnItsShadow(drawn, size, Feet(frame, whole, size)) : RoundFrame(drawn, size);
  SpritePtr sprite = ToSprite(pic, size);
  Cost& c = TheCost();
  ++c.baked;
  c.bytes += sprite->image->pixels.size();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  c.milliseconds += ms;
  Log::Info("portraits: {} {} baked in {:.1f} ms", bigIcon ? "card icon" : "portrait", kind, ms);
  return sprite;
}

void Portraits::Install() {
  auto knows = [](std::string_view kind) { return CreatureTemplates::Model(std::string(kind)) != nullptr; };
  ui::SpriteFactory::AddSource("Portrait/", [](std::string_view kind) { return Bake(std::string(kind), false); }, knows);
  ui::SpriteFactory::AddSource("BigIcon/", [](std::string_view kind) { return Bake(std::string(kind), true); }, knows);
}

const Portraits::Cost& Portraits::cost() { return TheCost(); }
const std::map<std::string, int>& Portraits::trianglesDrawn() { return Triangles(); }

}  // namespace yishou
