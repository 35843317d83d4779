// Physics queries: overlap spheres and rays over the Bullet world, filtered
// by layer mask and trigger policy. Terrain colliders are kept out of the
// broadphase part of overlap tests and answered from the height field first
// (a 30 m sphere against the height field would test thousands of
// triangles); Bullet decides only the close cases.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/internal/World.h"
#include "engine/terrain/Terrain.h"

namespace yishou {
namespace {

// Public queries first sync if autoSyncTransforms is set, then run Bullet with a callback whose
// needsCollision calls Accept, so liveness, trigger policy and layer are settled before a shape is
// tested. OverlapSphere and CheckSphere share Overlap, which places one reused probe sphere, tests
// ordinary colliders, takes the terrains separately, then sorts and drops repeats. Raycast and
// RaycastAll share RayEnds for input checks and differ in whether the callback keeps the nearest
// hit or all of them. Results are mapped back to colliders through the user pointer set when the
// object was built.
bool HitsTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

bool Accept(const btCollisionObject* obj, int layerMask, bool triggers) {
  auto* c = static_cast<const Collider*>(obj->getUserPointer());
  // The null test must come first, since objects without a collider, such as the probe sphere,
  // have no user pointer.
  return c && PhysicsWorld::Live(c) && (triggers || !c->isTrigger) && PhysicsWorld::InMask(c, layerMask);
}

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  int layerMask;
  bool triggers;
  bool firstOnly;
  std::vector<Collider*> found;
  OverlapCallback(int mask, bool trig, bool first) : layerMask(mask), triggers(trig), firstOnly(first) {
    m_collisionFilterGroup = PhysicsWorld::GAll;
    // Leaves the terrain group out of contactTest; Overlap handles those colliders in its own
    // loop.
    m_collisionFilterMask = PhysicsWorld::GAll & ~PhysicsWorld::GTerrain;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // Once one collider is found, the rest are turned away before their shapes are tested, which
    // makes CheckSphere cheaper.
    if (firstOnly && !found.empty()) return false;
    if (!(proxy->m_collisionFilterGroup & m_collisionFilterMask)) return false;
    return Accept(static_cast<btCollisionObject*>(proxy->m_clientObject), layerMask, triggers);
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    const btCollisionObject* other = b->getCollisionObject();
    // Bullet may hand over the pair in either order. The probe is the side with a null user
    // pointer, so the collider is the other one.
    if (other->getUserPointer() == nullptr) other = a->getCollisionObject();
    auto* c = static_cast<Collider*>(other->getUserPointer());
    // One collider can report several contact points in a row. This drops the immediate repeats,
    // and Overlap removes what remains.
    if (c && (found.empty() || found.back() != c)) found.push_back(c);
    return 0;
  }
};

// contactPairTest does not consult needsCollision, so the caller must run Accept on the collider
// beforehand.
struct PairCallback : btCollisionWorld::ContactResultCallback {
  bool hit = false;
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                           int) override {
    hit = true;
    return 0;
  }
};

// The query's sphere object: reused, never in the world.
struct QuerySphere {
  btSphereShape shape{1};
  btCollisionObject object;
  // The user pointer stays null on purpose: OverlapCallback tells the probe from a collider by it.
  QuerySphere() { object.setCollisionShape(&shape); }
  btCollisionObject& At(const glm::vec3& c, float r) {
    shape.setUnscaledRadius(r);
    object.setWorldTransform(btTransform(btQuaternion::getIdentity(), PhysicsWorld::Bt(c)));
    return object;
  }
};
// There is a single shared instance, so each At() call moves and resizes the sphere returned by
// the one before.
QuerySphere& Sphere() {
  static QuerySphere s;
  return s;
}

// 1 overlapping, 0 apart, -1 undecided (ask Bullet).
int QuickTerrainTest(const Collider* c, const glm::vec3& p, float r) {
  auto* tc = dynamic_cast<const TerrainCollider*>(c);
  if (!tc || !tc->terrain()) return -1;
  const Terrain& t = *tc->terrain();
  const HeightField* f = t.FieldAt(p.x, p.z);
  // With the centre at height 10, radius 3 and ground at 7.5, the lowest point is 7 and the answer
  // is 1. A sphere wholly below the surface counts as overlapping too.
  if (f && p.y - r <= f->HeightAt(p.x, p.z)) return 1;  // the lowest point is under the ground
  float top = Terrain::voidHeight;
  for (auto& g : t.fields()) {
    // These are ground-plane vectors, so their y component holds world z. The field's rectangle is
    // widened by r because a sphere centred outside it can still reach over its edge.
    const glm::vec2 lo = g->origin() - glm::vec2(r), hi = g->origin() + g->size() + glm::vec2(r);
    if (p.x >= lo.x && p.x <= hi.x && p.z >= lo.y && p.z <= hi.y) top = std::max(top, g->maxHeight());
  }
  // Above the highest field in reach nothing can touch: centre 20 and radius 5 leave 15, which
  // clears a maximum of 12. Lower down, a nearby slope may still touch the sphere's side, so
  // Bullet has to decide.
  return p.y - r > top ? 0 : -1;
}

std::vector<Collider*> Overlap(const glm::vec3& center, float radius, int layerMask, QueryTriggerInteraction q, bool first) {
  if (Physics::autoSyncTransforms) Physics::SyncTransforms();
  std::vector<Collider*> out;
  // Written as a negated comparison so that a NaN radius is refused along with negative ones; one
  // bad coordinate makes the whole sum non-finite.
  if (!(radius >= 0) || !std::isfinite(center.x + center.y + center.z)) return out;
  auto& W = PhysicsWorld::Get();
  const bool triggers = HitsTriggers(q);
  // A zero radius is allowed and acts almost as a point test, with a tiny sphere standing in for
  // Bullet.
  btCollisionObject& probe = Sphere().At(center, std::max(radius, 1e-4f));
  OverlapCallback cb(layerMask, triggers, first);
  W.world().contactTest(&probe, cb);
  out = std::move(cb.found);
  // CheckSphere needs only a yes or no, so a hit here skips both the terrain tests and the
  // sorting.
  if (first && !out.empty()) return out;
  for (Collider* t : W.terrains()) {
    if (!Accept(PhysicsWorld::ObjectOf(t), layerMask, triggers)) continue;
    int quick = QuickTerrainTest(t, center, radius);
    if (quick < 0) {
      PairCallback pc;
      W.world().contactPairTest(&probe, PhysicsWorld::ObjectOf(t), pc);
      quick = pc.hit ? 1 : 0;
    }
    if (quick > 0) out.push_back(t);
  }
  // Nearest bounds first, then the older collider; duplicates are adjacent after sorting.
  std::vector<std::pair<float, Collider*>> keyed;
  keyed.reserve(out.size());
  for (Collider* c : out) keyed.push_back({glm::length(c->bounds().ClosestPoint(center) - center), c});
  std::sort(keyed.begin(), keyed.end(), [](auto& x, auto& y) {
    return x.first != y.first ? x.first < y.first : x.second->instanceId() < y.second->instanceId();
  });
  out.clear();
  for (auto& [d, c] : keyed) if (out.empty() || out.back() != c) out.push_back(c);
  return out;
}

struct RayFilter {
  int layerMask;
  bool triggers;
  bool Needs(btBroadphaseProxy* proxy) const {
    return Accept(static_cast<btCollisionObject*>(proxy->m_clientObject), layerMask, triggers);
  }
};

// The filter runs before the ray meets a shape, so an ignored collider in front cannot become the
// closest hit and hide an accepted one behind it.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  RayFilter filter;
  ClosestRay(const btVector3& a, const btVector3& b, RayFilter f) : ClosestRayResultCallback(a, b), filter(f) {
    m_collisionFilterGroup = PhysicsWorld::GAll;
    m_collisionFilterMask = PhysicsWorld::GAll;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Needs(proxy); }
};

// Unlike the closest-hit callback, this one does not shorten the ray at a hit, so colliders
// farther along are still reported.
struct AllRays : btCollisionWorld::AllHitsRayResultCallback {
  RayFilter filter;
  AllRays(const btVector3& a, const btVector3& b, RayFilter f) : AllHitsRayResultCallback(a, b), filter(f) {
    m_collisionFilterGroup = PhysicsWorld::GAll;
    m_collisionFilterMask = PhysicsWorld::GAll;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Needs(proxy); }
};

// A usable ray, or nothing for a zero direction or a bad number.
bool RayEnds(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, glm::vec3& unit, float& length) {
  if (!std::isfinite(origin.x + origin.y + origin.z + dir.x + dir.y + dir.z)) return false;
  const float n = glm::length(dir);
  // The negated test also refuses a NaN distance.
  if (n < 1e-8f || !(maxDistance > 0)) return false;
  unit = dir / n;
  // The default maxDistance is infinity, which would give a non-finite end point, so rays stop at
  // 100000 units. The length of dir plays no part: (0, -3, 0) with maxDistance 10 reaches 10 units
  // down.
  length = std::min(maxDistance, 1e5f);
  return true;
}

}  // namespace

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, int layerMask, QueryTriggerInteraction q) {
  return Overlap(center, radius, layerMask, q, false);
}

bool Physics::CheckSphere(const glm::vec3& center, float radius, int layerMask, QueryTriggerInteraction q) {
  return !Overlap(center, radius, layerMask, q, true).empty();
}

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                           int layerMask, QueryTriggerInteraction q) {
  if (autoSyncTransforms) SyncTransforms();
  glm::vec3 unit;
  float length;
  // An unusable ray gives the same empty result as a miss.
  if (!RayEnds(origin, direction, maxDistance, unit, length)) return std::nullopt;
  const btVector3 a = PhysicsWorld::Bt(origin), b = PhysicsWorld::Bt(origin + unit * length);
  ClosestRay cb(a, b, {layerMask, HitsTriggers(q)});
  PhysicsWorld::Get().world().rayTest(a, b, cb);
  if (!cb.hasHit()) return std::nullopt;
  RaycastHit hit;
  hit.point = PhysicsWorld::Glm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(PhysicsWorld::Glm(cb.m_hitNormalWorld));
  // The fraction runs from 0 at the origin to 1 at the ray's end, so 0.25 of a 40 unit ray is a
  // distance of 10.
  hit.distance = cb.m_closestHitFraction * length;
  hit.collider = static_cast<Collider*>(cb.m_collisionObject->getUserPointer());
  return hit;
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction q) {
  if (autoSyncTransforms) SyncTransforms();
  std::vector<RaycastHit> hits;
  glm::vec3 unit;
  float length;
  if (!RayEnds(origin, direction, maxDistance, unit, length)) return hits;
  const btVector3 a = PhysicsWorld::Bt(origin), b = PhysicsWorld::Bt(origin + unit * length);
  AllRays cb(a, b, {layerMask, HitsTriggers(q)});
  PhysicsWorld::Get().world().rayTest(a, b, cb);
  // Bullet fills these arrays in parallel, one entry per hit and in no order of distance, so the
  // same index must be used for each.
  for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
    RaycastHit h;
    h.point = PhysicsWorld::Glm(cb.m_hitPointWorld[i]);
    h.normal = glm::normalize(PhysicsWorld::Glm(cb.m_hitNormalWorld[i]));
    h.distance = cb.m_hitFractions[i] * length;
    h.collider = static_cast<Collider*>(cb.m_collisionObjects[i]->getUserPointer());
    hits.push_back(h);
  }
  // One hit per collider (a height field reports each triangle), nearest first.
  std::sort(hits.begin(), hits.end(), [](auto& x, auto& y) {
    return x.distance != y.distance ? x.distance < y.distance : x.collider->instanceId() < y.collider->instanceId();
  });
  std::vector<RaycastHit> out;
  // Because the list is sorted, the first hit kept for a collider is its nearest. Hits on one
  // collider may have others between them, so comparing neighbours would not be enough and the
  // kept hits are searched.
  for (auto& h : hits)
    if (std::none_of(out.begin(), out.end(), [&](auto& o) { return o.collider == h.collider; })) out.push_back(h);
  return out;
}

}  // namespace yishou
