// Drag-to-turn for a model on a menu: one finger moving sideways turns the
// object about the world's down axis, a pixel a degree.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou {

class ScaleAndRotate : public Component {
 public:
  void Update() override;

 private:
  bool tracking_ = false;
  glm::vec2 last_{0};
};

}  // namespace yishou
