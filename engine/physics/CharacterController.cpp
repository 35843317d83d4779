// The capsule mover. Obstacles are met by Bullet convex sweeps (terrain left
// out: sweeping a capsule against a height field every frame is the costly
// case); the ground comes from a ray against the terrain. One Move:
//   1. lift by stepOffset when grounded (a sweep up stops at ceilings),
//   2. slide horizontally along what the sweeps hit (a few iterations),
//   3. refuse the uphill part of steps onto terrain steeper than slopeLimit,
//   4. come down by the lift plus the downward motion, landing on the higher
//      of obstacle tops and the terrain; grounded when landed.
#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/internal/World.h"

namespace yishou {
namespace {

struct SweepHit {
  bool hit = false;
  float fraction = 1;
  glm::vec3 normal{0};
};

bool IsUnder(const GameObject* g, const GameObject* root) {
  for (const Transform* t = &g->transform(); t; t = t->parent())
    if (t->gameObject() == root) return true;
  return false;
}

// Closest solid in the way, ignoring the mover's own hierarchy, triggers and
// surfaces the mover is already leaving (so it never sticks inside one).
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  const GameObject* self;
  btVector3 dir;
  SweepCallback(const btVector3& from, const btVector3& to, const GameObject* s)
      : ClosestConvexResultCallback(from, to), self(s), dir((to - from)) {
    m_collisionFilterGroup = PhysicsWorld::GKinematic;
    m_collisionFilterMask = PhysicsWorld::GSolids;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask)) return false;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    auto* c = static_cast<Collider*>(obj->getUserPointer());
    return c && !c->isTrigger && PhysicsWorld::Live(c) && !IsUnder(c->gameObject(), self);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir) >= 0) return 1;  // moving away from it
    return ClosestConvexResultCallback::addSingleResult(r, true);
  }
};

struct GroundRay : btCollisionWorld::ClosestRayResultCallback {
  GroundRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
    m_collisionFilterGroup = PhysicsWorld::GKinematic;
    m_collisionFilterMask = PhysicsWorld::GTerrain;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask)) return false;
    auto* c = static_cast<Collider*>(static_cast<btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
    return c && PhysicsWorld::Live(c);
  }
};

}  // namespace

btCollisionShape* CharacterController::CreateShape(const glm::vec3&) const {
  const float r = std::max(radius, 1e-3f);
  return new btCapsuleShape(r, std::max(height - 2 * r, 0.f));
}

void CharacterController::OnEnable() {
  Collider::OnEnable();
  // Colliders below it now move with it.
  PhysicsWorld::Get().RefreshHierarchy(gameObject());
}

void CharacterController::OnDisable() {
  Collider::OnDisable();
  if (gameObject()->activeInHierarchy()) PhysicsWorld::Get().RefreshHierarchy(gameObject());
  grounded_ = false;
}

int CharacterController::Move(const glm::vec3& motion) {
  auto& W = PhysicsWorld::Get();
  Transform& t = transform();
  const glm::vec3 start = t.position();
  if (!isActiveAndEnabled() || !std::isfinite(motion.x + motion.y + motion.z)) return flags_ = CollisionNone;

  const float r = std::max(radius, 1e-3f);
  const float half = std::max(height * 0.5f, r);
  // Sweeps use a slightly thinner capsule so that resting contacts do not block.
  btCapsuleShape probe(std::max(r - skinWidth, 1e-3f), std::max(2 * half - 2 * r, 0.f));
  const btQuaternion upright = btQuaternion::getIdentity();
  int flags = CollisionNone;

  auto sweep = [&](const glm::vec3& from, const glm::vec3& to) {
    SweepHit h;
    if (glm::length(to - from) < 1e-6f) return h;
    btTransform a(upright, PhysicsWorld::Bt(from)), b(upright, PhysicsWorld::Bt(to));
    SweepCallback cb(a.getOrigin(), b.getOrigin(), gameObject());
    W.world().convexSweepTest(&probe, a, b, cb, 0.f);
    if (cb.hasHit()) {
      h.hit = true;
      h.fraction = cb.m_closestHitFraction;
      h.normal = glm::normalize(PhysicsWorld::Glm(cb.m_hitNormalWorld));
    }
    return h;
  };
  // Moves as far as the sweep allows, keeping skinWidth off the surface.
  auto advance = [&](glm::vec3& c, const glm::vec3& d, SweepHit& h) {
    h = sweep(c, c + d);
    const float len = glm::length(d);
    if (!h.hit) { c += d; return; }
    const float safe = std::max(0.f, h.fraction * len - skinWidth) / len;
    c += d * safe;
  };
  auto terrainGround = [&](const glm::vec3& c, glm::vec3* normal) -> std::optional<float> {
    btVector3 from(c.x, c.y + half + stepOffset + 1.f, c.z), to(c.x, c.y - half - 100.f, c.z);
    GroundRay ray(from, to);
    W.world().rayTest(from, to, ray);
    if (!ray.hasHit()) return std::nullopt;
    if (normal) *normal = PhysicsWorld::Glm(ray.m_hitNormalWorld);
    return ray.m_hitPointWorld.y();
  };

  const glm::vec3 c0 = start + center;
  glm::vec3 c = c0;
  const float cosLimit = std::cos(glm::radians(slopeLimit));

  // 1. lift
  const float wantLift = (grounded_ ? stepOffset : 0.f) + std::max(motion.y, 0.f);
  SweepHit h;
  if (wantLift > 0) {
    advance(c, {0, wantLift, 0}, h);
    if (h.hit && motion.y > 0) flags |= CollidedAbove;
  }
  // What the ceiling allowed goes to the upward motion first, the rest was step lift.
  const float raised = c.y - c0.y;
  const float stepLift = raised - std::min(raised, std::max(motion.y, 0.f));

  // 2. slide
  auto slide = [&](glm::vec3 from, glm::vec3 d) {
    for (int iter = 0; iter < 4 && glm::length(d) > 1e-5f; ++iter) {
      glm::vec3 before = from;
      advance(from, d, h);
      if (!h.hit) break;
      flags |= CollidedSides;
      glm::vec3 n = h.normal;
      n.y = 0;  // walls push sideways only; the ground is the terrain's and step 4's business
      if (glm::length(n) < 1e-4f) break;
      n = glm::normalize(n);
      d -= (from - before);
      d -= glm::dot(d, n) * n;
    }
    return from;
  };
  glm::vec3 horiz(motion.x, 0, motion.z);
  glm::vec3 c1 = slide(c, horiz);

  // 3. slope limit on terrain, uphill only
  glm::vec3 n{0, 1, 0};
  if (auto g = terrainGround(c1, &n); g && n.y < cosLimit && *g > c0.y - half + 1e-3f) {
    glm::vec3 downhill = glm::vec3(n.x, 0, n.z);
    if (glm::length(downhill) > 1e-4f) {
      downhill = glm::normalize(downhill);
      glm::vec3 along = horiz - std::min(0.f, glm::dot(horiz, downhill)) * downhill;
      c1 = slide(c, along);
      flags |= CollidedSides;
    }
  }
  c = c1;

  // 4. come down
  const float snap = (grounded_ && motion.y <= 0) ? stepOffset : 0.f;
  const float fall = stepLift + std::max(-motion.y, 0.f);
  const float target = c.y - half - fall;  // feet if nothing holds them up
  std::optional<float> ground;
  glm::vec3 below = c;
  advance(below, {0, -(fall + snap), 0}, h);
  if (h.hit && h.normal.y > 0.1f) ground = below.y - half;
  if (auto g = terrainGround(c, nullptr)) ground = ground ? std::max(*ground, *g) : *g;
  float feet = target;
  if (ground && *ground >= target - snap - 1e-4f) {
    feet = *ground;
    flags |= CollidedBelow;
  }
  c.y = feet + half;

  const glm::vec3 end = c - center;
  t.SetPosition(end);
  if (inWorld()) W.PushPose(this);
  grounded_ = (flags & CollidedBelow) != 0;
  velocity_ = Time::deltaTime > 0 ? (end - start) / Time::deltaTime : glm::vec3(0);
  return flags_ = flags;
}

}  // namespace yishou
