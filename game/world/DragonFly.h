// The world's two sky events. DragonFly turns a request ("BossComingEvent",
// "EggComingEvent") into its start ("BossComing", "EggComing") after the
// dragon's flight has begun and the warning banner has blinked three times;
// TrapsManager then drops the dragon's claws on the player, or the divine
// egg beside it (the claw itself is Trap).
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Component.h"
#include "engine/events/EventBus.h"
#include "engine/render/Image.h"
#include "engine/ui/Graphic.h"

namespace yishou {

class DragonFly : public Component {
 public:
  std::vector<Handle<GameObject>> LinePos;
  Handle<GameObject> Dragon;
  Handle<ui::Image> DragonWarning;
  std::array<SpritePtr, 2> sprites;  // 0 dragon, 1 egg
  std::vector<glm::vec3> posList;

  void BossComing();
  void EggComing();
  void Start() override;

 private:
  // Three blinks of the banner with the alarm, then `done`.
  void Blink(std::function<void()> done, size_t step = 0);

  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

class TrapsManager : public Component {
 public:
  std::vector<PrefabPtr> Traps;
  std::vector<PrefabPtr> Eggs;
  float RangX = 0.3f;
  float RangY = 25;
  float RangZ = 0.3f;
  float rate = 1.5f;
  float count = 3;

  Routine HandDown();
  Routine EggDown();
  void Start() override;

 private:
  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

}  // namespace yishou
