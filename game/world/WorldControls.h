// The minimal on-screen controls of the world until the full touch canvas
// exists: a joystick ("Joystick") and a look area ("LookArea") that fill the
// move and look vectors the player controller reads, an attack button
// ("AttackBtn") and an eat button ("EatBtn") shown only while "CanEat" holds.
// Keyboard, gamepad and scripts reach the same vectors through engine/input.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

namespace yishou {

class WorldControls : public Component {
 public:
  static constexpr const char* kTypeName = "WorldControls";
  static WorldControls* Instance();

  Handle<ui::Joystick> joystick;
  Handle<ui::DragArea> lookArea;
  Handle<ui::Button> AttackBtn, EatBtn;

  // This frame's vectors: the stick (or the virtual move of keys, pad and
  // script) and the look drag plus the virtual look, in drag pixels.
  glm::vec2 move{0}, look{0};

  // Builds the canvas under a new root "ControlCanvas" and returns it.
  static WorldControls* Create();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  glm::vec2 dragDelta_{0};  // look-area drags since the last Update
  static inline Handle<WorldControls> instance_;
};

}  // namespace yishou
