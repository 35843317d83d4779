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
// Inside one phase hooks run by their declared order (HookOrder), lowest
// first, never by who installed first; a library keeps the handle of its
// hook and replaces it when it installs again, so a reinstall (each world
// load installs the crowd) leaves no second, dead hook behind.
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

// Where each library's hook sits inside its phase. Equal values run in
// install order.
namespace HookOrder {
inline constexpr int InputDevices = 0;  // Input: this frame's key, mouse and pad edges
inline constexpr int UiInput = 10;      // Input: pointer events and presses, read from the devices
inline constexpr int PhysicsStep = 0;   // PhysicsStep: the rigid bodies and controllers move
inline constexpr int CrowdStep = 10;    // PhysicsStep: the crowd, on the ground the step left
inline constexpr int Triggers = 0;      // Triggers: enter/stay/exit of the step's pairs
inline constexpr int Tweens = 0;        // Tweens
inline constexpr int UiOverlay = 0;     // Render: the interface fills the 2D overlay...
inline constexpr int Renderer = 10;     // Render: ...which the back end draws with the 3D frame
inline constexpr int Late = 100;        // after the libraries (tools, benches, tests)
}  // namespace HookOrder

// Names one installed hook. Empty by default; a handle whose hook is gone
// (removed, or cleared by Runtime::Reset) is stale and removing it is a no-op.
struct HookHandle {
  Hook phase = Hook::Count;
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

struct Runtime {
  static HookHandle AddHook(Hook h, int order, std::function<void()> fn);
  // Removes the hook and empties the handle. Safe while hooks run: a hook
  // removed during its phase does not run again, even later in that phase.
  static void RemoveHook(HookHandle& h);
  // Removes `slot`'s hook, if any, and installs `fn` in its place.
  static void ReplaceHook(HookHandle& slot, Hook h, int order, std::function<void()> fn);
  static bool HasHook(const HookHandle& h);
  static size_t HookCount(Hook h);  // installed in that phase (tests, the developer overlay)
  // Runs one frame of `realDt` seconds (clamped to maximumDeltaTime).
  static void Tick(double realDt);
  static inline double maximumDeltaTime = 0.25;
  static inline int maxFixedStepsPerFrame = 8;

  // Destroys every object and resets clocks, timers, routines and hooks
  // (hooks only when `clearHooks`; their handles go stale); tests call it
  // between cases.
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
