// Camera projections, culling and the camera effects.
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"

namespace yishou {

namespace {
// Projects points between world, viewport, screen and overlay space, culls against the view, and
// runs three timed camera effects. Enabled cameras sit in one shared list, which main() searches
// again on every call, so tag, depth and active changes count at once. Projections build on one
// another: screen and overlay points come from the viewport projection, and rays from its inverse.
// The effects share file-level envelopes that a start call overwrites, Update advances and the
// getters sample, so Update has to run once per frame for them to progress and end.
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> v;
  return v;
}
}  // namespace

void Camera::OnEnable() {
  if (std::find(Cameras().begin(), Cameras().end(), this) == Cameras().end()) Cameras().push_back(this);
}
void Camera::OnDisable() { std::erase(Cameras(), this); }
// Erasing here as well keeps a dead pointer out of the list when OnDisable did not run first;
// erasing an absent pointer changes nothing.
Camera::~Camera() { std::erase(Cameras(), this); }

// Listed in the order they were enabled; ties in depth go to the earliest,
// as the walk over objects in creation order did.
Camera* Camera::main() {
  Camera* best = nullptr;
  for (Camera* c : Cameras()) {
    const GameObject* g = c->gameObject();
    // Being listed is not enough: the object may have been destroyed, deactivated or retagged
    // since OnEnable, so each condition is tested again here.
    if (!g || g->isDestroyed() || !g->activeInHierarchy() || !g->CompareTag("MainCamera")) continue;
    if (!best || c->depth < best->depth) best = c;
  }
  return best;
}

// The floor of 1 keeps aspect() and the divisions by pixel size finite when the window has no
// area.
int Camera::pixelWidth() const { return std::max(Screen::width, 1); }
int Camera::pixelHeight() const { return std::max(Screen::height, 1); }
float Camera::aspect() const { return float(pixelWidth()) / float(pixelHeight()); }

glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  // Built from position and rotation only, so the object's scale never affects the view.
  // ViewportToWorldPoint uses the same two parts and must stay in step with this.
  glm::mat4 camToWorld = glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(camToWorld);
}

glm::mat4 Camera::projectionMatrix() const {
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  glm::vec4 clip = viewProjection() * glm::vec4(world, 1);
  float w = clip.w;  // camera-space depth for a left-handed perspective
  // A point in the camera's own plane would divide by zero. The returned z is still the unclamped
  // depth; it is negative behind the camera, where x and y come out mirrored, so callers must
  // check z first.
  if (std::abs(w) < 1e-7f) w = 1e-7f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, clip.w};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  glm::vec3 v = WorldToViewportPoint(world);
  return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

glm::vec2 Camera::WorldToOverlayPoint(const glm::vec3& world) const {
  glm::vec3 s = WorldToScreenPoint(world);
  return {s.x, float(pixelHeight()) - s.y};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& v) const {
  float th = std::tan(glm::radians(fieldOfView) * 0.5f);
  // Undoes the projection at depth v.z. With a 60 degree field of view and aspect 2, viewport (1,
  // 0.5) at depth 10 gives x = 1 * 10 * 0.577 * 2 = 11.5 and y = 0 in camera space.
  glm::vec3 cam{(v.x * 2 - 1) * v.z * th * aspect(), (v.y * 2 - 1) * v.z * th, v.z};
  return transform().position() + transform().rotation() * cam;
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& s) const {
  return ViewportToWorldPoint({s.x / pixelWidth(), s.y / pixelHeight(), s.z});
}

Ray Camera::ViewportPointToRay(const glm::vec2& v) const {
  // The ray starts on the near plane, not at the eye. The near distance must be above zero, or
  // both points coincide and there is no direction to normalise.
  glm::vec3 p = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  glm::vec3 d = glm::normalize(p - transform().position());
  return {p, d};
}

Ray Camera::ScreenPointToRay(const glm::vec2& s) const {
  return ViewportPointToRay({s.x / pixelWidth(), s.y / pixelHeight()});
}

bool Camera::IsVisible(const glm::vec3& centre, float radius) const {
  glm::vec3 c = glm::vec3(worldToCameraMatrix() * glm::vec4(centre, 1));
  if (c.z + radius < nearClipPlane || c.z - radius > farClipPlane) return false;
  float halfV = glm::radians(fieldOfView) * 0.5f;
  // Aspect scales the tangent of the half angle, not the angle itself.
  float halfH = std::atan(std::tan(halfV) * aspect());
  // Signed distance to each side plane through the eye (positive = outside).
  auto outside = [&](float lateral, float half) {
    // With a half angle of 30 degrees, a centre 7 to the side at depth 10 lies 7 * 0.866 - 10 *
    // 0.5 = 1.06 outside, so a sphere of radius 1 is culled.
    return std::abs(lateral) * std::cos(half) - c.z * std::sin(half) > radius;
  };
  return !outside(c.x, halfH) && !outside(c.y, halfV);
}

// Tests the sphere around the box, so a long thin box can count as visible while wholly out of
// view.
bool Camera::IsVisible(const Bounds& b) const { return IsVisible(b.center(), glm::length(b.extents())); }

// Gribb and Hartmann's extraction: each plane is a sum or difference of the
// matrix's fourth row and one other (clip space -w <= x, y, z <= w).
Frustum Frustum::FromViewProjection(const glm::mat4& m) {
  Frustum f;
  // glm indexes by column first, so each row is gathered across the four columns.
  const glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]}, r1{m[0][1], m[1][1], m[2][1], m[3][1]},
      r2{m[0][2], m[1][2], m[2][2], m[3][2]}, r3{m[0][3], m[1][3], m[2][3], m[3][3]};
  f.planes[0] = r3 + r0;
  f.planes[1] = r3 - r0;
  f.planes[2] = r3 + r1;
  f.planes[3] = r3 - r1;
  // The near plane is r3 + r2 because projectionMatrix() maps depth to -1..1; a 0..1 depth range
  // would need r2 alone.
  f.planes[4] = r3 + r2;
  f.planes[5] = r3 - r2;
  for (glm::vec4& p : f.planes) p /= glm::length(glm::vec3(p));
  return f;
}

bool Frustum::Intersects(const Bounds& b) const {
  const glm::vec3 c = b.center(), e = b.extents();
  for (const glm::vec4& p : planes) {
    // The box's reach along the plane's normal against the centre's distance.
    float r = e.x * std::abs(p.x) + e.y * std::abs(p.y) + e.z * std::abs(p.z);
    // Rejects only a box wholly behind one plane. A box near a frustum corner can pass all six
    // tests and still be outside, which costs a draw but never drops a visible box.
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  }
  return true;
}

// --- CameraEffects ---

namespace {
// One effect's timer. A length of zero, the default, is never active, which also guards the
// divisions by length. At a quarter of the length hump() is 0.71 and decay() 0.75; at half they
// are 1 and 0.5.
struct Envelope {
  float elapsed = 0, length = 0, size = 0, speed = 0;
  glm::vec2 centre{0.5f};
  bool active() const { return elapsed < length; }
  // Rises and falls once over its length.
  float hump() const { return active() ? std::sin(glm::pi<float>() * elapsed / length) : 0.f; }
  // Fades out over its length.
  float decay() const { return active() ? 1 - elapsed / length : 0.f; }
};
Envelope gShake, gBlur, gZoom;
}  // namespace

void CameraEffects::Shake(float duration, float speed, float size) {
  // Restarts from zero and replaces a shake still running; the two do not add up. A negative
  // duration becomes zero, meaning no shake.
  gShake = {0, std::max(duration, 0.f), size, speed};
}
void CameraEffects::RadialBlur(glm::vec2 centre, float time, float size) {
  gBlur = {0, std::max(time, 0.f), size, 0, centre};
}
void CameraEffects::Zoom(glm::vec2 centre, float time, float distance) {
  gZoom = {0, std::max(time, 0.f), distance, 0, centre};
}
void CameraEffects::Update(float dt) {
  for (Envelope* e : {&gShake, &gBlur, &gZoom})
    if (e->active()) e->elapsed += dt;
}
void CameraEffects::Reset() { gShake = gBlur = gZoom = {}; }

glm::vec3 CameraEffects::ShakeOffset() {
  if (!gShake.active()) return glm::vec3(0);
  // Three incommensurate sines: a shake that never repeats visibly and is the same every run.
  float t = gShake.elapsed * gShake.speed * glm::two_pi<float>() * 0.25f;
  glm::vec3 n{std::sin(t * 1.0f), std::sin(t * 1.31f + 1.7f), std::sin(t * 0.77f + 4.1f)};
  return n * gShake.size * gShake.decay();
}
float CameraEffects::BlurStrength() { return gBlur.size * gBlur.hump(); }
glm::vec2 CameraEffects::BlurCentre() { return gBlur.centre; }
float CameraEffects::ZoomAmount() { return gZoom.size * gZoom.hump(); }
glm::vec2 CameraEffects::ZoomCentre() { return gZoom.centre; }
// The clamp keeps the scale within 0.5..1: a zoom amount of 0.5 gives 0.75, and a negative one
// leaves the view unchanged.
float CameraEffects::FovScale() { return 1 - 0.5f * std::clamp(ZoomAmount(), 0.f, 1.f); }

}  // namespace yishou
