// The bar the floating panels (HeadHPPanel, EggHpPanel) draw. The panel's
// object is the anchor in the world; its bar is drawn on the shared
// head-bar canvas at the anchor's screen point, so it always faces the
// screen, and shows while the anchor is active.
#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"

namespace yishou {

// The bar both panels draw: a label over a trailing fill and a health fill.
class FloatingBar {
 public:
  Handle<GameObject> root;  // on the head-bar canvas
  Handle<ui::Text> label;
  Handle<ui::Image> hp, hurt;

  void Build(const std::string& name, glm::vec4 fillColor);
  // hp fill minus `fraction` (clamped to 0..1; −1 refills), trailing bar tweened over 1 s. Returns the new fill.
  float Lose(float fraction);
  void Refill();  // both fills to 1
  // A hit on the anchor's owner: shows the anchor, takes the share off, hides the anchor on an empty bar.
  void Hit(GameObject& anchor, float fraction);
  // Each frame: the anchor faces the camera and the bar follows its screen point.
  void Track(GameObject& anchor);
  // Follows the anchor's screen point; hidden when the anchor is behind the camera or `visible` is false.
  void Follow(const GameObject& anchor, bool visible);
  void Destroy();

 private:
  Tween tween_;
};

}  // namespace yishou
