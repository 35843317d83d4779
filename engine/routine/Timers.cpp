// Timers kept in a vector ordered by (due time, creation order); counts are
// small (tens), so a sorted insert beats a heap for clarity.
#include "engine/routine/Timers.h"

#include <algorithm>
#include <vector>

namespace yishou {
namespace {

struct Timer {
  TimerId id;
  double due;
  bool unscaled;
  int64_t madeInFrame;
  std::function<void()> fn;
};

struct State {
  std::vector<Timer> timers;
  TimerId nextId = 1;
  double gameTime = 0, realTime = 0;
  int64_t frame = 0;
};
State& S() { static State s; return s; }

TimerId Add(double seconds, bool unscaled, std::function<void()> fn) {
  auto& s = S();
  if (!(seconds >= 0)) seconds = 0;  // NaN and negatives run as soon as allowed
  Timer t{s.nextId++, (unscaled ? s.realTime : s.gameTime) + seconds, unscaled, s.frame, std::move(fn)};
  s.timers.push_back(std::move(t));
  return s.timers.back().id;
}

}  // namespace

TimerId Timers::After(double seconds, std::function<void()> fn) { return Add(seconds, false, std::move(fn)); }
TimerId Timers::AfterUnscaled(double seconds, std::function<void()> fn) { return Add(seconds, true, std::move(fn)); }

bool Timers::Cancel(TimerId id) {
  auto& v = S().timers;
  auto it = std::find_if(v.begin(), v.end(), [&](const Timer& t) { return t.id == id; });
  if (it == v.end()) return false;
  v.erase(it);
  return true;
}

size_t Timers::Pending() { return S().timers.size(); }
void Timers::Clear() {
  auto& s = S();
  s.timers.clear();
  s.gameTime = s.realTime = 0;
  s.frame = 0;
}

void Timers::SetClocks(double gameTime, double realTime, int64_t frame) {
  auto& s = S();
  s.gameTime = gameTime;
  s.realTime = realTime;
  s.frame = frame;
}

void Timers::Tick(double gameTime, double realTime, int64_t frame) {
  auto& s = S();
  SetClocks(gameTime, realTime, frame);
  // Collect the due ones first: callbacks may add or cancel timers.
  std::vector<Timer> due;
  for (auto it = s.timers.begin(); it != s.timers.end();) {
    double now = it->unscaled ? realTime : gameTime;
    if (it->madeInFrame < frame && it->due <= now + 1e-9) {
      due.push_back(std::move(*it));
      it = s.timers.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
    return a.due != b.due ? a.due < b.due : a.id < b.id;
  });
  for (auto& t : due) if (t.fn) t.fn();
}

}  // namespace yishou
