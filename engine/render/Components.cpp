// The small render components: renderers, light and render settings,
// projectors, outline markers and pass, floating texts, world renderers.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/FloatingText.h"
#include "engine/render/Lighting.h"
#include "engine/render/Outline.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/WorldRenderers.h"

namespace yishou {

// --- MeshRenderer ---

void MeshRenderer::OnEnable() { RenderSystem::Register(this); }
void MeshRenderer::OnDisable() { RenderSystem::Unregister(this); }
// Unregisters again in case OnDisable did not run, so Unregister can be called twice for the same
// renderer and has to accept that.
MeshRenderer::~MeshRenderer() { RenderSystem::Unregister(this); }

Bounds MeshRenderer::worldBounds() const {
  Bounds out;
  // Without a mesh the bounds shrink to a point at the object's position, so callers still get a
  // valid box.
  if (!mesh) { out.min = out.max = transform().position(); return out; }
  const glm::mat4& m = transform().localToWorldMatrix();
  glm::vec3 c = glm::vec3(m * glm::vec4(mesh->bounds.center(), 1));
  glm::vec3 e = mesh->bounds.extents();
  // Extents of a transformed box: |M| times the local extents.
  glm::vec3 we{0};
  // Absolute values make every axis add to the reach. For a quarter turn about z, local extents
  // (2, 1, 0) become (|0| * 2 + |-1| * 1, |1| * 2 + |0| * 1, 0) = (1, 2, 0). The result encloses
  // the turned box and can be larger than the mesh itself.
  for (int i = 0; i < 3; ++i)
    we[i] = std::abs(m[0][i]) * e.x + std::abs(m[1][i]) * e.y + std::abs(m[2][i]) * e.z;
  out.min = c - we;
  out.max = c + we;
  return out;
}

// --- Light and sky ---

glm::vec3 Light::direction() const { return transform().forward(); }

// Lights and projectors list themselves while enabled on an active object
// (and leave on destruction), so a frame never walks every object.
namespace {
// Each type T gets its own static list, so lights and projectors never mix.
template <class T> std::vector<T*>& Listed() {
  static std::vector<T*> v;
  return v;
}
template <class T> void List(T* t) {
  // The search keeps a component from being listed twice if it is enabled again while already
  // present.
  if (std::find(Listed<T>().begin(), Listed<T>().end(), t) == Listed<T>().end()) Listed<T>().push_back(t);
}
template <class T> void Unlist(T* t) { std::erase(Listed<T>(), t); }
}  // namespace

void Light::OnEnable() { List(this); }
void Light::OnDisable() { Unlist(this); }
Light::~Light() { Unlist(this); }

// The directional light enabled earliest wins. Disabling and enabling it again moves it to the end
// of the list, so another one may take over.
Light* Light::main() {
  for (Light* l : Listed<Light>())
    if (l->type == LightType::Directional) return l;
  return nullptr;
}

// Builds a new material on each call, so recolouring one sky leaves others alone.
MaterialPtr MakeSkyMaterial(glm::vec4 top, glm::vec4 horizon, glm::vec4 ground) {
  auto m = std::make_shared<Material>(Shaders::Sky);
  m->name = "Sky";
  m->SetColor("_SkyTop", top);
  m->SetColor("_SkyHorizon", horizon);
  m->SetColor("_GroundColor", ground);
  return m;
}

// --- Projector ---

Projector::Projector() {
  // Each projector owns its material, so a change to one does not show on the rest.
  material = std::make_shared<Material>(Shaders::Projector);
  material->name = "Projector";
}

void Projector::OnEnable() { List(this); }
void Projector::OnDisable() { Unlist(this); }
Projector::~Projector() { Unlist(this); }
// Returns the live list, not a copy: enabling, disabling or destroying a projector during a loop
// over it invalidates the iterators.
const std::vector<Projector*>& Projector::All() { return Listed<Projector>(); }

// Only the x scale counts, and its sign is dropped so a mirrored object keeps a positive radius:
// size 2 at scale -1.5 gives 3.
float Projector::radius() const { return orthographicSize * std::abs(transform().lossyScale().x); }

// --- Outline ---

namespace {
Handle<OutlineEffect> gOutlineEffect;
}

void Outline::OnEnable() {
  // Does nothing while no effect is registered, so this hook lists an outline only if an effect
  // woke before it.
  if (auto* fx = OutlineEffect::Instance()) fx->AddOutline(this);
}
void Outline::OnDisable() {
  if (auto* fx = OutlineEffect::Instance()) fx->RemoveOutline(this);
}

OutlineEffect* OutlineEffect::Instance() { return gOutlineEffect.Get(); }
void OutlineEffect::Awake() {
  // The first effect to wake stays the instance; later ones do not replace it.
  if (!gOutlineEffect) gOutlineEffect = this;
}
void OutlineEffect::OnDestroy() {
  // Only the registered effect clears the handle, so destroying a spare one leaves the instance in
  // place.
  if (gOutlineEffect.Get() == this) gOutlineEffect = nullptr;
}
void OutlineEffect::AddOutline(Outline* o) {
  if (o && !Contains(o)) outlines_.emplace_back(o);
}
void OutlineEffect::RemoveOutline(Outline* o) {
  // Also sweeps out handles whose outline is gone, whichever outline is being removed.
  std::erase_if(outlines_, [&](const Handle<Outline>& h) { return !h || h.Get() == o; });
}
bool OutlineEffect::Contains(const Outline* o) const {
  // A null argument would match an emptied handle, which is why AddOutline checks for null before
  // asking.
  return std::any_of(outlines_.begin(), outlines_.end(), [&](const Handle<Outline>& h) { return h.Get() == o; });
}
// The result is a fresh copy in the order added, so the effect's list may change while a caller
// loops over it. The raw pointers are good only as long as their outlines live.
std::vector<Outline*> OutlineEffect::outlines() const {
  std::vector<Outline*> out;
  for (auto& h : outlines_)
    if (Outline* o = h.Get()) out.push_back(o);
  return out;
}

// --- FloatingText ---

namespace {
std::vector<FloatingTextEntry>& Texts() {
  static std::vector<FloatingTextEntry> v;
  return v;
}
}  // namespace

void FloatingText::Spawn(const FloatingTextEntry& e) { Texts().push_back(e); }
void FloatingText::Spawn(glm::vec3 world, std::string text, glm::vec4 color, float size) {
  FloatingTextEntry e;
  e.worldPosition = world;
  e.text = std::move(text);
  e.color = color;
  e.size = size;
  Spawn(e);
}
// Refers to the live list: Spawn, Update and Clear can move or remove entries, so take no pointers
// into it across those calls.
const std::vector<FloatingTextEntry>& FloatingText::Entries() { return Texts(); }
void FloatingText::Clear() { Texts().clear(); }

void FloatingText::Update(float dt) {
  auto& v = Texts();
  // Ageing happens inside the predicate, which runs exactly once per entry. Expired texts go
  // before the loop below, so whatever reaches the fade has an age below its lifetime.
  std::erase_if(v, [&](FloatingTextEntry& e) { e.age += dt; return e.age >= e.lifetime; });
  Camera* cam = Camera::main();
  for (auto& e : v) {
    // Rise in pixels: speed sets the start (×4 px/s), the vertical
    // acceleration times its scale bends it (×20 px/s²); damage numbers pop
    // and settle, heal numbers keep climbing.
    float v0 = e.speed * 4, a = e.verticalAcceleration * e.accelerationScale * 20;
    float t = e.age;
    float rise = v0 * t + 0.5f * a * t * t;
    if (a < 0) rise = std::min(rise, v0 * v0 / (-2 * a));  // stop at the top, never fall back
    e.rise = rise;
    float fadeStart = e.lifetime * 0.6f;
    // Opaque for the first 60% of the lifetime, then a linear fade. With a lifetime of 2 the fade
    // starts at 1.2, and at age 1.6 alpha is 1 - 0.4 / 0.8 = 0.5.
    e.alpha = e.age < fadeStart ? 1.f : std::max(0.f, 1 - (e.age - fadeStart) / (e.lifetime - fadeStart));
    // Cleared first so that without a main camera the text counts as off screen; its overlay
    // position then keeps the last value.
    e.onScreen = false;
    if (cam) {
      glm::vec3 sp = cam->WorldToScreenPoint(e.worldPosition);
      // Only depth is tested, since points behind the camera project to mirrored positions. A text
      // past the window's edge still counts as on screen.
      e.onScreen = sp.z > cam->nearClipPlane;
      // Flips y to the top-left origin, where a smaller y is higher, so the rise is subtracted:
      // height 1080, y 500 and rise 30 give 550.
      e.overlayPosition = {sp.x, float(cam->pixelHeight()) - sp.y - rise};
    }
  }
}

// --- world renderers ---

MeshRenderer* AddTerrainRenderer(GameObject* go, MeshPtr mesh) {
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = std::move(mesh);
  auto m = std::make_shared<Material>(Shaders::Standard);
  m->name = "Terrain";
  r->SetMaterial(m);
  r->receiveProjectors = true;
  return r;
}

GameObject* CreateWaterPlane(glm::vec2 size, float level, glm::vec4 color, GameObject* parent) {
  GameObject* go = GameObject::Create("Water", parent);
  // Replaces only the height and keeps the x and z the object has after being created under its
  // parent.
  go->transform().SetPosition({go->transform().position().x, level, go->transform().position().z});
  auto* r = go->AddComponent<MeshRenderer>();
  // Enough cells for the waves to show, few enough to stay cheap.
  int cx = std::clamp(int(size.x / 8), 1, 48), cz = std::clamp(int(size.y / 8), 1, 48);
  r->mesh = Meshes::Plane(size, cx, cz, glm::vec4(1));
  auto m = std::make_shared<Material>(Shaders::Water);
  m->name = "Water";
  m->SetColor("_Color", color);
  r->SetMaterial(m);
  return go;
}

}  // namespace yishou
