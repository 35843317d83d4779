// What the main camera saw last frame, for work that only matters on screen
// (posing a model's parts). The render service sets it each frame, headless
// runs included; until then, or without a camera, everything counts as seen.
#pragma once
#include <glm/glm.hpp>

namespace yishou {

struct ViewCulling {
  static inline bool known = false;
  static inline glm::vec4 planes[6]{};  // normals inward, normalised
  static inline glm::vec3 eye{0};
  // Near the eye everything counts as seen (the camera turns faster than a
  // frame's lag shows), and the view is widened by `margin` metres.
  static constexpr float nearDistance = 25, margin = 4;

  static bool Seen(const glm::vec3& centre, float radius) {
    if (!known) return true;
    const glm::vec3 d = centre - eye;
    if (glm::dot(d, d) < nearDistance * nearDistance) return true;
    for (const glm::vec4& p : planes)
      if (glm::dot(glm::vec3(p), centre) + p.w < -(radius + margin)) return false;
    return true;
  }
};

}  // namespace yishou
