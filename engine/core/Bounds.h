// An axis-aligned box in world or mesh space; shared by rendering (culling)
// and physics (collider extents).
#pragma once
#include <glm/glm.hpp>

namespace yishou {

struct Bounds {
  glm::vec3 min{0}, max{0};
  static Bounds FromCenterExtents(const glm::vec3& c, const glm::vec3& e) { return {c - e, c + e}; }
  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 size() const { return max - min; }
  glm::vec3 extents() const { return (max - min) * 0.5f; }
  void Encapsulate(const glm::vec3& p) { min = glm::min(min, p); max = glm::max(max, p); }
  bool Contains(const glm::vec3& p) const {
    return glm::all(glm::lessThanEqual(min, p)) && glm::all(glm::lessThanEqual(p, max));
  }
  glm::vec3 ClosestPoint(const glm::vec3& p) const { return glm::clamp(p, min, max); }
};

}  // namespace yishou
