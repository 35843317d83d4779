// The world dragon's flight pose. DragonFly moves the dragon along its route;
// this turns it smoothly toward where it is going (banking into turns,
// nosing up or down with the climb), beats the wings, and sways the neck and
// tail in a travelling wave, so the flight reads from far below.
#pragma once
#include <array>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace yishou {

class Dragon : public Component {
 public:
  // Each wing's shoulder and elbow joint (0 left, 1 right); the outer wing
  // follows the inner one a little late.
  std::array<Handle<GameObject>, 2> wings, wingTips;
  std::vector<Handle<GameObject>> neck, tail;  // joints from the body outward
  Handle<GameObject> jaw;
  float flapRate = 0.55f;   // wing beats a second
  float flapAngle = 34;     // degrees either side of the glide
  float turnRate = 1.6f;    // how fast the heading follows the path (1/s)

  void OnEnable() override;
  void LateUpdate() override;

  // The wing's lift (degrees, up positive) at flap phase `phase` (radians):
  // a quick downstroke and a slower recovery around a slight dihedral.
  static float WingLift(float phase, float amplitude);

 private:
  struct Rest { Handle<GameObject> node; glm::quat rotation{1, 0, 0, 0}; };
  void Bind();
  void Pose(float dt);
  std::vector<Rest> rest_;
  bool bound_ = false;
  bool placed_ = false;  // a position has been seen since the dragon showed
  bool headed_ = false;  // and a heading taken
  glm::vec3 last_{0};
  glm::quat heading_{1, 0, 0, 0};
  float yaw_ = 0, bank_ = 0;
  float phase_ = 0, sway_ = 0;
};

}  // namespace yishou
