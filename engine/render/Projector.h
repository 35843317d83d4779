// A ground circle projected straight down from its object onto meshes that
// receive projectors (the terrain): a filled disc with a brighter rim in the
// material's "_Color", radius = orthographicSize. Used for skill warnings.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace yishou {

class Projector : public Component {
 public:
  Projector();
  float orthographicSize = 1;  // circle radius in metres (before the object's scale)
  float nearClipPlane = 0.1f;
  float farClipPlane = 50;     // how far below the object ground is painted
  MaterialPtr material;        // "_Color" (alpha = opacity), "_RimWidth"
  float radius() const;        // world radius (orthographicSize × the object's x scale)
  static inline int maxDrawn = 8;  // the GL back end paints this many at most
  // Enabled projectors on active objects.
  static const std::vector<Projector*>& All();
  void OnEnable() override;
  void OnDisable() override;
  ~Projector() override;
};

}  // namespace yishou
