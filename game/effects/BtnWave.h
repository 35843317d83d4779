// A ripple on a pressed button: a tinted disc grows from the button's
// centre to cover it and fades away, then removes itself. InstallOnEveryButton
// gives every button of the game its ripple on pointer down.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace yishou {

class BtnWave : public Component {
 public:
  static constexpr const char* kRipple = "UI/WaveUi";

  float AnimatorTime = 0.5f;
  glm::vec4 waveColor{1, 1, 1, 150.f / 255.f};
  Handle<ui::RectTransform> imageRect;  // the last ripple
  Handle<ui::RectTransform> rectTrans;  // the button's own rectangle

  void PlayAni();
  static void InstallOnEveryButton();

  void Awake() override;
};

}  // namespace yishou
