// One cell of the lucky wheel: the effects shown while the halo passes and
// those shown when the cell has won.
#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace yishou {

enum class EffType { turn = 0, select = 1, all = 2 };

class RotaryCell : public Component {
 public:
  std::vector<Handle<GameObject>> turnEff;
  std::vector<Handle<GameObject>> seletEff;

  void ShowEff(EffType efftype, bool isShow);
  void HideAllEff();
  Routine HideEffAni();
};

}  // namespace yishou
