// The store against a hostile environment, as one table: damaged files are
// moved aside untouched and replaced; files that cannot be reached now (full
// disk, I/O errors, locks, read-only, no access) stay where they are, what
// they hold is read if it can be, play goes on in memory, and the changes
// reach the file once it can be written. Then the cases around the table:
// odd stored types, bringing back a set-aside save, honest logs, batches.
#include <functional>
#include <regex>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "engine/prefs/Prefs.h"
#include "FaultVfs.h"
#include "PrefsTestUtil.h"

namespace yishou {
namespace {

namespace fs = std::filesystem;
using test::FaultVfs;
using test::RawQuery;
using test::TempDir;

SqlitePrefsStore::Options Faulty() {
  FaultVfs::Register();
  SqlitePrefsStore::Options o;
  o.vfs = FaultVfs::kName;
  o.retrySeconds = 0;
  return o;
}

void MakeGoodSave(const fs::path& file) {
  auto store = SqlitePrefsStore::Open(file);
  store->SetInt("lv", 12);
  store->SetString("CurrentSkillName", "霜落");
}

// What a later version of the game might add beside our table.
void MakeLaterVersionSave(const fs::path& file) {
  MakeGoodSave(file);
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db,
               "ALTER TABLE prefs ADD COLUMN changed INTEGER; CREATE INDEX prefs_by_kind ON prefs(kind);"
               "CREATE TABLE achievements(name TEXT PRIMARY KEY, at INTEGER)",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void MakeForeignDatabase(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE notes(body); INSERT INTO notes VALUES ('keep me')", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Unavailable: known at open; FailsOnSave: the file opens, its first commit fails.
// Another copy of the game in the middle of its own save.
sqlite3* gHolder = nullptr;
void HoldTheWriteLock(const fs::path& file) {
  sqlite3_open(file.c_str(), &gHolder);
  sqlite3_exec(gHolder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
}
void ClearFaults() {
  FaultVfs::Reset();
  if (gHolder) sqlite3_exec(gHolder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(gHolder);
  gHolder = nullptr;
}

enum class Outcome { Fresh, Damaged, Unavailable, FailsOnSave };

struct Case {
  const char* name;
  std::function<void(const fs::path&)> make;
  std::function<void(const fs::path&)> inject;  // faults while the game runs; none: the file is simply bad
  Outcome outcome;
  int lvRead;          // "lv" as the store reads it while the fault lasts (0: nothing readable)
  bool incomplete;     // the store knows it may hold more than it read
};

const Case kCases[] = {
    // Damaged: moved aside untouched.
    {"Garbage",
     [](const fs::path& f) {
       test::WriteFile(f, "this is not a database, just a note that happens to sit here\n");
       test::WriteFile(fs::path(f.string() + "-wal"), "stale journal bytes");
     },
     nullptr, Outcome::Damaged, 0, false},
    {"OneByte", [](const fs::path& f) { test::WriteFile(f, "x"); }, nullptr, Outcome::Damaged, 0, false},
    {"Truncated",
     [](const fs::path& f) {
       {
         auto store = SqlitePrefsStore::Open(f);
         for (int i = 0; i < 400; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
       }
       fs::resize_file(f, fs::file_size(f) / 2 + 100);
     },
     nullptr, Outcome::Damaged, 0, false},
    {"ForeignTable",
     [](const fs::path& f) {
       sqlite3* db = nullptr;
       sqlite3_open(f.c_str(), &db);
       sqlite3_exec(db, "CREATE TABLE prefs(name, colour)", nullptr, nullptr, nullptr);
       sqlite3_close(db);
     },
     nullptr, Outcome::Damaged, 0, false},
    {"ForeignDatabase", MakeForeignDatabase, nullptr, Outcome::Damaged, 0, false},
    {"Directory", [](const fs::path& f) { fs::create_directories(f / "inside"); }, nullptr, Outcome::Damaged, 0,
     false},
    // Not damaged at all: a start that failed before it wrote anything, and
    // a save of a later version with a column, an index and a table more.
    {"EmptyFile", [](const fs::path& f) { test::WriteFile(f, ""); }, nullptr, Outcome::Fresh, 0, false},
    {"LaterVersion", MakeLaterVersionSave, nullptr, Outcome::Fresh, 12, false},
    // Cannot be reached now: kept in place.
    {"FullDiskGoodSave", MakeGoodSave, [](const fs::path&) { FaultVfs::writeError = SQLITE_FULL; }, Outcome::FailsOnSave, 12, false},
    {"FullDiskFreshStart", nullptr, [](const fs::path&) { FaultVfs::writeError = SQLITE_FULL; }, Outcome::Unavailable, 0, false},
    {"WriteIoError", MakeGoodSave, [](const fs::path&) { FaultVfs::writeError = SQLITE_IOERR_WRITE; }, Outcome::FailsOnSave, 12,
     false},
    {"ReadIoError", MakeGoodSave, [](const fs::path&) { FaultVfs::readError = SQLITE_IOERR_READ; }, Outcome::Unavailable, 0, true},
    {"LockedElsewhere", MakeGoodSave, HoldTheWriteLock, Outcome::Unavailable, 12, false},
    {"ReadOnlyFile", MakeGoodSave, [](const fs::path&) { FaultVfs::readOnly = true; }, Outcome::Unavailable, 12, false},
    {"NoAccess", MakeGoodSave, [](const fs::path&) { FaultVfs::openError = SQLITE_CANTOPEN; }, Outcome::Unavailable, 0, true},
};

class StoreFaults : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { ClearFaults(); }
};

TEST_P(StoreFaults, NothingIsLostAndOnlyDamageMovesTheFile) {
  const Case& c = GetParam();
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  if (c.make) c.make(file);
  const bool existed = fs::exists(file);
  const std::string before = fs::is_regular_file(file) ? test::ReadFile(file) : "";
  if (c.inject) c.inject(file);

  SqlitePrefsStore::OpenReport report;
  auto store = SqlitePrefsStore::Open(file, &report, Faulty());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(report.recovered, c.outcome == Outcome::Damaged) << report.reason;
  EXPECT_EQ(report.unavailable, c.outcome == Outcome::Unavailable) << report.reason;
  EXPECT_EQ(store->Persistent(), c.outcome != Outcome::Unavailable);
  EXPECT_TRUE(store->Problem().empty() == (c.outcome != Outcome::Unavailable)) << store->Problem();
  EXPECT_EQ(store->GetInt("lv"), c.lvRead);
  EXPECT_EQ(store->Incomplete(), c.incomplete);

  if (c.outcome == Outcome::Damaged) {
    const fs::path moved = report.movedAsidePath;
    EXPECT_EQ(moved.parent_path(), dir.Path());
    EXPECT_TRUE(std::regex_match(moved.filename().string(), std::regex(R"(prefs\.sqlite3\.broken-\d{8}-\d{6})")))
        << moved;
    ASSERT_TRUE(fs::exists(moved));
    if (!before.empty()) {
      EXPECT_EQ(test::ReadFile(moved), before) << "the set-aside file was changed";
    }
    if (std::string(c.name) == "Garbage") {
      EXPECT_EQ(test::ReadFile(moved.string() + "-wal"), "stale journal bytes");
    }
    EXPECT_TRUE(report.restorable.empty()) << "a damaged file is no save to bring back";
  } else if (existed) {
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(SqlitePrefsStore::SetAsideFiles(file).empty()) << "a sound file was moved";
  }

  // Play goes on: a level-up while the fault lasts.
  store->SetInt("lv", 13);
  store->SetFloat("exp", 5.5f);
  store->Flush();
  EXPECT_EQ(store->GetInt("lv"), 13);
  if (c.outcome == Outcome::FailsOnSave) {
    EXPECT_FALSE(store->Problem().empty());
  }
  if ((c.outcome == Outcome::Unavailable || c.outcome == Outcome::FailsOnSave) && existed) {
    EXPECT_EQ(test::ReadFile(file), before);
  }

  // The fault passes (space freed, lock released): the next save writes it all.
  ClearFaults();
  store->Flush();
  EXPECT_TRUE(store->Persistent());
  EXPECT_TRUE(store->Problem().empty()) << store->Problem();
  store.reset();

  SqlitePrefsStore::OpenReport again;
  auto later = SqlitePrefsStore::Open(file, &again);
  EXPECT_FALSE(again.recovered) << again.reason;
  EXPECT_FALSE(again.unavailable) << again.reason;
  EXPECT_EQ(later->GetInt("lv"), 13);
  EXPECT_EQ(later->GetFloat("exp"), 5.5f);
  using MakeFn = void (*)(const fs::path&);
  if (const MakeFn* fn = c.make.target<MakeFn>(); fn && *fn == MakeGoodSave) {
    EXPECT_EQ(later->GetString("CurrentSkillName"), "霜落") << "the old progress";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StoreFaults, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Around the table

TEST(StoreFaults, RowsStoredWithAnotherTypeAreConvertedOrReported) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  { SqlitePrefsStore::Open(file)->SetInt("good", 1); }
  RawQuery(file,
           "INSERT INTO prefs VALUES ('ClearDat', 0, 1.0), ('lv', 0, '12'), ('exp', 1, '30.5'), ('hp', 1, 7), "
           "('CurrentSkillName', 2, 42), ('half', 0, 1.5), ('huge', 0, 9999999999), ('tooBig', 1, 1e39), "
           "('blob', 2, x'00ff'), ('kind9', 9, 1)");
  auto store = SqlitePrefsStore::Open(file);
  EXPECT_EQ(store->GetInt("ClearDat"), 1);
  EXPECT_EQ(store->GetInt("lv"), 12);
  EXPECT_EQ(store->GetFloat("exp"), 30.5f);
  EXPECT_EQ(store->GetFloat("hp"), 7.f);
  EXPECT_EQ(store->GetString("CurrentSkillName"), "42");
  for (const char* unreadable : {"half", "huge", "tooBig", "blob", "kind9"}) EXPECT_FALSE(store->HasKey(unreadable));
  EXPECT_TRUE(store->Incomplete()) << "unreadable rows mean the store is not empty";
  store.reset();
  EXPECT_EQ(RawQuery(file, "SELECT count(*) FROM prefs"), "11") << "unreadable rows stay in the file";

  store = SqlitePrefsStore::Open(file);
  store->DeleteAll();  // the one erase takes them too
  EXPECT_FALSE(store->Incomplete());
  store->Flush();
  EXPECT_EQ(RawQuery(file, "SELECT count(*) FROM prefs"), "0");
}

// An earlier version moved a good save aside on a full disk and started an
// empty file; a later start offers it back, and bringing it back keeps the
// file it replaces.
TEST(StoreFaults, ASetAsideSaveOfALaterVersionIsOfferedBack) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  MakeLaterVersionSave(file);
  const fs::path aside = dir / "prefs.sqlite3.broken-20260101-120000";
  fs::rename(file, aside);
  SqlitePrefsStore::OpenReport report;
  auto store = SqlitePrefsStore::Open(file, &report);
  EXPECT_EQ(report.restorable, aside.string());
}

TEST(StoreFaults, ASetAsideSaveIsOfferedAndBroughtBack) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  MakeGoodSave(file);
  const fs::path aside = dir / "prefs.sqlite3.broken-20260101-120000";
  fs::rename(file, aside);
  test::WriteFile(dir / "prefs.sqlite3.broken-20250101-120000", "garbage, not offered");
  { SqlitePrefsStore::Open(file)->SetInt("ClearDat", 1); }

  SqlitePrefsStore::OpenReport report;
  auto store = SqlitePrefsStore::Open(file, &report);
  EXPECT_EQ(report.restorable, aside.string());
  std::string error;
  ASSERT_TRUE(store->Restore(aside, &error)) << error;
  EXPECT_EQ(store->GetInt("lv"), 12);
  EXPECT_FALSE(store->HasKey("ClearDat"));
  store->SetInt("lv", 14);
  store.reset();
  EXPECT_EQ(SqlitePrefsStore::Open(file)->GetInt("lv"), 14);
  EXPECT_FALSE(fs::exists(aside));
  EXPECT_EQ(SqlitePrefsStore::SetAsideFiles(file).size(), 2u) << "the replaced file is kept too";

  EXPECT_FALSE(SqlitePrefsStore::Open(file)->Restore(dir / "prefs.sqlite3.broken-20250101-120000", &error));
  EXPECT_EQ(SqlitePrefsStore::Open(file)->GetInt("lv"), 14);
}

TEST(StoreFaults, TheLogSaysKeysWereWrittenOnlyOnceTheyWere) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  auto old = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink));
  auto logged = [&](const char* text) {
    for (const std::string& line : sink->last_formatted()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  };
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  {
    auto store = SqlitePrefsStore::Open(file, nullptr, Faulty());
    store->SetInt("lv", 1);
    store->Flush();
    FaultVfs::writeError = SQLITE_FULL;
    store->SetInt("lv", 2);
    store->Flush();
    store->Flush();  // the retry is rebuilt but its commit fails again
    EXPECT_FALSE(logged("wrote")) << "a failed commit was reported as written";
    FaultVfs::Reset();
    store->Flush();
    EXPECT_TRUE(logged("wrote 1 pending keys"));
  }
  spdlog::set_default_logger(old);
  EXPECT_EQ(SqlitePrefsStore::Open(file)->GetInt("lv"), 2);
}

// A level-up writes a burst of stats, each setter asking for a flush: one
// commit carries them all, and it is durable when the batch ends.
TEST(StoreFaults, ABatchOfFlushedWritesIsOneCommit) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  PlayerPrefs::Install(SqlitePrefsStore::Open(file));
  {
    PlayerPrefs::Batch batch;
    for (int i = 0; i < 21; ++i) {
      PlayerPrefs::SetFloat("stat" + std::to_string(i), float(i));
      PlayerPrefs::Save();
      {
        PlayerPrefs::Batch inner;  // nested batches end with the outermost
        PlayerPrefs::Save();
      }
    }
    EXPECT_EQ(RawQuery(file, "SELECT count(*) FROM prefs"), "0");
    PlayerPrefs::Flush();  // held too, until the batch ends
  }
  EXPECT_EQ(RawQuery(file, "SELECT count(*) FROM prefs"), "21");
  PlayerPrefs::Install(nullptr);
}

}  // namespace
}  // namespace yishou
