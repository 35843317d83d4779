// A landing point of a land region: the player walking into its trigger
// hides the navigation marker over it and records the visit under the
// point's preferences key.
#pragma once
#include <string>

#include "engine/core/Component.h"

namespace yishou {

class BornPoint : public Component {
 public:
  Handle<GameObject> HudTip;  // the navigation marker over the point
  std::string PointName;      // preferences key of this point

  void OnTriggerEnter(Collider& other) override;
};

}  // namespace yishou
