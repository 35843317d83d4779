// The boss list behind the controls' challenge button: four entries locked
// below their levels and marked once beaten, and the detail card
// (`BossPanel`) with the recommended level and the question; entering
// teleports at once by broadcasting "EnterBossScene".
#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/render/Image.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"

namespace yishou {

class ChallengePanel : public Component {
 public:
  static constexpr const char* kTypeName = "ChallengePanel";
  // The realm cards' widget names, in realm order (presses by name find them).
  static constexpr const char* kRealmButtons[4] = {"ScoBtn", "ApeBtn", "DarBtn", "KunBtn"};
  std::array<Handle<GameObject>, 4> BossItems;
  Handle<ui::Button> ScoBtn, ApeBtn, DarBtn, KunBtn;
  Handle<GameObject> BossPanel;
  Handle<ui::Text> tip1, tip2;
  Handle<ui::Image> BossImg;
  std::array<SpritePtr, 4> BossIcons;
  Handle<ui::Button> CloseBtn, ReturnBtn, EnterBtn;
  Handle<ui::Button> ListCloseBtn;  // closes the list itself

  void OpenChallengePanel();
  void ShowBossChallengePanel(int index);
  void Start() override;
  void OnDestroy() override;

 private:
  void Enter(int index);
  void Close();
  bool wired_ = false;
};

struct BossPanels {
  // Builds both panels, hidden, on a canvas "BossCanvas" under the game
  // manager's panels; wires the pop-up into the game manager and the list
  // into the controls' challenge button; loads the boss pictures. Returns the list.
  static ChallengePanel* Create();
};

}  // namespace yishou
