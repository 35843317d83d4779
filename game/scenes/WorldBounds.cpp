/*
 * Sorts the player's position into one of three cases once a frame and corrects it. LateUpdate
 * asks Check for the case, then moves the body to the point Rescue finds, lifts it to swimming
 * depth, or leaves it alone and may remember the spot. That remembered spot is the fallback for a
 * later Rescue.
 */
#include "game/scenes/WorldBounds.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/terrain/Terrain.h"
#include "game/player/PlayerCtrl.h"

namespace yishou {

WorldBounds::Fix WorldBounds::Check(const Terrain& terrain, const glm::vec3& p) {
  const HeightField* field = terrain.FieldAt(p.x, p.z);
  if (!field) return Fix::Rescue;
  const float ground = terrain.HeightAt(p.x, p.z);
  if (p.y < ground - kBelowGround) return Fix::Rescue;
  // With water at 0 and ground at -3, feet at -1.5 give Swim, while feet at -0.5 are left alone.
  if (ground < field->waterLevel() && p.y < field->waterLevel() - kSwimDepth) return Fix::Swim;
  return Fix::None;
}

glm::vec3 WorldBounds::Rescue(const Terrain& terrain, const glm::vec3& p, const glm::vec3& fallback) {
  // Search from the same spot on the nearest field, at ground height.
  const HeightField* field = terrain.FieldAt(p.x, p.z);
  if (!field) {
    const HeightField* nearest = nullptr;
    float best = 0;
    for (const auto& f : terrain.fields()) {
      // Clamping gives the closest point of the field's rectangle, so distance is measured to its
      // edge, not its centre.
      const glm::vec2 c = glm::clamp(glm::vec2(p.x, p.z), f->origin(), f->origin() + f->size());
      const float d = glm::distance(c, glm::vec2(p.x, p.z));
      if (!nearest || d < best) nearest = f.get(), best = d;
    }
    field = nearest;
  }
  glm::vec3 q = p;
  if (field) {
    const glm::vec2 c = glm::clamp(glm::vec2(p.x, p.z), field->origin() + 1.f, field->origin() + field->size() - 1.f);
    q = glm::vec3(c.x, field->HeightAt(c.x, c.y), c.y);
  }
  // A wider radius is tried only when the narrower ones find nothing.
  for (float radius : {4.f, 16.f, 64.f, 256.f})
    if (auto hit = NavMesh::SamplePosition(q, radius)) return hit->position;
  return fallback;
}

void WorldBounds::LateUpdate() {
  PlayerCtrl* pc = PlayerCtrl::Instance();
  if (!pc || !terrain) return;
  Transform& t = pc->transform();
  const glm::vec3 p = t.position();
  switch (Check(*terrain, p)) {
    case Fix::Rescue: {
      const glm::vec3 to = Rescue(*terrain, p, lastSafe_.value_or(glm::vec3(p.x, terrain->HeightAt(p.x, p.z), p.z)));
      Log::Info("world: the beast left the ground at ({:.1f}, {:.1f}, {:.1f}); put back at ({:.1f}, {:.1f}, {:.1f})", p.x, p.y,
                p.z, to.x, to.y, to.z);
      t.SetPosition(to + glm::vec3(0, 0.1f, 0));
      // Otherwise the speed gathered in the fall would carry on from the new spot.
      pc->_verticalVelocity = 0;
      break;
    }
    case Fix::Swim: {
      // Not null here: Check returns Swim only after finding a field at this same point.
      const HeightField* field = terrain->FieldAt(p.x, p.z);
      t.SetPosition({p.x, field->waterLevel() - kSwimDepth, p.z});
      // Stops the sinking but keeps an upward speed.
      pc->_verticalVelocity = std::max(pc->_verticalVelocity, 0.f);
      break;
    }
    case Fix::None:
      // Ground below the water level is not remembered, so a seabed never becomes the fallback.
      if (pc->Grounded && terrain->HeightAt(p.x, p.z) >= terrain->FieldAt(p.x, p.z)->waterLevel()) lastSafe_ = p;
      break;
  }
}

}  // namespace yishou
