// A SQLite VFS over the default one that fails on request, for the store's
// failure cases: a full disk, I/O errors, a lock held elsewhere, a
// read-only file, a folder that cannot be opened. Register once, then set
// the switches; open the store with Options{.vfs = FaultVfs::kName}.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace yishou::test {

struct FaultVfs {
  static constexpr const char* kName = "yishou-fault";
  // What fails (SQLite codes; 0: works). Atomic: the store's writer thread
  // reads them while a test sets them.
  static inline std::atomic<int> writeError = 0;  // every write: SQLITE_FULL, SQLITE_IOERR_WRITE
  static inline std::atomic<int> readError = 0;   // every read of the main database: SQLITE_IOERR_READ
  static inline std::atomic<int> openError = 0;   // opening any file: SQLITE_CANTOPEN, SQLITE_PERM
  static inline std::atomic<bool> readOnly = false;  // the database opens read-only
  static inline std::atomic<int> writes = 0;         // writes that reached the disk

  static void Reset() {
    writeError = readError = openError = 0;
    readOnly = false;
    writes = 0;
  }

  static void Register() {
    static bool done = false;
    if (done) return;
    done = true;
    Base() = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs vfs = *Base();
    vfs.zName = kName;
    vfs.szOsFile = int(sizeof(File)) + Base()->szOsFile;
    vfs.xOpen = Open;
    sqlite3_vfs_register(&vfs, 0);
  }

 private:
  struct File {
    sqlite3_file base;  // our methods
    bool mainDb;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static sqlite3_vfs*& Base() {
    static sqlite3_vfs* base = nullptr;
    return base;
  }
  static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    File* f = Of(file);
    f->base.pMethods = nullptr;
    if (openError) return openError.load();
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    if (readOnly && f->mainDb) flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    int rc = Base()->xOpen(Base(), name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    static sqlite3_io_methods methods = [] {
      sqlite3_io_methods m{};
      return m;
    }();
    methods = *f->real()->pMethods;
    methods.xClose = [](sqlite3_file* p) {
      int rc = Of(p)->real()->pMethods->xClose(Of(p)->real());
      return rc;
    };
    methods.xRead = [](sqlite3_file* p, void* buf, int n, sqlite3_int64 off) {
      if (readError && Of(p)->mainDb) return readError.load();
      return Of(p)->real()->pMethods->xRead(Of(p)->real(), buf, n, off);
    };
    methods.xWrite = [](sqlite3_file* p, const void* buf, int n, sqlite3_int64 off) {
      if (writeError) return writeError.load();
      ++writes;
      return Of(p)->real()->pMethods->xWrite(Of(p)->real(), buf, n, off);
    };
    methods.xTruncate = [](sqlite3_file* p, sqlite3_int64 size) {
      if (writeError) return writeError.load();
      return Of(p)->real()->pMethods->xTruncate(Of(p)->real(), size);
    };
    methods.xSync = [](sqlite3_file* p, int flags) { return Of(p)->real()->pMethods->xSync(Of(p)->real(), flags); };
    methods.xFileSize = [](sqlite3_file* p, sqlite3_int64* size) {
      return Of(p)->real()->pMethods->xFileSize(Of(p)->real(), size);
    };
    methods.xLock = [](sqlite3_file* p, int level) { return Of(p)->real()->pMethods->xLock(Of(p)->real(), level); };
    methods.xUnlock = [](sqlite3_file* p, int level) { return Of(p)->real()->pMethods->xUnlock(Of(p)->real(), level); };
    methods.xCheckReservedLock = [](sqlite3_file* p, int* out) {
      return Of(p)->real()->pMethods->xCheckReservedLock(Of(p)->real(), out);
    };
    methods.xFileControl = [](sqlite3_file* p, int op, void* arg) {
      return Of(p)->real()->pMethods->xFileControl(Of(p)->real(), op, arg);
    };
    methods.xSectorSize = [](sqlite3_file* p) { return Of(p)->real()->pMethods->xSectorSize(Of(p)->real()); };
    methods.xDeviceCharacteristics = [](sqlite3_file* p) {
      return Of(p)->real()->pMethods->xDeviceCharacteristics(Of(p)->real());
    };
    methods.xShmMap = [](sqlite3_file* p, int pg, int sz, int extend, void volatile** out) {
      if (openError) return openError.load();
      return Of(p)->real()->pMethods->xShmMap(Of(p)->real(), pg, sz, extend, out);
    };
    methods.xShmLock = [](sqlite3_file* p, int off, int n, int flags) {
      return Of(p)->real()->pMethods->xShmLock(Of(p)->real(), off, n, flags);
    };
    methods.xShmBarrier = [](sqlite3_file* p) { Of(p)->real()->pMethods->xShmBarrier(Of(p)->real()); };
    methods.xShmUnmap = [](sqlite3_file* p, int del) { return Of(p)->real()->pMethods->xShmUnmap(Of(p)->real(), del); };
    methods.xFetch = nullptr;
    methods.xUnfetch = nullptr;
    if (methods.iVersion > 2) methods.iVersion = 2;  // no memory mapping: every read goes through xRead
    f->base.pMethods = &methods;
    return SQLITE_OK;
  }
};

}  // namespace yishou::test
