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

// Pitch: a positive x angle dips the nose (Z forward, Y up). A legless
// body (fish, snakes) swims: the sway runs from the head down the tail.
Pose Motion(ClipKind kind, float phase, bool legless = false) {
  Pose p{};
  const float w = kTau * phase;
  PartPose& body = At(p, PosePart::Body);
  PartPose& head = At(p, PosePart::Head);
  PartPose& tail = At(p, PosePart::Tail);
  switch (kind) {
    case ClipKind::Idle:
      body.offset.y = 0.015f * std::sin(w);
      body.euler.x = 0.8f * std::sin(w);  // breathing lifts the chest
      head.euler.x = 2 * std::sin(w);
      head.euler.y = 6 * std::sin(0.5f * w + 1);  // a slow look about
      tail.euler.y = (legless ? 14.0f : 8.0f) * std::sin(w);
      Wings(p, 4);
      break;
    case ClipKind::Walk:
    case ClipKind::Run: {
      const bool run = kind == ClipKind::Run;
      if (legless) {
        body.euler.y = (run ? 9.0f : 6.0f) * std::sin(w);
        head.euler.y = (run ? -7.0f : -5.0f) * std::sin(w - 0.6f);
        tail.euler.y = (run ? 32.0f : 24.0f) * std::sin(w - 1.4f);
        Wings(p, (run ? 22.0f : 14.0f) * std::sin(w + 1.5f));  // fins paddle
        body.offset.y = 0.015f * std::sin(2 * w);
        break;
      }
      Legs(p, (run ? 40.0f : 25.0f) * std::sin(w));
      // The weight lands on each step: the body dips twice a stride, and the
      // head and tail answer a little later.
      body.offset.y = (run ? 0.06f : 0.03f) * (std::abs(std::cos(w)) - 0.6f);
      body.euler.x = (run ? 4.0f : 1.5f) * std::sin(2 * w);
      body.euler.z = (run ? 2.0f : 3.0f) * std::sin(w);  // a roll from side to side
      head.euler.x = (run ? 5.0f : 3.0f) * std::sin(2 * w - 0.7f);
      tail.euler.y = 12 * std::sin(w - 0.8f);
      tail.euler.x = (run ? -10.0f : -4.0f);  // a runner carries its tail up
      Wings(p, 6);
      break;
    }
    case ClipKind::Fly: {
      // A quick, strong down-stroke and a slower lift.
      const float stroke = std::sin(w) + 0.3f * std::sin(2 * w);
      Wings(p, 38 * stroke);
      body.offset.y = 0.05f * std::cos(w);
      body.euler.x = -3 * std::cos(w);
      for (PosePart leg : {PosePart::LegFL, PosePart::LegFR, PosePart::LegML, PosePart::LegMR, PosePart::LegBL, PosePart::LegBR})
        At(p, leg).euler.x = 35;  // tucked
      tail.euler.x = 6 * std::sin(w - 1);
      break;
    }
    case ClipKind::Attack: {
      // Wind-up, then a fast lunge that peaks at mid-clip (the bite), then recovery.
      const float wind = Smooth(0.0f, 0.3f, phase) * (1 - Smooth(0.3f, 0.42f, phase));
      const float lunge = Smooth(0.3f, 0.45f, phase) * (1 - Smooth(0.6f, 1.0f, phase));
      body.offset.z = 0.16f * lunge - 0.06f * wind;
      body.offset.y = -0.03f * wind;
      body.euler.x = 8 * lunge - 6 * wind;
      head.offset.z = 0.05f * lunge;
      head.euler.x = 22 * lunge - 18 * wind;  // the head rears, then snaps down
      At(p, PosePart::LegFL).euler.x = At(p, PosePart::LegFR).euler.x = -18 * lunge + 8 * wind;
      At(p, PosePart::LegBL).euler.x = At(p, PosePart::LegBR).euler.x = 12 * lunge;
      tail.euler.x = -14 * lunge;
      Wings(p, 25 * wind - 10 * lunge);
      break;
    }
    case ClipKind::Die: {
      // A stagger, the fall onto the side with a small bounce, then stillness.
      const float stagger = std::sin(kPi * Smooth(0.0f, 0.2f, phase));
      const float r = Smooth(0.12f, 0.5f, phase);
      const float bounce = std::sin(kPi * Smooth(0.5f, 0.62f, phase)) * 0.08f;
      body.euler.z = 90 * r - 9 * bounce * 10;
      body.euler.x = -8 * stagger;
      body.offset.y = -0.15f * r + bounce;
      head.euler.x = 25 * r;
      head.euler.y = -12 * stagger;
      tail.euler.y = 20 * r;
      for (PosePart leg : {PosePart::LegFL, PosePart::LegFR, PosePart::LegML, PosePart::LegMR, PosePart::LegBL, PosePart::LegBR})
        At(p, leg).euler.x = 18 * r;  // limbs go slack
      Wings(p, -50 * r);
      break;
    }
    case ClipKind::Hit: {
      // A sharp recoil, a shake, a slow return.
      const float f = phase < 0.12f ? phase / 0.12f : std::pow(1 - (phase - 0.12f) / 0.88f, 2.0f);
      body.euler.x = -12 * f;
      body.euler.z = 5 * f * std::sin(phase * 60);
      body.offset.z = -0.08f * f;
      body.offset.y = -0.03f * f;
      head.euler.x = -20 * f;
      head.euler.y = 10 * f;
      tail.euler.x = -15 * f;
      Wings(p, 20 * f);
      break;
    }
    case ClipKind::Skill: {
      const float r = std::sin(kPi * phase);
      body.euler.x = -35 * r;
      body.offset.y = 0.1f * r;
      head.euler.x = -20 * r;
      At(p, PosePart::LegFL).euler.x = At(p, PosePart::LegFR).euler.x = -40 * r;
      tail.euler.x = -20 * r;
      Wings(p, 30 * r);
      break;
    }
    case ClipKind::Eat: {
      const float d = 0.5f - 0.5f * std::cos(2 * w);  // two dips per clip
      head.euler.x = 35 * d;
      head.offset.y = -0.1f * d;
      body.euler.x = 8 * d;
      tail.euler.y = 10 * std::sin(w);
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
Pose PoseWith(const Animator& a, KindOf&& kindOf, bool legless = false) {
  auto poseFor = [&](const AnimatorStateInfo& s) {
    const ClipKind kind = kindOf(s.state->clip);
    return Motion(kind, PhaseFor(kind, s), legless);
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

Pose SamplePose(ClipKind kind, float phase, bool legless) { return Motion(kind, std::clamp(phase, 0.0f, 1.0f), legless); }

Pose BlendPose(const Pose& from, const Pose& to, float weight) {
  Pose out;
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].euler = glm::mix(from[i].euler, to[i].euler, weight);
    out[i].offset = glm::mix(from[i].offset, to[i].offset, weight);
  }
  return out;
}

Pose PoseOf(const Animator& a, bool legless) {
  return PoseWith(a, [](const std::string& clip) { return ClassifyClip(clip); }, legless);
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
  legless_ = true;
  for (PosePart leg : {PosePart::LegFL, PosePart::LegFR, PosePart::LegML, PosePart::LegMR, PosePart::LegBL, PosePart::LegBR})
    if (parts_[size_t(leg)].node) legless_ = false;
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
  const Pose pose = a ? PoseWith(*a, [this](const std::string& clip) { return KindOf(clip); }, legless_) : Pose{};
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
