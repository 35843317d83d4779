// A simulated body. It uses the first enabled non-trigger collider on its own
// object as its shape; without one it still falls (no collisions). Field
// changes (useGravity, isKinematic, mass) take effect at the next physics
// step; a kinematic body is moved by its transform or MovePosition.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

class btRigidBody;

namespace yishou {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
 public:
  bool useGravity = true;
  bool isKinematic = false;
  float mass = 1.0f;
  float drag = 0.0f;          // linear damping per second
  bool freezeRotation = false;

  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& v);
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  // Kinematic: moved there in the next step. Dynamic: teleported there.
  void MovePosition(const glm::vec3& position);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  btRigidBody* body_ = nullptr;  // set while a collider carries this body
  glm::vec3 velocity_{0};        // used without a body, and kept across rebuilds
  glm::vec3 force_{0};           // accumulated for the next step without a body
  bool hasTarget_ = false;
  glm::vec3 target_{0};
  bool builtKinematic_ = false;
  float builtMass_ = 1.0f;
  bool builtFreeze_ = false;
};

}  // namespace yishou
