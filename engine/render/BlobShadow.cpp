// The shared shadow disc and the switch that shows or hides every shadow.
#include "engine/render/BlobShadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"

namespace yishou {
namespace {

// Holds the switch for shadows that are not in the list yet: SetEnabled stores it and updates the
// listed ones, and OnEnable applies it to each newcomer.
bool on = true;
// Non-owning pointers to the enabled shadows; a component must take itself out before its memory
// goes.
std::vector<BlobShadow*>& Live() {
  static std::vector<BlobShadow*> v;
  return v;
}

MeshPtr MakeDisc() {
  // Two rings round a centre: dark in the middle, a soft fall-off, clear at the rim.
  auto m = std::make_shared<Mesh>();
  m->name = "BlobShadow";
  const int seg = 20;
  const float rings[2] = {0.55f, 1.0f};
  const float alpha[2] = {0.8f, 0.0f};
  m->positions.push_back({0, 0, 0});
  m->colors.push_back({1, 1, 1, 1});
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s < seg; ++s) {
      const float a = glm::two_pi<float>() * float(s) / float(seg);
      m->positions.push_back({std::cos(a) * rings[r], 0, std::sin(a) * rings[r]});
      m->colors.push_back({1, 1, 1, alpha[r]});
    }
  // Vertex 0 is the centre, so ring r starts at 1 + r * 20. The modulo closes the ring: at(0, 20)
  // gives 1, the same vertex as at(0, 0).
  auto at = [&](int r, int s) { return uint32_t(1 + r * seg + (s % seg)); };
  // Wound so that (b - a) x (c - a) points up, the side the camera sees.
  for (int s = 0; s < seg; ++s) {
    m->indices.insert(m->indices.end(), {0, at(0, s + 1), at(0, s)});
    m->indices.insert(m->indices.end(), {at(0, s), at(0, s + 1), at(1, s + 1), at(0, s), at(1, s + 1), at(1, s)});
  }
  m->normals.assign(m->positions.size(), glm::vec3(0, 1, 0));
  m->Finish();
  return m;
}

}  // namespace

const MeshPtr& BlobShadow::SharedMesh() {
  static MeshPtr m = MakeDisc();
  return m;
}

const MaterialPtr& BlobShadow::SharedMaterial() {
  static MaterialPtr m = [] {
    auto mat = std::make_shared<Material>(Shaders::Unlit);
    mat->name = "BlobShadow";
    SetMaterialRenderingMode(*mat, BlendMode::Fade);
    mat->SetColor({0.02f, 0.03f, 0.05f, 0.5f});
    mat->SetInt("_ZWrite", 0);
    return mat;
  }();
  return m;
}

BlobShadow* BlobShadow::Add(GameObject* owner, float width, float length) {
  GameObject* go = GameObject::Create("Shadow", owner);
  go->transform().SetLocalPosition({0, 0.06f, 0});
  // The disc has radius 1, so half the size is the scale: width 3 gives 1.5, an oval 3 across
  // before any scale on the owner.
  go->transform().SetLocalScale({width * 0.5f, 1, length * 0.5f});
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = SharedMesh();
  r->SetMaterial(SharedMaterial());
  // Added after the renderer, because OnEnable looks that up to apply the switch.
  return go->AddComponent<BlobShadow>();
}

void BlobShadow::OnEnable() {
  Live().push_back(this);
  if (auto* r = GetComponent<MeshRenderer>()) r->SetEnabled(on);
}

void BlobShadow::OnDisable() {
  auto& v = Live();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Repeats the removal in OnDisable so no dangling pointer stays listed; if already removed, the
// erase does nothing.
BlobShadow::~BlobShadow() {
  auto& v = Live();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Toggles the renderers, not the components, so hidden shadows stay listed and can be shown again.
void BlobShadow::SetEnabled(bool enable) {
  on = enable;
  for (BlobShadow* s : Live())
    if (auto* r = s->GetComponent<MeshRenderer>()) r->SetEnabled(on);
}

bool BlobShadow::enabled() { return on; }

}  // namespace yishou
