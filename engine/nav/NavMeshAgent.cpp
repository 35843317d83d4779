// NavMeshAgent: orders from game code turned into dtCrowd requests, and the
// crowd's results written back to the transform (NavAgentOps::AfterStep).
#include "engine/nav/NavMeshAgent.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavInternal.h"

namespace yishou {

using namespace navdetail;

namespace {

// AfterStep uses the larger of this and stoppingDistance_, so with the default stopping distance
// of 0 an agent counts as arrived at 0.1 m.
constexpr float kArriveEpsilon = 0.1f;  // metres; the crowd's slow-down never quite lands
constexpr unsigned char kMovingFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                                       DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;

// States in which the crowd has taken a request but has no finished path yet. While they last,
// corners and target say nothing about the route, so pathPending and remainingDistance depend on
// this test.
bool Pending(unsigned char st) {
  return st == DT_CROWDAGENT_TARGET_REQUESTING || st == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         st == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// Adds up the legs from the agent through the corners the crowd currently holds. The crowd keeps
// only the next few, so when the last one is not the path's end, a straight line to the target
// stands in for the rest. Corners 3 m and then 4 m apart, with the target 10 m beyond, give 17. On
// a winding route this is a lower estimate that settles as the end comes into view. With no
// corners it is the plain distance to the target.
float CornerDistance(const dtCrowdAgent& ag) {
  float d = 0;
  glm::vec3 prev = G(ag.npos);
  for (int i = 0; i < ag.ncorners; ++i) {
    const glm::vec3 c = G(&ag.cornerVerts[i * 3]);
    d += glm::distance(prev, c);
    prev = c;
  }
  const bool end = ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END);
  if (!end) d += glm::distance(prev, G(ag.targetPos));
  return d;
}

}  // namespace

// --- crowd-side operations ---------------------------------------------------

dtCrowdAgent* NavAgentOps::Agent(const NavMeshAgent& a) {
  // Null means the agent holds no slot, whether parked, off the mesh or without a crowd; callers
  // use it as that test.
  auto& s = S();
  return s.crowd && a.crowdIndex_ >= 0 ? s.crowd->getEditableAgent(a.crowdIndex_) : nullptr;
}

// Inverse of the offset added in WriteTransform. It holds only while the transform and baseOffset_
// agree, so read it before changing the offset.
glm::vec3 NavAgentOps::Ground(const NavMeshAgent& a) {
  return a.transform().position() - glm::vec3(0, a.baseOffset_, 0);
}

// Measured in the xz plane only, so height does not matter. `extra` widens the circle: with a
// radius of 50 and an extra of 5, an agent at 53 m passes, but fails with an extra of 0.
bool NavAgentOps::InFocus(const glm::vec3& p, float extra) {
  auto& s = S();
  if (!s.hasFocus) return true;
  const float r = s.focusRadius + extra;
  const float dx = p.x - s.focus.x, dz = p.z - s.focus.z;
  return dx * dx + dz * dz <= r * r;
}

bool NavAgentOps::StoppedOut(const NavMeshAgent& a) { return a.stopped_ && !S().crowdSettings.keepStoppedInCrowd; }

// Callers pass 0 to ask for entry and focusHysteresis to ask whether to stay, so an agent on the
// rim does not flip in and out of the crowd.
bool NavAgentOps::WantsSlot(const NavMeshAgent& a, const glm::vec3& ground, float extra) {
  return !StoppedOut(a) && InFocus(ground, extra);
}

// Skips the write when nothing changed, then records the position and version. CheckExternalMove
// compares against both, so a write that bypasses this record looks like a move from outside.
void NavAgentOps::WriteTransform(NavMeshAgent& a, const glm::vec3& ground) {
  Transform& t = a.transform();
  const glm::vec3 p = ground + glm::vec3(0, a.baseOffset_, 0);
  if (p != a.lastWritten_ || t.version() != a.lastVersion_) t.SetPosition(p);
  a.lastWritten_ = p;
  a.lastVersion_ = t.version();
}

void NavAgentOps::PushParams(NavMeshAgent& a) {
  auto& s = S();
  if (a.crowdIndex_ < 0) return;
  // updateAgentParameters replaces the whole block, so every field has to be filled in here, not
  // just the changed one.
  dtCrowdAgentParams p{};
  p.radius = a.radius_;
  p.height = a.height_;
  p.maxAcceleration = a.acceleration_;
  p.maxSpeed = a.speed_;
  // Ranges grow with the body but have floors: a radius of 0.5 gives 4 m here and 15 m below,
  // while a radius of 0.1 gives 1 m and 5 m.
  p.collisionQueryRange = std::max(a.radius_ * 8, 1.0f);
  p.pathOptimizationRange = std::max(a.radius_ * 30, 5.0f);
  p.separationWeight = 2;
  // A stopped agent steers nothing: no avoidance sampling, no path upkeep.
  p.updateFlags = a.stopped_ ? 0 : kMovingFlags;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  s.crowd->updateAgentParameters(a.crowdIndex_, &p);
}

// Sends the standing order to the crowd. Without a slot, or while stopped or arrived, it does
// nothing and the order stays in destination_ to be sent later. A caller that has just found the
// polygon passes `ref` and saves a query; 0 means look it up again.
void NavAgentOps::RequestTarget(NavMeshAgent& a, dtPolyRef ref) {
  auto& s = S();
  if (a.crowdIndex_ < 0 || !a.hasDestination_ || a.arrived_ || a.stopped_) return;
  glm::vec3 pt = a.destination_;
  if (!ref) {
    // The destination was snapped when given; polygon ids may have changed since (new mesh).
    const glm::vec3 ext(0.5f, 2.0f, 0.5f);
    if (dtStatusFailed(s.query->findNearestPoly(V(a.destination_), V(ext), &s.filter, &ref, &pt.x)) || !ref) return;
  }
  s.crowd->requestMoveTarget(a.crowdIndex_, ref, V(pt));
}

bool NavAgentOps::AddToCrowd(NavMeshAgent& a, const glm::vec3& ground) {
  auto& s = S();
  if (!s.crowd) return false;
  if (s.inCrowd >= s.crowdCapacity) GrowCrowd();
  // Checked again because growing may have left no free slot. The agent then waits parked with its
  // orders intact.
  if (s.inCrowd >= s.crowdCapacity) {
    if (!s.warnedFull)
      Log::Warn("NavSystem: crowd full at {} agents; far agents wait parked (raise maxAgents or narrow the focus)",
                s.crowdSettings.maxAgents);
    s.warnedFull = true;
    a.parked_ = true;
    return false;
  }
  dtCrowdAgentParams p{};
  p.radius = a.radius_;
  p.height = a.height_;
  p.maxSpeed = a.speed_;
  p.maxAcceleration = a.acceleration_;
  p.collisionQueryRange = 1;
  p.pathOptimizationRange = 5;
  // These parameters only get the agent in. PushParams needs crowdIndex_, so the full set follows
  // once the index is known.
  const int idx = s.crowd->addAgent(V(ground), &p);
  if (idx < 0) {
    a.parked_ = true;
    return false;
  }
  ++s.inCrowd;
  a.crowdIndex_ = idx;
  a.parked_ = false;
  PushParams(a);
  // Replays an order given before parking, disabling or a move, so the agent resumes without game
  // code asking again.
  RequestTarget(a);
  return true;
}

// Gives the slot back and keeps inCrowd in step with the crowd. Orders and mesh flags are
// untouched, and a second call does nothing because the index is already -1.
void NavAgentOps::Release(NavMeshAgent& a) {
  auto& s = S();
  if (a.crowdIndex_ >= 0 && s.crowd) {
    s.crowd->removeAgent(a.crowdIndex_);
    --s.inCrowd;
  }
  a.crowdIndex_ = -1;
}

// Forgets the slot without removing the agent from the crowd or lowering inCrowd. On a crowd that
// lives on, use Release instead, or the slot stays taken.
void NavAgentOps::Detach(NavMeshAgent& a) {
  a.crowdIndex_ = -1;
  a.parked_ = false;
  a.onMesh_ = false;
}

void NavAgentOps::Park(NavMeshAgent& a) {
  Release(a);
  a.parked_ = true;
}

void NavAgentOps::Place(NavMeshAgent& a, const glm::vec3& ground, bool snapTransform) {
  auto& s = S();
  // The old slot goes first, since it holds the old position. Flags are cleared before the early
  // returns, so a failed placement ends up off the mesh with no slot.
  Release(a);
  a.parked_ = false;
  a.onMesh_ = false;
  if (!s.crowd || !s.query) return;
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(s.query->findNearestPoly(V(ground), V(s.crowdSettings.placementHalfExtents), &s.filter, &ref,
                                              pt)) || !ref)
    return;
  a.onMesh_ = true;
  const glm::vec3 onMesh = G(pt);
  if (snapTransform) WriteTransform(a, onMesh);
  if (WantsSlot(a, onMesh, 0)) AddToCrowd(a, onMesh);
  else a.parked_ = true;
}

void NavAgentOps::CheckExternalMove(NavMeshAgent& a) {
  const Transform& t = a.transform();
  // An unchanged version means nobody wrote since our own last write, which makes the usual case
  // one comparison.
  if (t.version() == a.lastVersion_) return;
  if (glm::distance(t.position(), a.lastWritten_) > 1e-3f) {
    // Someone moved the object: the agent follows, keeping its orders.
    Place(a, Ground(a), true);
    return;
  }
  a.lastVersion_ = t.version();  // rotation or scale only
}

void NavAgentOps::AfterStep(NavMeshAgent& a, float dt) {
  dtCrowdAgent* ag = Agent(a);
  if (!ag) return;
  // Only a valid target can count as arrived; a pending or failed one has no corners worth
  // measuring.
  if (a.hasDestination_ && !a.arrived_ && !a.stopped_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
      CornerDistance(*ag) <= std::max(a.stoppingDistance_, kArriveEpsilon)) {
    a.arrived_ = true;
    // hasDestination_ stays set, so the order is still visible, but arrived_ keeps RequestTarget
    // from sending it again. Zeroing the velocity stops the agent from coasting past the spot.
    S().crowd->resetMoveTarget(a.crowdIndex_);
    dtVset(ag->vel, 0, 0, 0);
  }
  // Position and heading go in together and only when they changed: each
  // write invalidates the whole body below the agent.
  Transform& t = a.transform();
  const glm::vec3 p = G(ag->npos) + glm::vec3(0, a.baseOffset_, 0);
  const bool move = p != a.lastWritten_ || t.version() != a.lastVersion_;
  const float vx = ag->vel[0], vz = ag->vel[2];
  // The squared speed limit equals 0.1 m/s. Below that the direction is mostly jitter, and the
  // body would twitch while standing.
  if (a.updateRotation && vx * vx + vz * vz > 0.01f) {
    const glm::vec3 f = t.forward();
    const float current = std::atan2(f.x, f.z);
    const float wanted = std::atan2(vx, vz);
    // Wraps the turn into half a circle either way: from 170 to -170 degrees the raw difference is
    // -340, which becomes +20. At 120 degrees per second and a step of 0.02 s, the turn is then
    // capped at 2.4 degrees.
    float delta = std::remainder(wanted - current, 2 * float(M_PI));
    const float maxTurn = glm::radians(a.angularSpeed_) * dt;
    delta = std::clamp(delta, -maxTurn, maxTurn);
    const glm::quat q = glm::angleAxis(current + delta, glm::vec3(0, 1, 0));
    if (move) t.SetPositionAndRotation(p, q);
    else t.SetRotation(q);
  } else if (move) {
    t.SetPosition(p);
  }
  a.lastWritten_ = p;
  a.lastVersion_ = t.version();
}

// --- the component -----------------------------------------------------------

NavMeshAgent::~NavMeshAgent() {
  // The shared list holds raw pointers, so an agent destroyed while enabled must take itself out.
  if (registryIndex_ >= 0) OnDisable();
}

void NavMeshAgent::OnEnable() {
  auto& s = S();
  if (registryIndex_ < 0) {
    registryIndex_ = int(s.agents.size());
    s.agents.push_back(this);
  }
  NavAgentOps::Place(*this, NavAgentOps::Ground(*this), true);
}

void NavMeshAgent::OnDisable() {
  auto& s = S();
  NavAgentOps::Release(*this);
  parked_ = false;
  onMesh_ = false;
  if (registryIndex_ >= 0) {
    // Swap with the last entry and pop, so removal is constant time but list order changes. When
    // this agent is the last one, it writes its own index back, which is why registryIndex_ is
    // cleared at the end.
    NavMeshAgent* last = s.agents.back();
    s.agents[registryIndex_] = last;
    last->registryIndex_ = registryIndex_;
    s.agents.pop_back();
    registryIndex_ = -1;
  }
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
  auto& s = S();
  // A refusal here or below leaves the previous order standing. A parked or stopped agent accepts
  // the order, and it goes to the crowd when a slot is taken or the stop ends.
  if (!onMesh_ || !s.query) return false;
  dtPolyRef ref = 0;
  float pt[3];
  if (dtStatusFailed(s.query->findNearestPoly(V(target), V(s.crowdSettings.destinationHalfExtents), &s.filter, &ref,
                                              pt)) || !ref)
    return false;
  destination_ = G(pt);
  hasDestination_ = true;
  arrived_ = false;
  NavAgentOps::RequestTarget(*this, ref);
  return true;
}

void NavMeshAgent::ResetPath() {
  hasDestination_ = false;
  arrived_ = false;
  if (crowdIndex_ >= 0) S().crowd->resetMoveTarget(crowdIndex_);
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
  // Cleared before Place, which would otherwise send the old order again from the new position.
  hasDestination_ = false;
  arrived_ = false;
  if (registryIndex_ < 0) {  // disabled: just move it; OnEnable places it
    transform().SetPosition(position + glm::vec3(0, baseOffset_, 0));
    return false;
  }
  NavAgentOps::Place(*this, position, true);
  if (!onMesh_) {
    transform().SetPosition(position + glm::vec3(0, baseOffset_, 0));
    // Recorded by hand because Place returned before WriteTransform; otherwise our own move would
    // be taken for one from outside.
    lastWritten_ = transform().position();
    lastVersion_ = transform().version();
  }
  return onMesh_;
}

void NavMeshAgent::SetSpeed(float v) { speed_ = std::max(v, 0.0f); NavAgentOps::PushParams(*this); }
void NavMeshAgent::SetAcceleration(float v) { acceleration_ = std::max(v, 0.0f); NavAgentOps::PushParams(*this); }
void NavMeshAgent::SetRadius(float v) { radius_ = std::max(v, 0.0f); NavAgentOps::PushParams(*this); }
void NavMeshAgent::SetHeight(float v) { height_ = std::max(v, 0.01f); NavAgentOps::PushParams(*this); }

void NavMeshAgent::SetBaseOffset(float v) {
  // In the crowd the ground comes from the agent itself, so the offset can change first.
  if (dtCrowdAgent* ag = NavAgentOps::Agent(*this)) {
    baseOffset_ = v;
    NavAgentOps::WriteTransform(*this, G(ag->npos));
    return;
  }
  // Out of the crowd (stopped, parked or off the mesh) the ground is read back
  // from the transform, so the body must move with the offset: a take-off
  // while stopped would otherwise sink the ground by its height and the
  // landing would put the body under the floor.
  const glm::vec3 ground = NavAgentOps::Ground(*this);
  baseOffset_ = v;
  if (registryIndex_ < 0) return;  // disabled: OnEnable places it
  NavAgentOps::WriteTransform(*this, ground);
}

void NavMeshAgent::SetStopped(bool stopped) {
  if (stopped_ == stopped) return;
  // Set before the branches, because WantsSlot, PushParams and RequestTarget all read it. Off the
  // mesh only the flag changes, and Place honours it later.
  stopped_ = stopped;
  if (!onMesh_) return;
  const glm::vec3 ground = NavAgentOps::Ground(*this);
  if (crowdIndex_ >= 0 && !NavAgentOps::WantsSlot(*this, ground, S().crowdSettings.focusHysteresis)) {
    NavAgentOps::Park(*this);
  } else if (crowdIndex_ < 0 && NavAgentOps::WantsSlot(*this, ground, 0)) {
    NavAgentOps::AddToCrowd(*this, ground);  // plans to the standing order
  } else if (crowdIndex_ >= 0) {
    // Reached when the slot is kept through the change. The target is dropped on stopping and
    // requested again on resuming, after the steering flags are back.
    if (stopped) S().crowd->resetMoveTarget(crowdIndex_);
    NavAgentOps::PushParams(*this);
    if (!stopped) NavAgentOps::RequestTarget(*this);
  }
}

glm::vec3 NavMeshAgent::velocity() const {
  const dtCrowdAgent* ag = NavAgentOps::Agent(*this);
  return ag ? G(ag->vel) : glm::vec3(0);
}

void NavMeshAgent::SetVelocity(const glm::vec3& v) {
  if (dtCrowdAgent* ag = NavAgentOps::Agent(*this)) dtVcopy(ag->vel, V(v));
}

bool NavMeshAgent::pathPending() const {
  const dtCrowdAgent* ag = NavAgentOps::Agent(*this);
  return ag && hasDestination_ && !arrived_ && !stopped_ && Pending(ag->targetState);
}

// Still true after arrival and while parked, since the order stands; only a failed, pending or
// absent one gives false.
bool NavMeshAgent::hasPath() const {
  if (!onMesh_ || !hasDestination_ || pathPending()) return false;
  const dtCrowdAgent* ag = NavAgentOps::Agent(*this);
  return !(ag && ag->targetState == DT_CROWDAGENT_TARGET_FAILED);
}

float NavMeshAgent::remainingDistance() const {
  if (!hasDestination_) return 0;
  if (pathPending()) return std::numeric_limits<float>::infinity();
  const dtCrowdAgent* ag = NavAgentOps::Agent(*this);
  if (ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID) return CornerDistance(*ag);
  // Parked, arrived or failed: no corners to follow, so the straight line from the ground point is
  // used.
  return glm::distance(nextPosition(), destination_);
}

glm::vec3 NavMeshAgent::nextPosition() const {
  const dtCrowdAgent* ag = NavAgentOps::Agent(*this);
  return ag ? G(ag->npos) : NavAgentOps::Ground(*this);
}

}  // namespace yishou
