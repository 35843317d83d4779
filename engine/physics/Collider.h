// Colliders: thin fronts over collision objects of the Bullet world service.
// A collider takes its Bullet object when enabled (object active), gives it
// back when disabled, and the service pushes its pose after its transform
// (or an ancestor) moved: the transform tells it, nothing is polled. Field changes (isTrigger, center, sizes)
// take effect at the next physics step or Physics::SyncTransforms().
//
// A collider on the same object as an enabled Rigidbody becomes that body
// (the first non-trigger one); other colliders under a Rigidbody or a
// CharacterController move with it (kinematic); the rest are static. Static
// colliders may still be moved through their transform (cheaply, but they
// never pair with other static colliders or the terrain).
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Bounds.h"
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

class btCollisionObject;
class btCollisionShape;

namespace yishou {

class Rigidbody;
class Terrain;
class HeightField;
class PhysicsWorld;

class Collider : public Component, private TransformListener {
 public:
  ~Collider() override;

  bool isTrigger = false;
  glm::vec3 center{0};  // local offset of the shape from the transform

  Rigidbody* attachedRigidbody() const;  // on this object or a parent
  Bounds bounds() const;                 // world AABB (empty at the transform when not in the world)
  bool inWorld() const { return object_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // World-space shape for the given lossy scale; owned by the collider.
  virtual btCollisionShape* CreateShape(const glm::vec3& scale) const = 0;
  // Parameters that, when changed, rebuild the shape.
  virtual glm::vec4 ShapeKey() const = 0;
  virtual bool isTerrain() const { return false; }

 private:
  friend class PhysicsWorld;
  void OnTransformMoved(Transform&) override;
  btCollisionObject* object_ = nullptr;
  btCollisionShape* shape_ = nullptr;
  int motion_ = 0;          // PhysicsWorld::Motion
  uint64_t syncedVersion_ = 0;
  glm::vec4 builtKey_{0};
  glm::vec3 builtScale_{1};
  bool builtTrigger_ = false;
  glm::vec3 builtCenter_{0};
  Handle<GameObject> owner_;  // object of the body this collider moves with
  size_t worldIndex_ = size_t(-1);
  size_t movedIndex_ = size_t(-1);    // in PhysicsWorld::moved_ while listed
  size_t dynamicIndex_ = size_t(-1);  // in PhysicsWorld::dynamics_ while a dynamic body
  std::vector<Component*> receivers_;  // PhysicsWorld::Receivers
  uint32_t receiversVersion_ = 0;      // of the object's component list they were gathered from; 0: gather again
  bool takesStay_ = false;             // one of them overrides OnTriggerStay
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1};

 protected:
  btCollisionShape* CreateShape(const glm::vec3& scale) const override;
  glm::vec4 ShapeKey() const override { return {size, 0}; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

 protected:
  btCollisionShape* CreateShape(const glm::vec3& scale) const override;
  glm::vec4 ShapeKey() const override { return {radius, 0, 0, 0}; }
};

// Total height including both caps; the axis is local Y (direction 1), X (0) or Z (2).
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;

 protected:
  btCollisionShape* CreateShape(const glm::vec3& scale) const override;
  glm::vec4 ShapeKey() const override { return {radius, height, float(direction), 0}; }
};

// The ground: every height field of a Terrain (or one of them) as Bullet
// height-field shapes. Keep its object at the origin, unrotated and unscaled,
// so that Terrain::HeightAt and the collision surface agree.
class TerrainCollider : public Collider {
 public:
  // `fieldName` empty: all fields. Rebuilt when set while enabled.
  void SetTerrain(std::shared_ptr<const Terrain> terrain, std::string fieldName = "");
  const std::shared_ptr<const Terrain>& terrain() const { return terrain_; }

 protected:
  btCollisionShape* CreateShape(const glm::vec3& scale) const override;
  glm::vec4 ShapeKey() const override { return {float(revision_), 0, 0, 0}; }
  bool isTerrain() const override { return true; }

 private:
  std::shared_ptr<const Terrain> terrain_;
  std::string fieldName_;
  int revision_ = 0;
};

}  // namespace yishou
