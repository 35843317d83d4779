// Coroutine routines: `Routine Foo() { co_await Wait(0.5f); ... }`.
// The scheduler resumes them at fixed points of the frame and destroys a
// routine's frame when its owner stops it, is deactivated or dies, so a
// suspended body never runs against a dead object. Owners are opaque ids
// here; engine/core maps components onto them.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace yishou {

enum class WaitKind : uint8_t { None, GameTime, RealTime, NextFrame, NextFixedStep };

class Routine {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;  // the routine that co_awaits this one
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); handle_ = std::exchange(o.handle_, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return bool(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it to completion inside the caller.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> caller) noexcept;
  void await_resume() noexcept {}

 private:
  void Reset() { if (handle_) handle_.destroy(); handle_ = {}; }
  Handle handle_;
};

// One suspension request. Returned by Wait(), WaitRealtime(), NextFrame(), NextFixedStep().
struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) noexcept;
  void await_resume() const noexcept {}
};
inline WaitAwaiter Wait(double seconds) { return {WaitKind::GameTime, seconds}; }
inline WaitAwaiter WaitRealtime(double seconds) { return {WaitKind::RealTime, seconds}; }
inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0}; }
inline WaitAwaiter NextFixedStep() { return {WaitKind::NextFixedStep, 0}; }

using RoutineId = uint64_t;

// The scheduler. Clocks are pushed in by the frame loop.
class Routines {
 public:
  // Starts `r` for `owner` and runs it to its first suspension, like a call.
  static RoutineId Start(uint64_t owner, Routine r);
  static void Stop(RoutineId id);
  static void StopOwner(uint64_t owner);
  static bool IsRunning(RoutineId id);
  static size_t Count();
  static void StopAllRoutines();  // scene teardown, tests

  // Frame loop entry points. `gameTime`/`realTime` are the clocks after this frame's advance.
  static void ResumeAfterFixedStep();
  static void ResumeAfterUpdate();
  static void SetClocks(double gameTime, double realTime, int64_t frame);
};

}  // namespace yishou
