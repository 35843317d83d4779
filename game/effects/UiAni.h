// A pop-in for panels: each time the panel is shown it grows from a tenth
// of its size to full size. Its close handlers report the closed guide and
// end the pause's invincibility.
#pragma once
#include <functional>

#include "engine/core/Component.h"

namespace yishou {

class UiAni : public Component {
 public:
  static constexpr float kPopTime = 0.3f;
  // Clears PlayerCtrl.isGod; the player controller connects it.
  static inline std::function<void()> clearGodHook;

  void CloseUserGuide();
  void CloseBtn();

  void OnEnable() override;

 private:
  void OnClose();
};

}  // namespace yishou
