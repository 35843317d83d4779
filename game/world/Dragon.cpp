// The world dragon's flight pose: heading, bank, wing beats, neck and tail.
#include "game/world/Dragon.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/Time.h"

namespace yishou {

namespace {

constexpr float kTau = glm::two_pi<float>();

glm::quat Axis(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), axis); }

// The shortest turn from `a` to `b`, radians.
float Wrap(float d) {
  while (d > glm::pi<float>()) d -= kTau;
  while (d < -glm::pi<float>()) d += kTau;
  return d;
}

}  // namespace

float Dragon::WingLift(float phase, float amplitude) {
  // The second harmonic sharpens the downstroke and lengthens the recovery.
  return amplitude * (std::sin(phase) + 0.3f * std::sin(2 * phase)) + 6;
}

void Dragon::OnEnable() {
  placed_ = headed_ = false;  // a new pass: take the route's heading at once
  bank_ = 0;
}

void Dragon::Bind() {
  bound_ = true;
  // One entry per joint, empty ones too, so Pose walks them in this order.
  auto keep = [this](const Handle<GameObject>& h) {
    GameObject* g = h.Get();
    rest_.push_back({h, g ? g->transform().localRotation() : glm::quat(1, 0, 0, 0)});
  };
  for (const auto& w : wings) keep(w);
  for (const auto& w : wingTips) keep(w);
  for (const auto& n : neck) keep(n);
  for (const auto& t : tail) keep(t);
  keep(jaw);
}

void Dragon::LateUpdate() {
  const float dt = Time::deltaTime;
  if (dt <= 0) return;
  if (!bound_) Bind();
  Transform& t = transform();
  const glm::vec3 pos = t.position();
  if (!placed_) {
    placed_ = true;  // shown this frame at the start of its route: no speed yet
    last_ = pos;
    return;
  }
  const glm::vec3 v = (pos - last_) / dt;
  last_ = pos;
  const float ground = std::hypot(v.x, v.z);
  if (ground > 0.5f) {
    const float want = std::atan2(v.x, v.z);
    const float turn = Wrap(want - yaw_) * (1 - std::exp(-turnRate * dt));
    yaw_ = headed_ ? yaw_ + turn : want;
    headed_ = true;
    // Into the turn: the outer wing rises (a right turn rolls to the right).
    const float bankWant = std::clamp(-glm::degrees(turn / dt) * 0.9f, -35.f, 35.f);
    bank_ += (bankWant - bank_) * (1 - std::exp(-2.5f * dt));
    const float climb = std::clamp(glm::degrees(std::atan2(v.y, ground)), -20.f, 20.f);
    heading_ = Axis(glm::degrees(yaw_), {0, 1, 0}) * Axis(-climb, {1, 0, 0}) * Axis(bank_, {0, 0, 1});
    t.SetRotation(heading_);
  }
  Pose(dt);
}

void Dragon::Pose(float dt) {
  phase_ = std::fmod(phase_ + kTau * flapRate * dt, kTau);
  sway_ = std::fmod(sway_ + kTau * 0.35f * dt, kTau);
  size_t i = 0;
  auto set = [this, &i](glm::quat q) {
    if (i < rest_.size())
      if (GameObject* g = rest_[i].node.Get()) g->transform().SetLocalRotation(rest_[i].rotation * q);
    ++i;
  };
  // In the order bound: wings, wing tips, neck, tail, jaw.
  const float inner = WingLift(phase_, flapAngle), outer = WingLift(phase_ - 0.8f, flapAngle * 0.7f) - 6;
  // The left wing reaches along -x, so its lift turns the other way round z.
  set(Axis(-inner, {0, 0, 1}));
  set(Axis(inner, {0, 0, 1}));
  set(Axis(-outer, {0, 0, 1}));
  set(Axis(outer, {0, 0, 1}));
  for (size_t n = 0; n < neck.size(); ++n)
    set(Axis(5 * std::sin(sway_ - 0.6f * float(n)), {0, 1, 0}) * Axis(3 * std::sin(phase_ + 1.5f), {1, 0, 0}));
  for (size_t n = 0; n < tail.size(); ++n) {
    const float reach = 4 + 1.5f * float(n);  // the tip swings furthest
    set(Axis(reach * std::sin(sway_ - 0.7f * float(n)), {0, 1, 0}) * Axis(2.5f * std::sin(phase_ - 0.5f * float(n)), {1, 0, 0}));
  }
  const float open = std::pow(std::max(0.f, std::sin(sway_ * 0.5f)), 6.f);  // a roar now and then
  set(Axis(28 * open, {1, 0, 0}));
}

}  // namespace yishou
