// A component that walks its object over the navigation mesh: a thin front
// over one dtCrowd agent. Enabled and on the mesh, it holds a crowd slot
// (taken in OnEnable, returned in OnDisable); each fixed step the crowd moves
// it and its transform is set to the agent's position plus baseOffset up,
// turned toward its velocity at angularSpeed. Moving the transform from
// outside warps the agent there. While isStopped it stands still with its
// order kept; by default it gives its slot back meanwhile (costs nothing,
// others do not steer around it), or keeps it and steers nothing when
// NavCrowdSettings::keepStoppedInCrowd is set.
//
// An agent that is not on the mesh (no mesh, or placed too far from it)
// ignores orders: SetDestination returns false, velocity stays zero.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou {

class NavMeshAgent : public Component {
 public:
  NavMeshAgent() = default;
  ~NavMeshAgent() override;

  // Snaps `target` to the mesh and plans there; false when off the mesh or
  // the target has no mesh near it.
  bool SetDestination(const glm::vec3& target);
  const glm::vec3& destination() const { return destination_; }
  void ResetPath();
  // Places the agent at `position` (snapped to the mesh); clears the path.
  // False, and off the mesh, when there is no mesh near it.
  bool Warp(const glm::vec3& position);

  float speed() const { return speed_; }
  void SetSpeed(float v);
  float angularSpeed() const { return angularSpeed_; }  // degrees per second
  void SetAngularSpeed(float v) { angularSpeed_ = v; }
  float acceleration() const { return acceleration_; }
  void SetAcceleration(float v);
  float stoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float v) { stoppingDistance_ = v; }
  float baseOffset() const { return baseOffset_; }
  void SetBaseOffset(float v);
  float radius() const { return radius_; }
  void SetRadius(float v);
  float height() const { return height_; }
  void SetHeight(float v);
  bool updateRotation = true;

  bool isStopped() const { return stopped_; }
  void SetStopped(bool stopped);

  glm::vec3 velocity() const;
  // Overrides the current velocity (e.g. zero to halt at once); steering
  // takes over again on the next step.
  void SetVelocity(const glm::vec3& v);
  bool hasPath() const;
  bool pathPending() const;
  // Along the path's next corners, then straight to the end; 0 with no
  // path, infinity while the path is pending.
  float remainingDistance() const;
  bool isOnNavMesh() const { return onMesh_; }
  // Agent position on the mesh (the transform minus baseOffset).
  glm::vec3 nextPosition() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct NavSystem;
  friend struct NavAgentOps;

  // Settings
  float speed_ = 3.5f;
  float angularSpeed_ = 120;
  float acceleration_ = 8;
  float stoppingDistance_ = 0;
  float baseOffset_ = 0;
  float radius_ = 0.5f;
  float height_ = 2;
  // State
  glm::vec3 destination_{0};
  bool hasDestination_ = false;  // an order stands (kept across parking)
  bool arrived_ = false;         // reached within stoppingDistance; movement dropped
  bool stopped_ = false;
  bool onMesh_ = false;
  bool parked_ = false;          // on the mesh, out of the crowd (focus, stopped, crowd full)
  int crowdIndex_ = -1;
  int registryIndex_ = -1;
  glm::vec3 lastWritten_{0};     // transform position we last set
  uint64_t lastVersion_ = 0;     // transform version after that write
};

}  // namespace yishou
