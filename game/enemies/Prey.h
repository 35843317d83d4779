// The beast the enemies hunt, as they see it: where it stands, whether it is
// dead or protected, how fast it runs (a boss's field slows it) and its
// model. The player's controller is this component: it lives in a folder
// above the enemies, which reach it only through here. A blow strikes the
// beast's body (rules::Health::Beast) through rules::Strike.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/rules/Protection.h"

namespace yishou {

class SkinnedMeshRenderer;

class Prey : public Component {
 public:
  // The beast of the loaded world, or null while there is none.
  static Prey* Current() { return current_.Get(); }

  Handle<GameObject> ModelNode;  // the model is instantiated under it
  Handle<SkinnedMeshRenderer> meshRenderer;
  float _speed = 0;
  bool isDie = false;
  // Protected from harm while any grant of rules::Protection lives.
  bool isGod() const { return rules::Protection::Active(); }

 protected:
  void BecomeCurrent() { current_ = Handle<Prey>(this); }
  // True when this was the current beast (and now none is).
  bool LeaveCurrent() {
    if (current_.Get() != this) return false;
    current_ = nullptr;
    return true;
  }

 private:
  static inline Handle<Prey> current_;
};

}  // namespace yishou
