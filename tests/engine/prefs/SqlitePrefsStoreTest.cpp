// The SQLite store's own duties: the commit point, the file's journal mode,
// bad files set aside, unwritable folders, and failed writes retried.
#include <functional>
#include <regex>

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
    EXPECT_EQ(RawQuery(file, "SELECT count(*) FROM prefs"), "0");  // still in the open transaction
    store->Save();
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

// Rows a hand edit or another tool left behind must not stop the load.
TEST(SqlitePrefsStore, RowsThatAreNotOurValuesAreSkippedAndErasable) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  { SqlitePrefsStore::Open(file)->SetInt("good", 1); }
  RawQuery(file,
           "INSERT INTO prefs VALUES ('textAsInt', 0, 'abc'), ('huge', 0, 9999999999), ('blob', 2, x'00ff'), "
           "('kind9', 9, 1)");
  auto store = SqlitePrefsStore::Open(file);
  EXPECT_EQ(store->Keys(), std::vector<std::string>{"good"});
  EXPECT_EQ(store->GetInt("huge", -1), -1);
  store->DeleteAll();
  store->Save();
  EXPECT_EQ(RawQuery(file, "SELECT count(*) FROM prefs"), "0");
}

// ---------------------------------------------------------------------------
// Bad files

struct BadFile {
  const char* name;
  std::function<void(const fs::path&)> make;
};

void MakeGarbage(const fs::path& file) {
  test::WriteFile(file, "this is not a database, just a note that happens to sit here\n");
  test::WriteFile(fs::path(file.string() + "-wal"), "stale journal bytes");
}

void MakeTruncated(const fs::path& file) {
  {
    auto store = SqlitePrefsStore::Open(file);
    for (int i = 0; i < 400; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
  }
  fs::resize_file(file, fs::file_size(file) / 2 + 100);
}

// A real database, but its prefs table is not ours.
void MakeForeignTable(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE prefs(name, colour)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void MakeDirectory(const fs::path& file) { fs::create_directories(file / "inside"); }

class SqlitePrefsBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(SqlitePrefsBadFile, IsMovedAsideAndAnEmptyStoreWorks) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  GetParam().make(file);
  const std::string before = fs::is_regular_file(file) ? test::ReadFile(file) : "";

  SqlitePrefsStore::OpenReport report;
  auto store = SqlitePrefsStore::Open(file, &report);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(report.recovered);
  EXPECT_FALSE(report.reason.empty());
  EXPECT_TRUE(store->Persistent());
  EXPECT_TRUE(store->Keys().empty());

  // The old file is kept, untouched, under a dated name beside the new one.
  const fs::path moved = report.movedAsidePath;
  EXPECT_EQ(moved.parent_path(), dir.Path());
  EXPECT_TRUE(std::regex_match(moved.filename().string(), std::regex(R"(prefs\.sqlite3\.broken-\d{8}-\d{6})")))
      << moved;
  ASSERT_TRUE(fs::exists(moved));
  if (!before.empty()) {
    EXPECT_EQ(test::ReadFile(moved), before);
  }
  if (std::string(GetParam().name) == "Garbage") {
    EXPECT_EQ(test::ReadFile(moved.string() + "-wal"), "stale journal bytes");
  }

  store->SetInt("lv", 3);
  store.reset();
  SqlitePrefsStore::OpenReport again;
  store = SqlitePrefsStore::Open(file, &again);
  EXPECT_FALSE(again.recovered) << again.reason;
  EXPECT_EQ(store->GetInt("lv"), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, SqlitePrefsBadFile,
                         ::testing::Values(BadFile{"Garbage", MakeGarbage}, BadFile{"Truncated", MakeTruncated},
                                           BadFile{"ForeignTable", MakeForeignTable},
                                           BadFile{"Directory", MakeDirectory}),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST(SqlitePrefsStore, UnwritableFolderGivesASessionOnlyStore) {
  TempDir dir;
  test::WriteFile(dir / "plainfile", "x");
  for (const fs::path& folder : {UnwritableFolder(dir), dir / "plainfile" / "yishou"}) {
    SCOPED_TRACE(folder.string());
    SqlitePrefsStore::OpenReport report;
    auto store = SqlitePrefsStore::Open(folder / "prefs.sqlite3", &report);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->Persistent());
    EXPECT_FALSE(report.recovered);
    EXPECT_NE(report.reason.find("progress will not be kept"), std::string::npos) << report.reason;
    store->SetInt("lv", 5);
    store->SetString("CurrentSkillName", "霜落");
    store->Save();
    EXPECT_EQ(store->GetInt("lv"), 5);
    EXPECT_EQ(store->Keys().size(), 2u);
    store.reset();
    EXPECT_FALSE(fs::exists(folder / "prefs.sqlite3"));
  }
  EXPECT_EQ(test::ReadFile(dir / "plainfile"), "x");
}

// A write that cannot reach the file (here: another connection holds the
// write lock) must not be lost: it stays readable and goes in at a later Save.
TEST(SqlitePrefsStore, FailedWritesAreRetriedAtTheNextSave) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  auto store = SqlitePrefsStore::Open(file);
  store->SetInt("before", 1);
  store->Save();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->SetInt("lv", 7);
  store->SetString("CurrentSkillName", "霜落");
  store->DeleteKey("before");
  store->Save();  // still locked: fails, keeps everything
  EXPECT_EQ(store->GetInt("lv"), 7);
  EXPECT_FALSE(store->HasKey("before"));
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  store->Save();
  EXPECT_EQ(RawQuery(file, "SELECT group_concat(key, ',') FROM (SELECT key FROM prefs ORDER BY key)"),
            "CurrentSkillName,lv");
  store->SetInt("lv", 8);  // and the store carries on normally
  store.reset();
  EXPECT_EQ(SqlitePrefsStore::Open(file)->GetInt("lv"), 8);
}

}  // namespace
}  // namespace yishou
