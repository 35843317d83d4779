// The floating bar over the divine egg and over a dragon claw: like the
// enemies' head bar, but labelled with a plain name and visible from the start.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "game/hud/FloatingBar.h"

namespace yishou {

class EggHpPanel : public Component {
 public:
  Handle<ui::Text> Name;
  Handle<ui::Image> hp, hurt;

  void InitData(const std::string& name);
  void ShowEnemyInfo(float hp);

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  FloatingBar bar_;
};

}  // namespace yishou
