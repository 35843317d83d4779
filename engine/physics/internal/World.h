// The Bullet world service behind the physics components (internal to
// engine/physics; the game includes engine/physics/Physics.h only).
//
// Broadphase groups keep useless pairs out: static colliders never pair with
// static colliders, kinematic solids or the terrain; kinematic solids never
// pair with each other. Leaving every mask at -1 made 1000 colliders cost
// ~22 ms a step, most of it static-vs-terrain height-field tests.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace yishou {

class Collider;
class Rigidbody;
class GameObject;
class Component;

class PhysicsWorld {
 public:
  enum Motion { Static = 0, Kinematic = 1, Dynamic = 2, TerrainMotion = 3 };
  enum Group : int {
    GStatic = 1 << 6, GKinematic = 1 << 7, GDynamic = 1 << 8, GTerrain = 1 << 9,
    GStaticTrigger = 1 << 10, GMovingTrigger = 1 << 11, GFallingTrigger = 1 << 12,
    GSolids = GStatic | GKinematic | GDynamic,
    GAll = GSolids | GTerrain | GStaticTrigger | GMovingTrigger | GFallingTrigger,
  };

  static PhysicsWorld& Get();

  btDiscreteDynamicsWorld& world() { return *world_; }
  const std::vector<Collider*>& colliders() const { return colliders_; }
  const std::vector<Collider*>& terrains() const { return terrains_; }

  void Add(Collider* c);
  // Takes it out of the world; with `deliverExits`, open trigger pairs end now.
  void Remove(Collider* c, bool deliverExits);
  // Rebuilds the colliders of an object and its children (a body came or went).
  void RefreshHierarchy(GameObject* g);
  void Rebuild(Collider* c);  // new shape, same place in the world
  void AddRigidbody(Rigidbody* rb);
  void RemoveRigidbody(Rigidbody* rb);

  // Rebuilds what changed (fields, bodies, scale) and pushes what moved.
  void Sync();
  void Step(float dt);
  // Lists a collider whose transform went stale for the next push.
  void Moved(Collider* c);
  void RunTriggers();
  void PushPose(Collider* c);  // now, for a collider moved outside the step
  void ClearPairs() { pairs_.clear(); ++pairEdits_; }
  size_t pairCount() const { return pairs_.size(); }

  static btCollisionObject* ObjectOf(const Collider* c);
  static bool Live(const Collider* c);
  static bool InMask(const Collider* c, int layerMask);
  static btTransform Pose(const Collider* c);
  static btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
  static glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

 private:
  PhysicsWorld();
  void Build(Collider* c);
  void Unbuild(Collider* c);
  void WriteBack();
  void IntegrateBodyless(float dt);
  // Pushes the listed colliders; those that need a new shape go to `rebuild`.
  void PushMoved(std::vector<Collider*>& rebuild);
  void PushOrRebuild(Collider* c, std::vector<Collider*>& rebuild);
  void RebuildAll(std::vector<Collider*>& rebuild);
  void Deliver(Collider* a, Collider* b, int kind);
  // The components of a collider's object that take trigger calls, kept
  // on the collider until that object's component list changes.
  static const std::vector<Component*>& Receivers(Collider* c);
  static bool TakesStay(Collider* c);

  // A standing pair, keyed by its sides' ids (lower first).
  struct Pair { uint64_t ida, idb; Handle<Collider> a, b; };
  struct Call { uint64_t ida, idb; int kind; };

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<Collider*> colliders_;
  std::vector<Collider*> terrains_;
  std::vector<Collider*> moved_;     // transform stale since the last push
  std::vector<Collider*> dynamics_;  // the few the solver moves, for WriteBack
  std::vector<Rigidbody*> rigidbodies_;
  std::vector<Pair> pairs_;  // in id order, the order calls go out in
  uint64_t pairEdits_ = 0;   // bumped whenever pairs_ changes outside the call walk
  std::vector<Pair> found_, next_;  // RunTriggers' scratch, kept for its capacity
  std::vector<Call> calls_;
};

}  // namespace yishou
