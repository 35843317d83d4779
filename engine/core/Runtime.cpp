#include "engine/core/Runtime.h"

#include <algorithm>
#include <array>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/events/EventBus.h"
#include "engine/routine/Timers.h"

namespace yishou {
namespace {

struct State {
  std::vector<Component*> components;  // null where one left; compacted at frame end
  std::vector<Component*> joining;     // added during a pass
  std::vector<GameObject*> objects;    // creation order; null where one left
  std::vector<Handle<GameObject>> destroyObjects;
  std::vector<Handle<Component>> destroyComponents;
  std::array<std::vector<std::function<void()>>, size_t(Hook::Count)> hooks;
  int walking = 0;
  double fixedAccumulator = 0;
};
State& S() { static State s; return s; }

void Join() {
  auto& s = S();
  if (s.joining.empty()) return;
  for (Component* c : s.joining) if (c) s.components.push_back(c);
  s.joining.clear();
}

template <class F>
void Walk(F call) {
  auto& s = S();
  Join();
  ++s.walking;
  const size_t n = s.components.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = s.components[i];
    if (!c || !c->isActiveAndEnabled()) continue;
    c->RunStartIfNeeded();
    // Start may have deactivated it, or destroyed it at frame end only.
    if (s.components[i] && c->isActiveAndEnabled()) call(c);
  }
  --s.walking;
}

void RunHooks(Hook h) {
  for (auto& fn : S().hooks[size_t(h)]) fn();
}

void Compact() {
  auto& s = S();
  std::erase(s.components, nullptr);
  std::erase(s.objects, nullptr);
}

}  // namespace

void Runtime::AddHook(Hook h, std::function<void()> fn) { S().hooks[size_t(h)].push_back(std::move(fn)); }

void Runtime::Register(Component* c) { S().joining.push_back(c); }

void Runtime::Unregister(Component* c) {
  auto& s = S();
  for (auto* v : {&s.components, &s.joining}) {
    auto it = std::find(v->begin(), v->end(), c);
    if (it != v->end()) { *it = nullptr; return; }
  }
}

void Runtime::RegisterObject(GameObject* g) { S().objects.push_back(g); }
std::vector<GameObject*>& Runtime::Objects() { return S().objects; }
size_t Runtime::ComponentCount() {
  auto& s = S();
  size_t n = 0;
  for (auto* c : s.components) n += c != nullptr;
  for (auto* c : s.joining) n += c != nullptr;
  return n;
}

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
    Time::inFixedStep = true;
    Time::deltaTime = Time::fixedDeltaTime;
    Walk([](Component* c) { c->FixedUpdate(); });
    RunHooks(Hook::PhysicsStep);
    RunHooks(Hook::Triggers);
    Time::inFixedStep = false;
    Routines::ResumeAfterFixedStep();
  }
  if (steps == maxFixedStepsPerFrame) s.fixedAccumulator = std::min(s.fixedAccumulator, double(Time::fixedDeltaTime));
  Time::deltaTime = frameDelta;

  Walk([](Component* c) { c->Update(); });
  Timers::Tick(Time::time, Time::unscaledTime, Time::frameCount);
  Routines::ResumeAfterUpdate();
  RunHooks(Hook::Tweens);
  Walk([](Component* c) { c->LateUpdate(); });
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
  s.components.clear();
  s.joining.clear();
  s.objects.clear();
  s.fixedAccumulator = 0;
  if (clearHooks) for (auto& v : s.hooks) v.clear();
  Routines::StopAllRoutines();
  Timers::Clear();
  EventBus::ClearAll();
  SceneManager::Reset(clearHooks);
  Time::Reset();
  Routines::SetClocks(0, 0, 0);
}

}  // namespace yishou
