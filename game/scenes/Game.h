// Putting the game together: the preferences store, the content tables and
// the three scenes by build index. The front ends in
// app/ call Boot once, then run the frame loop.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace yishou {

struct GameOptions {
  std::filesystem::path dataDir;     // empty: the default data folder
  std::filesystem::path contentDir;  // empty: found next to the program
  uint64_t seed = 1;
  bool headless = false;
  bool memoryStore = false;          // tests: nothing touches the disk
  std::function<std::unique_ptr<class PrefsStore>()> makeStore;  // tests: a store of their own (one that fails)
  std::string lang;  // "zh" or "en"; empty: the language the player last chose
  // The front end's back ends; null render and silent audio when empty.
  std::function<void()> installRenderer;
  std::function<void()> installAudio;
  // The host bridge; when empty, headless runs get the scripted host that
  // scenarios answer, and windowed runs keep the silent default.
  std::function<void()> installHost;
  // The front end's tools (the scenario vocabulary, the host test scene),
  // which live above the game; none when empty.
  std::function<void()> installTools;
};

struct Game {
  // Returns an empty text when the game is ready, or why it cannot start
  // (bad content names file, entry and field); the app exits with code 2.
  static std::string Boot(const GameOptions& options);
  // Commits the store and tears every scene down.
  static void Shutdown();
  static const GameOptions& options();
  // Set when the store had to be replaced, cannot be written now, or a
  // set-aside save can be brought back; shown to the player once.
  static inline std::string storeNotice;
  static inline std::string restorableSave;  // the set-aside save offered back, or empty
  // Puts a "RestoreSaveBtn" beside the menu's store notice when a save can be brought back.
  static void OfferSetAsideSave();
};

}  // namespace yishou
