// Dust kicked up by a running beast: a few puffs at its feet on each
// footfall of its run (twice a stride, as the gait lands), none while it
// walks, stands or flies. Reads the animator only, so it changes nothing a
// game decides; the templates add it where frames are drawn.
#pragma once
#include "engine/core/Component.h"
#include "engine/render/Particles.h"

namespace yishou {

class Animator;

class FootDust : public Component {
 public:
  static constexpr const char* kTypeName = "FootDust";
  float size = 1;      // the beast's height in metres: bigger beasts raise more dust
  int perStep = 4;     // puffs on each footfall

  void Start() override;
  void LateUpdate() override;
  // Footfalls fall at these shares of a run cycle.
  static bool Landed(float before, float now);

 private:
  Handle<Animator> animator_;
  Handle<ParticleSystem> dust_;
  float lastPhase_ = 0;
};

}  // namespace yishou
