// Poses a procedural model from its Animator: named child transforms
// ("Body", "Head", "Tail", "LegFL", "LegFR", "LegML", "LegMR", "LegBL",
// "LegBR", "WingL", "WingR", found anywhere below this object; missing ones
// are skipped) are offset from the pose they
// had when first seen, by a motion picked from the clip's name:
//   Idle → breathing and a look about, Walk / Run → leg swing with the weight
//   landing on each step (a legless body swims: a sway down to the tail),
//   Fly → wing beats with a strong down-stroke, Atk / Attack → wind-up and
//   lunge, Die → stagger, fall onto the side and stay down, Hit / Hurt →
//   recoil and shake, Skill / Bellow → rear up, Eat → head dip.
// During a cross-fade the outgoing and incoming motions are blended by the
// animator's weight. The pose is a pure function of the animator's state,
// so a seeded run poses the same way every time. Runs in LateUpdate.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou {

class Animator;
struct AnimatorStateInfo;

enum class PosePart { Body, Head, Tail, LegFL, LegFR, LegML, LegMR, LegBL, LegBR, WingL, WingR, Count };
enum class ClipKind { Idle, Walk, Run, Fly, Attack, Die, Hit, Skill, Eat };

// Offset of one part from its rest pose: Euler degrees and a position shift
// in units of the model's size.
struct PartPose {
  glm::vec3 euler{0};
  glm::vec3 offset{0};
};
using Pose = std::array<PartPose, size_t(PosePart::Count)>;

const char* PosePartName(PosePart p);
ClipKind ClassifyClip(std::string_view clipName);
// `phase` is the clip position 0..1 (AnimatorStateInfo::clipPhase).
// `legless`: a body without legs (fish, snakes), which swims instead of walking.
Pose SamplePose(ClipKind kind, float phase, bool legless = false);
Pose BlendPose(const Pose& from, const Pose& to, float weight);
// The blended pose an animator shows now (rest pose without a state).
Pose PoseOf(const Animator& animator, bool legless = false);

class ProceduralPose : public Component {
 public:
  float size = 1;              // model height in metres: scales position shifts
  Handle<Animator> animator;   // found on this object or a parent when empty

  void LateUpdate() override;
  // Drops the remembered parts and rest poses (after the model is rebuilt).
  void Rebind();
  bool HasPart(PosePart p) const { return bool(parts_[size_t(p)].node); }

 private:
  struct Bound {
    Handle<GameObject> node;
    glm::vec3 restPosition{0};
    glm::quat restRotation{1, 0, 0, 0};
    glm::quat restNormalized{1, 0, 0, 0};  // the pose of a part a motion leaves unturned
  };
  void Bind();
  // A clip's kind, remembered for the few clips a model plays in turn (the
  // name test lower-cased and searched the name on every pose).
  ClipKind KindOf(const std::string& clip);
  struct Classified {
    std::string clip;
    ClipKind kind = ClipKind::Idle;
  };
  std::array<Classified, 4> kinds_;
  size_t nextKind_ = 0;
  // What the last pose was made of: the same inputs give the same pose, so
  // a model whose animator stands still (disabled while hidden far away, or
  // without a state) is not posed again.
  struct Inputs {
    const void* current = nullptr;
    double currentTime = 0;
    const void* previous = nullptr;
    double previousTime = 0;
    float weight = 1, size = 0;
    bool operator==(const Inputs&) const = default;
  };
  std::array<Bound, size_t(PosePart::Count)> parts_;
  bool bound_ = false;
  bool legless_ = false;
  bool posed_ = false;
  Inputs posedWith_;
};

}  // namespace yishou
