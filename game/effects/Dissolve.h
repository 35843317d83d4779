// Material fades of one beast model: fade out at once, fade in over 3 s,
// fade to nothing with callbacks (the eaten body), and the green hurt flash.
// Every fade switches the materials to the Fade blend mode and gives them
// back the beast's own mode afterwards.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/tween/Tween.h"
#include "game/effects/MaterialModify.h"

namespace yishou {

class Dissolve : public Component {
 public:
  std::vector<MaterialPtr> materials;  // no duplicates, gathered once
  RenderingMode oriMode = RenderingMode::Opaque;

  void GetMeterials();
  void FadeOut();
  void FadeIn();
  void DoFade(std::function<void()> onStart, std::function<void()> onComplete);
  void HurtFade();
  void ResurmMaterials();

 private:
  // A new colour tween of a material replaces the one running on it, so the later fade wins.
  void StartColorTween(size_t i, Tween tween);
  std::vector<Tween> colorTweens_;
};

}  // namespace yishou
