// Preferences store costs: a property read (a map look-up), and a write
// and its durable commit on a real file (waited for), next to the floor for that on this disk:
// a raw SQLite upsert + commit with the same pragmas in the same folder.
// Compare BM_SetFloatAndSave with BM_RawUpsertCommit as a ratio, or read
// BM_FlushBesideRaw's vs_raw (the two in turn, one key and a level-up's burst).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "engine/prefs/Prefs.h"

namespace yishou {
namespace {

namespace fs = std::filesystem;

// A scratch folder under /tmp for one benchmark run.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    std::string tmpl = "/tmp/yishou-prefs-bench-XXXXXX";
    path = mkdtemp(tmpl.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Roughly the game's key set: a few dozen stats, settings and flags.
void Fill(PrefsStore& store) {
  for (int i = 0; i < 60; ++i) store.SetInt("flag" + std::to_string(i), i);
  for (int i = 0; i < 30; ++i) store.SetFloat("stat" + std::to_string(i), i * 1.5f);
  store.SetFloat("exp", 30.5f);
  store.SetString("CurrentSkillName", "霜落");
  store.Save();
}

void BM_GetFloat_Memory(benchmark::State& state) {
  MemoryPrefsStore store;
  Fill(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.GetFloat("exp"));
}
BENCHMARK(BM_GetFloat_Memory)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GetFloat_Sqlite(benchmark::State& state) {
  ScratchDir dir;
  auto store = SqlitePrefsStore::Open(dir.path / "prefs.sqlite3");
  Fill(*store);
  for (auto _ : state) benchmark::DoNotOptimize(store->GetFloat("exp"));
}
BENCHMARK(BM_GetFloat_Sqlite)->Repetitions(5)->ReportAggregatesOnly(true);

// One write and its durable commit, waited for (Flush: the round trip to the
// writer thread and the disk; a plain Save() only hands it over).
void BM_SetFloatAndSave(benchmark::State& state) {
  ScratchDir dir;
  auto store = SqlitePrefsStore::Open(dir.path / "prefs.sqlite3");
  Fill(*store);
  float v = 0.f;
  for (auto _ : state) {
    store->SetFloat("exp", v += 1.f);
    store->Flush();
  }
}
BENCHMARK(BM_SetFloatAndSave)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// A write without Save: only the map and the list of changed keys.
void BM_SetFloatUnsaved(benchmark::State& state) {
  ScratchDir dir;
  auto store = SqlitePrefsStore::Open(dir.path / "prefs.sqlite3");
  Fill(*store);
  float v = 0.f;
  for (auto _ : state) store->SetFloat("exp", v += 1.f);
}
BENCHMARK(BM_SetFloatUnsaved)->Repetitions(5)->ReportAggregatesOnly(true);

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) spdlog::error("{}: {}", sql, sqlite3_errmsg(db));
}

// Raw SQLite with the store's table, pragmas and prepared statements.
struct RawDb {
  ScratchDir dir;
  sqlite3* db = nullptr;
  sqlite3_stmt *begin = nullptr, *upsert = nullptr, *commit = nullptr;
  RawDb() {
    sqlite3_open((dir.path / "raw.sqlite3").c_str(), &db);
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=FULL");
    Exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                       -1, &upsert, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    // The same rows the store holds after Fill, so both commits touch trees of one size.
    Exec(db, "BEGIN");
    auto put = [&](const std::string& key, int kind, double value) {
      sqlite3_bind_text(upsert, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(upsert, 2, kind);
      sqlite3_bind_double(upsert, 3, value);
      sqlite3_step(upsert);
      sqlite3_reset(upsert);
    };
    for (int i = 0; i < 60; ++i) put("flag" + std::to_string(i), 0, i);
    for (int i = 0; i < 30; ++i) put("stat" + std::to_string(i), 1, i * 1.5);
    put("exp", 1, 30.5);
    Exec(db, "INSERT INTO prefs VALUES('CurrentSkillName', 2, '霜落')");
    Exec(db, "COMMIT");
  }
  ~RawDb() {
    for (sqlite3_stmt* s : {begin, upsert, commit}) sqlite3_finalize(s);
    sqlite3_close(db);
  }
};

std::vector<std::string> StatKeys() {
  std::vector<std::string> keys;
  for (int i = 0; i < 21; ++i) keys.push_back("stat" + std::to_string(i));
  return keys;
}

// Upserts of `keys` raw, in one commit (a level-up's burst, or one key).
void RawBurst(RawDb& raw, const std::vector<std::string>& keys, double v) {
  sqlite3_step(raw.begin);
  sqlite3_reset(raw.begin);
  for (const std::string& k : keys) {
    sqlite3_bind_text(raw.upsert, 1, k.data(), int(k.size()), SQLITE_STATIC);
    sqlite3_bind_int(raw.upsert, 2, 1);
    sqlite3_bind_double(raw.upsert, 3, v);
    sqlite3_step(raw.upsert);
    sqlite3_reset(raw.upsert);
  }
  sqlite3_step(raw.commit);
  sqlite3_reset(raw.commit);
}

void RawCommit(RawDb& raw, double v) {
  static const std::vector<std::string> exp{"exp"};
  RawBurst(raw, exp, v);
}

// The floor: raw SQLite, same table, pragmas and folder, one upsert per commit.
void BM_RawUpsertCommit(benchmark::State& state) {
  RawDb raw;
  double v = 0;
  for (auto _ : state) RawCommit(raw, v += 1);
}
BENCHMARK(BM_RawUpsertCommit)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// A level-up's burst through the installed store: 21 stat writes, each
// asking for a save, in one batch (one durable commit, waited for).
void StoreBurst(const std::vector<std::string>& keys, float v) {
  PlayerPrefs::Batch levelUp;
  for (const std::string& k : keys) {
    PlayerPrefs::SetFloat(k, v);
    PlayerPrefs::Save();
  }
  PlayerPrefs::Flush();
}

// Compare BM_LevelUpBurst with BM_RawLevelUpBurst as a ratio, or read
// BM_FlushBesideRaw/1's vs_raw.
void BM_LevelUpBurst(benchmark::State& state) {
  ScratchDir dir;
  PlayerPrefs::Install(SqlitePrefsStore::Open(dir.path / "prefs.sqlite3"));
  Fill(PlayerPrefs::Store());
  const std::vector<std::string> keys = StatKeys();
  float v = 0.f;
  for (auto _ : state) StoreBurst(keys, v += 1.f);
  PlayerPrefs::Install(nullptr);
}
BENCHMARK(BM_LevelUpBurst)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_RawLevelUpBurst(benchmark::State& state) {
  RawDb raw;
  const std::vector<std::string> keys = StatKeys();
  double v = 0;
  for (auto _ : state) RawBurst(raw, keys, v += 1);
}
BENCHMARK(BM_RawLevelUpBurst)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

using Clock = std::chrono::steady_clock;
double Us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The store and raw SQLite in turn, one commit each per iteration, in the
// same folder: a durable commit's time follows the disk's moment (another
// process's writes, the device's flush), which two runs one after the other
// see differently, and the ratio of runs apart wandered from 1.0 to 1.4.
// Reports store_us, raw_us (medians) and vs_raw. Arg: 0 one key, 1 the burst.
void BM_FlushBesideRaw(benchmark::State& state) {
  const bool burst = state.range(0) == 1;
  ScratchDir dir;
  PlayerPrefs::Install(SqlitePrefsStore::Open(dir.path / "prefs.sqlite3"));
  Fill(PlayerPrefs::Store());
  RawDb raw;
  const std::vector<std::string> keys = StatKeys();
  std::vector<double> store, bare;
  float v = 0.f;
  for (auto _ : state) {
    v += 1.f;
    auto t0 = Clock::now();
    if (burst) {
      StoreBurst(keys, v);
    } else {
      PlayerPrefs::SetFloat("exp", v);
      PlayerPrefs::Flush();
    }
    auto t1 = Clock::now();
    if (burst) RawBurst(raw, keys, v);
    else RawCommit(raw, v);
    auto t2 = Clock::now();
    store.push_back(Us(t0, t1));
    bare.push_back(Us(t1, t2));
  }
  PlayerPrefs::Install(nullptr);
  const double s = Median(store), r = Median(bare);
  state.counters["store_us"] = s;
  state.counters["raw_us"] = r;
  state.counters["vs_raw"] = r > 0 ? s / r : 0;
}
BENCHMARK(BM_FlushBesideRaw)->Arg(0)->Arg(1)->Iterations(2000)->UseRealTime();

// Keep the store's open/close log lines out of the tables.
const bool kQuiet = (spdlog::set_level(spdlog::level::warn), true);

}  // namespace
}  // namespace yishou
