// The text part of the loading covers shown by the menu and the game
// manager, and of the scene loader's fade: a random story line and a random
// tip each time it is shown.
#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace yishou {

class LoadingPanel : public Component {
 public:
  Handle<ui::Text> title;
  Handle<ui::Text> tip;

  void OnEnable() override;
};

}  // namespace yishou
