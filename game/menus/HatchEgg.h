// The menu's 3D egg display: the row of egg models (one per egg id), the
// hatching effect and the slowly turning sky (a degree a second of game
// time, from 73°).
#pragma once
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace yishou {

class HatchEgg : public Component {
 public:
  static constexpr float kSkyStart = 73;

  Handle<GameObject> EggPoint;
  std::vector<Handle<GameObject>> Eggs;  // indexed by egg id
  Handle<GameObject> HatchEffect;
  MaterialPtr skybox;  // needs a "_Rotation" float
  float v = kSkyStart;

  void ShowEgg(int index);
  void ShowOrNot(bool isShow);
  int eggCount() const { return int(Eggs.size()); }

  void FixedUpdate() override;
};

// The egg's own wobble while it hatches: a rocking loop on its model.
class EggAnimation : public Component {
 public:
  float angle = 12;     // degrees either way
  float period = 0.25f; // seconds per swing

  void DOPlay();
  void DOPause();
  bool playing() const { return playing_; }

  void OnDisable() override;

 private:
  void Tilt(float degrees);
  bool playing_ = false;
  glm::quat rest_{1, 0, 0, 0};
};

}  // namespace yishou
