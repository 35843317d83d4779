// Collider components: shapes for Bullet and taking/giving back the
// collision object with the component's activity.
#include "engine/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/World.h"
#include "engine/terrain/Terrain.h"

namespace yishou {

// Enabling, disabling and transform changes go straight to the PhysicsWorld singleton, which
// decides when a Bullet object is built, moved or deleted. While building, it calls CreateShape
// with the absolute lossy scale, and the overrides bake that scale into the shape's dimensions.
// The world later deletes the shape along with the object, so each call must return a fresh
// allocation that nobody else holds. Between build and removal object_ is set, and inWorld() and
// bounds() go by it.
Collider::~Collider() {
  // Normally gone already (OnDisable); a component torn down some other way must not leave a dangling object.
  if (object_) PhysicsWorld::Get().Remove(this, false);
}

void Collider::OnEnable() { PhysicsWorld::Get().Add(this); }
// Passing true also ends this collider's trigger pairs and sends OnTriggerExit; the destructor
// passes false, so no handler is called with a half-destroyed collider.
void Collider::OnDisable() { PhysicsWorld::Get().Remove(this, true); }
// This only lists the collider as moved; the pose is pushed at the next sync, so several moves
// before it cost one push.
void Collider::OnTransformMoved(Transform&) { PhysicsWorld::Get().Moved(this); }

Rigidbody* Collider::attachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }

Bounds Collider::bounds() const {
  if (!object_) return Bounds::FromCenterExtents(transform().position(), glm::vec3(0));
  btVector3 lo, hi;
  // Uses the pose last pushed to Bullet, so a later transform change shows here only after a sync.
  object_->getCollisionShape()->getAabb(object_->getWorldTransform(), lo, hi);
  glm::vec3 a = PhysicsWorld::Glm(lo), b = PhysicsWorld::Glm(hi);
  return {a, b};
}

btCollisionShape* BoxCollider::CreateShape(const glm::vec3& scale) const {
  // Bullet takes half extents. A size of (2, 0, 4) at scale (1, 1, 0.5) gives (1, 0.001, 1): the
  // floor keeps a flat box from having zero thickness.
  return new btBoxShape(PhysicsWorld::Bt(glm::max(glm::abs(size) * scale * 0.5f, glm::vec3(1e-3f))));
}

btCollisionShape* SphereCollider::CreateShape(const glm::vec3& scale) const {
  // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 2, 3) becomes
  // 1.5.
  float s = std::max({scale.x, scale.y, scale.z});
  return new btSphereShape(std::max(radius * s, 1e-3f));
}

btCollisionShape* CapsuleCollider::CreateShape(const glm::vec3& scale) const {
  const int axis = std::clamp(direction, 0, 2);
  const float along = scale[axis];
  float across = 0;
  for (int k = 0; k < 3; ++k) if (k != axis) across = std::max(across, scale[k]);
  const float r = std::max(radius * across, 1e-3f);
  // Bullet's capsule height leaves out the caps: height 2 and radius 0.5 give a middle part of 1.
  // When the caps alone exceed the height, it stops at 0 and the capsule is a sphere.
  const float cyl = std::max(height * along - 2 * r, 0.f);
  if (axis == 0) return new btCapsuleShapeX(r, cyl);
  if (axis == 2) return new btCapsuleShapeZ(r, cyl);
  return new btCapsuleShape(r, cyl);
}

// --- terrain ---

namespace {
// Owns the height-field children of a terrain's compound shape.
struct TerrainShape : btCompoundShape {
  // btCompoundShape does not delete its children, so they are owned here and go with the compound.
  std::vector<std::unique_ptr<btHeightfieldTerrainShape>> parts;
  std::shared_ptr<const Terrain> keep;  // the height data the parts read
  TerrainShape() : btCompoundShape(false, 8) {}
};
}  // namespace

void TerrainCollider::SetTerrain(std::shared_ptr<const Terrain> terrain, std::string fieldName) {
  terrain_ = std::move(terrain);
  fieldName_ = std::move(fieldName);
  ++revision_;
  // Build stores the new revision as the shape key, so the next Sync does not rebuild it a second
  // time.
  if (inWorld()) PhysicsWorld::Get().Rebuild(this);
}

btCollisionShape* TerrainCollider::CreateShape(const glm::vec3&) const {
  auto* shape = new TerrainShape();
  shape->keep = terrain_;
  if (!terrain_) return shape;  // empty until SetTerrain
  for (const auto& f : terrain_->fields()) {
    if (!fieldName_.empty() && f->name() != fieldName_) continue;
    // Bullet centres the field on its local origin, heights included.
    auto hf = std::make_unique<btHeightfieldTerrainShape>(f->samplesX(), f->samplesZ(), f->heights().data(),
                                                          f->minHeight(), f->maxHeight(), 1, false);
    hf->setLocalScaling(btVector3(f->cellSize(), 1, f->cellSize()));
    hf->buildAccelerator();
    const glm::vec2 c = f->center();
    // Undoes that centring: heights from 0 to 10 lie at -5 to 5 locally, and the child is raised
    // by 5.
    btTransform at(btQuaternion::getIdentity(), btVector3(c.x, (f->minHeight() + f->maxHeight()) * 0.5f, c.y));
    shape->addChildShape(at, hf.get());
    shape->parts.push_back(std::move(hf));
  }
  if (shape->parts.empty()) Log::Warn("TerrainCollider on \"{}\": no field named \"{}\"", name(), fieldName_);
  return shape;
}

}  // namespace yishou
