// The egg choice after a rebirth: pick an egg directly, then confirm to see
// it on the lucky-get panel.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Widgets.h"

namespace yishou {

class HatchEgg;

class SelectPanel : public Component {
 public:
  std::vector<Handle<GameObject>> SelectUis;  // one highlight per egg
  Handle<HatchEgg> hatchEgg;
  Handle<ui::Button> ConfirmBtn;

  void OnClick(int index);
  void OnConfirm();

  void Start() override;
};

}  // namespace yishou
