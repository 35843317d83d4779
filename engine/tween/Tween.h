// Tweens: a value driven from its start to an end over a duration by an
// ease, with a delay, loops (restart or yoyo) and start / update / step /
// completion callbacks. Each tween may be bound to a target object (a game
// object or a component); when the target dies, or is marked for destroy,
// the tween is dropped without running another callback.
//
// A tween starts reading its start value when its delay ends, not when it is
// made. Tweens advance in the Tweens hook of the frame loop, in creation
// order; one made during a frame (inside a callback too) first advances on
// the next frame, so a tween made at game time T ends on the first frame at
// or after T + delay + duration.
//
//   Tween::To([&]{ return hp; }, [&](float v){ hp = v; }, 0, 1).SetEase(Ease::OutCubic)
//       .SetTarget(this).OnComplete([h = Handle<Foo>(this)]{ ... });
//   DOScale(panel.transform(), 1.0f, 0.3f).SetEase(Ease::Linear);
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace yishou {

class Transform;
class GameObject;
class Component;

using TweenId = uint64_t;  // 0 = none; ids are never reused
enum class LoopType { Restart, Yoyo };
enum class PathType { Linear, CatmullRom };

// A light reference to a tween by id: every call on a tween that has ended
// or was killed is a no-op, so it is safe to keep one around.
class Tween {
 public:
  Tween() = default;
  explicit Tween(TweenId id) : id_(id) {}

  // Value tweens over a getter (read when the delay ends) and a setter.
  static Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
  static Tween To(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter, glm::vec3 end, float duration);
  static Tween To(std::function<glm::vec4()> getter, std::function<void(glm::vec4)> setter, glm::vec4 end, float duration);
  // Value tweens between two given values (no getter needed).
  static Tween FromTo(std::function<void(float)> setter, float start, float end, float duration);
  static Tween FromTo(std::function<void(glm::vec3)> setter, glm::vec3 start, glm::vec3 end, float duration);
  static Tween FromTo(std::function<void(glm::vec4)> setter, glm::vec4 start, glm::vec4 end, float duration);
  // The base of the others: `begin` runs when the delay ends, `apply(p)` on
  // every update with the eased progress p (0 = start, 1 = end).
  static Tween Custom(std::function<void()> begin, std::function<void(float)> apply, float duration);

  Tween& SetEase(Ease e);
  Tween& SetDelay(float seconds);
  // loops: number of cycles, -1 = forever (then it never completes).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // true: advance by unscaled time (runs while Time::timeScale is 0).
  Tween& SetUpdate(bool unscaled);
  Tween& SetTarget(Handle<Object> target);
  Tween& SetTarget(const GameObject* target);
  Tween& SetTarget(const Component* target);
  Tween& OnStart(std::function<void()> fn);
  Tween& OnUpdate(std::function<void()> fn);
  Tween& OnStepComplete(std::function<void()> fn);  // end of every cycle
  Tween& OnComplete(std::function<void()> fn);      // once, after the last cycle

  // complete = true jumps to the end value and runs OnComplete first.
  void Kill(bool complete = false);
  void Pause();
  void Play();
  bool IsActive() const;   // not finished nor killed
  bool IsPlaying() const;  // active, past its delay and not paused
  TweenId id() const { return id_; }

 private:
  TweenId id_ = 0;
};

// Transform helpers. The tween's target is the transform's game object.
Tween DOMove(Transform& t, glm::vec3 end, float duration);
Tween DOMoveY(Transform& t, float end, float duration);
Tween DOLocalMove(Transform& t, glm::vec3 end, float duration);
Tween DOLocalMoveY(Transform& t, float end, float duration);
Tween DOScale(Transform& t, glm::vec3 end, float duration);
Tween DOScale(Transform& t, float end, float duration);
// Euler angles in degrees; turns along the shortest arc (slerp).
Tween DORotate(Transform& t, glm::vec3 endEuler, float duration);
Tween DOLocalRotate(Transform& t, glm::vec3 endEuler, float duration);

// World-space path from the current position through `points`, at constant
// speed along its length. Catmull-Rom segments are measured with
// `resolution` samples each; `orientToPath` turns the object to face along it.
struct PathOptions {
  PathType type = PathType::Linear;
  int resolution = 10;
  bool orientToPath = false;
};
Tween DOPath(Transform& t, std::vector<glm::vec3> points, float duration, PathOptions options = {});

struct Tweens {
  // complete = true finishes each one (end value, OnComplete) before removal.
  static int KillAll(bool complete = false);
  static int Kill(Handle<Object> target, bool complete = false);
  static int Kill(const GameObject* target, bool complete = false);
  static int Kill(const Component* target, bool complete = false);
  static bool IsTweening(Handle<Object> target);
  static size_t ActiveCount();
};

// Registers the frame hook and drops every tween (a fresh world). Call after
// each Runtime::Reset(); calling it again replaces the earlier hook.
struct TweenSystem {
  static void Install();
  // One advance of every tween made before this frame (the hook calls it).
  static void Update(float scaledDt, float unscaledDt);
  // While game time stands still (a panel pauses the world), tweens whose
  // target this accepts advance by unscaled time: the interface keeps
  // animating over a frozen world. Unset: every game-time tween waits.
  static inline std::function<bool(const Object*)> runsWhilePaused;
};

}  // namespace yishou
