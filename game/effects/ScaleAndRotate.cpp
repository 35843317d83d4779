/*
 * Turns the object by the sideways movement of a single touch, measured from one event to the
 * next.
 */
#include "game/effects/ScaleAndRotate.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

namespace yishou {

void ScaleAndRotate::Update() {
  if (Input::touchCount() != 1) {
    // Forgets the last position, so the next single touch starts without a jump.
    tracking_ = false;
    return;
  }
  for (const PointerEvent& e : Input::pointerEvents()) {
    if (e.id == kMousePointerId) continue;
    if (!tracking_ || e.phase == PointerPhase::Down) {
      tracking_ = true;
      last_ = e.position;
      continue;
    }
    float dx = e.position.x - last_.x;
    last_ = e.position;
    // Multiplying on the left turns about the world axis; 30 pixels give 30 degrees.
    transform().SetRotation(glm::angleAxis(glm::radians(dx), glm::vec3(0, -1, 0)) * transform().rotation());
  }
}

}  // namespace yishou
