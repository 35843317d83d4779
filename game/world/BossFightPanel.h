// The boss pop-up the level hook opens when a boss is announced: the boss's
// picture on a card that drops in, "enter" (teleports at once by
// broadcasting "EnterBossScene") and "later" (shrinks it away and lights
// the controls' challenge button).
#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/render/Image.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"

namespace yishou {

class BossFightPanel : public Component {
 public:
  static constexpr const char* kTypeName = "BossFightPanel";
  std::array<SpritePtr, 4> BossIcons;
  Handle<ui::Image> BossImg, Progress, Bg;
  Handle<GameObject> Node;
  Handle<ui::Button> ReturnBtn, EnterBtn;
  Handle<GameObject> BtnEffect;

  void ShowBossChallengePanel(int index);
  void Start() override;

 private:
  void Enter(int index);
  void Later();
};

// Builds the pop-up, hidden, under `canvas`.
BossFightPanel* BuildBossFightPanel(GameObject* canvas);

}  // namespace yishou
