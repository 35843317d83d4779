// PlayerPrefs facade over the installed store, and the default data folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/prefs/Prefs.h"

namespace yishou {
namespace {

// The store saves itself when the process exits normally.
struct Slot {
  std::unique_ptr<PrefsStore> store;
  bool warnedEmpty = false;
  int batchDepth = 0;
  bool saveHeld = false;   // a Save() arrived inside a batch
  bool flushHeld = false;  // and a Flush()
  ~Slot() {
    if (store) store->Flush();
  }
};

Slot& TheSlot() {
  // Touch spdlog's registry first so that it is built before, and therefore
  // torn down after, the slot: the last save may still want to log.
  static Slot slot = (spdlog::default_logger_raw(), Slot{});
  return slot;
}

}  // namespace

void PlayerPrefs::Install(std::unique_ptr<PrefsStore> store) {
  Slot& slot = TheSlot();
  if (slot.store) slot.store->Flush();
  slot.store = std::move(store);
}

PrefsStore& PlayerPrefs::Store() {
  Slot& slot = TheSlot();
  if (!slot.store) {
    if (!slot.warnedEmpty) {
      spdlog::warn("Preferences: no store installed; using an in-memory store, nothing will be kept");
      slot.warnedEmpty = true;
    }
    slot.store = std::make_unique<MemoryPrefsStore>();
  }
  return *slot.store;
}

void PlayerPrefs::Save() {
  Slot& slot = TheSlot();
  if (slot.batchDepth > 0) {
    slot.saveHeld = true;
    return;
  }
  Store().Save();
}

void PlayerPrefs::Flush() {
  Slot& slot = TheSlot();
  if (slot.batchDepth > 0) {
    slot.saveHeld = slot.flushHeld = true;
    return;
  }
  Store().Flush();
}

PlayerPrefs::Batch::Batch() { ++TheSlot().batchDepth; }

PlayerPrefs::Batch::~Batch() {
  Slot& slot = TheSlot();
  if (--slot.batchDepth > 0 || !slot.saveHeld) return;
  slot.saveHeld = false;
  if (std::exchange(slot.flushHeld, false)) Store().Flush();
  else Store().Save();
}

std::filesystem::path DefaultDataDir() {
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute())
    return std::filesystem::path(xdg) / "yishou";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "yishou";
  std::error_code ec;
  auto here = std::filesystem::current_path(ec);
  spdlog::warn("Preferences: no home folder found; keeping data under {}", (here / "yishou-data").string());
  return here / "yishou-data";
}

}  // namespace yishou
