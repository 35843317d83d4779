// Physics for the game: queries over the Bullet world (overlap spheres and
// rays filtered by layer), the global settings, and PhysicsSystem::Install,
// which plugs the step and the trigger callbacks into the frame loop.
//
// Queries see colliders as of the last physics step (or the last
// SyncTransforms); set autoSyncTransforms to sync before every query.
//
// Triggers: each fixed step, every overlapping pair in which at least one
// collider is a trigger gets OnTriggerEnter on the first step, OnTriggerStay
// on each later step and OnTriggerExit when it stops, is disabled, its object
// deactivated or destroyed (before it goes). They go to every active and
// enabled component of both objects, pairs in lower-instance-id order. A
// pair needs one moving side (a Rigidbody or a CharacterController on it or
// a parent): two static colliders never pair. Colliders that move with the
// same body never pair with each other.
#pragma once
#include <glm/glm.hpp>
#include <limits>
#include <optional>
#include <vector>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"

namespace yishou {

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  glm::vec3 point{0}, normal{0, 1, 0};
  float distance = 0;
  Collider* collider = nullptr;  // valid until the end of the frame
};

struct Physics {
  static inline glm::vec3 gravity{0, -9.81f, 0};
  static inline bool queriesHitTriggers = true;
  static inline bool autoSyncTransforms = false;

  // Colliders overlapping the sphere, ordered by the distance from `center`
  // to the closest point of each collider's bounds, then by instance id.
  // Terrain colliders take part only when their layer is in the mask.
  static std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, int layerMask = LayerMask::AllLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(const glm::vec3& center, float radius, int layerMask = LayerMask::AllLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                           float maxDistance = std::numeric_limits<float>::infinity(),
                                           int layerMask = LayerMask::AllLayers,
                                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance = std::numeric_limits<float>::infinity(),
                                            int layerMask = LayerMask::AllLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Pushes changed transforms and fields into the world now.
  static void SyncTransforms();
};

struct PhysicsSystem {
  // Registers the PhysicsStep and Triggers hooks. Call after every
  // Runtime::Reset(); calling it again replaces the earlier hooks.
  static void Install();
  // Counters for tests and the developer overlay.
  static size_t ColliderCount();
  static size_t TriggerPairCount();
};

}  // namespace yishou
