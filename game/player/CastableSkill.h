// The beast's equipped skill as the player sees it: a component under the
// model that a press lets loose. What a cast does (where it lands, whom it
// hurts) is the skill's own business in game/skills, a folder above.
#pragma once
#include "engine/core/Component.h"

namespace yishou {

class CastableSkill : public Component {
 public:
  // Shows the skill's instance for its cast (a cast under way ignores it).
  virtual void SetFree() = 0;
};

}  // namespace yishou
