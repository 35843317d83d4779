#include "game/player/CameraFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.h"
#include "game/data/PrefKeys.h"

namespace yishou::framing {

namespace {

// The orbit that puts the beast's middle `reach` metres from the camera, at
// the framing's height on screen: the camera sits `distance` behind the
// pivot, which is `lift` above the middle.
struct Orbit {
  float distance, lift;
};
Orbit OrbitAt(float reach, float below, float pitch) {
  const float lift = reach * std::sin(below) / std::cos(pitch);
  return {reach * std::cos(below) - lift * std::sin(pitch), lift};
}

// Whether every corner of the beast's box lands inside the band.
bool Fits(glm::vec3 size, float reach, float below, float pitch, float t, float aspect) {
  const Orbit o = OrbitAt(reach, below, pitch);
  const glm::vec3 forward(0, -std::sin(pitch), std::cos(pitch)), up(0, std::cos(pitch), std::sin(pitch));
  const glm::vec3 camera = glm::vec3(0, o.lift, 0) - forward * o.distance;  // relative to the middle
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner = 0.5f * size * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    const glm::vec3 v = corner - camera;
    const float depth = glm::dot(v, forward);
    if (depth < 0.5f) return false;
    const float y = 0.5f + 0.5f * glm::dot(v, up) / (depth * t);
    const float x = 0.5f * std::abs(v.x) / (depth * t * aspect);
    if (y < kLowestOnScreen || y > kHighestOnScreen || x > kWidestOnScreen) return false;
  }
  return true;
}

}  // namespace

Frame ForBeast(glm::vec3 size, float fovDegrees, float aspect, float pitchDegrees) {
  size = glm::clamp(size, glm::vec3(0.05f), glm::vec3(500));
  aspect = std::clamp(aspect, 0.3f, 5.f);
  const float t = std::tan(glm::radians(std::clamp(fovDegrees, 10.f, 150.f)) * 0.5f);
  const float pitch = glm::radians(std::clamp(pitchDegrees, -60.f, 80.f));
  const float below = std::atan((1 - 2 * kCentreOnScreen) * t);  // the middle's angle under the view's axis
  // The nearest camera from which the whole box fits: the fit only gets
  // easier further out, so halve the interval a fixed number of times.
  float lo = kNearest, hi = kNearest;
  while (!Fits(size, hi, below, pitch, t, aspect) && hi < 1e4f) hi *= 2;
  if (hi > kNearest) {
    lo = hi * 0.5f;
    for (int i = 0; i < 24; ++i) {
      const float mid = 0.5f * (lo + hi);
      (Fits(size, mid, below, pitch, t, aspect) ? hi : lo) = mid;
    }
  }
  const Orbit o = OrbitAt(hi, below, pitch);
  return {o.distance, 0.5f * size.y + o.lift};
}

namespace {
float Factor(float stored, float neutral, float lo, float hi) {
  if (!std::isfinite(stored) || stored <= 0) return 1;
  return std::clamp(stored / neutral, lo, hi);
}
}  // namespace

float DistanceFactor(float storedDistance) { return Factor(storedDistance, keys::cameraDis.def, 0.4f, 3); }
float HeightFactor(float storedHeight) { return Factor(storedHeight, keys::cameraHight.def, 0.2f, 4); }

float ClearDistance(const glm::vec3& pivot, const glm::vec3& toCamera, float wanted, float radius) {
  if (wanted <= 0) return 0;
  static const int solid = LayerMask::GetMask({"Default", "Terrain", "Enemy", "EnemyDie", "Boss"});
  static const int egg = LayerMask::GetMask({"Egg", "EggDie"});  // the egg's only collider is its trigger
  // A sphere swept along the line, as five rays: the middle and four round it.
  glm::vec3 side = glm::cross(toCamera, glm::vec3(0, 1, 0));
  side = glm::dot(side, side) > 1e-6f ? glm::normalize(side) : glm::vec3(1, 0, 0);
  const glm::vec3 up = glm::cross(side, toCamera);
  const glm::vec3 offsets[5] = {glm::vec3(0), side * radius, -side * radius, up * radius, -up * radius};
  const float reach = wanted + radius;
  float clear = wanted;
  for (const glm::vec3& o : offsets) {
    const glm::vec3 from = pivot + o;
    if (auto hit = Physics::Raycast(from, toCamera, reach, solid, QueryTriggerInteraction::Ignore))
      clear = std::min(clear, hit->distance - radius);
    if (auto hit = Physics::Raycast(from, toCamera, reach, egg, QueryTriggerInteraction::Collide))
      clear = std::min(clear, hit->distance - radius);
  }
  return std::max(clear, 0.f);
}

}  // namespace yishou::framing
