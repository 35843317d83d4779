// The tween list and its per-frame advance. Records live in creation order
// behind stable pointers; killing marks a record and the list is compacted
// only outside a pass, so callbacks may kill, create or kill-all freely.
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace yishou {
namespace {

// One tween's settings, callbacks and progress. Tween handles hold only the id and reach this
// through Find, so a setter changes the running tween at once.
struct Record {
  TweenId id = 0;
  float duration = 0;
  float delay = 0;
  Ease ease = Ease::OutQuad;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool unscaled = false;
  // Kept apart from the handle so that a tween whose target has died is not mistaken for one that
  // never had a target.
  bool hasTarget = false;
  Handle<Object> target;
  std::function<void()> begin;
  std::function<void(float)> apply;
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete;
  double elapsed = 0;  // since the first advance, delay included
  // Cycles already reported to OnStepComplete; Advance catches up from here.
  int stepsDone = 0;
  int64_t bornFrame = 0;
  bool started = false;
  bool paused = false;
  bool killed = false;
};

struct State {
  std::vector<std::unique_ptr<Record>> list;
  // Points into the records owned by list, so an entry must go whenever its record does.
  std::unordered_map<TweenId, Record*> byId;
  TweenId nextId = 1;
  // Depth of nested passes and kills. While it is above zero no record is freed, because one of
  // its callbacks may be on the stack.
  int passing = 0;
  HookHandle hook;  // replaced by each install
};
State& S() { static State s; return s; }

// Frame lengths arrive as floats: a 0.3 s tween driven by 0.1 s frames must
// end on the third frame, not one later because of rounding.
constexpr double kSlack = 1e-5;

// A killed record can stay in the map until Compact runs. Hiding it here makes every handle see
// the tween as ended straight away.
Record* Find(TweenId id) {
  auto& s = S();
  auto it = s.byId.find(id);
  return it == s.byId.end() || it->second->killed ? nullptr : it->second;
}

// A target counts as dead once it is marked for destroy: its object still
// exists until the frame ends, but nothing should animate it any more.
bool TargetAlive(const Record& r) {
  if (!r.hasTarget) return true;
  Object* o = r.target.Get();
  if (!o) return false;
  if (auto* g = dynamic_cast<GameObject*>(o)) return !g->isDestroyed();
  if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject() && !c->gameObject()->isDestroyed();
  return true;
}

// After a callback the record may have been killed or its target doomed.
bool StillRunning(const Record& r) { return !r.killed && TargetAlive(r); }

// The check runs even when fn is empty, so a kill or a doomed target caused by the setter just
// before is noticed too.
bool Call(Record& r, const std::function<void()>& fn) {
  if (fn) fn();
  return StillRunning(r);
}

// A yoyo with an even count ends back at its start: 2 loops give 0, 3 loops give 1.
float FinalProgress(const Record& r) {
  if (r.loopType == LoopType::Yoyo && r.loops > 0 && r.loops % 2 == 0) return 0;
  return 1;
}

// Eased progress at `t` seconds past the delay, for a tween that is mid-run.
float ProgressAt(const Record& r, double t) {
  // Needs a duration above zero, which Advance ensures. With duration 0.5 and t 0.7, cycle is 1
  // and local 0.4; a yoyo is then on its way back and evaluates the ease at 0.6.
  const double cycle = std::floor(t / r.duration);
  const float local = float((t - cycle * r.duration) / r.duration);
  const bool backward = r.loopType == LoopType::Yoyo && int64_t(cycle) % 2 == 1;
  return Evaluate(r.ease, backward ? 1 - local : local);
}

void Begin(Record& r) {
  // Set before the callback, so a Kill(true) from inside begin does not begin a second time.
  r.started = true;
  if (r.begin) r.begin();
}

// Ends the tween at its final value and runs OnComplete (used by Kill(true)).
void Finish(Record& r) {
  // A tween finished during its delay has not read its start value yet, and apply interpolates
  // from it.
  if (!r.started) Begin(r);
  if (r.apply) r.apply(FinalProgress(r));
  r.killed = true;  // before OnComplete, so a Kill inside it is a no-op
  if (TargetAlive(r) && r.onComplete) r.onComplete();
}

// Moves one tween on by dt. The target is checked before the pause flag, so a paused tween is
// still dropped when its target dies. Any callback may kill the tween, hence the check after each
// one.
void Advance(Record& r, float dt) {
  if (r.killed) return;
  if (!TargetAlive(r)) { r.killed = true; return; }
  if (r.paused) return;
  // Time beyond the delay counts towards the run: with a 0.25 s delay and 0.1 s frames, the third
  // frame starts the tween at t = 0.05.
  r.elapsed += dt;
  if (r.elapsed + kSlack < r.delay) return;
  if (!r.started) {
    Begin(r);
    if (!StillRunning(r) || !Call(r, r.onStart)) return;
  }
  // The slack can let a tween start a hair before its delay is up, which would make t negative.
  const double t = std::max(0.0, r.elapsed - r.delay);
  const bool forever = r.loops < 0;
  const int loops = std::max(r.loops, 1);
  // A duration of zero or less ends on the first advance past the delay, even with endless loops,
  // and so never reaches the divisions by duration below.
  const bool done = r.duration <= 0 || (!forever && t + kSlack >= double(loops) * r.duration);
  if (!done) {
    r.apply(ProgressAt(r, t));
    if (!Call(r, r.onUpdate)) return;
    // A long frame can cross several cycle ends: 0.25 s over a 0.1 s cycle gives 2, and the loop
    // reports each one.
    const int steps = int(std::floor((t + kSlack) / r.duration));
    while (r.stepsDone < steps) {
      ++r.stepsDone;
      if (!Call(r, r.onStepComplete)) return;
    }
    return;
  }
  // ProgressAt would wrap here: at t equal to the duration, local is 0 again and the value would
  // jump back to the start.
  r.apply(FinalProgress(r));
  if (!Call(r, r.onUpdate)) return;
  while (r.stepsDone < loops) {
    ++r.stepsDone;
    if (!Call(r, r.onStepComplete)) return;
  }
  r.killed = true;
  if (r.onComplete) r.onComplete();
}

// Frees killed records together with their closures. Inside a pass it does nothing, and the
// outermost pass calls it again on its way out.
void Compact() {
  auto& s = S();
  if (s.passing) return;
  std::erase_if(s.list, [&](const std::unique_ptr<Record>& r) {
    if (!r->killed) return false;
    s.byId.erase(r->id);
    return true;
  });
}

// Kills every live tween that matches and returns how many. The count is taken up front, so tweens
// created by an OnComplete survive, and indexing stays valid when such a creation reallocates the
// list. With complete set, a tween whose target is dead is dropped without finishing.
template <class F>
int KillWhere(bool complete, F match) {
  auto& s = S();
  int n = 0;
  ++s.passing;
  const size_t count = s.list.size();
  for (size_t i = 0; i < count; ++i) {
    Record& r = *s.list[i];
    if (r.killed || !match(r)) continue;
    ++n;
    if (complete && TargetAlive(r)) Finish(r);
    r.killed = true;
  }
  --s.passing;
  Compact();
  return n;
}

Tween Make(std::function<void()> begin, std::function<void(float)> apply, float duration) {
  auto& s = S();
  auto r = std::make_unique<Record>();
  r->id = s.nextId++;
  r->duration = duration;
  r->begin = std::move(begin);
  r->apply = std::move(apply);
  // Update skips the tween until the frame counter has passed this value.
  r->bornFrame = Time::frameCount;
  const TweenId id = r->id;
  s.byId[id] = r.get();
  s.list.push_back(std::move(r));
  return Tween(id);
}

// The start value is shared because begin writes it and apply reads it from separate closures.
// From 2 to 10, progress 0.25 sets 4.
template <class T>
Tween MakeTo(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
  auto start = std::make_shared<T>();
  return Make([getter, start] { if (getter) *start = getter(); },
              [setter, start, end](float p) { if (setter) setter(*start + (end - *start) * p); }, duration);
}

template <class T>
Tween MakeFromTo(std::function<void(T)> setter, T from, T end, float duration) {
  return Make(nullptr, [setter, from, end](float p) { if (setter) setter(from + (end - from) * p); }, duration);
}

}  // namespace

// --- makers ---

Tween Tween::To(std::function<float()> g, std::function<void(float)> s, float end, float d) { return MakeTo<float>(std::move(g), std::move(s), end, d); }
Tween Tween::To(std::function<glm::vec3()> g, std::function<void(glm::vec3)> s, glm::vec3 end, float d) { return MakeTo<glm::vec3>(std::move(g), std::move(s), end, d); }
Tween Tween::To(std::function<glm::vec4()> g, std::function<void(glm::vec4)> s, glm::vec4 end, float d) { return MakeTo<glm::vec4>(std::move(g), std::move(s), end, d); }
Tween Tween::FromTo(std::function<void(float)> s, float a, float b, float d) { return MakeFromTo<float>(std::move(s), a, b, d); }
Tween Tween::FromTo(std::function<void(glm::vec3)> s, glm::vec3 a, glm::vec3 b, float d) { return MakeFromTo<glm::vec3>(std::move(s), a, b, d); }
Tween Tween::FromTo(std::function<void(glm::vec4)> s, glm::vec4 a, glm::vec4 b, float d) { return MakeFromTo<glm::vec4>(std::move(s), a, b, d); }
Tween Tween::Custom(std::function<void()> begin, std::function<void(float)> apply, float d) { return Make(std::move(begin), std::move(apply), d); }

// --- settings ---

Tween& Tween::SetEase(Ease e) { if (auto* r = Find(id_)) r->ease = e; return *this; }
// elapsed includes the delay, so changing it on a running tween shifts its progress.
Tween& Tween::SetDelay(float s) { if (auto* r = Find(id_)) r->delay = std::max(0.0f, s); return *this; }
Tween& Tween::SetLoops(int loops, LoopType type) {
  // Any negative count means forever and 0 becomes 1, so Advance sees either -1 or at least 1.
  if (auto* r = Find(id_)) { r->loops = loops < 0 ? -1 : std::max(loops, 1); r->loopType = type; }
  return *this;
}
Tween& Tween::SetUpdate(bool unscaled) { if (auto* r = Find(id_)) r->unscaled = unscaled; return *this; }
Tween& Tween::SetTarget(Handle<Object> target) {
  // If the handle resolves to nothing, the tween is dropped at its next advance.
  if (auto* r = Find(id_)) { r->target = target; r->hasTarget = true; }
  return *this;
}
Tween& Tween::SetTarget(const GameObject* t) { return SetTarget(Handle<Object>(t)); }
Tween& Tween::SetTarget(const Component* t) { return SetTarget(Handle<Object>(t)); }
Tween& Tween::OnStart(std::function<void()> fn) { if (auto* r = Find(id_)) r->onStart = std::move(fn); return *this; }
Tween& Tween::OnUpdate(std::function<void()> fn) { if (auto* r = Find(id_)) r->onUpdate = std::move(fn); return *this; }
Tween& Tween::OnStepComplete(std::function<void()> fn) { if (auto* r = Find(id_)) r->onStepComplete = std::move(fn); return *this; }
Tween& Tween::OnComplete(std::function<void()> fn) { if (auto* r = Find(id_)) r->onComplete = std::move(fn); return *this; }

// --- control ---

void Tween::Kill(bool complete) {
  Record* r = Find(id_);
  if (!r) return;
  ++S().passing;  // OnComplete may kill others: keep r in place until done
  if (complete && TargetAlive(*r)) Finish(*r);
  r->killed = true;
  --S().passing;
  Compact();
}
void Tween::Pause() { if (auto* r = Find(id_)) r->paused = true; }
void Tween::Play() { if (auto* r = Find(id_)) r->paused = false; }
bool Tween::IsActive() const { return Find(id_) != nullptr; }
bool Tween::IsPlaying() const {
  const Record* r = Find(id_);
  return r && r->started && !r->paused;
}

int Tweens::KillAll(bool complete) { return KillWhere(complete, [](const Record&) { return true; }); }
int Tweens::Kill(Handle<Object> target, bool complete) {
  // An empty target ends nothing, not even tweens bound to an empty handle.
  if (!target) return 0;
  return KillWhere(complete, [&](const Record& r) { return r.hasTarget && r.target == target; });
}
int Tweens::Kill(const GameObject* t, bool complete) { return Kill(Handle<Object>(t), complete); }
int Tweens::Kill(const Component* t, bool complete) { return Kill(Handle<Object>(t), complete); }
// Tweens that are paused or still in their delay count as well.
bool Tweens::IsTweening(Handle<Object> target) {
  if (!target) return false;
  for (auto& r : S().list) if (!r->killed && r->hasTarget && r->target == target) return true;
  return false;
}
size_t Tweens::ActiveCount() {
  size_t n = 0;
  // The list size would not do, since killed records stay in it during a pass.
  for (auto& r : S().list) n += !r->killed;
  return n;
}

// --- frame ---

void TweenSystem::Update(float scaledDt, float unscaledDt) {
  auto& s = S();
  ++s.passing;
  const size_t count = s.list.size();  // tweens made during the pass wait a frame
  for (size_t i = 0; i < count; ++i) {
    Record& r = *s.list[i];
    if (r.bornFrame >= Time::frameCount) continue;
    // Testing runsWhilePaused here also keeps the next line from calling an empty function.
    const bool paused = scaledDt <= 0 && unscaledDt > 0 && r.hasTarget && TweenSystem::runsWhilePaused;
    // The predicate is asked before Advance checks the target, so it can be handed null. A tween
    // left on scaled time still advances by 0 in a frozen world: once past its delay it applies
    // its value and runs OnUpdate.
    Advance(r, r.unscaled || (paused && TweenSystem::runsWhilePaused(r.target.Get())) ? unscaledDt : scaledDt);
  }
  --s.passing;
  Compact();
}

void TweenSystem::Install() {
  auto& s = S();
  // A fresh world: the previous one's tweens hold closures over dead objects.
  for (auto& r : s.list) r->killed = true;
  // This frees records without looking at passing, so Install must not be called from a tween
  // callback. nextId carries on, so handles from the old world never match a new tween.
  s.list.clear();
  s.byId.clear();
  Runtime::ReplaceHook(s.hook, Hook::Tweens, HookOrder::Tweens,
                       [] { Update(Time::deltaTime, Time::unscaledDeltaTime); });
}

}  // namespace yishou
