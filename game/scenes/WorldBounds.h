// Keeps the player's beast on the island: a body that sinks into the ground,
// falls off an edge or strays outside every height field is put back on the
// nearest walkable point, and in deep water it swims at the surface instead
// of walking on the seabed. Lives on the world's terrain root.
#pragma once
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou {

class Terrain;

class WorldBounds : public Component {
 public:
  static constexpr const char* kTypeName = "WorldBounds";
  std::shared_ptr<const Terrain> terrain;
  // How far a swimmer's feet hang below the water's surface.
  static constexpr float kSwimDepth = 0.9f;
  // Deeper than this below the ground counts as fallen through it.
  static constexpr float kBelowGround = 2.0f;

  enum class Fix { None, Swim, Rescue };
  // What a body at `p` needs: nothing, lifting to the swimming depth, or a
  // rescue (off every field, under the ground, or falling into the void).
  static Fix Check(const Terrain& terrain, const glm::vec3& p);
  // The walkable point nearest to `p` (the navigation mesh, widening the
  // search), or `fallback` when there is none.
  static glm::vec3 Rescue(const Terrain& terrain, const glm::vec3& p, const glm::vec3& fallback);

  void LateUpdate() override;  // after the player moved this frame

 private:
  std::optional<glm::vec3> lastSafe_;  // where the player last stood on land
};

}  // namespace yishou
