// NavSystem: the crowd's lifetime, the focus that parks far agents, and the
// per-fixed-step update that drives every NavMeshAgent.
#include "engine/nav/NavSystem.h"

#include <DetourCommon.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavMeshAgent.h"

namespace yishou {

using namespace navdetail;

namespace navdetail {

void DestroyCrowd() {
  auto& s = S();
  for (NavMeshAgent* a : s.agents) NavAgentOps::Detach(*a);
  s.inCrowd = 0;
  dtFreeCrowd(s.crowd);
  s.crowd = nullptr;
  s.crowdCapacity = 0;
}

}  // namespace navdetail

namespace {
dtCrowd* NewCrowd(int capacity) {
  auto& s = S();
  dtCrowd* crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(capacity, s.crowdSettings.maxAgentRadius, s.mesh)) {
    dtFreeCrowd(crowd);
    Log::Error("NavSystem: crowd of {} agents could not be created; agents stay off the mesh", capacity);
    return nullptr;
  }
  navdetail::UseLowQualityAvoidance(crowd);
  return crowd;
}
}  // namespace

bool NavAgentOps::GrowCrowd() {
  auto& s = S();
  if (!s.crowd || s.crowdCapacity >= s.crowdSettings.maxAgents) return false;
  const int capacity = std::min(s.crowdCapacity * 2, s.crowdSettings.maxAgents);
  dtCrowd* bigger = NewCrowd(capacity);
  if (!bigger) return false;
  dtCrowd* old = s.crowd;
  s.crowd = bigger;
  s.crowdCapacity = capacity;
  s.inCrowd = 0;
  for (NavMeshAgent* a : s.agents) {
    if (a->crowdIndex_ < 0) continue;
    const dtCrowdAgent* was = old->getAgent(a->crowdIndex_);
    const int idx = bigger->addAgent(was->npos, &was->params);
    a->crowdIndex_ = idx;
    if (idx < 0) { a->parked_ = true; continue; }  // cannot happen: the new crowd is larger
    ++s.inCrowd;
    dtCrowdAgent* now = bigger->getEditableAgent(idx);
    dtVcopy(now->vel, was->vel);
    dtVcopy(now->dvel, was->dvel);
    dtVcopy(now->nvel, was->nvel);
    RequestTarget(*a);
  }
  dtFreeCrowd(old);
  return true;
}

namespace navdetail {

void RecreateCrowd() {
  auto& s = S();
  DestroyCrowd();
  if (!s.mesh) return;
  const int capacity = std::min(kFirstCrowdCapacity, s.crowdSettings.maxAgents);
  dtCrowd* crowd = NewCrowd(capacity);
  if (!crowd) return;
  s.crowd = crowd;
  s.crowdCapacity = capacity;
  s.warnedFull = false;
  for (NavMeshAgent* a : std::vector<NavMeshAgent*>(s.agents)) NavAgentOps::Place(*a, NavAgentOps::Ground(*a), true);
}

}  // namespace navdetail

void NavSystem::Install() {
  auto& s = S();
  s.hasFocus = false;
  s.focusRadius = std::numeric_limits<float>::infinity();
  Runtime::ReplaceHook(s.hook, Hook::PhysicsStep, HookOrder::CrowdStep, [] { Step(Time::deltaTime); });
}

void NavSystem::Configure(const NavCrowdSettings& settings) {
  S().crowdSettings = settings;
  RecreateCrowd();
}

const NavCrowdSettings& NavSystem::settings() { return S().crowdSettings; }

void NavSystem::SetFocus(const glm::vec3& position, float radius) {
  auto& s = S();
  s.hasFocus = true;
  s.focus = position;
  s.focusRadius = radius;
}

void NavSystem::ClearFocus() {
  auto& s = S();
  s.hasFocus = false;
  s.focusRadius = std::numeric_limits<float>::infinity();
}

void NavSystem::Step(float dt) {
  auto& s = S();
  if (!s.crowd || !(dt > 0)) return;
  // Agents may leave the registry while being walked (a warp off the mesh
  // does not, but be safe): walk by index over a stable size. Most parked
  // agents stand stopped far away: their position is not even read. There
  // are thousands of them, each a cache miss: fetched ahead. The few in the
  // crowd are noted on the way, so the pass after the update does not walk
  // the parked ones again.
  constexpr size_t kAhead = 8;
  s.stepping.clear();
  for (size_t i = 0; i < s.agents.size(); ++i) {
    if (i + kAhead < s.agents.size()) {
      const char* next = reinterpret_cast<const char*>(s.agents[i + kAhead]);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
    }
    NavMeshAgent& a = *s.agents[i];
    if (!a.onMesh_) continue;
    if (a.crowdIndex_ >= 0) {
      NavAgentOps::CheckExternalMove(a);
      if (a.crowdIndex_ >= 0 && !NavAgentOps::WantsSlot(a, NavAgentOps::Ground(a), s.crowdSettings.focusHysteresis))
        NavAgentOps::Park(a);
    } else if (a.parked_ && !NavAgentOps::StoppedOut(a) && NavAgentOps::WantsSlot(a, NavAgentOps::Ground(a), 0)) {
      NavAgentOps::AddToCrowd(a, NavAgentOps::Ground(a));
    }
    if (a.crowdIndex_ >= 0) s.stepping.push_back(&a);
  }
  s.crowd->update(dt, nullptr);
  // Re-checked: a crowd grown by a later agent moved every agent over.
  for (NavMeshAgent* a : s.stepping)
    if (a->crowdIndex_ >= 0) NavAgentOps::AfterStep(*a, dt);
}

size_t NavSystem::RegisteredAgents() { return S().agents.size(); }

size_t NavSystem::CrowdAgents() {
  size_t n = 0;
  for (NavMeshAgent* a : S().agents) n += a->crowdIndex_ >= 0;
  return n;
}

size_t NavSystem::ParkedAgents() {
  size_t n = 0;
  for (NavMeshAgent* a : S().agents) n += a->parked_;
  return n;
}

}  // namespace yishou
