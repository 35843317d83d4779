// The Bullet world service: building collision objects for colliders,
// pushing changed transforms, stepping, writing dynamic bodies back, and
// turning the dispatcher's contact manifolds into trigger enter/stay/exit.
#include "engine/physics/internal/World.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace yishou {
namespace {

enum { kEnter = 0, kStay = 1, kExit = 2 };

int GroupOf(int motion, bool trigger) {
  using W = PhysicsWorld;
  if (motion == W::TerrainMotion) return W::GTerrain;
  if (trigger) return motion == W::Static ? W::GStaticTrigger : W::GMovingTrigger;
  return motion == W::Static ? W::GStatic : motion == W::Kinematic ? W::GKinematic : W::GDynamic;
}

// What each group is tested against (symmetric: a pair needs both masks to agree).
// Triggers carried by kinematic or bodyless objects (bite ranges, sight
// spheres, pick-ups that follow a beast) never meet the terrain: a pair with
// the height field costs a test of every cell under the trigger's box each
// step, and nothing listens for it. A falling trigger (on a body that is
// not kinematic, such as a dropped egg) still lands on it.
int MaskOf(int group) {
  using W = PhysicsWorld;
  constexpr int kMovingTriggers = W::GMovingTrigger | W::GFallingTrigger;
  switch (group) {
    case W::GStatic: return W::GDynamic | kMovingTriggers;
    case W::GKinematic: return W::GDynamic | kMovingTriggers | W::GStaticTrigger;
    case W::GTerrain: return W::GDynamic | W::GFallingTrigger;
    case W::GStaticTrigger: return W::GDynamic | W::GKinematic | kMovingTriggers;
    case W::GMovingTrigger: return W::GAll & ~W::GTerrain;
    case W::GFallingTrigger: return W::GAll;
    default: return W::GAll;  // dynamic
  }
}

}  // namespace

PhysicsWorld& PhysicsWorld::Get() {
  static PhysicsWorld w;
  return w;
}

PhysicsWorld::PhysicsWorld() {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  world_->setGravity(Bt(Physics::gravity));
  // Static colliders sleep and get their bounds updated only when moved.
  world_->setForceUpdateAllAabbs(false);
}

btCollisionObject* PhysicsWorld::ObjectOf(const Collider* c) { return c->object_; }

bool PhysicsWorld::Live(const Collider* c) {
  return c && c->inWorld() && c->isActiveAndEnabled() && !c->gameObject()->isDestroyed();
}

bool PhysicsWorld::InMask(const Collider* c, int layerMask) {
  int layer = c->gameObject()->layer;
  return layer >= 0 && layer < 32 && ((uint32_t(layerMask) >> layer) & 1u);
}

btTransform PhysicsWorld::Pose(const Collider* c) {
  const Transform& t = c->transform();
  glm::quat q = t.rotation();
  glm::vec3 scale = glm::abs(t.lossyScale());
  glm::vec3 p = t.position() + q * (c->center * scale);
  return btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(p));
}

// --- building ---

void PhysicsWorld::Add(Collider* c) {
  if (c->object_) return;
  Build(c);
}

void PhysicsWorld::Build(Collider* c) {
  Transform& t = c->transform();
  const glm::vec3 scale = glm::abs(t.lossyScale());
  c->shape_ = c->CreateShape(scale);
  c->builtKey_ = c->ShapeKey();
  c->builtScale_ = scale;
  c->builtTrigger_ = c->isTrigger;
  c->builtCenter_ = c->center;

  Rigidbody* rb = c->attachedRigidbody();
  if (rb && !rb->isActiveAndEnabled()) rb = nullptr;
  CharacterController* cc = c->GetComponentInParent<CharacterController>();
  if (cc && !cc->isActiveAndEnabled()) cc = nullptr;
  const bool carriesBody = rb && rb->gameObject() == c->gameObject() && !c->isTrigger && !rb->body_ && !c->isTerrain();
  int motion = c->isTerrain() ? TerrainMotion
               : (carriesBody && !rb->isKinematic) ? Dynamic
               : (rb || cc) ? Kinematic : Static;
  c->motion_ = motion;
  c->owner_ = Handle<GameObject>(rb ? rb->gameObject() : cc ? cc->gameObject() : c->gameObject());

  const btTransform pose = Pose(c);
  // A trigger under a body that is not kinematic falls (moved by the
  // bodyless integration) and is the one kind of moving trigger that lands.
  const bool falling = c->isTrigger && motion == Kinematic && rb && !rb->isKinematic;
  if (rb && !carriesBody && !rb->body_) rb->builtKinematic_ = rb->isKinematic;
  const int group = falling ? GFallingTrigger : GroupOf(motion, c->isTrigger);
  if (carriesBody) {
    const bool kinematic = rb->isKinematic;
    const float mass = kinematic ? 0.f : std::max(rb->mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) c->shape_->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, c->shape_, inertia);
    info.m_startWorldTransform = pose;
    auto* body = new btRigidBody(info);
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (kinematic) body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Sleeping bodies would drop out of trigger pairs; bodies stay awake.
    body->forceActivationState(DISABLE_DEACTIVATION);
    if (!kinematic) {
      body->setLinearVelocity(Bt(rb->velocity_));
      if (rb->freezeRotation) body->setAngularFactor(0);
    }
    rb->body_ = body;
    rb->builtKinematic_ = kinematic;
    rb->builtMass_ = rb->mass;
    rb->builtFreeze_ = rb->freezeRotation;
    c->object_ = body;
    body->setUserPointer(c);
    world_->addRigidBody(body, group, MaskOf(group));
    body->setGravity(Bt(rb->useGravity && !kinematic ? Physics::gravity : glm::vec3(0)));
  } else {
    auto* obj = new btCollisionObject();
    obj->setCollisionShape(c->shape_);
    obj->setWorldTransform(pose);
    if (motion == Kinematic) {
      obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      obj->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      obj->setCollisionFlags(obj->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
      obj->forceActivationState(ISLAND_SLEEPING);
    }
    obj->setUserPointer(c);
    c->object_ = obj;
    world_->addCollisionObject(obj, group, MaskOf(group));
  }
  if (c->isTrigger)
    c->object_->setCollisionFlags(c->object_->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  // The pose was just read, so the transform is clean: its next change lists it.
  c->syncedVersion_ = t.version();
  t.AddListener(c);
  c->worldIndex_ = colliders_.size();
  colliders_.push_back(c);
  if (motion == TerrainMotion) terrains_.push_back(c);
  if (motion == Dynamic) {
    c->dynamicIndex_ = dynamics_.size();
    dynamics_.push_back(c);
  }
}

namespace {
// Swap-remove of a collider that knows its index in `list`.
void Unlist(std::vector<Collider*>& list, Collider* c, size_t Collider::*index) {
  const size_t i = c->*index;
  c->*index = size_t(-1);
  if (i >= list.size() || list[i] != c) return;
  list[i] = list.back();
  list[i]->*index = i;
  list.pop_back();
}
}  // namespace

void PhysicsWorld::Unbuild(Collider* c) {
  if (!c->object_) return;
  if (auto* body = btRigidBody::upcast(c->object_)) {
    if (Rigidbody* rb = c->attachedRigidbody(); rb && rb->body_ == body) {
      if (!body->isStaticOrKinematicObject()) rb->velocity_ = Glm(body->getLinearVelocity());
      rb->body_ = nullptr;
    }
    world_->removeRigidBody(body);
  } else {
    world_->removeCollisionObject(c->object_);
  }
  delete c->object_;
  delete c->shape_;
  c->object_ = nullptr;
  c->shape_ = nullptr;
  c->transform().RemoveListener(c);
  // Swap-removes keep the lists dense; indices stay in the colliders.
  Unlist(colliders_, c, &Collider::worldIndex_);
  Unlist(moved_, c, &Collider::movedIndex_);
  Unlist(dynamics_, c, &Collider::dynamicIndex_);
  std::erase(terrains_, c);
}

void PhysicsWorld::Remove(Collider* c, bool deliverExits) {
  Unbuild(c);
  if (!deliverExits) return;
  // End this collider's pairs first, then call out: handlers may disable more.
  std::vector<std::pair<Handle<Collider>, Handle<Collider>>> ended;
  const uint64_t id = c->instanceId();
  std::erase_if(pairs_, [&](const Pair& p) {
    if (p.ida != id && p.idb != id) return false;
    ended.push_back({p.a, p.b});
    return true;
  });
  if (!ended.empty()) ++pairEdits_;
  for (auto& [ha, hb] : ended) {
    Collider* a = ha.Get();
    Collider* b = hb.Get();
    if (a && b) Deliver(a, b, kExit);
  }
}

void PhysicsWorld::RefreshHierarchy(GameObject* g) {
  std::vector<Collider*> mine = g->GetComponentsInChildren<Collider>(true);
  for (Collider* c : mine) if (c->object_) Unbuild(c);
  for (Collider* c : mine) if (c->isActiveAndEnabled()) Build(c);
}

void PhysicsWorld::Rebuild(Collider* c) {
  if (!c->object_) return;
  if (Rigidbody* rb = c->attachedRigidbody(); rb && rb->gameObject() == c->gameObject()) {
    RefreshHierarchy(c->gameObject());  // a body's colliders are rebuilt together so it goes to the same one
  } else {
    Unbuild(c);
    Build(c);
  }
}

void PhysicsWorld::AddRigidbody(Rigidbody* rb) {
  if (std::find(rigidbodies_.begin(), rigidbodies_.end(), rb) == rigidbodies_.end()) rigidbodies_.push_back(rb);
}

void PhysicsWorld::RemoveRigidbody(Rigidbody* rb) { std::erase(rigidbodies_, rb); }

// --- stepping ---

void PhysicsWorld::PushPose(Collider* c) {
  c->object_->setWorldTransform(Pose(c));
  if (auto* body = btRigidBody::upcast(c->object_)) body->setInterpolationWorldTransform(c->object_->getWorldTransform());
  world_->updateSingleAabb(c->object_);
  c->syncedVersion_ = c->transform().version();
}

void PhysicsWorld::Sync() {
  std::vector<Collider*> rebuild;
  for (Rigidbody* rb : rigidbodies_) {
    if (rb->hasTarget_) {
      rb->transform().SetPosition(rb->target_);
      rb->hasTarget_ = false;
    }
    btRigidBody* body = rb->body_;
    if (!body) {
      // Its triggers fall or ride by this switch (see MaskOf).
      if (rb->isKinematic != rb->builtKinematic_) {
        rb->builtKinematic_ = rb->isKinematic;
        for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>(true))
          if (c->object_ && c->isTrigger) rebuild.push_back(c);
      }
      continue;
    }
    if (rb->isKinematic != rb->builtKinematic_ || rb->mass != rb->builtMass_ || rb->freezeRotation != rb->builtFreeze_) {
      rebuild.push_back(static_cast<Collider*>(body->getUserPointer()));
      continue;
    }
    body->setGravity(Bt(rb->useGravity && !rb->isKinematic ? Physics::gravity : glm::vec3(0)));
    body->setDamping(rb->drag, 0.05f);
  }
  // Field changes have no setter to report them: every collider is asked,
  // its own fields only; its transform is read only when it was listed as
  // moved. Walking in the list's order keeps the order of pushes and
  // rebuilds, which is the order the broadphase sees them in.
  // A few thousand colliders, each a cache miss or two: fetched ahead.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < colliders_.size(); ++i) {
    if (i + kAhead < colliders_.size()) {
      const char* next = reinterpret_cast<const char*>(colliders_[i + kAhead]);
      for (size_t line = 0; line < sizeof(BoxCollider); line += 64) __builtin_prefetch(next + line);
    }
    Collider* c = colliders_[i];
    if (c->ShapeKey() != c->builtKey_ || c->isTrigger != c->builtTrigger_ || c->center != c->builtCenter_)
      rebuild.push_back(c);
    else if (c->movedIndex_ != size_t(-1))
      PushOrRebuild(c, rebuild);
  }
  for (Collider* c : moved_) c->movedIndex_ = size_t(-1);
  moved_.clear();
  RebuildAll(rebuild);
}

void PhysicsWorld::Moved(Collider* c) {
  if (c->movedIndex_ != size_t(-1)) return;
  c->movedIndex_ = moved_.size();
  moved_.push_back(c);
}

void PhysicsWorld::PushOrRebuild(Collider* c, std::vector<Collider*>& rebuild) {
  const Transform& t = c->transform();
  if (t.version() == c->syncedVersion_) return;  // written back by the step, or pushed already
  if (glm::abs(t.lossyScale()) != c->builtScale_) rebuild.push_back(c);
  else PushPose(c);
}

void PhysicsWorld::PushMoved(std::vector<Collider*>& rebuild) {
  // In the world list's order, as the full pass would push them. Pushing
  // reads poses, which lists nothing: the list is stable meanwhile.
  std::sort(moved_.begin(), moved_.end(), [](const Collider* a, const Collider* b) { return a->worldIndex_ < b->worldIndex_; });
  for (Collider* c : moved_) {
    c->movedIndex_ = size_t(-1);
    PushOrRebuild(c, rebuild);
  }
  moved_.clear();
}

void PhysicsWorld::RebuildAll(std::vector<Collider*>& rebuild) {
  // Duplicates dropped in the order found, never sorted by address: this is
  // the order objects re-enter the broadphase, which decides the order of
  // contacts, and addresses differ from run to run (one seed, two games).
  if (rebuild.size() > 1) {
    std::unordered_set<Collider*> seen(rebuild.size() * 2);
    std::erase_if(rebuild, [&seen](Collider* c) { return !seen.insert(c).second; });
  }
  for (Collider* c : rebuild) Rebuild(c);
}

void PhysicsWorld::WriteBack() {
  for (Collider* c : dynamics_) {
    auto* body = btRigidBody::upcast(c->object_);
    Rigidbody* rb = c->attachedRigidbody();
    const btTransform& x = body->getWorldTransform();
    const btQuaternion r = x.getRotation();
    const glm::quat q(r.w(), r.x(), r.y(), r.z());
    Transform& t = c->transform();
    glm::vec3 p = Glm(x.getOrigin()) - q * (c->center * c->builtScale_);
    if (rb && rb->freezeRotation) t.SetPosition(p);
    else t.SetPositionAndRotation(p, q);
    c->syncedVersion_ = t.version();
  }
}

void PhysicsWorld::IntegrateBodyless(float dt) {
  for (Rigidbody* rb : rigidbodies_) {
    if (rb->body_ || rb->isKinematic || !rb->isActiveAndEnabled()) { rb->force_ = glm::vec3(0); continue; }
    glm::vec3 a = rb->force_ / std::max(rb->mass, 1e-4f) + (rb->useGravity ? Physics::gravity : glm::vec3(0));
    rb->velocity_ += a * dt;
    rb->velocity_ *= 1.f / (1.f + rb->drag * dt);
    rb->transform().Translate(rb->velocity_ * dt);
    rb->force_ = glm::vec3(0);
  }
}

void PhysicsWorld::Step(float dt) {
  world_->setGravity(Bt(Physics::gravity));
  Sync();
  world_->stepSimulation(dt, 0);
  WriteBack();
  IntegrateBodyless(dt);
  // Colliders that ride on what the step just moved; nothing else changed
  // since the full pass above (no game code ran in between).
  if (!moved_.empty()) {
    std::vector<Collider*> rebuild;
    PushMoved(rebuild);
    RebuildAll(rebuild);
  }
}

// --- triggers ---

namespace {
bool KeyBefore(uint64_t a0, uint64_t b0, uint64_t a1, uint64_t b1) { return a0 != a1 ? a0 < a1 : b0 < b1; }
}  // namespace

const std::vector<Component*>& PhysicsWorld::Receivers(Collider* c) {
  GameObject* g = c->gameObject();
  if (c->receiversVersion_ == g->componentsVersion()) return c->receivers_;
  c->receivers_.clear();
  c->takesStay_ = false;
  bool known = true;
  for (auto& up : g->components()) {
    if (!up->receivesTriggers()) continue;
    c->receivers_.push_back(up.get());
    c->takesStay_ = c->takesStay_ || up->receivesTriggerStay();
    known = known && up->hooksKnown();
  }
  // A component that has not joined the frame walk yet counts as taking
  // every call; gathered again once its type is known.
  c->receiversVersion_ = known ? g->componentsVersion() : 0;
  return c->receivers_;
}

bool PhysicsWorld::TakesStay(Collider* c) {
  if (!c->gameObject()) return false;
  Receivers(c);
  return c->takesStay_;
}

void PhysicsWorld::Deliver(Collider* a, Collider* b, int kind) {
  // Both sides first collect handles: a handler may add or destroy components.
  Handle<Collider> ha(a), hb(b);
  auto send = [kind](Collider* self, Collider& other) {
    if (kind == kStay && !TakesStay(self)) return;
    const std::vector<Component*>& list = Receivers(self);
    const size_t n = list.size();
    if (n == 0) return;
    // On the stack for the usual few; the list itself may be gathered
    // again by a handler's changes.
    constexpr size_t kFew = 8;
    Handle<Component> few[kFew];
    std::vector<Handle<Component>> many;
    for (size_t i = 0; i < n; ++i) {
      if (i < kFew) few[i] = Handle<Component>(list[i]);
      else many.emplace_back(list[i]);
    }
    Handle<Collider> ho(&other);
    for (size_t i = 0; i < n; ++i) {
      const Handle<Component>& h = i < kFew ? few[i] : many[i - kFew];
      Component* comp = h.Get();
      Collider* o = ho.Get();
      if (!comp || !o || !comp->isActiveAndEnabled()) continue;
      if (kind == kEnter) comp->OnTriggerEnter(*o);
      else if (kind == kStay) comp->OnTriggerStay(*o);
      else comp->OnTriggerExit(*o);
    }
  };
  if (a->gameObject()) send(a, *b);
  a = ha.Get();
  b = hb.Get();
  if (a && b && b->gameObject()) send(b, *a);
}

void PhysicsWorld::RunTriggers() {
  // Taken out for the step (a handler could in theory step again), put back for their capacity.
  std::vector<Pair> found = std::move(found_);
  std::vector<Pair> next = std::move(next_);
  std::vector<Call> calls = std::move(calls_);
  found.clear();
  next.clear();
  calls.clear();
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    auto* a = static_cast<Collider*>(m->getBody0()->getUserPointer());
    auto* b = static_cast<Collider*>(m->getBody1()->getUserPointer());
    if (!a || !b || !(a->isTrigger || b->isTrigger)) continue;
    if (!Live(a) || !Live(b) || a->owner_ == b->owner_) continue;
    bool touching = false;
    for (int k = 0; k < m->getNumContacts() && !touching; ++k) touching = m->getContactPoint(k).getDistance() < 0.f;
    if (!touching) continue;
    if (a->instanceId() > b->instanceId()) std::swap(a, b);
    found.push_back(Pair{a->instanceId(), b->instanceId(), Handle<Collider>(a), Handle<Collider>(b)});
  }
  auto before = [](const Pair& x, const Pair& y) { return KeyBefore(x.ida, x.idb, y.ida, y.idb); };
  std::sort(found.begin(), found.end(), before);
  found.erase(std::unique(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.ida == y.ida && x.idb == y.idb; }),
              found.end());
  // Merge with the standing pairs, both in id order (the order calls go
  // out in): on both sides it stays, found only it enters, standing only
  // it ends. Found pairs were checked live above, just now.
  std::vector<std::pair<Handle<Collider>, Handle<Collider>>> exits;
  size_t i = 0, j = 0;
  while (i < pairs_.size() || j < found.size()) {
    if (j == found.size() || (i < pairs_.size() && before(pairs_[i], found[j]))) {
      exits.push_back({pairs_[i].a, pairs_[i].b});
      ++i;
    } else {
      const bool stands = i < pairs_.size() && !before(found[j], pairs_[i]);
      calls.push_back(Call{found[j].ida, found[j].idb, stands ? kStay : kEnter});
      next.push_back(found[j]);
      i += stands;
      ++j;
    }
  }
  pairs_.swap(next);
  ++pairEdits_;
  // Every call re-checks that its pair still stands: a handler may end
  // pairs (a collider disabled or destroyed), which shifts the table.
  const uint64_t edits = pairEdits_;
  for (size_t k = 0; k < calls.size(); ++k) {
    const Call& c = calls[k];
    const Pair* p = nullptr;
    if (pairEdits_ == edits) {
      p = &pairs_[k];
    } else {
      auto it = std::lower_bound(pairs_.begin(), pairs_.end(), c, [](const Pair& x, const Call& y) {
        return KeyBefore(x.ida, x.idb, y.ida, y.idb);
      });
      if (it == pairs_.end() || it->ida != c.ida || it->idb != c.idb) continue;
      p = &*it;
    }
    Collider* a = p->a.Get();
    Collider* b = p->b.Get();
    if (!a || !b) continue;
    // A standing pair whose sides take only enter and exit costs no call-out.
    if (c.kind == kStay && !TakesStay(a) && !TakesStay(b)) continue;
    Deliver(a, b, c.kind);
  }
  for (auto& [ha, hb] : exits) {
    Collider* a = ha.Get();
    Collider* b = hb.Get();
    if (a && b) Deliver(a, b, kExit);
  }
  found_ = std::move(found);
  next_ = std::move(next);
  calls_ = std::move(calls);
}

// --- the frame-loop plug ---

namespace {
HookHandle stepHook, triggersHook;
}

void PhysicsSystem::Install() {
  PhysicsWorld::Get().ClearPairs();
  Runtime::ReplaceHook(stepHook, Hook::PhysicsStep, HookOrder::PhysicsStep,
                       [] { PhysicsWorld::Get().Step(Time::fixedDeltaTime); });
  Runtime::ReplaceHook(triggersHook, Hook::Triggers, HookOrder::Triggers, [] { PhysicsWorld::Get().RunTriggers(); });
}

size_t PhysicsSystem::ColliderCount() { return PhysicsWorld::Get().colliders().size(); }
size_t PhysicsSystem::TriggerPairCount() { return PhysicsWorld::Get().pairCount(); }

void Physics::SyncTransforms() { PhysicsWorld::Get().Sync(); }

}  // namespace yishou
