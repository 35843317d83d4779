// The crowd service behind every NavMeshAgent: one dtCrowd on the live mesh,
// stepped once per fixed step from the Runtime's PhysicsStep hook (so agents
// move at 50 Hz, after FixedUpdate has given them their orders, with
// Time::deltaTime == Time::fixedDeltaTime) and written back to the agents'
// transforms in the same hook.
//
// Focus: a crowd costs roughly linear-plus in its agents, so only agents near
// the player are simulated. SetFocus(position, radius) parks every agent
// farther than radius (+ a hysteresis band) from position: it leaves the
// crowd, its transform stays where it is, and its destination is kept. It is
// re-added at its transform's position when it comes within radius again.
// Without a focus every enabled agent on the mesh is in the crowd (stopped
// ones excepted, see NavCrowdSettings::keepStoppedInCrowd).
#pragma once
#include <cstddef>

#include <glm/glm.hpp>

namespace yishou {

struct NavCrowdSettings {
  int maxAgents = 4096;
  float maxAgentRadius = 2.0f;          // proximity grid cell size follows it
  glm::vec3 placementHalfExtents{2, 4, 2};   // how far an agent may be from the mesh to stand on it
  glm::vec3 destinationHalfExtents{8, 16, 8};  // how far a destination may be from the mesh
  float focusHysteresis = 5.0f;         // metres beyond the focus radius before parking
  // Stopped agents leave the crowd by default: in a crowd each still costs
  // about 1 us a step (collision and surface upkeep; see bench_nav), out of
  // it nothing. Keep them in when moving agents must steer around them.
  bool keepStoppedInCrowd = false;
};

struct NavSystem {
  // Registers the crowd step on Hook::PhysicsStep (HookOrder::CrowdStep:
  // after the physics library's step). Call after every Runtime::Reset,
  // which clears hooks; calling it again replaces the earlier hook.
  // It also clears the focus. The mesh survives Runtime::Reset (it is world
  // data, not a scene object): NavMesh::Clear drops it.
  static void Install();
  // Takes effect at once: the crowd is rebuilt and agents re-placed.
  static void Configure(const NavCrowdSettings& settings);
  static const NavCrowdSettings& settings();

  static void SetFocus(const glm::vec3& position, float radius);
  static void ClearFocus();

  // Steps the crowd by dt and writes agents back (the hook calls this).
  static void Step(float dt);

  // Counters for tests, benches and the developer overlay.
  static size_t RegisteredAgents();  // enabled agents
  static size_t CrowdAgents();       // of those, simulated now
  static size_t ParkedAgents();      // on the mesh but out of focus
};

}  // namespace yishou
