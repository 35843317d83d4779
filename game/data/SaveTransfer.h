// Saves as files a player can carry: the whole preferences store as one
// self-describing JSON document (format name, version, every key with its
// kind and value, and a checksum of the entries), and back. An import is
// checked whole before anything is written; a bad, truncated, edited or
// newer file is refused and the store stays as it was. The store an import
// replaces is first exported beside it as a backup.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/prefs/Prefs.h"

namespace yishou {

struct SaveTransfer {
  static constexpr const char* kFormat = "yishou-save";
  static constexpr int kVersion = 1;
  static constexpr size_t kMaxKeys = 100000;
  static constexpr size_t kMaxTextBytes = 1 << 20;

  struct Entry {
    std::string key;
    PrefValue value;
  };

  static nlohmann::json Export(const PrefsStore& store);
  // FNV-1a over the entries' canonical text: it catches a file cut short or
  // edited by hand (not a secret: anybody can recompute it on purpose).
  static std::string Checksum(const nlohmann::json& keys);
  // The entries of a document, or an empty result with `error` saying what
  // is wrong and where.
  static bool Parse(const std::string& text, std::vector<Entry>* entries, std::string* error);
  // Replaces everything in the store with `entries` and commits.
  static void Apply(PrefsStore& store, const std::vector<Entry>& entries);

  // The command-line front: messages on `out`/`err`; returns the exit code
  // (0 done, 2 refused or failed).
  static int ExportFile(const std::filesystem::path& store, const std::filesystem::path& file, std::ostream& out,
                        std::ostream& err);
  static int ImportFile(const std::filesystem::path& store, const std::filesystem::path& file, std::ostream& out,
                        std::ostream& err);
};

}  // namespace yishou
