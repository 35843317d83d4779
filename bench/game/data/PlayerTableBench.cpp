// A stat read and a stat write (store write + durable flush) of the player
// table on the product store, beside a raw SQLite upsert and commit with the
// same settings on the same disk.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>

#include "engine/prefs/Prefs.h"
#include "game/data/PlayerTable.h"

using namespace yishou;

namespace {
// Deletes whatever an earlier run left under this name, so every call starts from an empty
// directory; benchmarks sharing a name would wipe each other's files.
std::filesystem::path TempDir(const char* name) {
  auto d = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}
}  // namespace

static void BM_PropertyRead(benchmark::State& state) {
  PlayerPrefs::Install(SqlitePrefsStore::Open(TempDir("yishou-bench-read") / "prefs.sqlite3"));
  PlayerTable t;
  // Set before the loop, so the write stays out of the timing.
  t.hp = 120;
  // DoNotOptimize keeps the compiler from dropping a read whose result nobody uses.
  for (auto _ : state) benchmark::DoNotOptimize(t.hp.get());
  PlayerPrefs::Install(nullptr);
}
BENCHMARK(BM_PropertyRead);

static void BM_PropertyWriteFlushed(benchmark::State& state) {
  PlayerPrefs::Install(SqlitePrefsStore::Open(TempDir("yishou-bench-write") / "prefs.sqlite3"));
  PlayerTable t;
  float v = 0;
  // Counts up 1, 2, 3, so that a write doesn't just repeat the value before it.
  for (auto _ : state) t.hp = (v += 1);
  PlayerPrefs::Install(nullptr);
}
// Wall time, because CPU time would miss the wait for the disk.
BENCHMARK(BM_PropertyWriteFlushed)->UseRealTime()->Unit(benchmark::kMicrosecond);

static void BM_RawSqliteUpsertCommit(benchmark::State& state) {
  auto file = TempDir("yishou-bench-raw") / "raw.sqlite3";
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // In WAL mode, FULL syncs the log at each commit.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind INTEGER, value);", nullptr, nullptr, nullptr);
  sqlite3_stmt* up = nullptr;
  // The first pass inserts the row; later ones hit the conflict and update it, so the table stays
  // at one row.
  sqlite3_prepare_v2(db, "INSERT INTO prefs(key, kind, value) VALUES(?1, 1, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET kind = 1, value = ?2", -1, &up, nullptr);
  double v = 0;
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_text(up, 1, "hp", -1, SQLITE_STATIC);
    sqlite3_bind_double(up, 2, v += 1);
    sqlite3_step(up);
    // A stepped statement must be reset before it can be bound again.
    sqlite3_reset(up);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  // Finalized first, as sqlite3_close refuses with SQLITE_BUSY while a statement is open.
  sqlite3_finalize(up);
  sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteUpsertCommit)->UseRealTime()->Unit(benchmark::kMicrosecond);
