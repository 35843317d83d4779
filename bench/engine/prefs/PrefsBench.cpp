// Preferences store costs: a property read (a map look-up), and a write
// followed by Save on a real file, next to the floor for that on this disk:
// a raw SQLite upsert + commit with the same pragmas in the same folder.
// Compare BM_SetFloatAndSave with BM_RawUpsertCommit as a ratio.
#include <sqlite3.h>
#include <stdlib.h>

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

// What a PlayerTable setter costs: one write, then a durable Save.
void BM_SetFloatAndSave(benchmark::State& state) {
  ScratchDir dir;
  auto store = SqlitePrefsStore::Open(dir.path / "prefs.sqlite3");
  Fill(*store);
  float v = 0.f;
  for (auto _ : state) {
    store->SetFloat("exp", v += 1.f);
    store->Save();
  }
}
BENCHMARK(BM_SetFloatAndSave)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// A write without Save: it only joins the open transaction.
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

// The floor: raw SQLite, same table, pragmas and folder, one upsert per commit.
void BM_RawUpsertCommit(benchmark::State& state) {
  RawDb raw;
  sqlite3_stmt *begin = raw.begin, *upsert = raw.upsert, *commit = raw.commit;
  double v = 0;
  for (auto _ : state) {
    sqlite3_step(begin);
    sqlite3_reset(begin);
    sqlite3_bind_text(upsert, 1, "exp", 3, SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, 1);
    sqlite3_bind_double(upsert, 3, v += 1);
    sqlite3_step(upsert);
    sqlite3_reset(upsert);
    sqlite3_step(commit);
    sqlite3_reset(commit);
  }
}
BENCHMARK(BM_RawUpsertCommit)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// A level-up's burst: 21 stat writes, each asking for a flush, in one batch
// (one durable commit), against raw SQLite doing the same 21 upserts and one
// commit. Compare BM_LevelUpBurst with BM_RawLevelUpBurst as a ratio.
void BM_LevelUpBurst(benchmark::State& state) {
  ScratchDir dir;
  PlayerPrefs::Install(SqlitePrefsStore::Open(dir.path / "prefs.sqlite3"));
  Fill(PlayerPrefs::Store());
  std::vector<std::string> keys;
  for (int i = 0; i < 21; ++i) keys.push_back("stat" + std::to_string(i));
  float v = 0.f;
  for (auto _ : state) {
    PlayerPrefs::Batch levelUp;
    v += 1.f;
    for (const std::string& k : keys) {
      PlayerPrefs::SetFloat(k, v);
      PlayerPrefs::Save();
    }
  }
  PlayerPrefs::Install(nullptr);
}
BENCHMARK(BM_LevelUpBurst)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_RawLevelUpBurst(benchmark::State& state) {
  RawDb raw;
  sqlite3_stmt *begin = raw.begin, *upsert = raw.upsert, *commit = raw.commit;
  std::vector<std::string> keys;
  for (int i = 0; i < 21; ++i) keys.push_back("stat" + std::to_string(i));
  double v = 0;
  for (auto _ : state) {
    sqlite3_step(begin);
    sqlite3_reset(begin);
    v += 1;
    for (const std::string& k : keys) {
      sqlite3_bind_text(upsert, 1, k.data(), int(k.size()), SQLITE_STATIC);
      sqlite3_bind_int(upsert, 2, 1);
      sqlite3_bind_double(upsert, 3, v);
      sqlite3_step(upsert);
      sqlite3_reset(upsert);
    }
    sqlite3_step(commit);
    sqlite3_reset(commit);
  }
}
BENCHMARK(BM_RawLevelUpBurst)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// Keep the store's open/close log lines out of the tables.
const bool kQuiet = (spdlog::set_level(spdlog::level::warn), true);

}  // namespace
}  // namespace yishou
