// Clip-kind motions as small closed-form curves of the clip phase. Looping
// motions complete whole cycles per clip so that loops join without a jump.
#include "engine/anim/ProceduralPose.h"

#include "engine/core/ViewCulling.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace yishou {
namespace {

constexpr float kTau = 6.28318530718f;
constexpr float kPi = 3.14159265359f;

PartPose& At(Pose& p, PosePart part) { return p[size_t(part)]; }

float Smooth(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Diagonal pairs swing together; six legs walk in two tripods.
void Legs(Pose& p, float swing) {
  for (PosePart leg : {PosePart::LegFL, PosePart::LegMR, PosePart::LegBR}) At(p, leg).euler.x = swing;
  for (PosePart leg : {PosePart::LegFR, PosePart::LegML, PosePart::LegBL}) At(p, leg).euler.x = -swing;
}

void Wings(Pose& p, float flap) {
  At(p, PosePart::WingL).euler.z = flap;
  At(p, PosePart::WingR).euler.z = -flap;
}

// Pitch: a positive x angle dips the nose (Z forward, Y up).
Pose Motion(ClipKind kind, float phase) {
  Pose p{};
  const float w = kTau * phase;
  PartPose& body = At(p, PosePart::Body);
  PartPose& head = At(p, PosePart::Head);
  PartPose& tail = At(p, PosePart::Tail);
  switch (kind) {
    case ClipKind::Idle:
      body.offset.y = 0.015f * std::sin(w);
      head.euler.x = 2 * std::sin(w);
      tail.euler.y = 8 * std::sin(w);
      Wings(p, 4);
      break;
    case ClipKind::Walk:
    case ClipKind::Run: {
      const bool run = kind == ClipKind::Run;
      Legs(p, (run ? 40.0f : 25.0f) * std::sin(w));
      body.offset.y = (run ? 0.05f : 0.025f) * std::sin(2 * w);
      body.euler.x = (run ? 4.0f : 1.5f) * std::sin(2 * w);
      head.euler.x = (run ? 5.0f : 3.0f) * std::sin(2 * w);
      tail.euler.y = 12 * std::sin(w);
      Wings(p, 6);
      break;
    }
    case ClipKind::Fly:
      Wings(p, 40 * std::sin(w));
      body.offset.y = 0.05f * std::cos(w);
      Legs(p, 0);
      for (PosePart leg : {PosePart::LegFL, PosePart::LegFR, PosePart::LegML, PosePart::LegMR, PosePart::LegBL, PosePart::LegBR})
        At(p, leg).euler.x = 35;  // tucked
      tail.euler.x = 6 * std::sin(w);
      break;
    case ClipKind::Attack: {
      const float l = std::sin(kPi * phase);  // out and back, deepest at mid-clip (the bite)
      head.offset.z = 0.25f * l;
      head.euler.x = 15 * l;
      body.offset.z = 0.05f * l;
      At(p, PosePart::LegFL).euler.x = At(p, PosePart::LegFR).euler.x = -10 * l;
      break;
    }
    case ClipKind::Die: {
      const float r = Smooth(0, 0.5f, phase);  // rolls over in the first half, then lies still
      body.euler.z = 90 * r;
      body.offset.y = -0.15f * r;
      head.euler.x = 20 * r;
      Wings(p, -50 * r);
      break;
    }
    case ClipKind::Hit: {
      const float f = phase < 0.2f ? phase / 0.2f : (1 - phase) / 0.8f;
      body.euler.x = -10 * f;
      body.offset.z = -0.05f * f;
      head.euler.x = -15 * f;
      break;
    }
    case ClipKind::Skill: {
      const float r = std::sin(kPi * phase);
      body.euler.x = -35 * r;
      body.offset.y = 0.1f * r;
      head.euler.x = -20 * r;
      At(p, PosePart::LegFL).euler.x = At(p, PosePart::LegFR).euler.x = -40 * r;
      Wings(p, 30 * r);
      break;
    }
    case ClipKind::Eat: {
      const float d = 0.5f - 0.5f * std::cos(2 * w);  // two dips per clip
      head.euler.x = 35 * d;
      head.offset.y = -0.1f * d;
      body.euler.x = 8 * d;
      break;
    }
  }
  return p;
}

bool Contains(const std::string& lower, const char* word) { return lower.find(word) != std::string::npos; }

// Die holds its last pose even in a looping clip.
float PhaseFor(ClipKind kind, const AnimatorStateInfo& s) {
  return kind == ClipKind::Die ? std::clamp(s.normalizedTime(), 0.0f, 1.0f) : s.clipPhase();
}

// The blended pose of an animator, with `kindOf` naming each clip's kind.
template <class KindOf>
Pose PoseWith(const Animator& a, KindOf&& kindOf) {
  auto poseFor = [&](const AnimatorStateInfo& s) {
    const ClipKind kind = kindOf(s.state->clip);
    return Motion(kind, PhaseFor(kind, s));
  };
  if (!a.current().state) return Pose{};
  Pose now = poseFor(a.current());
  if (!a.previous().state) return now;
  return BlendPose(poseFor(a.previous()), now, a.blendWeight());
}

GameObject* FindBelow(Transform& t, std::string_view name) {
  for (Transform* c : t.children()) {
    if (c->gameObject()->name == name) return c->gameObject();
    if (GameObject* g = FindBelow(*c, name)) return g;
  }
  return nullptr;
}

}  // namespace

const char* PosePartName(PosePart p) {
  static const char* names[] = {"Body", "Head", "Tail", "LegFL", "LegFR", "LegML", "LegMR", "LegBL", "LegBR", "WingL", "WingR"};
  static_assert(std::size(names) == size_t(PosePart::Count));
  return names[size_t(p)];
}

ClipKind ClassifyClip(std::string_view clipName) {
  std::string s(clipName);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // Order matters: "death" contains "eat".
  if (Contains(s, "die") || Contains(s, "death")) return ClipKind::Die;
  if (Contains(s, "hit") || Contains(s, "hurt")) return ClipKind::Hit;
  if (Contains(s, "atk") || Contains(s, "attack")) return ClipKind::Attack;
  if (Contains(s, "skill") || Contains(s, "bellow")) return ClipKind::Skill;
  if (Contains(s, "eat")) return ClipKind::Eat;
  if (Contains(s, "fly")) return ClipKind::Fly;
  if (Contains(s, "run")) return ClipKind::Run;
  if (Contains(s, "walk")) return ClipKind::Walk;
  return ClipKind::Idle;
}

Pose SamplePose(ClipKind kind, float phase) { return Motion(kind, std::clamp(phase, 0.0f, 1.0f)); }

Pose BlendPose(const Pose& from, const Pose& to, float weight) {
  Pose out;
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].euler = glm::mix(from[i].euler, to[i].euler, weight);
    out[i].offset = glm::mix(from[i].offset, to[i].offset, weight);
  }
  return out;
}

Pose PoseOf(const Animator& a) {
  return PoseWith(a, [](const std::string& clip) { return ClassifyClip(clip); });
}

void ProceduralPose::Bind() {
  for (size_t i = 0; i < parts_.size(); ++i) {
    Bound& b = parts_[i];
    b = {};
    if (GameObject* g = FindBelow(transform(), PosePartName(PosePart(i)))) {
      b.node = g;
      b.restPosition = g->transform().localPosition();
      b.restRotation = g->transform().localRotation();
      b.restNormalized = glm::normalize(b.restRotation);
    }
  }
  bound_ = true;
}

void ProceduralPose::Rebind() {
  for (Bound& b : parts_)
    if (GameObject* g = b.node.Get()) {
      g->transform().SetLocalPosition(b.restPosition);
      g->transform().SetLocalRotation(b.restRotation);
    }
  bound_ = false;
  posed_ = false;
}

ClipKind ProceduralPose::KindOf(const std::string& clip) {
  for (const Classified& c : kinds_) if (c.clip == clip) return c.kind;
  Classified& slot = kinds_[nextKind_];
  nextKind_ = (nextKind_ + 1) % kinds_.size();
  slot = {clip, ClassifyClip(clip)};
  return slot.kind;
}

void ProceduralPose::LateUpdate() {
  // The pose is a pure function of the animator's state: a model whose
  // animator stands still keeps its pose, and one out of view can skip it and
  // be posed right when it comes back into view. The cheap test goes first:
  // the model's position may need its matrices recomputed.
  if (!animator) animator = GetComponentInParent<Animator>();
  const Animator* a = animator.Get();
  Inputs in;
  in.size = size;
  if (a) {
    in.current = a->current().state;
    in.currentTime = a->current().time;
    in.previous = a->previous().state;
    in.previousTime = a->previous().time;
    in.weight = a->blendWeight();
  }
  if (posed_ && in == posedWith_) return;
  if (!ViewCulling::Seen(transform().position(), size * 2)) return;
  if (!bound_) Bind();
  posed_ = true;
  posedWith_ = in;
  const Pose pose = a ? PoseWith(*a, [this](const std::string& clip) { return KindOf(clip); }) : Pose{};
  // Each set marks the part and everything below it changed: parts a motion
  // leaves alone (most legs keep their place, a held pose keeps all) are not set.
  for (size_t i = 0; i < parts_.size(); ++i) {
    GameObject* g = parts_[i].node.Get();
    if (!g) continue;
    Transform& t = g->transform();
    const glm::vec3 p = parts_[i].restPosition + pose[i].offset * size;
    if (p != t.localPosition()) t.SetLocalPosition(p);
    // An unturned part is its rest turn (rest times the identity is exact).
    const glm::quat q = pose[i].euler == glm::vec3(0) ? parts_[i].restNormalized
                                                      : glm::normalize(parts_[i].restRotation * Euler(pose[i].euler));
    if (q != t.localRotation()) t.SetLocalRotation(q);
  }
}

}  // namespace yishou
