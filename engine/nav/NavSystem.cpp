// NavSystem: the crowd's lifetime, the focus that parks far agents, and the
// per-fixed-step update that drives every NavMeshAgent.
#include "engine/nav/NavSystem.h"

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
}

void RecreateCrowd() {
  auto& s = S();
  DestroyCrowd();
  if (!s.mesh) return;
  dtCrowd* crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(s.crowdSettings.maxAgents, s.crowdSettings.maxAgentRadius, s.mesh)) {
    dtFreeCrowd(crowd);
    Log::Error("NavSystem: crowd of {} agents could not be created; agents stay off the mesh",
               s.crowdSettings.maxAgents);
    return;
  }
  navdetail::UseLowQualityAvoidance(crowd);
  s.crowd = crowd;
  s.warnedFull = false;
  for (NavMeshAgent* a : std::vector<NavMeshAgent*>(s.agents)) NavAgentOps::Place(*a, NavAgentOps::Ground(*a), true);
}

}  // namespace navdetail

void NavSystem::Install() {
  auto& s = S();
  const int token = ++s.installToken;
  s.hasFocus = false;
  s.focusRadius = std::numeric_limits<float>::infinity();
  // Only the newest install steps: a second Install without a Reset between
  // would otherwise step the crowd twice.
  Runtime::AddHook(Hook::PhysicsStep, [token] {
    if (token == S().installToken) Step(Time::deltaTime);
  });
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
  // does not, but be safe): walk by index over a stable size.
  for (size_t i = 0; i < s.agents.size(); ++i) {
    NavMeshAgent& a = *s.agents[i];
    if (!a.onMesh_) continue;
    if (a.crowdIndex_ >= 0) {
      NavAgentOps::CheckExternalMove(a);
      if (a.crowdIndex_ >= 0 && !NavAgentOps::WantsSlot(a, NavAgentOps::Ground(a), s.crowdSettings.focusHysteresis))
        NavAgentOps::Park(a);
    } else if (a.parked_ && NavAgentOps::WantsSlot(a, NavAgentOps::Ground(a), 0)) {
      NavAgentOps::AddToCrowd(a, NavAgentOps::Ground(a));
    }
  }
  s.crowd->update(dt, nullptr);
  for (size_t i = 0; i < s.agents.size(); ++i)
    if (s.agents[i]->crowdIndex_ >= 0) NavAgentOps::AfterStep(*s.agents[i], dt);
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
