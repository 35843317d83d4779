// Routine scheduler: a flat list of running routines, each remembering the
// innermost coroutine that is suspended and what it waits for.
#include "engine/routine/Routine.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

namespace yishou {
namespace {

struct Entry {
  RoutineId id = 0;
  uint64_t owner = 0;
  Routine::Handle root;
  std::coroutine_handle<> leaf;  // where to resume
  WaitKind wait = WaitKind::None;
  double wakeAt = 0;
  bool dead = false;
  int64_t suspendFrame = 0;
};

struct State {
  std::deque<Entry> entries;  // deque: pushes keep pointers to running entries valid
  RoutineId nextId = 1;
  double gameTime = 0, realTime = 0;
  int64_t frame = 0;
  Entry* current = nullptr;  // entry being resumed; awaiters record into it
  int resumeDepth = 0;
};
State& S() { static State s; return s; }

void Destroy(Entry& e) {
  if (e.root) e.root.destroy();
  e.root = {};
  e.dead = true;
}

// Resume entry `index`; returns after its next suspension or completion.
void ResumeEntry(size_t index) {
  auto& s = S();
  Entry* prev = s.current;
  std::coroutine_handle<> leaf = s.entries[index].leaf;
  RoutineId id = s.entries[index].id;
  s.entries[index].wait = WaitKind::None;
  s.current = &s.entries[index];
  ++s.resumeDepth;
  leaf.resume();
  --s.resumeDepth;
  s.current = prev;
  for (auto& e : s.entries) {
    if (e.id != id) continue;
    if (!e.dead && e.root.done()) Destroy(e);
    break;
  }
}

void Compact() {
  auto& s = S();
  if (s.resumeDepth > 0) return;
  std::erase_if(s.entries, [](const Entry& e) { return e.dead; });
}

}  // namespace

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto c = h.promise().continuation;
  if (c) {
    if (S().current) S().current->leaf = c;
    return c;
  }
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  // A routine must not throw across the frame loop; a programmer error.
  std::fputs("routine: unhandled exception\n", stderr);
  std::terminate();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> caller) noexcept {
  handle_.promise().continuation = caller;
  if (S().current) S().current->leaf = handle_;
  return handle_;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<> h) noexcept {
  auto& s = S();
  if (!s.current) return;  // awaited outside the scheduler: stays suspended until destroyed
  s.current->leaf = h;
  s.current->wait = kind;
  s.current->suspendFrame = s.frame;
  if (kind == WaitKind::GameTime) s.current->wakeAt = s.gameTime + seconds;
  if (kind == WaitKind::RealTime) s.current->wakeAt = s.realTime + seconds;
}

RoutineId Routines::Start(uint64_t owner, Routine r) {
  auto& s = S();
  if (!r.Valid()) return 0;
  Entry e;
  e.id = s.nextId++;
  e.owner = owner;
  e.root = r.Release();
  e.leaf = e.root;
  s.entries.push_back(e);
  ResumeEntry(s.entries.size() - 1);
  return e.id;
}

void Routines::Stop(RoutineId id) {
  for (auto& e : S().entries) {
    if (e.id == id && !e.dead) {
      if (S().current == &e) { e.dead = true; return; }  // stopping itself: finish at its next suspension
      Destroy(e);
    }
  }
}

void Routines::StopOwner(uint64_t owner) {
  for (auto& e : S().entries) {
    if (e.owner != owner || e.dead) continue;
    if (S().current == &e) { e.dead = true; continue; }
    Destroy(e);
  }
}

bool Routines::IsRunning(RoutineId id) {
  for (auto& e : S().entries) if (e.id == id) return !e.dead;
  return false;
}

size_t Routines::Count() {
  size_t n = 0;
  for (auto& e : S().entries) n += e.dead ? 0 : 1;
  return n;
}

void Routines::StopAllRoutines() {
  for (auto& e : S().entries) if (!e.dead && S().current != &e) Destroy(e);
  Compact();
}

void Routines::SetClocks(double gameTime, double realTime, int64_t frame) {
  S().gameTime = gameTime;
  S().realTime = realTime;
  S().frame = frame;
}

namespace {
template <class Pred>
void ResumeWhere(Pred ready) {
  auto& s = S();
  // Only entries that exist now; routines started meanwhile wait for the next pass.
  std::vector<RoutineId> due;
  for (auto& e : s.entries) if (!e.dead && ready(e)) due.push_back(e.id);
  for (RoutineId id : due) {
    for (size_t i = 0; i < s.entries.size(); ++i) {
      if (s.entries[i].id != id) continue;
      if (!s.entries[i].dead && ready(s.entries[i])) ResumeEntry(i);
      // a routine that stopped itself while running is destroyed here
      if (s.entries[i].dead && s.entries[i].root) Destroy(s.entries[i]);
      break;
    }
  }
  Compact();
}
}  // namespace

void Routines::ResumeAfterFixedStep() {
  ResumeWhere([](const Entry& e) { return e.wait == WaitKind::NextFixedStep; });
}

void Routines::ResumeAfterUpdate() {
  const double gameTime = S().gameTime, realTime = S().realTime;
  const int64_t frame = S().frame;
  // A routine that suspended during this frame waits at least for the next one.
  ResumeWhere([&](const Entry& e) {
    if (e.suspendFrame >= frame) return false;
    switch (e.wait) {
      case WaitKind::NextFrame: return true;
      case WaitKind::GameTime: return e.wakeAt <= gameTime + 1e-9;
      case WaitKind::RealTime: return e.wakeAt <= realTime + 1e-9;
      default: return false;
    }
  });
}

}  // namespace yishou
