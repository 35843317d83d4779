// The Animator component: plays the states of a controller, cross-fades
// between them, holds bool / float / trigger parameters and fires the
// states' timed events by name on the object's components
// (Component::OnAnimationEvent, first one that returns true wins).
//
// It advances in Update by Time::deltaTime × speed × the state's speed.
// An event fires once each time the play head passes its time, also when a
// long frame passes it several times (a looping clip fires it every loop);
// events at the entry time fire on the first advance after entering. During
// a cross-fade only the incoming state fires events; the outgoing one keeps
// advancing for the pose. After the events, when not already fading, the
// first matching transition (file order) starts a cross-fade.
//
// Play and CrossFade without a normalized time keep a state that is already
// playing (the game asks for its locomotion state every step); with one
// they (re)start it there.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace yishou {

// One playing state: its play head in clip seconds, unwrapped over loops.
struct AnimatorStateInfo {
  const AnimatorState* state = nullptr;
  double time = 0;
  // Unwrapped like the play head: 2.5 is half-way through the third loop.
  float normalizedTime() const { return state ? float(time / state->length) : 0; }
  // Where the clip is, 0..1: wraps for a looping clip, holds 1 at the end otherwise.
  float clipPhase() const;
  const std::string& name() const;
};

class Animator : public Component {
 public:
  float speed = 1;
  bool unscaledTime = false;  // advance by Time::unscaledDeltaTime
  // Called after the components for every fired event (state name, function).
  std::function<void(const std::string& state, const std::string& function)> onStateEvent;

  // By registered name (AnimatorControllers); false and a warning when unknown.
  bool SetController(std::string_view name);
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }

  void Play(std::string_view stateName, std::optional<float> normalizedTime = std::nullopt);
  // `duration` in seconds of animator time; 0 switches at once.
  void CrossFade(std::string_view stateName, float duration, std::optional<float> normalizedTime = std::nullopt);

  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetTrigger(std::string_view name);  // stays set until a transition uses it
  void ResetTrigger(std::string_view name);

  bool HasState(std::string_view stateName) const;
  bool HasClip(std::string_view clipName) const;
  const std::string& GetCurrentStateName() const { return current_.name(); }
  float GetCurrentNormalizedTime() const { return current_.normalizedTime(); }
  bool IsInTransition() const { return previous_.state != nullptr; }

  // Pose output: the incoming (current) state, the outgoing one during a
  // cross-fade (state null otherwise) and the weight of the current one.
  const AnimatorStateInfo& current() const { return current_; }
  const AnimatorStateInfo& previous() const { return previous_; }
  float blendWeight() const;

  // One advance of `dt` seconds (Update calls it; ignores `enabled`).
  void Advance(float dt);
  void Update() override;

 private:
  void AdvanceActive(float dt);  // Advance once known active (the frame walk calls only active ones)
  void Enter(const AnimatorState& s, float normalizedTime, float fade);
  void FireEvents(double from, double to, bool inclusiveStart);
  bool Dispatch(const AnimationEvent& e);  // false when the animator changed under it
  void CheckTransitions();
  bool Holds(const AnimatorCondition& c) const;
  bool Declared(std::string_view name, ParamKind kind) const;

  std::shared_ptr<const AnimatorController> controller_;
  AnimatorStateInfo current_, previous_;
  float fadeElapsed_ = 0, fadeDuration_ = 0;
  bool freshEntry_ = false;   // the next advance includes the entry time
  uint64_t serial_ = 0;       // bumps on every state change
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, float, std::less<>> floats_;
  std::set<std::string, std::less<>> triggers_;
  mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace yishou
