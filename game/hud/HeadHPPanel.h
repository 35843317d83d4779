// The name-and-health bar floating over an enemy or a boss (on the enemy's
// "HpPanel" child). It starts hidden and shows when the enemy is bitten.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "game/hud/FloatingBar.h"

namespace yishou {

class HeadHPPanel : public Component {
 public:
  Handle<ui::Text> LvAndName;
  Handle<ui::Image> hp, hurt;

  void InitData(int lv, const std::string& name);  // "Lv12 白虎"
  // Shows the bar and takes `hp` (a share of the maximum) off it; −1 refills; an empty bar hides.
  void ShowEnemyInfo(float hp);
  void HideHeadPanel();

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  FloatingBar bar_;
};

}  // namespace yishou
