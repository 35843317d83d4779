// A capsule mover: Move(displacement) sweeps the capsule against solid
// colliders (Bullet convex sweeps, sliding along what it hits, stepping over
// rises up to stepOffset) and follows the terrain by a ray, refusing slopes
// steeper than slopeLimit when going uphill. It is itself a kinematic
// collider, so triggers and queries see it.
#pragma once
#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

class btCapsuleShape;

namespace yishou {

enum CollisionFlags : int { CollisionNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

class CharacterController : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;      // total, caps included
  float slopeLimit = 45.0f;  // degrees
  float stepOffset = 0.3f;
  float skinWidth = 0.02f;

  int Move(const glm::vec3& motion);  // CollisionFlags bits
  bool isGrounded() const { return grounded_; }
  glm::vec3 velocity() const { return velocity_; }
  int collisionFlags() const { return flags_; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  btCollisionShape* CreateShape(const glm::vec3& scale) const override;
  glm::vec4 ShapeKey() const override { return {radius, height, 0, 0}; }

 private:
  bool grounded_ = false;
  glm::vec3 velocity_{0};
  int flags_ = 0;
};

}  // namespace yishou
