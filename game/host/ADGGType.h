// Placed on interface objects that only make sense with ads (video buttons
// and the like): each time the object becomes active it hides itself again
// when the host reported no ads.
#pragma once
#include "engine/core/Component.h"

namespace yishou {

class ADGGType : public Component {
 public:
  void OnEnable() override;

 private:
  Routine HideWithoutAds();
};

}  // namespace yishou
