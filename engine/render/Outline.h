// Outlines: a marker on each object to outline (colour, width, erase flag) and
// the outline pass on the camera that draws the silhouettes of registered
// markers while it is enabled. The pass has one shared instance.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou {

class Outline : public Component {
 public:
  glm::vec4 color{1, 0.85f, 0.2f, 1};
  float width = 3;           // pixels
  bool eraseRenderer = false;  // set: not drawn (kept for a quick re-add)
  void OnEnable() override;
  void OnDisable() override;
};

class OutlineEffect : public Component {
 public:
  // The first one created claims the shared slot.
  static OutlineEffect* Instance();
  void AddOutline(Outline* o);
  void RemoveOutline(Outline* o);
  bool Contains(const Outline* o) const;
  // Registered markers still alive, in registration order.
  std::vector<Outline*> outlines() const;
  void Awake() override;
  void OnDestroy() override;

 private:
  std::vector<Handle<Outline>> outlines_;
};

}  // namespace yishou
