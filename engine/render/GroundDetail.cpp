// Grass patches round the camera: built from a hash of the patch's
// coordinates (the same tufts every visit), shown while near, parked when
// left behind and used again for the next patch.
#include "engine/render/GroundDetail.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace yishou {
namespace {

// Each xor-shift and odd multiplication is reversible, so different inputs never give the same
// result. Zero maps to zero: patch (0, 0) starts from state 0, and the constant added in Next()
// gets it moving.
uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

struct PatchRandom {
  uint32_t state;
  float Next() {
    state = Mix(state + 0x9e3779b9u);
    // 24 bits fit a float exactly, so the result reaches 0 but never 1.
    return float(state >> 8) / float(1u << 24);
  }
};

const glm::vec3 kFlowers[] = {{0.98f, 0.9f, 0.3f}, {0.97f, 0.97f, 0.95f}, {0.95f, 0.55f, 0.7f}, {0.6f, 0.55f, 0.95f}};

}  // namespace

MeshPtr GroundDetail::BuildPatch(int pi, int pj) const {
  auto m = std::make_shared<Mesh>();
  m->name = "Grass";
  if (!height || !density) return m;
  // The casts wrap negative coordinates, so patches on either side of the origin get seeds too.
  PatchRandom rnd{Mix(uint32_t(pi) * 73856093u ^ uint32_t(pj) * 19349663u)};
  // The number of tries, not of tufts: 12 * 12 * 1.1 gives 158, which density then thins.
  const int tufts = int(patchSize * patchSize * tuftsPerSquareMetre);
  // One blade: a thin triangle from a dark root to a light tip, drawn from both sides.
  auto blade = [&](glm::vec3 root, float angle, float h, float lean, glm::vec3 c, glm::vec3 tipColor) {
    const glm::vec3 side{std::cos(angle) * 0.05f, 0, std::sin(angle) * 0.05f};
    const glm::vec3 bend{-std::sin(angle) * lean, 0, std::cos(angle) * lean};
    const uint32_t b = uint32_t(m->positions.size());
    m->positions.insert(m->positions.end(), {root - side, root + side, root + bend + glm::vec3(0, h, 0)});
    m->colors.insert(m->colors.end(), {glm::vec4(c * 0.55f, 1), glm::vec4(c * 0.55f, 1), glm::vec4(tipColor, 1)});
    // The same triangle in both windings, so back-face culling can't hide it.
    m->indices.insert(m->indices.end(), {b, b + 2, b + 1, b, b + 1, b + 2});
  };
  for (int t = 0; t < tufts; ++t) {
    const float x = (float(pi) + rnd.Next()) * patchSize, z = (float(pj) + rnd.Next()) * patchSize;
    const float d = density(x, z), roll = rnd.Next(), a0 = rnd.Next() * glm::two_pi<float>();
    const float flower = rnd.Next(), size = 0.55f + 0.6f * rnd.Next();
    // Skip only after all six numbers are drawn: a rejected tuft then leaves the later ones where
    // they were, whatever the density. As roll stays below 1, density 1 keeps every tuft and 0
    // none.
    if (roll >= d) continue;
    const glm::vec3 c = color ? color(x, z) : glm::vec3(0.35f, 0.6f, 0.25f);
    const glm::vec3 root{x, height(x, z) - 0.03f, z};
    // 2.1 radians is about a third of a turn, spreading the three blades evenly.
    for (int k = 0; k < 3; ++k) {
      const float a = a0 + float(k) * 2.1f;
      blade(root, a, 0.38f * size, 0.12f * size, c, glm::min(c * 1.35f + glm::vec3(0.06f), glm::vec3(1)));
    }
    if (flower < 0.06f) {  // now and then a flower on a taller stem
      // Splits 0..0.06 into four equal bands: 0.05 / 0.015 is 3.3, so colour 3. The modulo covers
      // a quotient that rounds up to 4.
      const glm::vec3 petal = kFlowers[int(flower / 0.015f) % 4];
      blade(root, a0 + 1, 0.55f * size, 0.02f, c, c);
      const glm::vec3 top = root + glm::vec3(0, 0.55f * size, 0);
      for (int k = 0; k < 2; ++k) {
        const float a = a0 + float(k) * 1.57f;
        const glm::vec3 s{std::cos(a) * 0.09f, 0, std::sin(a) * 0.09f};
        const uint32_t b = uint32_t(m->positions.size());
        m->positions.insert(m->positions.end(), {top - s, top + s, top + glm::vec3(0, 0.12f, 0)});
        m->colors.insert(m->colors.end(), 3, glm::vec4(petal, 1));
        m->indices.insert(m->indices.end(), {b, b + 2, b + 1, b, b + 1, b + 2});
      }
    }
  }
  m->normals.assign(m->positions.size(), glm::vec3(0, 1, 0));  // lit like the ground they stand on
  m->Finish();
  return m;
}

void GroundDetail::LateUpdate() {
  ++frame_;
  // Nobody sees grass in a headless game: none is built.
  const RenderBackend* b = RenderSystem::backend();
  if (!b || !b->wantsFrames()) return;
  Camera* cam = Camera::main();
  if (!material_) {
    material_ = std::make_shared<Material>(Shaders::Standard);
    material_->name = "Grass";
  }
  if (!cam || !grass) {
    for (auto& [key, s] : shown_)
      if (GameObject* g = s.object.Get()) {
        g->SetActive(false);
        spare_.push_back(s.object);
      }
    shown_.clear();
    return;
  }
  const glm::vec3 eye = cam->transform().position();
  // Floor, as a bare cast would round negatives towards zero: with the eye at 5, -21 / 12 = -1.75
  // must give patch -2, not -1.
  const int i0 = int(std::floor((eye.x - reach) / patchSize)), i1 = int(std::floor((eye.x + reach) / patchSize));
  const int j0 = int(std::floor((eye.z - reach) / patchSize)), j1 = int(std::floor((eye.z + reach) / patchSize));
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const glm::vec2 centre{(float(i) + 0.5f) * patchSize, (float(j) + 0.5f) * patchSize};
      if (glm::distance(centre, glm::vec2(eye.x, eye.z)) > reach) continue;
      // Creates an empty entry on first sight; the stamp saves it from the sweep below.
      Shown& s = shown_[{i, j}];
      s.lastFrame = frame_;
      // A patch on show keeps its mesh, so changes to height, density or colour appear only once
      // it has been left and reached again.
      if (s.object) continue;
      GameObject* g = nullptr;
      // Spares whose object no longer exists are dropped on the way.
      while (!spare_.empty() && !g) {
        g = spare_.back().Get();
        spare_.pop_back();
      }
      if (!g) {
        g = GameObject::Create("GrassPatch", gameObject());
        g->AddComponent<MeshRenderer>()->SetMaterial(material_);
      }
      // A spare still carries its former patch's mesh, so replace it before showing.
      g->GetComponent<MeshRenderer>()->mesh = BuildPatch(i, j);
      g->SetActive(true);
      s.object = Handle<GameObject>(g);
    }
  // Park whatever this frame's pass did not stamp. These objects become available from the next
  // frame on.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (it->second.lastFrame == frame_) { ++it; continue; }
    if (GameObject* g = it->second.object.Get()) {
      g->SetActive(false);
      spare_.push_back(it->second.object);
    }
    it = shown_.erase(it);
  }
}

}  // namespace yishou
