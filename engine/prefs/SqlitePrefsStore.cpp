// SqlitePrefsStore: the preferences map kept durable in one SQLite file.
// Open() checks and, if needed, sets aside a bad file; writes go through an
// open transaction that Save() commits. See Prefs.h for the rules.
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <limits>

#include <spdlog/spdlog.h>

#include "engine/prefs/Prefs.h"

namespace yishou {
namespace fs = std::filesystem;

namespace {

// Long enough to ride out a checkpoint by another connection, short enough
// that a second copy of the game holding the file does not freeze this one.
constexpr int kBusyTimeoutMs = 500;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// Files SQLite may keep beside the database; they follow it when it moves.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

std::string Describe(sqlite3* db, int rc) {
  return fmt::format("{} (SQLite code {})", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc);
}

bool IsBusy(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Binding a null pointer would store NULL, so empty texts point at "".
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

// Runs a one-row pragma and returns its first column as text.
int QueryText(sqlite3* db, const char* sql, std::string* out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      *out = text ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      out->clear();
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(stmt);
  return rc;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path out = file;
  out += std::string(suffix);
  return out;
}

// Renames file (and its companions) to "<file>.broken-<time>", adding
// "-2", "-3"... if that name is taken. Returns the new path, or empty.
fs::path MoveAside(const fs::path& file, std::string* error) {
  const std::string stem = ".broken-" + Timestamp();
  fs::path target = WithSuffix(file, stem);
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n)
    target = WithSuffix(file, stem + "-" + std::to_string(n));
  fs::rename(file, target, ec);
  if (ec) {
    *error = ec.message();
    return {};
  }
  for (const char* suffix : kCompanions) {
    fs::path from = WithSuffix(file, suffix);
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, WithSuffix(target, suffix), ec);
    if (!ec) continue;
    // Left beside the fresh file, the old journal would be replayed into it.
    spdlog::warn("Preferences: cannot move {} aside ({}); deleting it", from.string(), ec.message());
    fs::remove(from, ec);
  }
  return target;
}

bool FolderWritable(const fs::path& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

}  // namespace

// Prepared once; every key and value is a bound parameter.
struct SqlitePrefsStore::Statements {
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* clear = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  ~Statements() {
    for (sqlite3_stmt* s : {upsert, remove, clear, begin, commit}) sqlite3_finalize(s);
  }
};

namespace {

// Steps a statement to completion and makes it ready for the next use.
int Run(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

}  // namespace

SqlitePrefsStore::SqlitePrefsStore(sqlite3* db, fs::path file, bool persistent)
    : db_(db), stmts_(std::make_unique<Statements>()), file_(std::move(file)), persistent_(persistent) {}

SqlitePrefsStore::~SqlitePrefsStore() {
  Save();
  if (persistent_ && (replayNeeded_ || inTransaction_))
    spdlog::error("Preferences: {} changed keys could not be written to {} and are lost", pending_.size(),
                  file_.string());
  stmts_.reset();
  if (db_) sqlite3_close(db_);
}

// ---------------------------------------------------------------------------
// Opening

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::Open(const fs::path& file, OpenReport* report) {
  OpenReport local;
  OpenReport& out = report ? *report : local;
  out = OpenReport{};

  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return SessionOnly(file, fmt::format("cannot create the folder {}: {}", dir.string(), ec.message()), &out);
  if (!FolderWritable(dir))
    return SessionOnly(file, fmt::format("the folder {} is not writable", dir.string()), &out);

  std::string error;
  bool busy = false;
  if (auto store = Connect(file, &error, &busy)) return store;
  if (busy)
    return SessionOnly(file, fmt::format("{} is in use by another program: {}", file.string(), error), &out);
  if (!fs::exists(fs::symlink_status(file, ec)))
    return SessionOnly(file, fmt::format("cannot create {}: {}", file.string(), error), &out);

  std::string moveError;
  fs::path moved = MoveAside(file, &moveError);
  if (moved.empty())
    return SessionOnly(file,
                       fmt::format("{} cannot be used ({}) and cannot be moved aside ({})", file.string(), error,
                                   moveError),
                       &out);
  spdlog::error("Preferences: {} cannot be used ({}); moved it to {} and starting with empty preferences",
                file.string(), error, moved.string());
  out.recovered = true;
  out.movedAsidePath = moved.string();
  out.reason = error;

  std::string retryError;
  if (auto store = Connect(file, &retryError, &busy)) return store;
  auto store = SessionOnly(file, fmt::format("cannot create {}: {}", file.string(), retryError), &out);
  out.recovered = true;  // the file did move; the player should still hear of it
  return store;
}

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::Connect(const fs::path& file, std::string* error, bool* busy) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](std::string message) -> std::unique_ptr<SqlitePrefsStore> {
    *error = std::move(message);
    *busy = IsBusy(rc);
    return nullptr;
  };
  if (rc != SQLITE_OK) {
    std::string message = Describe(db, rc);
    sqlite3_close(db);
    return fail(message);
  }
  // From here the store owns db and closes it on any failure.
  std::unique_ptr<SqlitePrefsStore> store(new SqlitePrefsStore(db, file, true));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Until the file has passed, closing must not fold its journal into it.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Read-only checks first, so that a file we set aside is left as found.
  std::string check;
  rc = QueryText(db, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) return fail(Describe(db, rc));
  if (check != "ok") {
    rc = SQLITE_CORRUPT;
    return fail("integrity check failed: " + check);
  }
  std::string tables;
  rc = QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", &tables);
  if (rc != SQLITE_OK) return fail(Describe(db, rc));
  if (tables == "1" && !store->Load(error)) {
    rc = sqlite3_errcode(db);
    return fail("unexpected contents: " + *error);
  }

  std::string mode;
  rc = QueryText(db, "PRAGMA journal_mode=WAL", &mode);
  if (rc != SQLITE_OK) return fail(Describe(db, rc));
  if (mode != "wal")
    spdlog::warn("Preferences: {} stays in journal mode \"{}\" (WAL unavailable here)", file.string(), mode);
  for (const char* sql : {"PRAGMA synchronous=FULL", kSchema}) {
    rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(Describe(db, rc));
  }
  if (!store->Prepare(error)) {
    rc = sqlite3_errcode(db);
    return fail(*error);
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  spdlog::info("Preferences: {} keys from {}", store->values_.Keys().size(), file.string());
  return store;
}

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::SessionOnly(const fs::path& file, const std::string& reason,
                                                                OpenReport* report) {
  spdlog::error("Preferences: {}; playing on with preferences in memory, progress will not be kept", reason);
  report->reason = reason + "; progress will not be kept";
  return std::unique_ptr<SqlitePrefsStore>(new SqlitePrefsStore(nullptr, file, false));
}

bool SqlitePrefsStore::Prepare(std::string* error) {
  struct Entry {
    sqlite3_stmt** stmt;
    const char* sql;
  };
  const Entry entries[] = {
      {&stmts_->upsert,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&stmts_->remove, "DELETE FROM prefs WHERE key = ?1"},
      {&stmts_->clear, "DELETE FROM prefs"},
      {&stmts_->begin, "BEGIN IMMEDIATE"},
      {&stmts_->commit, "COMMIT"},
  };
  for (const Entry& e : entries) {
    int rc = sqlite3_prepare_v2(db_, e.sql, -1, e.stmt, nullptr);
    if (rc != SQLITE_OK) {
      *error = "unexpected table layout: " + Describe(db_, rc);
      return false;
    }
  }
  return true;
}

// Rows that cannot be one of our values (hand edits, older layouts) are
// skipped with a warning; they stay in the file until erased.
bool SqlitePrefsStore::Load(std::string* error) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    int kind = sqlite3_column_int(stmt, 1);
    int type = sqlite3_column_type(stmt, 2);
    if (kind == 0 && type == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
      if (v >= INT_MIN && v <= INT_MAX) {
        values_.Put(key, static_cast<int>(v));
        continue;
      }
    } else if (kind == 1 && (type == SQLITE_FLOAT || type == SQLITE_INTEGER || type == SQLITE_NULL)) {
      // SQLite turns a stored NaN into NULL.
      values_.Put(key, type == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                           : static_cast<float>(sqlite3_column_double(stmt, 2)));
      continue;
    } else if (kind == 2 && (type == SQLITE_TEXT || type == SQLITE_NULL)) {
      const unsigned char* text = sqlite3_column_text(stmt, 2);
      values_.Put(key, std::string(text ? reinterpret_cast<const char*>(text) : "", sqlite3_column_bytes(stmt, 2)));
      continue;
    }
    spdlog::warn("Preferences: ignoring key \"{}\" in {}: kind {} with a value of SQLite type {}", key,
                 file_.string(), kind, type);
  }
  if (rc != SQLITE_DONE) *error = Describe(db_, rc);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

// ---------------------------------------------------------------------------
// Writing

void SqlitePrefsStore::Write(std::string_view key, PrefValue v) {
  if (!values_.Put(key, v) || !persistent_) return;
  pending_.emplace(key);
  if (replayNeeded_) return;  // the whole pending set goes in at the next Save
  if (!Begin() || !Upsert(key, v)) Abandon("writing a preference");
}

void SqlitePrefsStore::DeleteKey(std::string_view key) {
  if (!values_.HasKey(key)) return;
  values_.DeleteKey(key);
  if (!persistent_) return;
  pending_.emplace(key);
  if (replayNeeded_) return;
  if (!Begin() || !Remove(key)) Abandon("deleting a preference");
}

// Runs against the table even when the map is empty: rows Load() skipped
// must go too.
void SqlitePrefsStore::DeleteAll() {
  values_.DeleteAll();
  if (!persistent_) return;
  pending_.clear();
  pendingDeleteAll_ = true;
  if (replayNeeded_) return;
  if (!Begin() || !ClearTable()) Abandon("erasing the preferences");
}

void SqlitePrefsStore::Save() {
  if (!persistent_) return;
  if (replayNeeded_ && !Replay()) return;
  if (!inTransaction_) return;
  int rc = Run(stmts_->commit);
  if (rc != SQLITE_OK) {
    Abandon("saving the preferences");
    return;
  }
  inTransaction_ = false;
  pending_.clear();
  pendingDeleteAll_ = false;
}

bool SqlitePrefsStore::Begin() {
  if (inTransaction_) return true;
  inTransaction_ = Run(stmts_->begin) == SQLITE_OK;
  return inTransaction_;
}

bool SqlitePrefsStore::Upsert(std::string_view key, const PrefValue& v) {
  sqlite3_stmt* s = stmts_->upsert;
  BindText(s, 1, key);
  sqlite3_bind_int(s, 2, static_cast<int>(v.index()));
  if (const int* i = std::get_if<int>(&v))
    sqlite3_bind_int(s, 3, *i);
  else if (const float* f = std::get_if<float>(&v))
    sqlite3_bind_double(s, 3, *f);
  else
    BindText(s, 3, std::get<std::string>(v));
  return Run(s) == SQLITE_OK;
}

bool SqlitePrefsStore::Remove(std::string_view key) {
  BindText(stmts_->remove, 1, key);
  return Run(stmts_->remove) == SQLITE_OK;
}

bool SqlitePrefsStore::ClearTable() { return Run(stmts_->clear) == SQLITE_OK; }

// Rebuilds the lost transaction from the map: everything touched since the
// last good commit, as it stands now.
bool SqlitePrefsStore::Replay() {
  bool ok = Begin() && (!pendingDeleteAll_ || ClearTable());
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
    const PrefValue* v = values_.Find(*it);
    ok = v ? Upsert(*it, *v) : Remove(*it);
  }
  if (!ok) {
    Abandon("saving the preferences");
    return false;
  }
  replayNeeded_ = false;
  spdlog::info("Preferences: wrote {} pending keys to {} after an earlier failure", pending_.size(), file_.string());
  return true;
}

// Drops the open transaction after a failure; the map keeps the values and
// the next Save() writes them again. Logged once per run of failures.
void SqlitePrefsStore::Abandon(const char* what) {
  if (!replayNeeded_)
    spdlog::error("Preferences: {} in {} failed: {}; keeping the values in memory and retrying at the next save",
                  what, file_.string(), sqlite3_errmsg(db_));
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  inTransaction_ = false;
  replayNeeded_ = true;
}

}  // namespace yishou
