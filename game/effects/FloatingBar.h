// The name-and-health bar that floats over something in the world: an enemy
// or a boss (HeadHPPanel), the divine egg or a dragon claw (EggHpPanel). The
// component's object is the anchor in the world; the bar itself is drawn on
// the shared head-bar canvas at the anchor's screen point, so it always
// faces the screen, and shows while the anchor is active.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"

namespace yishou {

class FloatingBar : public Component {
 public:
  Handle<ui::Text> label;
  Handle<ui::Image> hp, hurt;

  // Shows the anchor and takes `fraction` (a share of the maximum, clamped to
  // 0..1; −1 refills) off the bar, the trailing bar sliding after it over 1 s;
  // an empty bar hides the anchor.
  void ShowEnemyInfo(float fraction);

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // `name` names the drawn bar; `startsHidden` keeps the anchor hidden until the first hit.
  FloatingBar(std::string name, glm::vec4 fillColor, bool startsHidden)
      : name_(std::move(name)), fillColor_(fillColor), startsHidden_(startsHidden) {}

 private:
  void Follow(bool visible);  // the bar at the anchor's screen point, hidden behind the camera

  std::string name_;
  glm::vec4 fillColor_;
  bool startsHidden_;
  Handle<GameObject> root_;  // the drawn bar, on the head-bar canvas
  Handle<ui::RectTransform> rt_;
  Handle<ui::Canvas> canvas_;
  Tween tween_;
};

}  // namespace yishou
