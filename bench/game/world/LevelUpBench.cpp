// The store on the path the game takes: a headless autoplayed game (seed 1,
// fixed 1/60 s frames) on the real SQLite store in a fresh folder, the
// frames in which the beast levels up, grows or hatches timed and the
// store's durable commits in them counted (a commit is a Save() that found
// writes to commit).
//
//   LevelUpFrames/writer:0|1   the commit on the frame, or on the store's
//                   writer thread (twice each, in turn);
//                   levels, median_ms, max_ms (the level-up frames),
//                   commits (mean a level-up), max_commits; the same for the
//                   growths and the hatching (growth_*, hatch_*); frame_ms
//                   (the median of every frame, for scale), frame_p999_ms
//                   and frame_max_ms (the slowest of every frame)
//
// YISHOU_BENCH_SECONDS sets the game time played (default 900 s: about 30
// level-ups, two growths).
//
//   build-*/bench/game/world/bench_level_up
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/game/world/BenchClock.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "tools/autoplay/AutoPlay.h"
#include "game/scenes/Game.h"
#include "tools/scenario/Scenario.h"

namespace yishou {
namespace {

using bench::Clock;
using bench::Ms;

// The real store, with its durable commits counted.
class CountingStore : public PrefsStore {
 public:
  explicit CountingStore(std::unique_ptr<PrefsStore> inner) : inner_(std::move(inner)) {}
  int GetInt(std::string_view k, int d) const override { return inner_->GetInt(k, d); }
  float GetFloat(std::string_view k, float d) const override { return inner_->GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) const override { return inner_->GetString(k, d); }
  void SetInt(std::string_view k, int v) override { dirty_ = true; inner_->SetInt(k, v); }
  void SetFloat(std::string_view k, float v) override { dirty_ = true; inner_->SetFloat(k, v); }
  void SetString(std::string_view k, std::string_view v) override { dirty_ = true; inner_->SetString(k, v); }
  bool HasKey(std::string_view k) const override { return inner_->HasKey(k); }
  void DeleteKey(std::string_view k) override { dirty_ = true; inner_->DeleteKey(k); }
  void DeleteAll() override { dirty_ = true; inner_->DeleteAll(); }
  void Save() override {
    commits += dirty_;
    dirty_ = false;
    inner_->Save();
  }
  void Flush() override {
    commits += dirty_;
    dirty_ = false;
    inner_->Flush();
  }
  bool SaveLast() override { return inner_->SaveLast(); }
  std::string Problem() const override { return inner_->Problem(); }
  std::vector<std::string> Unsaved() const override { return inner_->Unsaved(); }
  std::vector<std::string> Keys() const override { return inner_->Keys(); }
  std::optional<PrefKind> KindOf(std::string_view k) const override { return inner_->KindOf(k); }
  bool Incomplete() const override { return inner_->Incomplete(); }
  static inline long commits = 0;

 private:
  std::unique_ptr<PrefsStore> inner_;
  bool dirty_ = false;
};

struct Events {
  std::vector<double> ms;
  std::vector<long> commits;
  void Add(double frameMs, long c) {
    ms.push_back(frameMs);
    commits.push_back(c);
  }
  void Report(benchmark::State& state, const std::string& prefix) const {
    if (ms.empty()) return;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (long c : commits) sum += double(c);
    state.counters[prefix + "median_ms"] = sorted[sorted.size() / 2];
    state.counters[prefix + "max_ms"] = sorted.back();
    state.counters[prefix + "commits"] = sum / double(commits.size());
    state.counters[prefix + "max_commits"] = double(*std::max_element(commits.begin(), commits.end()));
  }
};

void LevelUpFrames(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("yishou-level-up-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  GameOptions o;
  o.installTools = Scenario::Install;  // the scenario vocabulary
  o.headless = true;
  o.dataDir = dir;
  o.seed = 1;
  if (std::string why = Game::Boot(o); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  PlayerPrefs::Install(nullptr);  // the boot's store lets go of the file first
  SqlitePrefsStore::Options options;
  options.writerThread = state.range(0) != 0;
  PlayerPrefs::Install(std::make_unique<CountingStore>(SqlitePrefsStore::Open(dir / "prefs.sqlite3", nullptr, options)));
  Scenario::frameTime = 1.0 / 60;
  AutoPlay::Begin();
  const double seconds = std::getenv("YISHOU_BENCH_SECONDS") ? std::atof(std::getenv("YISHOU_BENCH_SECONDS")) : 900;
  PlayerTable& t = PlayerTable::Instance();
  Events levels, growths, hatches;
  std::vector<double> all;
  for (auto _ : state) {
    int lv = t.lv, kind = t.stateType, haveRole = Read(keys::isHaveRole);
    while (Time::time < seconds) {
      const long c0 = CountingStore::commits;
      const auto t0 = Clock::now();
      Runtime::Tick(1.0 / 60);
      const double ms = Ms(t0, Clock::now());
      const long commits = CountingStore::commits - c0;
      all.push_back(ms);
      const int nowLv = t.lv, nowKind = t.stateType, nowRole = Read(keys::isHaveRole);
      if (nowRole == 1 && haveRole == 0) hatches.Add(ms, commits);
      else if (nowRole == 1 && nowKind != kind) growths.Add(ms, commits);
      else if (nowRole == 1 && nowLv > lv) levels.Add(ms, commits);
      lv = nowLv;
      kind = nowKind;
      haveRole = nowRole;
    }
  }
  std::sort(all.begin(), all.end());
  state.counters["levels"] = double(levels.ms.size());
  state.counters["growths"] = double(growths.ms.size());
  state.counters["hatches"] = double(hatches.ms.size());
  levels.Report(state, "");
  growths.Report(state, "growth_");
  hatches.Report(state, "hatch_");
  state.counters["frame_ms"] = all.empty() ? 0 : all[all.size() / 2];
  // The slowest frames of all, for scale: on a shared machine any frame can
  // lose a time slice to another process.
  state.counters["frame_p999_ms"] = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 999 / 1000)];
  state.counters["frame_max_ms"] = all.empty() ? 0 : all.back();
  Game::Shutdown();
  std::filesystem::remove_all(dir);
}
// writer 0: the commit inside Save(), on the frame (as before the writer
// thread); 1: handed to the writer thread. Twice in turn, for A/B.
BENCHMARK(LevelUpFrames)->ArgName("writer")->Arg(0)->Arg(1)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace yishou
