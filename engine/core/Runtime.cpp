#include "engine/core/Runtime.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/ViewCulling.h"
#include "engine/routine/Timers.h"

namespace yishou {
namespace {

enum Pass : uint8_t { kFixed, kUpdate, kLate, kPassCount };

// Which of the three frame passes a component's type overrides. A walk over
// every component costs a call and a few loads for each one that does
// nothing; most components (renderers, colliders, interface pieces) override
// none, so each pass keeps its own list. GCC resolves a bound member pointer
// to the final overrider, which tells an override from the base's empty hook
// exactly; elsewhere every component is listed in every pass.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
uint8_t PassesOf(Component* c) {
  using Fn = void (*)(Component*);
  uint8_t m = 0;
  if (Fn(c->*(&Component::FixedUpdate)) != Fn(&Component::FixedUpdate)) m |= 1 << kFixed;
  if (Fn(c->*(&Component::Update)) != Fn(&Component::Update)) m |= 1 << kUpdate;
  if (Fn(c->*(&Component::LateUpdate)) != Fn(&Component::LateUpdate)) m |= 1 << kLate;
  using TriggerFn = void (*)(Component*, Collider&);
  if (TriggerFn(c->*(&Component::OnTriggerStay)) != TriggerFn(&Component::OnTriggerStay))
    m |= Component::kTriggerHooks | Component::kTriggerStay;
  if (TriggerFn(c->*(&Component::OnTriggerEnter)) != TriggerFn(&Component::OnTriggerEnter) ||
      TriggerFn(c->*(&Component::OnTriggerExit)) != TriggerFn(&Component::OnTriggerExit))
    m |= Component::kTriggerHooks;
  return m;
}
#pragma GCC diagnostic pop
#else
uint8_t PassesOf(Component*) { return 0xff; }
#endif

struct State {
  // Per pass: components that override it, and those not started yet (the
  // first walk to meet an active one runs its Start, in list order, exactly
  // where the single list of old did). Null where one left; compacted at
  // frame end once the holes are an eighth of the list: compaction touches
  // every component behind the first hole, a cache miss each in a large
  // world, while a walk passes a hole on its flag alone. Each component
  // knows its slot in each list.
  std::array<std::vector<Component*>, kPassCount> pass;
  // Beside each list, its components' active flags: a walk skips the
  // inactive ones (hidden far beasts' animators and head bars, eaten bodies)
  // without touching them, which was a cache miss each.
  std::array<std::vector<uint8_t>, kPassCount> on;
  std::array<size_t, kPassCount> holes{};
  // Beside the fixed list: fixed steps each component still sits out
  // (Runtime::SkipFixedSteps), counted down by the walk without a call.
  std::vector<uint8_t> skip;
  size_t objectHoles = 0;  // closed up, as the pass lists, once an eighth of the list
  std::vector<Component*> joining;     // added during a pass
  size_t registered = 0;
  std::vector<GameObject*> objects;    // creation order; null where one left
  std::vector<Handle<GameObject>> destroyObjects;
  std::vector<Handle<Component>> destroyComponents;
  // Per phase, sorted by order (stable). A hook removed while its phase runs
  // is marked and leaves after the walk; one added then waits in `hooksJoining`.
  struct HookEntry {
    uint64_t id;
    int order;
    std::function<void()> fn;
    bool removed = false;
  };
  std::array<std::vector<HookEntry>, size_t(Hook::Count)> hooks;
  std::vector<std::pair<Hook, HookEntry>> hooksJoining;
  int hooksRunning = 0;
  uint64_t lastHookId = 0;
  int walking = 0;
  double fixedAccumulator = 0;
};
State& S() { static State s; return s; }

constexpr size_t kPrefetchAhead = 4;

// The first set flag at or after `i`, or `n`. Most of a large world's
// components are inactive (hidden far beasts' parts, pooled effects, closed
// panels) and lie in long runs, since an object's components join together.
inline size_t NextOn(const uint8_t* flags, size_t i, size_t n) {
  while (i < n && (i & 7) && !flags[i]) ++i;
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, flags + i, 8);
    if (w) break;
    i += 8;
  }
  while (i < n && !flags[i]) ++i;
  return i;
}

}  // namespace

// Runtime is a friend of Component: the pass bookkeeping lives here.
struct RuntimePasses {
  static void Join() {
    auto& s = S();
    if (s.joining.empty()) return;
    for (Component* c : s.joining) {
      if (!c) continue;
      c->passes_ = PassesOf(c);
      for (int p = 0; p < kPassCount; ++p) {
        c->passSlot_[p] = int32_t(s.pass[p].size());
        s.pass[p].push_back(c);  // every pass until started: Start runs in the first walk
        s.on[p].push_back(c->activeCache_);
      }
      s.skip.push_back(0);
    }
    s.joining.clear();
  }

  template <class F>
  static void Walk(Pass p, F call) {
    auto& s = S();
    Join();
    ++s.walking;
    std::vector<Component*>& list = s.pass[p];
    const std::vector<uint8_t>& on = s.on[p];
    const uint8_t bit = uint8_t(1u << p);
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
      if (!on[i]) {  // inactive or gone: pass the run a word of flags at a time
        i = NextOn(on.data(), i, n);
        if (i == n) break;
      }
      assert(bool(on[i]) == (list[i] && list[i]->activeCache_));
      if (p == kFixed && s.skip[i]) {
        --s.skip[i];
        continue;
      }
      // Components lie scattered over the heap and a large world's do not
      // stay in cache from one pass to the next: ask for one a few places
      // ahead while this one runs.
      if (i + kPrefetchAhead < n && on[i + kPrefetchAhead]) __builtin_prefetch(list[i + kPrefetchAhead]);
      Component* c = list[i];
      assert(c->activeCache_ == c->isActiveAndEnabled());
      if (!c->started_) {
        c->RunStartIfNeeded();
        // Start may have deactivated it, or destroyed it at frame end only.
        if (!list[i] || !c->activeCache_) continue;
      }
      if (c->passes_ & bit) {
        call(c);
      } else {  // started and idle here: leaves this list now
        list[i] = nullptr;
        s.on[p][i] = 0;
        c->passSlot_[p] = -1;
        ++s.holes[p];
      }
    }
    --s.walking;
  }

  static void Unregister(Component* c) {
    auto& s = S();
    bool listed = false;
    for (int p = 0; p < kPassCount; ++p) {
      int32_t k = c->passSlot_[p];
      if (k >= 0 && size_t(k) < s.pass[p].size() && s.pass[p][k] == c) {
        s.pass[p][k] = nullptr;
        s.on[p][k] = 0;
        if (p == kFixed) s.skip[k] = 0;
        c->passSlot_[p] = -1;
        ++s.holes[p];
        listed = true;
      }
    }
    if (!listed) {
      auto it = std::find(s.joining.begin(), s.joining.end(), c);
      if (it != s.joining.end()) *it = nullptr;
    }
    // Counted also when it had left every list (started and idle in all three).
    if (s.registered > 0) --s.registered;
  }

  static void ActiveChanged(Component* c) {
    auto& s = S();
    for (int p = 0; p < kPassCount; ++p) {
      const int32_t k = c->passSlot_[p];
      if (k >= 0 && size_t(k) < s.pass[p].size() && s.pass[p][k] == c) s.on[p][k] = c->activeCache_;
    }
    Skip(c, 0);
  }

  // Sets the fixed steps `c` sits out, where it is listed for them.
  static void Skip(Component* c, int steps) {
    auto& s = S();
    const int32_t k = c->passSlot_[kFixed];
    if (k >= 0 && size_t(k) < s.skip.size() && s.pass[kFixed][k] == c) s.skip[k] = uint8_t(std::clamp(steps, 0, 255));
  }

  static void RegisterObject(GameObject* g) {
    auto& s = S();
    g->objectSlot_ = int32_t(s.objects.size());
    s.objects.push_back(g);
  }

  static void UnregisterObject(GameObject* g) {
    auto& s = S();
    int32_t k = g->objectSlot_;
    if (k >= 0 && size_t(k) < s.objects.size() && s.objects[k] == g) {
      s.objects[k] = nullptr;
      ++s.objectHoles;
    }
    g->objectSlot_ = -1;
  }

  static void CompactObjects() {
    auto& s = S();
    if (s.objectHoles == 0 || s.objectHoles * 8 < s.objects.size()) return;
    s.objectHoles = 0;
    size_t out = 0;
    for (GameObject* g : s.objects) {
      if (!g) continue;
      g->objectSlot_ = int32_t(out);
      s.objects[out++] = g;
    }
    s.objects.resize(out);
  }

  static void Compact() {
    auto& s = S();
    for (int p = 0; p < kPassCount; ++p) {
      auto& list = s.pass[p];
      auto& on = s.on[p];
      if (s.holes[p] == 0 || s.holes[p] * 8 < list.size()) continue;
      s.holes[p] = 0;
      size_t out = 0;
      for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c) continue;
        c->passSlot_[p] = int32_t(out);
        on[out] = on[i];
        if (p == kFixed) s.skip[out] = s.skip[i];
        list[out++] = c;
      }
      list.resize(out);
      on.resize(out);
      if (p == kFixed) s.skip.resize(out);
    }
  }
};

namespace {

void Join() { RuntimePasses::Join(); }

void InsertHook(Hook h, State::HookEntry e) {
  auto& v = S().hooks[size_t(h)];
  auto at = std::upper_bound(v.begin(), v.end(), e.order, [](int o, const State::HookEntry& x) { return o < x.order; });
  v.insert(at, std::move(e));
}

void RunHooks(Hook h) {
  auto& s = S();
  auto& v = s.hooks[size_t(h)];
  ++s.hooksRunning;
  // By index: the list does not change shape during the walk, only flags.
  for (size_t i = 0; i < v.size(); ++i)
    if (!v[i].removed) v[i].fn();
  if (--s.hooksRunning > 0) return;
  for (auto& list : s.hooks) std::erase_if(list, [](const State::HookEntry& e) { return e.removed; });
  auto joining = std::move(s.hooksJoining);
  s.hooksJoining.clear();
  for (auto& [phase, e] : joining) InsertHook(phase, std::move(e));
}

void Compact() {
  RuntimePasses::Compact();
  RuntimePasses::CompactObjects();
}

}  // namespace

HookHandle Runtime::AddHook(Hook h, int order, std::function<void()> fn) {
  auto& s = S();
  assert(h != Hook::Count && fn);
  State::HookEntry e{++s.lastHookId, order, std::move(fn)};
  const HookHandle handle{h, e.id};
  if (s.hooksRunning > 0) s.hooksJoining.emplace_back(h, std::move(e));
  else InsertHook(h, std::move(e));
  return handle;
}

void Runtime::RemoveHook(HookHandle& h) {
  auto& s = S();
  if (h.phase != Hook::Count) {
    auto& v = s.hooks[size_t(h.phase)];
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it->id != h.id) continue;
      if (s.hooksRunning > 0) it->removed = true;
      else v.erase(it);
      break;
    }
    std::erase_if(s.hooksJoining, [&](const auto& j) { return j.second.id == h.id; });
  }
  h = {};
}

void Runtime::ReplaceHook(HookHandle& slot, Hook h, int order, std::function<void()> fn) {
  RemoveHook(slot);
  slot = AddHook(h, order, std::move(fn));
}

size_t Runtime::HookCount(Hook h) {
  auto& s = S();
  size_t n = std::count_if(s.hooks[size_t(h)].begin(), s.hooks[size_t(h)].end(), [](const auto& e) { return !e.removed; });
  return n + std::count_if(s.hooksJoining.begin(), s.hooksJoining.end(), [&](const auto& j) { return j.first == h; });
}

bool Runtime::HasHook(const HookHandle& h) {
  if (h.phase == Hook::Count) return false;
  auto& s = S();
  for (const auto& e : s.hooks[size_t(h.phase)]) if (e.id == h.id) return !e.removed;
  for (const auto& j : s.hooksJoining) if (j.second.id == h.id) return true;
  return false;
}

void Runtime::Register(Component* c) {
  S().joining.push_back(c);
  ++S().registered;
}

void Runtime::Unregister(Component* c) { RuntimePasses::Unregister(c); }
void Runtime::ActiveChanged(Component* c) { RuntimePasses::ActiveChanged(c); }
void Runtime::SkipFixedSteps(Component* c, int steps) { if (c) RuntimePasses::Skip(c, steps); }
void Runtime::WakeFixed(Component* c) { if (c) RuntimePasses::Skip(c, 0); }

void Runtime::RegisterObject(GameObject* g) { RuntimePasses::RegisterObject(g); }
void Runtime::UnregisterObject(GameObject* g) { RuntimePasses::UnregisterObject(g); }
std::vector<GameObject*>& Runtime::Objects() { return S().objects; }
size_t Runtime::ComponentCount() { return S().registered; }

void Runtime::QueueDestroy(GameObject* g) {
  S().destroyObjects.push_back(Handle<GameObject>(g));
}

void Runtime::QueueDestroy(Component* c) { S().destroyComponents.push_back(Handle<Component>(c)); }

void Runtime::FlushDestroys() {
  auto& s = S();
  // OnDestroy handlers may destroy more: loop until quiet, bounded.
  for (int round = 0; round < 16 && (!s.destroyObjects.empty() || !s.destroyComponents.empty()); ++round) {
    auto comps = std::move(s.destroyComponents);
    s.destroyComponents.clear();
    for (auto& h : comps)
      if (Component* c = h.Get()) if (c->gameObject()) c->gameObject()->RemoveComponentNow(c);
    auto objs = std::move(s.destroyObjects);
    s.destroyObjects.clear();
    for (auto& h : objs) if (GameObject* g = h.Get()) g->DestroyNow();
  }
  Compact();
}

void Runtime::Tick(double realDt) {
  auto& s = S();
  if (!(realDt >= 0)) realDt = 0;
  realDt = std::min(realDt, maximumDeltaTime);
  Time::frameCount++;
  Time::unscaledDeltaTime = float(realDt);
  Time::deltaTime = float(realDt * Time::timeScale);
  Time::time += Time::deltaTime;
  Time::unscaledTime += realDt;
  Time::realtimeSinceStartup += realDt;
  Routines::SetClocks(Time::time, Time::unscaledTime, Time::frameCount);
  Timers::SetClocks(Time::time, Time::unscaledTime, Time::frameCount);

  RunHooks(Hook::Input);

  s.fixedAccumulator += Time::deltaTime;
  int steps = 0;
  const float frameDelta = Time::deltaTime;
  while (s.fixedAccumulator + 1e-9 >= Time::fixedDeltaTime && steps < maxFixedStepsPerFrame) {
    s.fixedAccumulator -= Time::fixedDeltaTime;
    ++steps;
    Time::fixedTime += Time::fixedDeltaTime;
    ++Time::fixedStepCount;
    Time::inFixedStep = true;
    Time::deltaTime = Time::fixedDeltaTime;
    RuntimePasses::Walk(kFixed, [](Component* c) { c->FixedUpdate(); });
    RunHooks(Hook::PhysicsStep);
    RunHooks(Hook::Triggers);
    Time::inFixedStep = false;
    Routines::ResumeAfterFixedStep();
  }
  if (steps == maxFixedStepsPerFrame) s.fixedAccumulator = std::min(s.fixedAccumulator, double(Time::fixedDeltaTime));
  Time::deltaTime = frameDelta;

  RuntimePasses::Walk(kUpdate, [](Component* c) { c->Update(); });
  Timers::Tick(Time::time, Time::unscaledTime, Time::frameCount);
  Routines::ResumeAfterUpdate();
  RunHooks(Hook::Tweens);
  RuntimePasses::Walk(kLate, [](Component* c) { c->LateUpdate(); });
  RunHooks(Hook::Render);
  RunHooks(Hook::EndOfFrame);
  FlushDestroys();
  SceneManager::ProcessPendingLoad();
  Join();
}

void Runtime::Reset(bool clearHooks) {
  auto& s = S();
  for (GameObject* g : GameObject::All()) if (!g->transform().parent()) Destroy(g);
  FlushDestroys();
  for (auto& list : s.pass) list.clear();
  for (auto& flags : s.on) flags.clear();
  s.skip.clear();
  s.holes = {};
  s.joining.clear();
  s.registered = 0;
  s.objects.clear();
  s.objectHoles = 0;
  s.fixedAccumulator = 0;
  ViewCulling::known = false;
  if (clearHooks) {
    // From inside a hook the walk's list must keep its shape: mark instead.
    for (auto& v : s.hooks)
      if (s.hooksRunning > 0) for (auto& e : v) e.removed = true;
      else v.clear();
    s.hooksJoining.clear();
  }
  Routines::StopAllRoutines();
  Timers::Clear();
  SceneManager::Reset(clearHooks);
  Time::Reset();
  Routines::SetClocks(0, 0, 0);
}

}  // namespace yishou
