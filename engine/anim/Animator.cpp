// Animator playback: the play head, events passed by it, cross-fades and
// parameter-driven transitions. Event handlers may play other states,
// disable the animator or destroy its object; every dispatch re-checks all
// three before the next event.
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace yishou {
namespace {

// One message per controller and name, however many animators share it.
bool FirstTime(const AnimatorController* c, std::string_view what, std::string_view name) {
  static std::set<std::string, std::less<>> seen;
  std::string key = (c ? c->name : std::string("<none>")) + "/" + std::string(what) + "/" + std::string(name);
  return seen.insert(std::move(key)).second;
}

const std::string& ControllerName(const AnimatorController* c) {
  static const std::string none = "<none>";
  return c ? c->name : none;
}

constexpr int kMaxLoopsPerAdvance = 1000;  // a tiny clip and a huge frame must not spin
// Frame lengths arrive as floats: a play head summed from 0.01 s frames may
// stop a hair short of an event at 0.8. Event windows and exit times both
// look this far ahead, so they agree on when the end of a clip is reached.
constexpr double kSlack = 1e-5;

}  // namespace

float AnimatorStateInfo::clipPhase() const {
  if (!state) return 0;
  const double n = time / state->length;
  return state->loop ? float(n - std::floor(n)) : float(std::min(n, 1.0));
}

const std::string& AnimatorStateInfo::name() const {
  static const std::string none;
  return state ? state->name : none;
}

// --- controller and states ---

bool Animator::SetController(std::string_view name) {
  auto c = AnimatorControllers::Get(name);
  if (!c) {
    if (FirstTime(nullptr, "controller", name))
      Log::Warn("Animator on '{}': no animator controller named '{}' is loaded (content/anim/)", this->name(), name);
    return false;
  }
  SetController(std::move(c));
  return true;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
  controller_ = std::move(c);
  bools_.clear();
  floats_.clear();
  triggers_.clear();
  current_ = previous_ = {};
  ++serial_;
  if (!controller_) return;
  bools_.insert(controller_->bools.begin(), controller_->bools.end());
  floats_.insert(controller_->floats.begin(), controller_->floats.end());
  if (const AnimatorState* s = controller_->FindState(controller_->defaultState)) Enter(*s, 0, 0);
}

void Animator::Enter(const AnimatorState& s, float normalizedTime, float fade) {
  ++serial_;
  if (fade > 0 && current_.state) {
    previous_ = current_;
    fadeElapsed_ = 0;
    fadeDuration_ = fade;
  } else {
    previous_ = {};
  }
  current_ = {&s, double(std::max(0.0f, normalizedTime)) * s.length};
  freshEntry_ = true;
}

void Animator::Play(std::string_view stateName, std::optional<float> normalizedTime) {
  // Brains ask for the clip they already play on every step: no search then.
  if (!normalizedTime && current_.state && current_.state->name == stateName) {
    previous_ = {};  // Play means "be there now": drop a fade into it
    return;
  }
  const AnimatorState* s = controller_ ? controller_->FindState(stateName) : nullptr;
  if (!s) {
    if (FirstTime(controller_.get(), "state", stateName))
      Log::Warn("Animator on '{}': controller '{}' has no state '{}'", name(), ControllerName(controller_.get()), stateName);
    return;
  }
  if (!normalizedTime && current_.state == s) {
    previous_ = {};  // Play means "be there now": drop a fade into it
    return;
  }
  Enter(*s, normalizedTime.value_or(0), 0);
}

void Animator::CrossFade(std::string_view stateName, float duration, std::optional<float> normalizedTime) {
  const AnimatorState* s = controller_ ? controller_->FindState(stateName) : nullptr;
  if (!s) {
    Play(stateName, normalizedTime);  // same message
    return;
  }
  if (!normalizedTime && current_.state == s) return;  // there, or fading into it already
  Enter(*s, normalizedTime.value_or(0), std::max(0.0f, duration));
}

bool Animator::HasState(std::string_view n) const { return controller_ && controller_->FindState(n); }
bool Animator::HasClip(std::string_view n) const { return controller_ && controller_->HasClip(n); }

float Animator::blendWeight() const {
  if (!previous_.state || fadeDuration_ <= 0) return 1;
  return std::clamp(fadeElapsed_ / fadeDuration_, 0.0f, 1.0f);
}

// --- parameters ---

bool Animator::Declared(std::string_view n, ParamKind kind) const {
  if (controller_ && controller_->ParamKindOf(n) == kind) return true;
  if (FirstTime(controller_.get(), "param", n))
    Log::Warn("Animator on '{}': controller '{}' declares no {} parameter '{}'; add it to the controller file", name(),
              ControllerName(controller_.get()), kind == ParamKind::Bool ? "bool" : kind == ParamKind::Float ? "float" : "trigger", n);
  return false;
}

// Undeclared parameters are still kept, so that game code reading back what
// it wrote behaves the same while the content is being fixed.
void Animator::SetBool(std::string_view n, bool v) {
  Declared(n, ParamKind::Bool);
  bools_.insert_or_assign(std::string(n), v);
}
bool Animator::GetBool(std::string_view n) const {
  auto it = bools_.find(n);
  return it != bools_.end() && it->second;
}
void Animator::SetFloat(std::string_view n, float v) {
  Declared(n, ParamKind::Float);
  floats_.insert_or_assign(std::string(n), v);
}
float Animator::GetFloat(std::string_view n) const {
  auto it = floats_.find(n);
  return it == floats_.end() ? 0.0f : it->second;
}
void Animator::SetTrigger(std::string_view n) {
  Declared(n, ParamKind::Trigger);
  triggers_.insert(std::string(n));
}
void Animator::ResetTrigger(std::string_view n) {
  if (auto it = triggers_.find(n); it != triggers_.end()) triggers_.erase(it);
}

// --- advance ---

void Animator::Update() { AdvanceActive(unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime); }

void Animator::Advance(float dt) {
  if (isActiveAndEnabled()) AdvanceActive(dt);
}

void Animator::AdvanceActive(float dt) {
  if (!controller_ || !current_.state) return;
  const double step = double(dt) * std::max(0.0f, speed);
  if (!(step > 0)) return;
  if (previous_.state) {
    previous_.time += step * previous_.state->speed;
    fadeElapsed_ += float(step);
    if (fadeElapsed_ >= fadeDuration_) previous_ = {};
  }
  const double advance = step * current_.state->speed;
  if (advance <= 0) return;
  const double from = current_.time;
  current_.time += advance;
  const bool inclusive = freshEntry_;
  freshEntry_ = false;
  const uint64_t serial = serial_;
  Handle<Animator> self(this);
  FireEvents(from, current_.time, inclusive);
  if (self && serial_ == serial && isActiveAndEnabled()) CheckTransitions();
}

void Animator::FireEvents(double from, double to, bool inclusiveStart) {
  const AnimatorState& s = *current_.state;
  if (s.events.empty()) return;
  // Windows (from, to] shifted by the slack tile the time line: nothing fires twice.
  auto passed = [&](double at) { return (inclusiveStart ? at >= from : at > from + kSlack) && at <= to + kSlack; };
  if (!s.loop) {
    for (const auto& e : s.events)
      if (passed(e.time) && !Dispatch(e)) return;
    return;
  }
  const double len = s.length;
  const int64_t first = int64_t(std::floor(from / len));
  const int64_t last = std::min<int64_t>(int64_t(std::floor((to + kSlack) / len)), first + kMaxLoopsPerAdvance);
  for (int64_t k = first; k <= last; ++k)
    for (const auto& e : s.events)
      if (passed(e.time + double(k) * len) && !Dispatch(e)) return;
}

bool Animator::Dispatch(const AnimationEvent& e) {
  const uint64_t serial = serial_;
  const std::string stateName = current_.name();
  Handle<Animator> self(this);
  // Handlers may add components: walk handles to the ones present now.
  std::vector<Handle<Component>> receivers;
  for (const auto& c : gameObject()->components()) receivers.emplace_back(c.get());
  bool handled = false;
  for (const auto& h : receivers) {
    if (Component* c = h.Get(); c && c->OnAnimationEvent(e.function)) { handled = true; break; }
  }
  if (!self) return false;
  // Info, not a warning: a shared controller carries events some of its users ignore.
  if (!handled && FirstTime(nullptr, "event", e.function))
    Log::Info("animation event '{}' (state '{}' of '{}') has no receiver on '{}'", e.function, stateName,
              ControllerName(controller_.get()), name());
  if (onStateEvent) onStateEvent(stateName, e.function);
  return self && serial_ == serial && isActiveAndEnabled();
}

bool Animator::Holds(const AnimatorCondition& c) const {
  switch (c.op) {
    case AnimatorCondition::Op::Equals: return GetBool(c.param) == c.equals;
    case AnimatorCondition::Op::Greater: return GetFloat(c.param) > c.threshold;
    case AnimatorCondition::Op::Less: return GetFloat(c.param) < c.threshold;
    case AnimatorCondition::Op::Trigger: return triggers_.count(c.param) > 0;
  }
  return false;
}

void Animator::CheckTransitions() {
  if (IsInTransition()) return;
  const std::string& here = current_.name();
  for (const auto& t : controller_->transitions) {
    if (t.from.empty() ? t.to == here : t.from != here) continue;
    if (t.exitTime && current_.time + kSlack < double(*t.exitTime) * current_.state->length) continue;
    if (!std::all_of(t.conditions.begin(), t.conditions.end(), [&](const AnimatorCondition& c) { return Holds(c); })) continue;
    for (const auto& c : t.conditions)
      if (c.op == AnimatorCondition::Op::Trigger) ResetTrigger(c.param);
    if (const AnimatorState* s = controller_->FindState(t.to)) Enter(*s, 0, t.duration);
    return;
  }
}

}  // namespace yishou
