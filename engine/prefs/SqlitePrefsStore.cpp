// SqlitePrefsStore: the preferences map kept durable in one SQLite file.
// Open() checks the file before anything writes to it, sets aside a damaged
// one and plays on in memory while a sound one cannot be reached; writes go
// through an open transaction that Save() commits. See Prefs.h for the rules.
#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

#include "engine/prefs/Prefs.h"

namespace yishou {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// Files SQLite may keep beside the database; they follow it when it moves.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
constexpr const char* kSetAsideMark = ".broken-";

// The last save at quit may wait this long for another program's lock.
constexpr int kQuitBusyTimeoutMs = 1000;

std::string Describe(sqlite3* db, int rc) {
  return fmt::format("{} (SQLite code {})", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc);
}

// Only these say the bytes themselves are bad; everything else (I/O, full
// disk, locks, permissions, memory) may pass, so the file must stay put.
bool MeansDamaged(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Binding a null pointer would store NULL, so empty texts point at "".
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                             SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* stmt, int col) {
  const unsigned char* text = sqlite3_column_text(stmt, col);
  return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(stmt, col))) : "";
}

// Runs a query and hands each row to fn; returns the SQLite code.
template <typename Fn>
int ForEachRow(sqlite3* db, const char* sql, Fn&& fn) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    fn(stmt);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int QueryText(sqlite3* db, const char* sql, std::string* out) {
  out->clear();
  return ForEachRow(db, sql, [&](sqlite3_stmt* s) { *out = ColumnText(s, 0); });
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

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Moves file and its companions to `target`. Returns false with *error.
bool MoveWithCompanions(const fs::path& file, const fs::path& target, std::string* error) {
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  for (const char* suffix : kCompanions) {
    fs::path from = WithSuffix(file, suffix);
    if (!Exists(from)) continue;
    fs::rename(from, WithSuffix(target, suffix), ec);
    if (!ec) continue;
    // Left beside the fresh file, the old journal would be replayed into it.
    spdlog::warn("Preferences: cannot move {} aside ({}); deleting it", from.string(), ec.message());
    fs::remove(from, ec);
  }
  return true;
}

// Renames file (and its companions) to "<file><mark><time>", adding "-2",
// "-3"... if that name is taken. Returns the new path, or empty.
fs::path MoveAside(const fs::path& file, const char* mark, std::string* error) {
  const std::string stem = mark + Timestamp();
  fs::path target = WithSuffix(file, stem);
  for (int n = 2; Exists(target); ++n) target = WithSuffix(file, stem + "-" + std::to_string(n));
  return MoveWithCompanions(file, target, error) ? target : fs::path();
}

// Bytes SQLite would silently treat as an empty database, or a directory,
// are caught here before SQLite sees them. Empty text: nothing wrong.
std::string HeaderProblem(const fs::path& file, bool* unreadable) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(file, ec);
  if (!fs::exists(st)) return {};
  if (!fs::is_regular_file(st)) return "is not a file";
  const auto size = fs::file_size(file, ec);
  if (ec || size == 0) return {};  // empty: a start that failed before writing; SQLite begins it afresh
  std::ifstream in(file, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  if (!in && size >= sizeof head) {
    *unreadable = true;
    return {};
  }
  if (size < 512 || std::memcmp(head, "SQLite format 3", 16) != 0)
    return fmt::format("not a database ({} bytes without a database header)", size);
  return {};
}

// Conversions for rows whose SQLite type is not their kind's (Prefs.h).
std::optional<int> AsInt(sqlite3_stmt* s, int col) {
  switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER: {
      sqlite3_int64 v = sqlite3_column_int64(s, col);
      if (v >= INT_MIN && v <= INT_MAX) return int(v);
      return std::nullopt;
    }
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(s, col);
      if (std::isfinite(d) && d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) return int(d);
      return std::nullopt;
    }
    case SQLITE_TEXT: {
      std::string t = ColumnText(s, col);
      int v = 0;
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
      if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) return v;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

std::optional<float> AsFloat(sqlite3_stmt* s, int col) {
  double d = 0;
  switch (sqlite3_column_type(s, col)) {
    case SQLITE_NULL: return std::numeric_limits<float>::quiet_NaN();  // SQLite turns a stored NaN into NULL
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: d = sqlite3_column_double(s, col); break;
    case SQLITE_TEXT: {
      std::string t = ColumnText(s, col);
      auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
      if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
      break;
    }
    default: return std::nullopt;
  }
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return std::nullopt;
  return float(d);
}

std::optional<std::string> AsText(sqlite3_stmt* s, int col) {
  if (sqlite3_column_type(s, col) == SQLITE_BLOB) return std::nullopt;
  return ColumnText(s, col);  // NULL reads as "", numbers as their decimal text
}

}  // namespace

// ---------------------------------------------------------------------------
// The writer

namespace {

// What one commit makes of the file: everything erased first or not, then
// each key set (or deleted: no value) as it stood at the hand-over.
struct Changes {
  bool deleteAll = false;
  std::map<std::string, std::optional<PrefValue>, std::less<>> keys;

  bool Empty() const { return !deleteAll && keys.empty(); }
  // Folds a later change set into this one: the result is what applying
  // both in turn gives.
  void Then(Changes&& later) {
    if (later.deleteAll) {
      *this = std::move(later);
      return;
    }
    for (auto& [key, value] : later.keys) keys.insert_or_assign(key, std::move(value));
  }
};

// Steps a statement to completion and makes it ready for the next use
// (every parameter is bound again before each step).
int Run(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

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

  static std::unique_ptr<Statements> Prepare(sqlite3* db, std::string* error) {
    auto out = std::make_unique<Statements>();
    const std::pair<sqlite3_stmt**, const char*> entries[] = {
        {&out->upsert,
         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&out->remove, "DELETE FROM prefs WHERE key = ?1"},
        {&out->clear, "DELETE FROM prefs"},
        {&out->begin, "BEGIN IMMEDIATE"},
        {&out->commit, "COMMIT"},
    };
    for (const auto& [stmt, sql] : entries) {
      int rc = sqlite3_prepare_v2(db, sql, -1, stmt, nullptr);
      if (rc != SQLITE_OK) {
        *error = "unexpected table layout: " + Describe(db, rc);
        return nullptr;
      }
    }
    return out;
  }

  bool Upsert(std::string_view key, const PrefValue& v) {
    BindText(upsert, 1, key);
    sqlite3_bind_int(upsert, 2, static_cast<int>(v.index()));
    if (const int* i = std::get_if<int>(&v))
      sqlite3_bind_int(upsert, 3, *i);
    else if (const float* f = std::get_if<float>(&v))
      sqlite3_bind_double(upsert, 3, *f);
    else
      BindText(upsert, 3, std::get<std::string>(v));
    return Run(upsert) == SQLITE_OK;
  }

  bool Remove(std::string_view key) {
    BindText(remove, 1, key);
    return Run(remove) == SQLITE_OK;
  }
};

// Owns the connection while the file can be written, and commits what the
// main thread hands it, in order, on a thread of its own (the fsync of a
// durable commit takes milliseconds, more on a busy disk). Change sets that
// wait behind a commit are folded into the next one; a commit that fails
// is folded back in front of whatever came later and tried again at the
// next hand-over or Retry().
class SqlitePrefsStore::Writer {
 public:
  Writer(sqlite3* db, std::unique_ptr<Statements> stmts, fs::path file, bool threaded)
      : db_(db), stmts_(std::move(stmts)), file_(std::move(file)) {
    if (threaded) thread_ = std::thread([this] { Loop(); });
  }

  // What is still owed is dropped: the store flushed before, and keeps the
  // keys of whatever did not reach the disk.
  ~Writer() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    stmts_.reset();
    sqlite3_close(db_);
  }

  void Hand(Changes&& changes, uint64_t seq) {
    std::unique_lock lock(m_);
    owed_.Then(std::move(changes));
    owedSeq_ = seq;
    Kick(lock);
  }

  void Retry() {
    std::unique_lock lock(m_);
    if (!owed_.Empty()) Kick(lock);
  }

  // Returns once everything handed over so far has reached the disk or its
  // commit has been tried (and failed) since this call.
  void Flush(bool forQuit) {
    std::unique_lock lock(m_);
    if (owed_.Empty() && !busy_) return;
    quit_ = quit_ || forQuit;
    const uint64_t target = owedSeq_;
    // A commit under way may hold only older changes: wait for the next too.
    const uint64_t tries = tries_ + (busy_ ? 2 : 1);
    Kick(lock);
    done_.wait(lock, [&] { return durable_ >= target || tries_ >= tries || (!busy_ && owed_.Empty()); });
  }

  uint64_t Durable() const {
    std::lock_guard lock(m_);
    return durable_;
  }
  std::string Problem() const {
    std::lock_guard lock(m_);
    return problem_;
  }

 private:
  void Kick(std::unique_lock<std::mutex>& lock) {
    if (!thread_.joinable()) {
      TryOnce(lock);  // no thread: commit here and now
      return;
    }
    ready_ = true;
    wake_.notify_one();
  }

  void Loop() {
    std::unique_lock lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || (ready_ && !owed_.Empty()); });
      if (stop_) return;
      TryOnce(lock);
    }
  }

  // One commit of everything owed; the lock is let go while SQLite works.
  void TryOnce(std::unique_lock<std::mutex>& lock) {
    ready_ = false;
    if (owed_.Empty()) return;
    Changes work = std::exchange(owed_, Changes{});
    const uint64_t seq = owedSeq_;
    const bool quit = quit_;
    const bool retrying = !problem_.empty();
    busy_ = true;
    lock.unlock();
    std::string why;
    const bool ok = Commit(work, quit, &why);
    if (ok && retrying)
      spdlog::info("Preferences: wrote {} pending keys to {} after an earlier failure", work.keys.size(),
                   file_.string());
    if (!ok && !retrying)
      spdlog::error("Preferences: saving the preferences in {} failed: {}; keeping the values in memory and "
                    "retrying at the next save",
                    file_.string(), why);
    lock.lock();
    busy_ = false;
    ++tries_;
    if (ok) {
      durable_ = seq;
      problem_.clear();
    } else {
      work.Then(std::move(owed_));
      owed_ = std::move(work);
      problem_ = "saving the preferences: " + why;
    }
    done_.notify_all();
  }

  // One transaction; rolled back whole if any step fails.
  bool Commit(const Changes& work, bool quit, std::string* why) {
    sqlite3_busy_timeout(db_, quit ? kQuitBusyTimeoutMs : 0);
    bool ok = Run(stmts_->begin) == SQLITE_OK && (!work.deleteAll || Run(stmts_->clear) == SQLITE_OK);
    for (auto it = work.keys.begin(); ok && it != work.keys.end(); ++it)
      ok = it->second ? stmts_->Upsert(it->first, *it->second) : stmts_->Remove(it->first);
    ok = ok && Run(stmts_->commit) == SQLITE_OK;
    if (ok) return true;
    *why = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

  sqlite3* const db_;
  std::unique_ptr<Statements> stmts_;
  const fs::path file_;

  mutable std::mutex m_;
  std::condition_variable wake_, done_;
  Changes owed_;
  uint64_t owedSeq_ = 0;  // the last hand-over folded into owed_
  uint64_t durable_ = 0;  // the last hand-over known to be on the disk
  uint64_t tries_ = 0;
  bool ready_ = false, busy_ = false, quit_ = false, stop_ = false;
  std::string problem_;
  std::thread thread_;  // last: started once everything above exists
};

// ---------------------------------------------------------------------------
// Opening

// The outcome of one try at the file: a connection ready to write, or why
// not; and what could be read either way.
struct SqlitePrefsStore::Attempt {
  enum class Fault { None, Damaged, Unavailable } fault = Fault::None;
  std::string why;
  sqlite3* db = nullptr;
  MemoryPrefsStore values;
  bool loaded = false;      // the file's rows are in `values`
  bool skippedRows = false;  // some rows could not be read
  Attempt() = default;
  Attempt(Attempt&& o) noexcept { *this = std::move(o); }
  Attempt& operator=(Attempt&& o) noexcept {
    std::swap(fault, o.fault);
    std::swap(why, o.why);
    std::swap(db, o.db);
    std::swap(values, o.values);
    std::swap(loaded, o.loaded);
    std::swap(skippedRows, o.skippedRows);
    return *this;
  }
  ~Attempt() { sqlite3_close(db); }
  Attempt& Fail(Fault f, std::string w) {
    fault = f;
    why = std::move(w);
    sqlite3_close(db);
    db = nullptr;
    return *this;
  }
  Attempt& FailRc(int rc, const std::string& what) {
    return Fail(MeansDamaged(rc) ? Fault::Damaged : Fault::Unavailable, what + ": " + Describe(db, rc));
  }
};

namespace {

// The file holds our table (or nothing at all). A later version of the game
// may add tables, indexes or columns beside ours: that is still our save, so
// only a file of someone else's tables, or a prefs table without our three
// columns, counts as not ours.
std::string SchemaProblem(sqlite3* db, int* rc) {
  std::vector<std::string> foreign;
  bool ours = false;
  *rc = ForEachRow(db, "SELECT type, name FROM sqlite_schema", [&](sqlite3_stmt* s) {
    std::string type = ColumnText(s, 0), name = ColumnText(s, 1);
    if (type == "table" && name == "prefs") ours = true;
    else foreign.push_back(type + " " + name);
  });
  if (*rc != SQLITE_OK) return {};
  if (!ours) return foreign.empty() ? std::string() : "holds tables of another program (" + foreign.front() + ")";
  std::set<std::string> columns;
  std::string listed;
  *rc = ForEachRow(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid", [&](sqlite3_stmt* s) {
    columns.insert(ColumnText(s, 0));
    listed += ColumnText(s, 0) + ",";
  });
  if (*rc != SQLITE_OK) return {};
  for (const char* c : {"key", "kind", "value"})
    if (!columns.count(c)) return "its prefs table lacks the column \"" + std::string(c) + "\" (" + listed + ")";
  if (!foreign.empty() || columns.size() > 3)
    spdlog::info("Preferences: the store also holds {} (a later version's, kept as they are)",
                 foreign.empty() ? "columns " + listed : foreign.front());
  return {};
}

// Reads every row into values; a row that fits no conversion is reported.
int LoadRows(sqlite3* db, const fs::path& file, MemoryPrefsStore* values, bool* skipped) {
  return ForEachRow(db, "SELECT key, kind, value FROM prefs", [&](sqlite3_stmt* s) {
    std::string key = ColumnText(s, 0);
    const int kind = sqlite3_column_int(s, 1);
    bool ok = false;
    if (kind == 0) {
      if (auto v = AsInt(s, 2)) ok = (values->Put(key, *v), true);
    } else if (kind == 1) {
      if (auto v = AsFloat(s, 2)) ok = (values->Put(key, *v), true);
    } else if (kind == 2) {
      if (auto v = AsText(s, 2)) ok = (values->Put(key, std::move(*v)), true);
    }
    if (ok) return;
    *skipped = true;
    spdlog::warn("Preferences: key \"{}\" in {} cannot be read (kind {} with a value of SQLite type {}); "
                 "it stays in the file untouched",
                 key, file.string(), kind, sqlite3_column_type(s, 2));
  });
}

// A last look at a file that cannot be opened for writing: read-only, then
// as immutable (a read-only folder cannot hold the WAL index).
bool ReadOnlyLoad(const fs::path& file, const char* vfs, MemoryPrefsStore* values, bool* skipped) {
  for (bool immutable : {false, true}) {
    sqlite3* db = nullptr;
    std::string uri = "file:" + file.string() + (immutable ? "?immutable=1" : "");
    int rc = immutable ? sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs)
                       : sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, vfs);
    MemoryPrefsStore read;
    bool readSkipped = false;
    std::string check;
    if (rc == SQLITE_OK) rc = QueryText(db, "PRAGMA quick_check", &check);
    if (rc == SQLITE_OK && check == "ok") {
      std::string problem = SchemaProblem(db, &rc);
      std::string tables;
      if (rc == SQLITE_OK && problem.empty())
        rc = QueryText(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs'", &tables);
      if (rc == SQLITE_OK && problem.empty() && tables == "1") rc = LoadRows(db, file, &read, &readSkipped);
      sqlite3_close(db);
      if (rc == SQLITE_OK && problem.empty()) {
        *values = std::move(read);
        *skipped = readSkipped;
        return true;
      }
      continue;
    }
    sqlite3_close(db);
  }
  return false;
}

}  // namespace

SqlitePrefsStore::SqlitePrefsStore(fs::path file, Options options)
    : file_(std::move(file)), options_(options) {}

SqlitePrefsStore::~SqlitePrefsStore() {
  if (!SaveLast())
    spdlog::error("Preferences: {} changed keys could not be written to {} and are lost ({})", Unsaved().size(),
                  file_.string(), Problem().empty() ? "no connection" : Problem());
  Disconnect();
}

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::Open(const fs::path& file, OpenReport* report,
                                                         const Options& options) {
  OpenReport local;
  OpenReport& out = report ? *report : local;
  out = OpenReport{};
  std::unique_ptr<SqlitePrefsStore> store(new SqlitePrefsStore(file, options));

  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  Attempt a = store->Connect();
  if (a.fault == Attempt::Fault::Damaged) {
    std::string moveError;
    fs::path moved = MoveAside(file, kSetAsideMark, &moveError);
    if (moved.empty()) {
      a.Fail(Attempt::Fault::Unavailable,
             fmt::format("{} is damaged ({}) and cannot be moved aside ({})", file.string(), a.why, moveError));
    } else {
      spdlog::error("Preferences: {} is damaged ({}); moved it untouched to {} and starting with empty preferences",
                    file.string(), a.why, moved.string());
      out.recovered = true;
      out.movedAsidePath = moved.string();
      out.reason = a.why;
      a = store->Connect();
      if (a.fault == Attempt::Fault::Damaged) a.fault = Attempt::Fault::Unavailable;
    }
  }
  if (a.fault == Attempt::Fault::Unavailable) {
    out.unavailable = true;
    if (!out.recovered) out.reason = a.why;
    spdlog::error("Preferences: {}; playing on with preferences in memory and retrying the writes", a.why);
    if (!a.loaded && !out.recovered && Exists(file)) {
      a.loaded = ReadOnlyLoad(file, options.vfs, &a.values, &a.skippedRows);
      if (a.loaded) spdlog::info("Preferences: read {} keys from {} without writing", a.values.Keys().size(),
                                 file.string());
      else spdlog::error("Preferences: cannot read {} either; it stays untouched for a later start", file.string());
    }
    store->incomplete_ = !a.loaded && !out.recovered && Exists(file);
    store->problem_ = a.why;
    store->lastAttempt_ = SteadySeconds();
  }
  store->Adopt(std::move(a));
  for (const fs::path& p : SetAsideFiles(file)) {
    MemoryPrefsStore probe;
    bool skipped = false;
    if (ReadOnlyLoad(p, options.vfs, &probe, &skipped) && !probe.Keys().empty()) {
      out.restorable = p.string();
      spdlog::info("Preferences: {} is a sound earlier save that can be brought back", p.string());
      break;
    }
  }
  return store;
}

// Checks first, writes last: nothing touches a file that fails a check.
SqlitePrefsStore::Attempt SqlitePrefsStore::Connect(bool forQuit) {
  Attempt a;
  bool unreadable = false;
  if (std::string problem = HeaderProblem(file_, &unreadable); !problem.empty())
    return std::move(a.Fail(Attempt::Fault::Damaged, file_.string() + " " + problem));
  if (unreadable) return std::move(a.Fail(Attempt::Fault::Unavailable, "cannot read " + file_.string()));

  int rc = sqlite3_open_v2(file_.c_str(), &a.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, options_.vfs);
  if (rc != SQLITE_OK) return std::move(a.FailRc(rc, "cannot open " + file_.string()));
  sqlite3_extended_result_codes(a.db, 1);
  sqlite3_busy_timeout(a.db, forQuit ? kQuitBusyTimeoutMs : 0);
  // Until the file has passed, closing must not fold its journal into it.
  sqlite3_db_config(a.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  std::string check;
  rc = QueryText(a.db, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) return std::move(a.FailRc(rc, "cannot check " + file_.string()));
  if (check != "ok") return std::move(a.Fail(Attempt::Fault::Damaged, "integrity check failed: " + check));
  std::string problem = SchemaProblem(a.db, &rc);
  if (rc != SQLITE_OK) return std::move(a.FailRc(rc, "cannot read " + file_.string()));
  if (!problem.empty()) return std::move(a.Fail(Attempt::Fault::Damaged, problem));
  std::string tables;
  rc = QueryText(a.db, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs'", &tables);
  if (rc == SQLITE_OK && tables == "1") rc = LoadRows(a.db, file_, &a.values, &a.skippedRows);
  if (rc != SQLITE_OK) return std::move(a.FailRc(rc, "cannot read " + file_.string()));
  a.loaded = true;

  // Only now may the file change.
  if (sqlite3_db_readonly(a.db, "main") == 1)
    return std::move(a.Fail(Attempt::Fault::Unavailable, file_.string() + " is read-only"));
  std::string mode;
  rc = QueryText(a.db, "PRAGMA journal_mode=WAL", &mode);
  if (rc != SQLITE_OK) return std::move(a.FailRc(rc, "cannot prepare " + file_.string()));
  if (mode != "wal")
    spdlog::warn("Preferences: {} stays in journal mode \"{}\" (WAL unavailable here)", file_.string(), mode);
  for (const char* sql : {"PRAGMA synchronous=FULL", kSchema, "BEGIN IMMEDIATE", "ROLLBACK"}) {
    rc = sqlite3_exec(a.db, sql, nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
      return std::move(a.Fail(Attempt::Fault::Unavailable, file_.string() + " is in use by another program"));
    if (rc != SQLITE_OK) return std::move(a.FailRc(rc, "cannot write " + file_.string()));
  }
  sqlite3_db_config(a.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return a;
}

void SqlitePrefsStore::Adopt(Attempt&& a) {
  if (a.loaded) {
    values_ = std::move(a.values);
    incomplete_ = a.skippedRows;
  }
  if (a.fault != Attempt::Fault::None) return;
  std::string error;
  auto stmts = Statements::Prepare(a.db, &error);
  if (!stmts) {
    spdlog::error("Preferences: {}: {}", file_.string(), error);
    problem_ = error;
    return;
  }
  writer_ = std::make_unique<Writer>(std::exchange(a.db, nullptr), std::move(stmts), file_,
                                     options_.writerThread && sqlite3_threadsafe() != 0);
  problem_.clear();
  spdlog::info("Preferences: {} keys from {}", values_.Keys().size(), file_.string());
}

// The file can be reached again: what it holds now, with every key changed
// meanwhile laid over it, becomes the map, and the changes are written.
void SqlitePrefsStore::TryReconnect(bool forQuit) {
  const double now = SteadySeconds();
  if (!forQuit && now - lastAttempt_ < options_.retrySeconds) return;
  lastAttempt_ = now;
  Attempt a = Connect(forQuit);
  if (a.fault == Attempt::Fault::Damaged) {
    // Damaged while we were away: keep it, and write the whole map afresh.
    std::string moveError;
    fs::path moved = MoveAside(file_, kSetAsideMark, &moveError);
    if (moved.empty()) return;
    spdlog::error("Preferences: {} turned out damaged ({}); moved it to {}", file_.string(), a.why, moved.string());
    a = Connect(forQuit);
    pendingDeleteAll_ = true;
    for (const std::string& k : values_.Keys()) MarkPending(k);
  }
  if (a.fault != Attempt::Fault::None) {
    problem_ = a.why;
    return;
  }
  MemoryPrefsStore merged = pendingDeleteAll_ ? MemoryPrefsStore() : std::move(a.values);
  for (const std::string& k : pending_) {
    if (const PrefValue* v = values_.Find(k)) merged.Put(k, *v);
    else merged.DeleteKey(k);
  }
  a.values = std::move(merged);
  a.loaded = true;
  Adopt(std::move(a));
  // The keys changed meanwhile are still pending: the next Save() hands them over.
  if (writer_) spdlog::info("Preferences: {} can be written again", file_.string());
}

bool SqlitePrefsStore::ReadOnly(const fs::path& file, MemoryPrefsStore* values, std::string* error,
                                const Options& options) {
  *values = MemoryPrefsStore();
  if (!Exists(file)) return true;
  bool unreadable = false;
  if (std::string problem = HeaderProblem(file, &unreadable); !problem.empty()) {
    *error = file.string() + " is damaged (" + problem + ")";
    return false;
  }
  std::error_code ec;
  if (!unreadable && fs::file_size(file, ec) == 0 && !ec) return true;
  bool skipped = false;
  if (unreadable || !ReadOnlyLoad(file, options.vfs, values, &skipped)) {
    *error = file.string() + " cannot be read as a sound save (damaged, not a save of this game, or unreadable)";
    return false;
  }
  if (skipped) {
    *error = file.string() + " holds keys that cannot be read (see the log)";
    return false;
  }
  return true;
}

std::vector<fs::path> SqlitePrefsStore::SetAsideFiles(const fs::path& file) {
  std::vector<fs::path> out;
  std::error_code ec;
  const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const std::string prefix = file.filename().string() + kSetAsideMark;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    bool companion = false;
    for (const char* suffix : kCompanions) {
      const std::string s = suffix;
      companion |= name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    }
    if (!companion && e.is_regular_file(ec)) out.push_back(e.path());
  }
  // The timestamp sorts by time; the newest first.
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
  return out;
}

bool SqlitePrefsStore::Restore(const fs::path& setAside, std::string* error) {
  MemoryPrefsStore probe;
  bool skipped = false;
  if (!ReadOnlyLoad(setAside, options_.vfs, &probe, &skipped)) {
    *error = setAside.string() + " is not a sound save";
    return false;
  }
  Flush();
  Disconnect();
  if (Exists(file_)) {
    fs::path current = MoveAside(file_, kSetAsideMark, error);
    if (current.empty()) {
      TryReconnect(true);
      return false;
    }
    spdlog::info("Preferences: the replaced save is kept as {}", current.string());
  }
  if (!MoveWithCompanions(setAside, file_, error)) return false;
  ClearPending();
  pendingDeleteAll_ = false;
  Attempt a = Connect();
  if (a.fault != Attempt::Fault::None) {
    // The file is in place and sound; it will be reached on a later try.
    problem_ = a.why;
    values_ = std::move(probe);
    incomplete_ = skipped;
    return true;
  }
  Adopt(std::move(a));
  spdlog::info("Preferences: brought back {} ({} keys)", setAside.string(), values_.Keys().size());
  return true;
}

// ---------------------------------------------------------------------------
// Writing

// A few keys are found by a scan; a long run of them (an import of a whole
// save) through an index, so that writing n keys stays linear in n.
void SqlitePrefsStore::MarkPending(std::string_view key) {
  constexpr size_t kScanned = 64;
  if (pending_.size() < kScanned) {
    if (std::find(pending_.begin(), pending_.end(), key) == pending_.end()) pending_.emplace_back(key);
    return;
  }
  if (pendingIndex_.empty()) pendingIndex_.insert(pending_.begin(), pending_.end());
  if (pendingIndex_.emplace(key).second) pending_.emplace_back(key);
}

void SqlitePrefsStore::ClearPending() {
  pending_.clear();
  pendingIndex_.clear();
}

void SqlitePrefsStore::Write(std::string_view key, PrefValue v) {
  if (values_.Put(key, std::move(v))) MarkPending(key);
}

void SqlitePrefsStore::DeleteKey(std::string_view key) {
  if (!values_.HasKey(key)) return;
  values_.DeleteKey(key);
  MarkPending(key);
}

// Runs against the table even when the map is empty: rows nobody could
// read must go too.
void SqlitePrefsStore::DeleteAll() {
  values_.DeleteAll();
  incomplete_ = false;
  ClearPending();
  pendingDeleteAll_ = true;
}

void SqlitePrefsStore::Save() {
  if (!writer_) TryReconnect(false);
  if (!writer_) return;
  if (pending_.empty() && !pendingDeleteAll_) {
    writer_->Retry();  // an earlier commit may have failed
    return;
  }
  Changes changes;
  changes.deleteAll = pendingDeleteAll_;
  const uint64_t seq = ++handed_;
  if (pendingDeleteAll_) {
    handedDeleteAll_ = seq;
    handedKeys_.clear();
  }
  for (const std::string& key : pending_) {
    const PrefValue* v = values_.Find(key);
    changes.keys.emplace(key, v ? std::optional<PrefValue>(*v) : std::nullopt);
    handedKeys_.insert_or_assign(key, seq);
  }
  ClearPending();
  pendingDeleteAll_ = false;
  // Keys already on the disk need no tracking (keeps the map small).
  const uint64_t durable = writer_->Durable();
  std::erase_if(handedKeys_, [&](const auto& e) { return e.second <= durable; });
  writer_->Hand(std::move(changes), seq);
}

void SqlitePrefsStore::Flush() {
  Save();
  if (writer_) writer_->Flush(false);
}

bool SqlitePrefsStore::SaveLast() {
  if (!writer_ && (!pending_.empty() || pendingDeleteAll_)) TryReconnect(true);
  Save();
  if (writer_) writer_->Flush(true);
  return AllDurable();
}

bool SqlitePrefsStore::AllDurable() const {
  return pending_.empty() && !pendingDeleteAll_ && (handed_ == 0 || Durable() >= handed_);
}

uint64_t SqlitePrefsStore::Durable() const { return writer_ ? writer_->Durable() : 0; }

std::string SqlitePrefsStore::Problem() const { return writer_ ? writer_->Problem() : problem_; }

std::vector<std::string> SqlitePrefsStore::Unsaved() const {
  std::vector<std::string> keys = pending_;
  const uint64_t durable = Durable();
  for (const auto& [key, seq] : handedKeys_)
    if (seq > durable && std::find(pending_.begin(), pending_.end(), key) == pending_.end()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Whatever the writer had not brought to the disk goes back to pending, so
// that a later connection writes it.
void SqlitePrefsStore::Disconnect() {
  if (!writer_) return;
  const uint64_t durable = writer_->Durable();
  writer_.reset();
  if (handedDeleteAll_ > durable) pendingDeleteAll_ = true;
  for (const auto& [key, seq] : handedKeys_)
    if (seq > durable) MarkPending(key);
  handedKeys_.clear();
  handed_ = handedDeleteAll_ = 0;
}

}  // namespace yishou
