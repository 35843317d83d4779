// The SQLite store's own duties: the commit point, the file's journal mode,
// bad files set aside, unwritable folders, and failed writes retried.
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "PrefsTestUtil.h"

namespace yishou {
namespace {

namespace fs = std::filesystem;
using test::RawQuery;
using test::TempDir;

TEST(SqlitePrefsStore, SaveIsTheCommitPointAndCloseCommitsTheRest) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  {
    auto store = SqlitePrefsStore::Open(file);
    ASSERT_TRUE(store->Persistent());
    store->SetInt("lv", 12);
    EXPECT_EQ(RawQuery(file, "SELECT count(*) FROM prefs"), "0");  // only in memory until a save
    store->Save();   // handed to the writer
    store->Flush();  // and on the disk once this returns
    EXPECT_EQ(RawQuery(file, "SELECT value FROM prefs WHERE key = 'lv'"), "12");
    store->SetFloat("exp", 30.5f);  // never saved: the quit path must commit it
  }
  EXPECT_EQ(RawQuery(file, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(RawQuery(file, "PRAGMA integrity_check"), "ok");
  SqlitePrefsStore::OpenReport report;
  auto store = SqlitePrefsStore::Open(file, &report);
  EXPECT_FALSE(report.recovered);
  EXPECT_EQ(store->GetInt("lv"), 12);
  EXPECT_EQ(store->GetFloat("exp"), 30.5f);
}

TEST(SqlitePrefsStore, CreatesMissingFolders) {
  TempDir dir;
  const fs::path file = dir / "a/b/prefs.sqlite3";
  { SqlitePrefsStore::Open(file)->SetInt("x", 1); }
  EXPECT_EQ(SqlitePrefsStore::Open(file)->GetInt("x"), 1);
}

// ---------------------------------------------------------------------------
// Bad files (the full table of damaged and unreachable files is StoreFaultsTest)

void MakeGarbage(const fs::path& file) { test::WriteFile(file, std::string(600, 'g')); }

TEST(SqlitePrefsStore, TwoFailuresInOneSecondGetDistinctNames) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  SqlitePrefsStore::OpenReport first, second;
  MakeGarbage(file);
  SqlitePrefsStore::Open(file, &first);
  MakeGarbage(file);
  SqlitePrefsStore::Open(file, &second);
  ASSERT_TRUE(first.recovered && second.recovered);
  EXPECT_NE(first.movedAsidePath, second.movedAsidePath);
  EXPECT_TRUE(fs::exists(first.movedAsidePath));
  EXPECT_TRUE(fs::exists(second.movedAsidePath));
}

// ---------------------------------------------------------------------------
// Folders that cannot hold the file

// chmod does not stop root, which is who runs these tests in CI; there the
// 0500 folder is replaced by one that cannot exist (its parent is a file).
fs::path UnwritableFolder(const TempDir& dir) {
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0500);
  const fs::path probe = locked / "probe";
  if (FILE* f = std::fopen(probe.c_str(), "w")) {
    std::fclose(f);
    fs::remove(probe);
    return dir / "plainfile" / "yishou";
  }
  return locked;
}

// The store plays on in memory and keeps trying; once the folder can hold
// the file, the next save writes everything.
TEST(SqlitePrefsStore, UnwritableFolderPlaysOnInMemoryUntilItCanWrite) {
  TempDir dir;
  test::WriteFile(dir / "plainfile", "x");
  SqlitePrefsStore::Options retryAtOnce;
  retryAtOnce.retrySeconds = 0;
  for (const fs::path& folder : {UnwritableFolder(dir), dir / "plainfile" / "yishou"}) {
    SCOPED_TRACE(folder.string());
    SqlitePrefsStore::OpenReport report;
    auto store = SqlitePrefsStore::Open(folder / "prefs.sqlite3", &report, retryAtOnce);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->Persistent());
    EXPECT_FALSE(report.recovered);
    EXPECT_TRUE(report.unavailable);
    EXPECT_FALSE(report.reason.empty());
    store->SetInt("lv", 5);
    store->SetString("CurrentSkillName", "霜落");
    store->Save();
    EXPECT_EQ(store->GetInt("lv"), 5);
    EXPECT_EQ(store->Keys().size(), 2u);
    EXPECT_FALSE(store->Problem().empty());
    EXPECT_FALSE(fs::exists(folder / "prefs.sqlite3"));
  }
  EXPECT_EQ(test::ReadFile(dir / "plainfile"), "x");
}

// A folder the player may read but not write still shows the saved progress.
TEST(SqlitePrefsStore, ReadOnlyFolderStillLoadsTheProgress) {
  TempDir dir;
  const fs::path folder = dir / "ro";
  { SqlitePrefsStore::Open(folder / "prefs.sqlite3")->SetInt("lv", 30); }
  ::chmod(folder.c_str(), 0500);
  if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "running as root: permissions do not bind";
  SqlitePrefsStore::OpenReport report;
  auto store = SqlitePrefsStore::Open(folder / "prefs.sqlite3", &report);
  EXPECT_TRUE(report.unavailable);
  EXPECT_EQ(store->GetInt("lv"), 30);
  ::chmod(folder.c_str(), 0700);
}

// A write that cannot reach the file (here: another connection holds the
// write lock) must not be lost: it stays readable and goes in at a later
// Save, and the lock never stalls a frame.
TEST(SqlitePrefsStore, FailedWritesAreRetriedAtTheNextSave) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  auto store = SqlitePrefsStore::Open(file);
  store->SetInt("before", 1);
  store->Flush();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->SetInt("lv", 7);
  store->SetString("CurrentSkillName", "霜落");
  store->DeleteKey("before");
  // Each save fails at once instead of waiting out a busy time-out (which
  // froze play for seconds); a wait of any length would be 20 times it.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) store->Flush();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  EXPECT_FALSE(store->Problem().empty());
  EXPECT_EQ(store->GetInt("lv"), 7);
  EXPECT_FALSE(store->HasKey("before"));
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  store->Flush();
  EXPECT_EQ(RawQuery(file, "SELECT group_concat(key, ',') FROM (SELECT key FROM prefs ORDER BY key)"),
            "CurrentSkillName,lv");
  store->SetInt("lv", 8);  // and the store carries on normally
  store.reset();
  EXPECT_EQ(SqlitePrefsStore::Open(file)->GetInt("lv"), 8);
}

// Saves far faster than the disk: each returns at once, the writer folds
// those that wait into its next commit, the disk only ever goes forward, and
// a flush leaves the last values there (an erase in the middle included).
TEST(SqlitePrefsStore, ABurstOfSavesReachesTheDiskInOrder) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  auto store = SqlitePrefsStore::Open(file);
  uint64_t durable = 0;
  for (int i = 0; i < 200; ++i) {
    if (i == 100) store->DeleteAll();
    if (i < 100) store->SetInt("before", i);
    store->SetInt("round", i);
    store->SetInt("r" + std::to_string(i % 7), i);
    if (i % 3 == 0) store->DeleteKey("r" + std::to_string((i + 1) % 7));
    store->Save();
    EXPECT_LE(store->Durable(), store->Handed());
    EXPECT_GE(store->Durable(), durable) << "the disk went back";
    durable = store->Durable();
    if (store->Durable() < store->Handed()) {
      EXPECT_FALSE(store->Unsaved().empty());
    }
  }
  store->Flush();
  EXPECT_EQ(store->Durable(), store->Handed());
  EXPECT_TRUE(store->Unsaved().empty());
  const std::vector<std::string> keys = store->Keys();
  MemoryPrefsStore expected;
  for (const std::string& k : keys) expected.SetInt(k, store->GetInt(k));
  store.reset();
  auto again = SqlitePrefsStore::Open(file);
  EXPECT_EQ(again->Keys(), keys);
  for (const std::string& k : keys) EXPECT_EQ(again->GetInt(k, -1), expected.GetInt(k)) << k;
  EXPECT_EQ(again->GetInt("round"), 199);
  EXPECT_FALSE(again->HasKey("before")) << "written before the erase only";
}

}  // namespace
}  // namespace yishou
