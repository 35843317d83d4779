// Frame gathering: camera, light, sky, visible renderers with their outline
// marks grouped into instanced batches, projectors and the overlay list; and
// the back-end plumbing.
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <stb_image_write.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/ViewCulling.h"
#include "engine/render/Camera.h"
#include "engine/render/FloatingText.h"
#include "engine/render/Lighting.h"
#include "engine/render/Outline.h"
#include "engine/render/Projector.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"

namespace yishou {

namespace {
std::unique_ptr<RenderBackend>& Backend() {
  static std::unique_ptr<RenderBackend> b;
  return b;
}
std::vector<MeshRenderer*>& Registry() {
  static std::vector<MeshRenderer*> v;
  return v;
}
RenderFrame& Last() {
  static RenderFrame f;
  return f;
}
}  // namespace

// Renderers add themselves when enabled on an active object and leave when
// disabled or destroyed, so the list never holds a freed renderer.
void RenderSystem::Register(MeshRenderer* r) {
  auto& v = Registry();
  if (std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}
void RenderSystem::Unregister(MeshRenderer* r) { std::erase(Registry(), r); }
const std::vector<MeshRenderer*>& RenderSystem::Renderers() { return Registry(); }

void RenderSystem::Install(std::unique_ptr<RenderBackend> backend) {
  Backend() = std::move(backend);
  DrawList2D::overlayWanted = !Backend() || Backend()->wantsFrames();
  // One render step a frame however often a back end is installed (the
  // window installs its own before the game installs again).
  static HookHandle hook;
  Runtime::ReplaceHook(hook, Hook::Render, HookOrder::Renderer, [] {
    CameraEffects::Update(Time::deltaTime);
    FloatingText::Update(Time::deltaTime);
    RenderNow();
  });
}

RenderBackend* RenderSystem::backend() { return Backend().get(); }
void RenderSystem::Shutdown() {
  Backend().reset();
  DrawList2D::overlayWanted = true;
}
const RenderFrame& RenderSystem::lastFrame() { return Last(); }

bool OrderFree(const Material& m) {
  return m.queue() < 2500 && m.GetInt("_SrcBlend", 1) == 1 && m.GetInt("_DstBlend", 0) == 0 &&
         m.GetInt("_ZWrite", 1) != 0 && m.shader() != Shaders::Water && m.shader() != Shaders::Projector;
}

namespace {

// How a material draws, looked up once a frame per material rather than
// per renderer. Two materials of one kind draw alike (Material::DrawsLike).
struct MaterialKind {
  uint64_t digest = 0;
  int queue = 0;
  bool orderFree = false;
  bool operator==(const MaterialKind& o) const { return digest == o.digest && queue == o.queue; }
};

struct BatchKey {
  const Mesh* mesh;
  MaterialKind kind;
  bool operator==(const BatchKey& o) const { return mesh == o.mesh && kind == o.kind; }
};
struct BatchKeyHash {
  size_t operator()(const BatchKey& k) const {
    return std::hash<const void*>()(k.mesh) ^ (k.kind.digest * 31 + size_t(k.kind.queue));
  }
};

// Sorted items into batches of one mesh and one kind of material, ground-
// circle receivers always alone. An order-free item joins the first batch
// of its mesh and kind, so a group keeps its nearest member's place and the
// opaque world still goes near first; any other item only joins the batch
// just before it, and blending stays back to front.
void GroupInstances(RenderFrame& f) {
  const size_t n = f.items.size();
  auto& batches = f.batches;
  std::vector<uint32_t> batchOf(n);
  std::unordered_map<const Material*, MaterialKind> kinds;
  std::unordered_map<BatchKey, uint32_t, BatchKeyHash> open;  // order-free batches
  const bool grouping = RenderSettings::instancing;
  BatchKey last{nullptr, {}};
  for (size_t i = 0; i < n; ++i) {
    const DrawItem& it = f.items[i];
    auto [k, fresh] = kinds.try_emplace(it.material.get());
    if (fresh) k->second = {it.material->StateDigest(), it.queue, OrderFree(*it.material)};
    const BatchKey key{it.mesh.get(), k->second};
    uint32_t b = uint32_t(batches.size());
    if (!grouping || it.receiveProjectors) {
      // a batch of its own
    } else if (key.kind.orderFree) {
      b = open.try_emplace(key, b).first->second;
    } else if (i > 0 && key == last && !f.items[i - 1].receiveProjectors) {
      b = batchOf[i - 1];
    }
    if (b == batches.size()) batches.push_back({0, 0});
    batchOf[i] = b;
    ++batches[b].count;
    last = key;
  }
  // Each batch's items side by side, batches in the order they were founded.
  std::vector<uint32_t> next(batches.size());
  for (uint32_t b = 0, at = 0; b < batches.size(); at += batches[b++].count) next[b] = batches[b].first = at;
  std::vector<DrawItem> placed(n);
  for (size_t i = 0; i < n; ++i) placed[next[batchOf[i]]++] = std::move(f.items[i]);
  f.items = std::move(placed);
}

// The renderers that the frame's camera sees as draw items, sorted by queue
// (opaque near first, transparent far first) and grouped into batches.
template <class List>
void AddItems(RenderFrame& f, const List& renderers, const std::unordered_map<const GameObject*, const Outline*>& marks) {
  // One set of planes for every renderer, from the matrix the back end draws with.
  const Frustum frustum = Frustum::FromViewProjection(f.viewProjection);
  for (const MeshRenderer* r : renderers) {
    if (!r || !r->mesh || r->materials.empty() || r->mesh->indices.empty()) continue;
    ++f.renderersSeen;
    Bounds b = r->worldBounds();
    if (!frustum.Intersects(b)) { ++f.culled; continue; }
    float dist = glm::length(b.center() - f.cameraPosition);
    const MeshPtr* mesh = &r->mesh;
    if (!r->lods.empty()) {
      const float nearest = glm::length(b.ClosestPoint(f.cameraPosition) - f.cameraPosition);
      for (const MeshLod& l : r->lods)
        if (nearest >= l.fromDistance && l.mesh && !l.mesh->indices.empty()) mesh = &l.mesh;
    }
    auto mark = marks.find(r->gameObject());
    for (const MaterialPtr& m : r->materials) {
      if (!m) continue;
      DrawItem it;
      it.mesh = *mesh;
      it.material = m;
      it.model = r->transform().localToWorldMatrix();
      it.queue = m->queue();
      it.distance = dist;
      it.bounds = b;
      it.receiveProjectors = r->receiveProjectors;
      if (mark != marks.end()) { it.outlineColor = mark->second->color; it.outlineWidth = mark->second->width; }
      f.items.push_back(std::move(it));
      f.triangles += int((*mesh)->triangleCount());
    }
  }
  std::stable_sort(f.items.begin(), f.items.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    bool transparent = a.queue >= 2500;
    return transparent ? a.distance > b.distance : a.distance < b.distance;
  });
  GroupInstances(f);
}
}  // namespace

RenderFrame RenderSystem::BuildFrame() {
  RenderFrame f;
  f.width = std::max(Screen::width, 1);
  f.height = std::max(Screen::height, 1);
  f.time = float(Time::time);
  f.overlay = &DrawList2D::Overlay();

  Camera* cam = Camera::main();
  if (!cam) return f;
  f.hasCamera = true;
  const Transform& ct = cam->transform();
  f.cameraPosition = ct.position() + ct.rotation() * CameraEffects::ShakeOffset();
  f.nearClip = cam->nearClipPlane;
  f.farClip = cam->farClipPlane;
  f.fieldOfView = cam->fieldOfView * CameraEffects::FovScale();
  f.view = glm::inverse(glm::translate(glm::mat4(1), f.cameraPosition) * glm::mat4_cast(ct.rotation()));
  f.projection = glm::perspectiveLH_NO(glm::radians(f.fieldOfView), cam->aspect(), f.nearClip, f.farClip);
  f.viewProjection = f.projection * f.view;
  f.clearColor = cam->backgroundColor;
  if (cam->clearFlags == CameraClearFlags::Skybox) f.sky = RenderSettings::skybox;
  if (f.sky) f.fogColor = glm::vec3(f.sky->GetColor("_SkyHorizon")) * f.sky->GetFloat("_Exposure", 1);
  else f.fogColor = glm::vec3(f.clearColor);
  f.fog = RenderSettings::fog;
  f.ambient = glm::vec3(RenderSettings::ambientLight);
  if (Light* l = Light::main()) {
    f.lightDirection = glm::normalize(l->direction());
    f.lightColor = glm::vec3(l->color) * l->intensity;
  } else {
    f.lightColor = glm::vec3(0);
  }
  f.renderScale = QualitySettings::renderScale;
  f.blurStrength = CameraEffects::BlurStrength();
  f.blurCentre = CameraEffects::BlurCentre();

  // Outline marks by object, from the pass when it is on.
  std::unordered_map<const GameObject*, const Outline*> marks;
  if (OutlineEffect* fx = OutlineEffect::Instance(); fx && fx->isActiveAndEnabled())
    for (Outline* o : fx->outlines())
      if (!o->eraseRenderer && o->isActiveAndEnabled()) marks[o->gameObject()] = o;

  AddItems(f, Registry(), marks);

  {
    for (Projector* p : Projector::All()) {
      if (!p->material || int(f.projectors.size()) >= Projector::maxDrawn) continue;
      ProjectorItem pi;
      pi.position = p->transform().position();
      pi.radius = p->radius();
      pi.depth = p->farClipPlane;
      pi.color = p->material->GetColor("_Color");
      pi.rimWidth = p->material->GetFloat("_RimWidth", 0.12f);
      if (glm::length(pi.position - f.cameraPosition) - pi.radius < f.farClip) f.projectors.push_back(pi);
    }
  }
  return f;
}

namespace {
// The main camera's view for next frame's culled work (see ViewCulling.h).
void PublishView() {
  Camera* cam = Camera::main();
  ViewCulling::known = cam != nullptr;
  if (!cam) return;
  const Frustum f = Frustum::FromViewProjection(cam->viewProjection());
  for (int i = 0; i < 6; ++i) ViewCulling::planes[i] = f.planes[i];
  ViewCulling::eye = cam->transform().position();
}
}  // namespace

float RenderScaleGovernor::Step(float scale, float floor, float frameSeconds, float targetSeconds) {
  floor = std::clamp(std::isfinite(floor) ? floor : 1.f, 0.25f, 1.f);
  scale = std::clamp(std::isfinite(scale) ? scale : 1.f, floor, 1.f);
  if (!(frameSeconds > 0) || !std::isfinite(frameSeconds) || !(targetSeconds > 0)) return scale;
  // A stall (a scene load, a drag of the window) is not a trend: one frame
  // weighs at most three periods in the average.
  frameSeconds = std::min(frameSeconds, targetSeconds * 3);
  smoothed = smoothed > 0 ? smoothed * 0.9f + frameSeconds * 0.1f : frameSeconds;
  sinceStep += frameSeconds;
  noGainLeft = std::max(0.f, noGainLeft - frameSeconds);
  if (floor >= 1 || sinceStep < kHold) return scale;
  // A step down stays only if it bought time. On a software rasteriser the
  // smaller target's copy up to the window waits for the whole scene and
  // shades every window pixel again, which costs more than the fewer scene
  // pixels save; there the picture stays whole.
  if (trialFrom > 0) {
    const float from = trialFrom;
    trialFrom = 0;
    if (!(smoothed < trialBefore * kGain)) {
      sinceStep = 0;
      noGainLeft = kRetry;
      return from;
    }
  }
  if (smoothed > targetSeconds * kSlow && scale > floor && noGainLeft <= 0) {
    sinceStep = 0;
    trialFrom = scale;
    trialBefore = smoothed;
    return std::max(floor, scale - kStepDown);
  }
  if (smoothed < targetSeconds * kFast && scale < 1) {
    sinceStep = 0;
    return std::min(1.f, scale + kStepUp);
  }
  return scale;
}

namespace {
// Real time between drawn frames, for the render scale.
void GovernRenderScale() {
  using Clock = std::chrono::steady_clock;
  static RenderScaleGovernor governor;
  static Clock::time_point last;
  const Clock::time_point now = Clock::now();
  const float frame = last == Clock::time_point{} ? 0.f : std::chrono::duration<float>(now - last).count();
  last = now;
  const int cap = Application::targetFrameRate > 0 ? Application::targetFrameRate : 60;
  QualitySettings::renderScale =
      governor.Step(QualitySettings::renderScale, QualitySettings::minRenderScale, frame, 1.f / float(cap));
}
}  // namespace

bool RenderSystem::RenderNow() {
  PublishView();
  if (!Backend()) return false;
  if (!Backend()->wantsFrames()) {
    Backend()->Draw(RenderFrame{});  // counted, not gathered
    return true;
  }
  GovernRenderScale();
  // Texts first: the hook adds their glyph quads to the overlay drawn below.
  if (FloatingText::drawHook)
    for (auto& e : FloatingText::Entries())
      if (e.onScreen) FloatingText::drawHook(e);
  Last() = BuildFrame();
  Backend()->Draw(Last());
  return true;
}

bool RenderSystem::Screenshot(const std::string& path) {
  if (!RenderNow()) {
    Log::Warn("screenshot {}: no renderer installed", path);
    return false;
  }
  Image img = Backend()->ReadPixels();
  if (img.pixels.empty()) {
    Log::Warn("screenshot {}: the {} back end draws no pixels", path, Backend()->name());
    return false;
  }
  return SavePng(img, path);
}

// ---------------------------------------------------------------------------
// Render targets

void NullBackend::DrawToTarget(const RenderFrame& frame, const ImagePtr& target) {
  Target& t = targets[target->id];
  if (t.draws == 0 || t.width != target->width || t.height != target->height) ++t.allocations;
  t.width = target->width;
  t.height = target->height;
  ++t.draws;
  t.last = frame;
}

void NullBackend::ReleaseTarget(uint64_t id) {
  if (targets.erase(id)) ++targetsReleased;
}

namespace {
constexpr int kMaxTargetSide = 4096;
}

ImagePtr RenderSystem::CreateTarget(int width, int height) {
  auto img = std::make_shared<Image>();
  img->renderTarget = true;
  ResizeTarget(*img, width, height);
  return img;
}

void RenderSystem::ResizeTarget(Image& target, int width, int height) {
  width = std::clamp(width, 1, kMaxTargetSide);
  height = std::clamp(height, 1, kMaxTargetSide);
  if (target.width == width && target.height == height) return;
  target.width = width;
  target.height = height;
  target.Touch();
}

void RenderSystem::DestroyTarget(ImagePtr& target) {
  if (!target) return;
  if (Backend() && target->renderTarget) Backend()->ReleaseTarget(target->id);
  target.reset();
}

bool RenderSystem::FramesAreDrawn() { return Backend() && Backend()->wantsFrames(); }

RenderFrame RenderSystem::BuildFrame(const OffscreenView& v, int width, int height) {
  RenderFrame f;
  f.width = std::max(width, 1);
  f.height = std::max(height, 1);
  f.time = float(Time::time);
  f.hasCamera = true;
  f.cameraPosition = v.eye;
  f.nearClip = v.nearClip;
  f.farClip = v.farClip;
  f.fieldOfView = v.fieldOfView;
  glm::vec3 dir = v.target - v.eye;
  if (glm::length(dir) < 1e-5f) dir = {0, 0, 1};
  dir = glm::normalize(dir);
  const glm::vec3 up = std::abs(dir.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  f.view = glm::inverse(glm::translate(glm::mat4(1), v.eye) * glm::mat4_cast(glm::quatLookAtLH(dir, up)));
  f.projection = glm::perspectiveLH_NO(glm::radians(v.fieldOfView), float(f.width) / float(f.height), v.nearClip, v.farClip);
  f.viewProjection = f.projection * f.view;
  f.clearColor = v.clearColor;
  // Fog out of reach rather than off: the picture draws with the world's own
  // shader variants, where one without fog cost half a second to build on
  // two cores of a software rasteriser the first time a picture was drawn.
  f.fog = true;
  f.fogRange = {1e7f, 2e7f};
  f.lightDirection = glm::length(v.lightDirection) > 0 ? glm::normalize(v.lightDirection) : glm::vec3(0, -1, 0);
  f.lightColor = v.lightColor;
  f.ambient = v.ambient;
  AddItems(f, v.renderers, {});
  return f;
}

bool RenderSystem::RenderToTexture(const ImagePtr& target, const OffscreenView& view) {
  if (!target || !target->renderTarget || !FramesAreDrawn()) return false;
  Backend()->DrawToTarget(BuildFrame(view, target->width, target->height), target);
  return true;
}

Image RenderSystem::ReadTarget(const ImagePtr& target) {
  if (!target || !target->renderTarget || !Backend()) return {};
  return Backend()->ReadTarget(*target);
}

Bounds RenderersBounds(const std::vector<const MeshRenderer*>& renderers) {
  Bounds box{glm::vec3(-0.5f), glm::vec3(0.5f)};
  bool any = false;
  for (const MeshRenderer* r : renderers) {
    if (!r || !r->mesh || r->mesh->indices.empty()) continue;
    const Bounds b = r->worldBounds();
    if (!any) box = b;
    else { box.min = glm::min(box.min, b.min); box.max = glm::max(box.max, b.max); }
    any = true;
  }
  return box;
}

OffscreenView FrameRenderers(std::vector<const MeshRenderer*> renderers, glm::vec3 from, float fov, float aspect,
                             float margin) {
  OffscreenView v = FramePoints(RendererPoints(renderers), from, fov, aspect, margin);
  v.renderers = std::move(renderers);
  return v;
}

std::vector<glm::vec3> RendererPoints(const std::vector<const MeshRenderer*>& renderers, size_t most) {
  size_t total = 0;
  for (const MeshRenderer* r : renderers)
    if (r && r->mesh) total += r->mesh->positions.size();
  const size_t step = std::max<size_t>(1, total / std::max<size_t>(most, 1));
  std::vector<glm::vec3> out;
  out.reserve(total / step + renderers.size());
  for (const MeshRenderer* r : renderers) {
    if (!r || !r->mesh || r->mesh->indices.empty()) continue;
    const glm::mat4 m = r->transform().localToWorldMatrix();
    const auto& pos = r->mesh->positions;
    for (size_t i = 0; i < pos.size(); i += step) out.push_back(glm::vec3(m * glm::vec4(pos[i], 1)));
  }
  return out;
}

OffscreenView FramePoints(const std::vector<glm::vec3>& points, glm::vec3 from, float fov, float aspect, float margin) {
  if (points.empty()) return FrameBox(Bounds{glm::vec3(-0.5f), glm::vec3(0.5f)}, from, fov, aspect, margin);
  Bounds box{points.front(), points.front()};
  for (const glm::vec3& p : points) box.Encapsulate(p);
  OffscreenView v = FrameBox(box, from, fov, aspect, margin);
  from = glm::normalize(v.eye - v.target);
  const glm::vec3 forward = -from;
  const glm::vec3 worldUp = std::abs(forward.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::vec3 right = glm::normalize(glm::cross(worldUp, forward)), up = glm::cross(forward, right);
  const float tanY = std::tan(glm::radians(fov) * 0.5f) / (1 + margin), tanX = tanY * std::max(aspect, 0.01f);
  const glm::vec3 c0 = box.center();
  glm::vec2 shift(0);
  float distance = glm::length(v.eye - v.target);
  // Fit, then move the aim to the middle of what shows, and fit again.
  for (int pass = 0; pass < 3; ++pass) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    float need = 0.1f;
    for (const glm::vec3& p : points) {
      const glm::vec3 d = p - c0;
      const float x = glm::dot(d, right) - shift.x, y = glm::dot(d, up) - shift.y, z = glm::dot(d, forward);
      need = std::max({need, std::abs(x) / tanX - z, std::abs(y) / tanY - z});
      const float depth = std::max(distance + z, 1e-3f);
      lo = glm::min(lo, glm::vec2(x, y) / depth);
      hi = glm::max(hi, glm::vec2(x, y) / depth);
    }
    distance = need;
    if (pass < 2) shift += (lo + hi) * 0.5f * distance;
  }
  v.target = c0 + right * shift.x + up * shift.y;
  v.eye = v.target + from * distance;
  const float radius = glm::length(box.max - box.min) * 0.5f;
  v.nearClip = std::max(0.01f, distance - radius * 1.5f);
  v.farClip = distance + radius * 1.5f + 1;
  return v;
}

OffscreenView FrameBox(const Bounds& box, glm::vec3 from, float fov, float aspect, float margin) {
  OffscreenView v;
  v.fieldOfView = fov;
  from = glm::length(from) > 1e-5f ? glm::normalize(from) : glm::vec3(0, 0, -1);
  const glm::vec3 centre = box.center();
  // The camera's axes for that direction; each corner of the box needs the
  // eye at least so far back that it falls inside the view's half angles.
  const glm::vec3 forward = -from;
  const glm::vec3 worldUp = std::abs(forward.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::vec3 right = glm::normalize(glm::cross(worldUp, forward)), up = glm::cross(forward, right);
  const float tanY = std::tan(glm::radians(fov) * 0.5f) / (1 + margin), tanX = tanY * std::max(aspect, 0.01f);
  float distance = 0.1f;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 c(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
    const glm::vec3 d = c - centre;
    const float x = std::abs(glm::dot(d, right)), y = std::abs(glm::dot(d, up)), z = glm::dot(d, forward);
    distance = std::max({distance, x / tanX - z, y / tanY - z});
  }
  v.target = centre;
  v.eye = centre + from * distance;
  const float radius = glm::length(box.max - box.min) * 0.5f;
  v.nearClip = std::max(0.01f, distance - radius * 1.5f);
  v.farClip = distance + radius * 1.5f + 1;
  return v;
}

bool SavePng(const Image& image, const std::string& path) {
  int ch = image.Channels();
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() < size_t(image.width) * image.height * ch) {
    Log::Error("cannot save {}: the image is empty or short", path);
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, ch, image.pixels.data(), image.width * ch)) {
    Log::Error("cannot write {} (check that the folder exists and is writable)", path);
    return false;
  }
  return true;
}

}  // namespace yishou
