// The frame loop. Order per frame, fixed for the whole project:
//   input hooks
//   fixed steps (each: FixedUpdate, physics step hooks, trigger hooks, routines waiting a fixed step)
//   Update
//   timers and routines resumed after a time or frame wait
//   tween hooks
//   LateUpdate
//   render hooks
//   end-of-frame destroys, then a pending scene load
// Libraries above core (physics, tweens, rendering, input) plug in by hook.
// Components created during a pass join at the next pass; destroyed ones
// leave at the end of the frame, so walking the list never sees freed memory.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace yishou {

class Component;
class GameObject;

enum class Hook { Input, PhysicsStep, Triggers, Tweens, Render, EndOfFrame, Count };

struct Runtime {
  static void AddHook(Hook h, std::function<void()> fn);
  // Runs one frame of `realDt` seconds (clamped to maximumDeltaTime).
  static void Tick(double realDt);
  static inline double maximumDeltaTime = 0.25;
  static inline int maxFixedStepsPerFrame = 8;

  // Destroys every object and resets clocks, timers, routines and hooks
  // (hooks only when `clearHooks`); tests call it between cases.
  static void Reset(bool clearHooks = true);

  // A component with nothing to do for a while (a far beast's brain on
  // patrol) leaves the next `steps` fixed steps out, up to 255, without
  // being called; WakeFixed ends that early. Cleared when it goes inactive.
  static void SkipFixedSteps(Component* c, int steps);
  static void WakeFixed(Component* c);

  // --- bookkeeping used by GameObject/Component ---
  static void Register(Component* c);
  static void Unregister(Component* c);
  static void ActiveChanged(Component* c);  // its isActiveAndEnabled() flipped
  static void RegisterObject(GameObject* g);
  static void UnregisterObject(GameObject* g);
  static void QueueDestroy(GameObject* g);
  static void QueueDestroy(Component* c);
  static void FlushDestroys();
  static std::vector<GameObject*>& Objects();
  static size_t ComponentCount();
};

}  // namespace yishou
