// Preferences store: the game's only persistent state, a flat map from text
// keys to one value each (32-bit int, 32-bit float or text).
//
// Every store keeps its values in memory, so a read is a map look-up and
// never touches the disk. The product store, SqlitePrefsStore, also sends
// each write into an open SQLite transaction; Save() commits it durably.
//
// Rules every store follows:
//  - A key holds one value of one kind. Writing a key with another kind
//    replaces the old value and its kind.
//  - Reading a key of another kind returns the caller's default (logged once
//    per key, since it means two callers disagree about a key).
//  - Keys() is sorted by byte order, for dumps and diffs.
//
// SqlitePrefsStore specifics:
//  - One table `prefs(key TEXT PRIMARY KEY, kind INTEGER, value)`; kind is
//    0 int, 1 float, 2 text; floats are stored as REAL (NaN comes back from
//    SQL as NULL and is read back as NaN). Statements are prepared once and
//    take keys and values as bound parameters only.
//  - WAL journal, synchronous=FULL, so a Save() that returned survives a
//    crash or power loss. The first write after a Save() opens the next
//    transaction (BEGIN IMMEDIATE); a write equal to the stored value is
//    skipped. The destructor saves whatever is still open (quit).
//  - Open() runs `PRAGMA quick_check`. A file that is not a database, is
//    damaged, has a foreign `prefs` table or cannot be opened is renamed to
//    `<name>.broken-<YYYYmmdd-HHMMSS>` (its -wal/-shm move with it, so they
//    are never replayed into the fresh file), logged with the new path, and
//    an empty store is created in its place: report->recovered = true.
//  - A folder that cannot be created or written (or a file another program
//    holds locked) gives a working store that lives only in memory for this
//    session: Persistent() is false, report->reason says progress will not be
//    kept, and an error is logged. Nothing on disk is touched in that case.
//  - A write or commit that fails (disk full, locked) is logged; the values
//    stay in memory and every key touched since the last good commit is
//    written again at the next Save(), so a passing problem loses nothing.
//  - Single-threaded: one store per file and process, used from the main
//    thread.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace yishou {

enum class PrefKind { Int, Float, Text };

// Index order matches PrefKind.
using PrefValue = std::variant<int, float, std::string>;

class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  virtual int GetInt(std::string_view key, int def = 0) const = 0;
  virtual float GetFloat(std::string_view key, float def = 0.f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view def = {}) const = 0;
  virtual void SetInt(std::string_view key, int v) = 0;
  virtual void SetFloat(std::string_view key, float v) = 0;
  virtual void SetString(std::string_view key, std::string_view v) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  virtual void Save() = 0;  // durable commit of everything written so far
  virtual std::vector<std::string> Keys() const = 0;  // sorted; for dumps
  virtual std::optional<PrefKind> KindOf(std::string_view key) const = 0;
};

// The in-memory map; the store of tests and the cache in front of SQLite.
class MemoryPrefsStore : public PrefsStore {
 public:
  int GetInt(std::string_view key, int def = 0) const override;
  float GetFloat(std::string_view key, float def = 0.f) const override;
  std::string GetString(std::string_view key, std::string_view def = {}) const override;
  void SetInt(std::string_view key, int v) override { Put(key, v); }
  void SetFloat(std::string_view key, float v) override { Put(key, v); }
  void SetString(std::string_view key, std::string_view v) override { Put(key, std::string(v)); }
  bool HasKey(std::string_view key) const override { return Find(key) != nullptr; }
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override { values_.clear(); }
  void Save() override {}
  std::vector<std::string> Keys() const override;
  std::optional<PrefKind> KindOf(std::string_view key) const override;

  const PrefValue* Find(std::string_view key) const;
  // Returns false when the key already held exactly this value and kind.
  bool Put(std::string_view key, PrefValue v);

 private:
  template <typename T>
  const T* FindAs(std::string_view key) const;

  std::map<std::string, PrefValue, std::less<>> values_;
  mutable std::set<std::string, std::less<>> kindMismatchLogged_;
};

class SqlitePrefsStore : public PrefsStore {
 public:
  struct OpenReport {
    bool recovered = false;      // the old file was moved aside; the store starts empty
    std::string movedAsidePath;  // where it went
    std::string reason;          // why it was moved, or why nothing will be kept
  };
  // Never returns null and never throws: the worst case is a session-only store.
  static std::unique_ptr<SqlitePrefsStore> Open(const std::filesystem::path& file,
                                                OpenReport* report = nullptr);
  ~SqlitePrefsStore() override;
  SqlitePrefsStore(const SqlitePrefsStore&) = delete;
  SqlitePrefsStore& operator=(const SqlitePrefsStore&) = delete;

  int GetInt(std::string_view key, int def = 0) const override { return values_.GetInt(key, def); }
  float GetFloat(std::string_view key, float def = 0.f) const override { return values_.GetFloat(key, def); }
  std::string GetString(std::string_view key, std::string_view def = {}) const override {
    return values_.GetString(key, def);
  }
  void SetInt(std::string_view key, int v) override { Write(key, v); }
  void SetFloat(std::string_view key, float v) override { Write(key, v); }
  void SetString(std::string_view key, std::string_view v) override { Write(key, std::string(v)); }
  bool HasKey(std::string_view key) const override { return values_.HasKey(key); }
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  void Save() override;
  std::vector<std::string> Keys() const override { return values_.Keys(); }
  std::optional<PrefKind> KindOf(std::string_view key) const override { return values_.KindOf(key); }

  bool Persistent() const { return persistent_; }   // false: session-only (memory)
  const std::filesystem::path& File() const { return file_; }

 private:
  struct Statements;
  SqlitePrefsStore(sqlite3* db, std::filesystem::path file, bool persistent);
  static std::unique_ptr<SqlitePrefsStore> Connect(const std::filesystem::path& file, std::string* error,
                                                   bool* busy);
  static std::unique_ptr<SqlitePrefsStore> SessionOnly(const std::filesystem::path& file,
                                                       const std::string& reason, OpenReport* report);
  bool Prepare(std::string* error);
  bool Load(std::string* error);
  void Write(std::string_view key, PrefValue v);
  bool Begin();
  bool Upsert(std::string_view key, const PrefValue& v);
  bool Remove(std::string_view key);
  bool ClearTable();
  bool Replay();
  void Abandon(const char* what);

  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> stmts_;
  std::filesystem::path file_;
  bool persistent_ = true;
  MemoryPrefsStore values_;
  bool inTransaction_ = false;
  // Since the last good commit: keys touched and whether everything was
  // erased first. Lets a failed transaction be rebuilt from values_.
  std::set<std::string, std::less<>> pending_;
  bool pendingDeleteAll_ = false;
  bool replayNeeded_ = false;
};

// $XDG_DATA_HOME/yishou, or ~/.local/share/yishou.
std::filesystem::path DefaultDataDir();

// Process-wide facade the game calls. Main thread only. Install(nullptr)
// saves and drops the current store (call it at quit so the last writes are
// committed while logging still works).
struct PlayerPrefs {
  static void Install(std::unique_ptr<PrefsStore> store);  // replaces; the old one is Save()d first
  // Falls back to a MemoryPrefsStore, with one warning, if nothing was installed.
  static PrefsStore& Store();
  static int GetInt(std::string_view key, int def = 0) { return Store().GetInt(key, def); }
  static float GetFloat(std::string_view key, float def = 0.f) { return Store().GetFloat(key, def); }
  static std::string GetString(std::string_view key, std::string_view def = {}) {
    return Store().GetString(key, def);
  }
  static void SetInt(std::string_view key, int v) { Store().SetInt(key, v); }
  static void SetFloat(std::string_view key, float v) { Store().SetFloat(key, v); }
  static void SetString(std::string_view key, std::string_view v) { Store().SetString(key, v); }
  static bool HasKey(std::string_view key) { return Store().HasKey(key); }
  static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
  static void DeleteAll() { Store().DeleteAll(); }
  static void Save() { Store().Save(); }
};

}  // namespace yishou
