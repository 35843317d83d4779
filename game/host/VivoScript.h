// The daily game-centre reward: its button shows once per day of the month,
// and a successful visit to the store's game centre (reported by the host)
// claims it for that day.
#pragma once
#include <functional>

#include "engine/core/Component.h"

namespace yishou {

class VivoScript : public Component {
 public:
  Handle<GameObject> gamecenterLayer, btn1, btn2;

  void Start() override;
  void clickbtn();
  void open();

  // Today's day of the month (1..31); the system clock unless replaced.
  static inline std::function<int()> dayOfMonth;
  static int Today();
};

}  // namespace yishou
