// A live picture of a model turning on the spot, drawn into a render target
// every frame and shown by the interface through sprite() (a sprite whose
// image is the target). It owns the model it is given and keeps it
// inactive, so the world's camera never sees it; the turn runs on unscaled
// time, so it goes on while a panel holds the world still.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/RenderSystem.h"

namespace yishou {

class Turntable : public Component {
 public:
  float degreesPerSecond = 40;
  glm::vec3 viewFrom{0.5f, 0.42f, 1};  // from the model towards the eye: a little to its right, above
  float fieldOfView = 28;

  // Replaces the model (destroyed with the turntable or the next Show; null
  // shows nothing) and draws it into a size × size target from the next frame.
  void Show(GameObject* model, int size = 256);
  const SpritePtr& sprite() const { return sprite_; }
  GameObject* model() const { return model_.Get(); }
  int drawn() const { return drawn_; }

  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Handle<GameObject> model_;
  ImagePtr target_;
  SpritePtr sprite_;
  OffscreenView framing_;  // fits what the model sweeps as it turns, so the picture keeps one scale
  glm::vec3 rest_{0};      // where the model's root stood when shown
  glm::vec3 pivot_{0};     // the middle of its body (at the root's height), which it turns round
  float yaw_ = 0;
  int drawn_ = 0;
};

}  // namespace yishou
