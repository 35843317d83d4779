// Rigidbody: the body's state lives in Bullet while a collider carries it,
// and here otherwise.
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/physics/internal/World.h"

namespace yishou {

void Rigidbody::OnEnable() {
  PhysicsWorld::Get().AddRigidbody(this);
  PhysicsWorld::Get().RefreshHierarchy(gameObject());
}

void Rigidbody::OnDisable() {
  PhysicsWorld::Get().RemoveRigidbody(this);
  // Its colliders turn static (or ride a parent body) without it; those
  // going inactive with it end their trigger pairs in their own OnDisable.
  PhysicsWorld::Get().RefreshHierarchy(gameObject());
}

glm::vec3 Rigidbody::velocity() const {
  if (body_ && !body_->isStaticOrKinematicObject()) return PhysicsWorld::Glm(body_->getLinearVelocity());
  return velocity_;
}

void Rigidbody::SetVelocity(const glm::vec3& v) {
  velocity_ = v;
  if (body_ && !body_->isStaticOrKinematicObject()) body_->setLinearVelocity(PhysicsWorld::Bt(v));
}

void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
  const float m = std::max(mass, 1e-4f);
  if (body_ && !body_->isStaticOrKinematicObject()) {
    switch (mode) {
      case ForceMode::Force: body_->applyCentralForce(PhysicsWorld::Bt(f)); break;
      case ForceMode::Acceleration: body_->applyCentralForce(PhysicsWorld::Bt(f * m)); break;
      case ForceMode::Impulse: body_->applyCentralImpulse(PhysicsWorld::Bt(f)); break;
      case ForceMode::VelocityChange: body_->applyCentralImpulse(PhysicsWorld::Bt(f * m)); break;
    }
    return;
  }
  if (isKinematic) return;
  switch (mode) {
    case ForceMode::Force: force_ += f; break;
    case ForceMode::Acceleration: force_ += f * m; break;
    case ForceMode::Impulse: velocity_ += f / m; break;
    case ForceMode::VelocityChange: velocity_ += f; break;
  }
}

void Rigidbody::MovePosition(const glm::vec3& p) {
  hasTarget_ = true;
  target_ = p;
}

}  // namespace yishou
