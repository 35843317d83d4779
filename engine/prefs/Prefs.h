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
//  - WAL journal, synchronous=FULL. Writes go to the map and a list of
//    changed keys; Save() hands what changed to the store's writer thread
//    and returns at once (the fsync costs milliseconds: never on a frame).
//    The writer commits hand-overs in order, each in one transaction, and
//    folds those that wait behind a commit into one: the file always holds
//    the state of some whole Save(), never a torn or reordered one, and a
//    crash loses at most what was handed over since the last commit that
//    finished. Flush() waits until everything handed over has been tried;
//    the destructor (quit) flushes. A write equal to the stored value is
//    skipped.
//  - A row whose stored SQLite type differs from its kind is read by these
//    conversions: an int from an integral REAL or a decimal TEXT within the
//    32-bit range, a float from an INTEGER or a numeric TEXT within float
//    range, a text from an INTEGER or REAL (its decimal form). Any other row
//    (BLOB, out of range, unknown kind) is reported, left in the file as it
//    is, and makes Incomplete() true, so nobody mistakes the store for empty.
//  - Open() tells two failures apart:
//    * damaged: not a database (including a short or foreign header), fails
//      `PRAGMA quick_check`, or holds tables that are not ours. The file is
//      checked before anything writes to it, renamed untouched to
//      `<name>.broken-<YYYYmmdd-HHMMSS>` (its -wal/-shm move with it, so they
//      are never replayed into the fresh file), and an empty store takes its
//      place: report->recovered = true.
//    * cannot open now: I/O error, full disk, a lock held by another
//      program, a read-only file or folder. The file is never moved; what it
//      holds is read if at all possible (read-only), play goes on in memory
//      (Persistent() false, report->unavailable), and each Save() retries
//      (at most once a second) until the file can be written; then every key
//      changed meanwhile is written over what the file holds.
//    An empty file (a start that failed before writing) is a fresh store.
//  - report->restorable names the newest set-aside file that is a sound
//    store holding keys; Restore() brings it back in place of the current file.
//  - Every lock wait is zero: a file held by another program makes a write
//    fail at once and be retried later, never stall a frame. Only the last
//    save at quit waits up to a second.
//  - A commit that fails is logged; the values stay in memory and every key
//    touched since the last good commit is written again at the next Save(),
//    so a passing problem loses nothing. Problem() says what is wrong while
//    it lasts (as of the writer's last try: Flush() first to know).
//  - One store per file and process, called from the main thread only; the
//    writer thread touches nothing but its own connection and hand-overs.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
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
  virtual void Save() = 0;  // durable commit of everything written so far (may finish in the background)
  // Save(), and return once the commit has been tried (quit, scene change,
  // an import: callers that read Problem() or end the process next).
  virtual void Flush() { Save(); }
  virtual std::vector<std::string> Keys() const = 0;  // sorted; for dumps
  virtual std::optional<PrefKind> KindOf(std::string_view key) const = 0;
  // True when the store may hold more than it shows (rows it could not read,
  // or a file it could not read at all): it must not be taken for empty.
  virtual bool Incomplete() const { return false; }
  // Why writes do not reach the disk now (a full disk, a lock...); empty
  // while they do. The game shows it to the player while it lasts.
  virtual std::string Problem() const { return {}; }
  // Keys changed since the last save that reached the disk, sorted: what
  // would be lost if the game ended now.
  virtual std::vector<std::string> Unsaved() const { return {}; }
  // The last try at quit (a lock held elsewhere is waited for a moment).
  // True when everything reached the disk.
  virtual bool SaveLast() {
    Save();
    return Problem().empty();
  }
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

struct SqlitePrefsOptions {
  const char* vfs = nullptr;  // SQLite VFS name (tests inject failures through one)
  double retrySeconds = 1.0;  // least time between attempts to reach an unavailable file
  // Commit on a writer thread (false: inside Save(), on the caller's thread;
  // also the fallback when SQLite was built without threads).
  bool writerThread = true;
};

class SqlitePrefsStore : public PrefsStore {
 public:
  struct OpenReport {
    bool recovered = false;      // damaged: the old file was moved aside; the store starts empty
    bool unavailable = false;    // cannot be written now: in memory, writes retried at each Save()
    std::string movedAsidePath;  // where a damaged file went
    std::string reason;          // why it was moved, or why it cannot be written now
    std::string restorable;      // newest set-aside save that can be brought back, or empty
  };
  using Options = SqlitePrefsOptions;
  // Never returns null and never throws: the worst case is a session-only store.
  static std::unique_ptr<SqlitePrefsStore> Open(const std::filesystem::path& file, OpenReport* report = nullptr,
                                                const Options& options = {});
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
  void Flush() override;
  std::vector<std::string> Keys() const override { return values_.Keys(); }
  std::optional<PrefKind> KindOf(std::string_view key) const override { return values_.KindOf(key); }
  bool Incomplete() const override { return incomplete_; }

  bool Persistent() const { return writer_ != nullptr; }  // false: in memory until the file can be reached
  std::string Problem() const override;  // empty while saves reach the file
  std::vector<std::string> Unsaved() const override;
  bool SaveLast() override;
  // Hand-overs so far, and the last of them known to be on the disk (each
  // Save() that found changes is one). For tests and benches.
  uint64_t Handed() const { return handed_; }
  uint64_t Durable() const;
  const std::filesystem::path& File() const { return file_; }
  // What `file` holds, read without writing, creating, locking or moving
  // anything (an export reads this way). A missing file reads as empty.
  // False, with *error naming the file and the fault, when it is damaged,
  // not ours, or holds rows that cannot be read.
  static bool ReadOnly(const std::filesystem::path& file, MemoryPrefsStore* values, std::string* error,
                       const Options& options = {});
  // Files set aside beside `file` (newest first).
  static std::vector<std::filesystem::path> SetAsideFiles(const std::filesystem::path& file);
  // Puts a set-aside save back in place of the current file, which is set
  // aside in turn (nothing is deleted), and reloads. False, with *error, when
  // the set-aside file is not a sound store or the swap fails.
  bool Restore(const std::filesystem::path& setAside, std::string* error);

 private:
  struct Statements;
  struct Attempt;
  class Writer;
  SqlitePrefsStore(std::filesystem::path file, Options options);
  Attempt Connect(bool forQuit = false);
  void Adopt(Attempt&& a);
  void Write(std::string_view key, PrefValue v);
  void Disconnect();
  void TryReconnect(bool forQuit);
  void MarkPending(std::string_view key);
  void ClearPending();
  bool AllDurable() const;

  std::unique_ptr<Writer> writer_;  // owns the connection while the file can be written
  std::filesystem::path file_;
  Options options_;
  MemoryPrefsStore values_;
  bool incomplete_ = false;
  // Since the last hand-over: keys touched and whether everything was
  // erased first. A vector, cleared at each hand-over with its capacity
  // kept: a burst of writes to the same few keys allocates nothing.
  std::vector<std::string> pending_;
  std::unordered_set<std::string> pendingIndex_;  // the same keys, once there are many
  bool pendingDeleteAll_ = false;
  // Keys handed over, with the hand-over that last carried each: those
  // past the writer's durable one are what a crash now would lose.
  std::map<std::string, uint64_t, std::less<>> handedKeys_;
  uint64_t handed_ = 0;
  uint64_t handedDeleteAll_ = 0;  // the last hand-over that erased everything
  double lastAttempt_ = 0;  // steady-clock seconds of the last reconnect attempt
  std::string problem_;     // why the file cannot be reached (no writer)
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
  static void Save();
  static void Flush();  // Save() and wait for the commit (scene changes); held inside a batch like Save()
  static bool Incomplete() { return Store().Incomplete(); }

  // Holds Save() calls back while it lives: the outermost batch ends with
  // one durable commit of every write made inside it (a burst of stat
  // writes is one commit, not one per key). Nothing returns to the player
  // in between, so nothing reported as saved is lost to a kill.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
  };
};

}  // namespace yishou
