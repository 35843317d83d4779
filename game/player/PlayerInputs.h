// The input state the player controller and the follow camera read: move
// and look vectors and the analog-movement flag (jump, sprint and interact
// are carried for the touch controls but nothing here reads them). By
// default it follows the engine's virtual controls, which the keyboard,
// gamepad, scripts and on-screen joystick all drive; the touch controls may
// turn that off and write the fields themselves.
#pragma once
#include <glm/glm.hpp>
#include "engine/core/Component.h"

namespace yishou {

class PlayerInputs : public Component {
 public:
  glm::vec2 move{0};
  glm::vec2 look{0};
  bool jump = false;
  bool sprint = false;
  bool interact = false;
  bool analogMovement = true;
  bool followEngineInput = true;

  // Copies this frame's virtual controls when following them (idempotent).
  void Refresh();
};

}  // namespace yishou
