/*
 * Carries the preferences store out to a checksummed JSON document and back in. Export builds the
 * document and Parse checks one; both rely on Checksum, so they must hash the same form of the
 * keys object. ImportFile reads, parses, opens the store, writes a backup and only then calls
 * Apply, which wipes the store; a failure at an earlier step returns before that. Both
 * command-line calls write files through WriteFile.
 */
#include "game/data/SaveTransfer.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/assets/JsonLimits.h"

namespace yishou {

namespace {

// These words are part of the file format: ParseValue compares against the same three, so a
// renamed one makes existing saves unreadable.
const char* KindName(PrefKind k) { return k == PrefKind::Int ? "int" : k == PrefKind::Float ? "float" : "text"; }

// JSON has no NaN or infinity; they travel as words.
nlohmann::json FloatJson(float f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  // Widening to double is exact: 0.1f is written as 0.10000000149011612, which rounds back to the
  // same float.
  return double(f);
}

}  // namespace

// Hashes the compact dump, whose object keys come out sorted, so the indentation and key order of
// the file on disk do not affect the result.
std::string SaveTransfer::Checksum(const nlohmann::json& keys) {
  uint64_t h = 1469598103934665603ull;
  // Unsigned, because a negative char would sign-extend and flip the upper bits of the hash for
  // bytes from 128 up.
  for (unsigned char c : keys.dump()) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Sixteen zero-padded digits and the terminating zero.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

namespace {

// Writes `out` only once the checks for its kind have passed; on failure `error` names the key.
bool ParseValue(const std::string& key, const nlohmann::json& e, PrefValue* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = "key \"" + key + "\": " + why;
    return false;
  };
  // The order matters: reading a missing member of a const object is undefined, and taking a
  // string from another type throws.
  if (!e.is_object() || !e.contains("kind") || !e.contains("value") || !e["kind"].is_string())
    return fail("needs \"kind\" and \"value\"");
  const std::string kind = e["kind"].get<std::string>();
  const nlohmann::json& v = e["value"];
  if (kind == "int") {
    // The test is on the JSON type, so 3.0 is refused although it is whole.
    if (!v.is_number_integer()) return fail("an int value must be a whole number");
    const auto n = JsonInt32(v);
    // 2147483648, one past the largest int, is refused here instead of wrapping to a negative
    // value.
    if (!n) return fail("an int value must fit 32 bits, not " + v.dump());
    *out = *n;
  } else if (kind == "float") {
    // An export writes a stored NaN or infinity as a word; such a value
    // stops play (a beast at NaN never moves again), so it does not come in.
    if (v.is_string()) {
      const std::string w = v.get<std::string>();
      if (w == "nan" || w == "inf" || w == "-inf")
        return fail("the float value \"" + w + "\" is not a finite number; the game cannot play with it");
      return fail("a float value must be a number");
    }
    // Whole numbers pass too: 5 is a valid float value.
    if (!v.is_number()) return fail("a float value must be a number");
    // A double can exceed the float range: 1e39 is a valid JSON number but is refused.
    const auto f = JsonFiniteFloat(v);
    if (!f) return fail("a float value must fit a float, not " + v.dump());
    *out = *f;
  } else if (kind == "text") {
    if (!v.is_string()) return fail("a text value must be a string");
    // Counts bytes, not characters: 1048576 bytes hold 349525 Chinese characters of three bytes
    // each.
    if (v.get_ref<const std::string&>().size() > SaveTransfer::kMaxTextBytes) return fail("the text is too long");
    *out = v.get<std::string>();
  } else {
    // An unknown kind fails the import, so no key is dropped silently.
    return fail("unknown kind \"" + kind + "\" (int, float or text)");
  }
  return true;
}

std::string Stamp() {
  std::time_t t = std::time(nullptr);
  char s[32];
  std::strftime(s, sizeof s, "%Y%m%d-%H%M%S", std::localtime(&t));
  return s;
}

// "prefs-before-import-<time>.json", or "-2", "-3"... when an import in the
// same second already left one: a backup never replaces another.
std::filesystem::path BackupPath(const std::filesystem::path& dir) {
  const std::string stem = "prefs-before-import-" + Stamp();
  std::filesystem::path p = dir / (stem + ".json");
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link also counts as a taken name.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(p, ec)); ++n)
    p = dir / (stem + "-" + std::to_string(n) + ".json");
  return p;
}

// An imported file is at most this large and this deep (kind and value
// under each key); both are checked before anything else, the checksum too.
constexpr JsonLimits kSaveLimits{size_t(64) << 20, 8, SaveTransfer::kMaxKeys + 16};

bool WriteFile(const std::filesystem::path& file, const std::string& text, std::string* error) {
  // Written beside and renamed, so a crash never leaves half a save file.
  const std::filesystem::path tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // The flush brings a write error such as a full disk to light here; the destructor would close
    // the file without reporting it. The block ends before the rename so that the file is closed
    // by then.
    if (!(out << text) || !out.flush()) {
      *error = "cannot write " + tmp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    *error = "cannot write " + file.string() + ": " + ec.message();
    // The message is already built, so `ec` can be reused and a failed removal ignored.
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

nlohmann::json SaveTransfer::Export(const PrefsStore& store) {
  // Starts as an object so that an empty store gives {} and not null, which Parse would refuse.
  nlohmann::json keys = nlohmann::json::object();
  for (const std::string& k : store.Keys()) {
    const auto kind = store.KindOf(k);
    if (!kind) continue;
    nlohmann::json value;
    if (*kind == PrefKind::Int) value = store.GetInt(k);
    else if (*kind == PrefKind::Float) value = FloatJson(store.GetFloat(k));
    else value = store.GetString(k);
    keys[k] = {{"kind", KindName(*kind)}, {"value", value}};
  }
  // The checksum covers the keys alone, not the format or version.
  return {{"format", kFormat}, {"version", kVersion}, {"checksum", Checksum(keys)}, {"keys", keys}};
}

// `entries` is cleared first and filled only after the last check, so a failure never hands back
// part of a save.
bool SaveTransfer::Parse(const std::string& text, std::vector<Entry>* entries, std::string* error) {
  entries->clear();
  std::string problem;
  const nlohmann::json doc = ParseJsonLimited(text, &problem, kSaveLimits);
  // An empty `problem` means success. The prefix test picks out syntax errors, the usual sign of a
  // truncated file.
  if (!problem.empty()) {
    *error = problem.rfind("not valid JSON", 0) == 0 ? "not a save file (cut short?): " + problem
                                                      : "not a save file: " + problem;
    return false;
  }
  if (!doc.is_object() || !doc.contains("format") || !doc["format"].is_string() || doc["format"] != kFormat) {
    *error = std::string("not a save file (its \"format\" is not \"") + kFormat + "\")";
    return false;
  }
  if (!doc.contains("version") || !doc["version"].is_number_integer()) {
    *error = "the save file has no version";
    return false;
  }
  const auto version = JsonInt32(doc["version"]);
  // Tested before the checksum, so a newer save is reported as newer and not as damaged. A version
  // too large for 32 bits also lands here, which makes the dereference below valid.
  if (!version || *version > kVersion) {
    *error = "the save file is from a newer version of the game (format " + doc["version"].dump() +
             ", this one reads up to " + std::to_string(kVersion) + ")";
    return false;
  }
  if (*version < 1) {
    *error = "the save file's version " + doc["version"].dump() + " is not one the game wrote";
    return false;
  }
  if (!doc.contains("keys") || !doc["keys"].is_object()) {
    *error = "the save file has no \"keys\"";
    return false;
  }
  const nlohmann::json& keys = doc["keys"];
  if (keys.size() > kMaxKeys) {
    *error = "the save file holds too many keys";
    return false;
  }
  // Recomputed from the parsed keys, so reformatting the file does no harm but changing a value
  // does.
  if (!doc.contains("checksum") || !doc["checksum"].is_string() || doc["checksum"].get<std::string>() != Checksum(keys)) {
    *error = "the save file's checksum does not match its keys (edited or damaged)";
    return false;
  }
  std::vector<Entry> out;
  out.reserve(keys.size());
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it.key().empty()) {
      *error = "an empty key";
      return false;
    }
    // The 0 is a placeholder that ParseValue overwrites.
    Entry e{it.key(), 0};
    if (!ParseValue(it.key(), it.value(), &e.value, error)) return false;
    out.push_back(std::move(e));
  }
  *entries = std::move(out);
  return true;
}

// Deleting first keeps keys that are absent from the import from surviving out of the old save.
void SaveTransfer::Apply(PrefsStore& store, const std::vector<Entry>& entries) {
  store.DeleteAll();
  for (const Entry& e : entries) {
    if (const int* i = std::get_if<int>(&e.value)) store.SetInt(e.key, *i);
    else if (const float* f = std::get_if<float>(&e.value)) store.SetFloat(e.key, *f);
    else store.SetString(e.key, std::get<std::string>(e.value));
  }
  store.Flush();  // the caller reads Problem() next
}

int SaveTransfer::ExportFile(const std::filesystem::path& storeFile, const std::filesystem::path& file,
                             std::ostream& out, std::ostream& err) {
  // Read only: an export never moves, creates or locks the store, and a
  // damaged one is refused rather than exported as an empty save.
  MemoryPrefsStore store;
  std::string why;
  if (!SqlitePrefsStore::ReadOnly(storeFile, &store, &why)) {
    err << "yishou: export refused, nothing written: " << why
        << "; the file is left as it is (the game sets a damaged save aside when it starts)\n";
    return 2;
  }
  const nlohmann::json doc = Export(store);
  // Only a warning, but it matters: a single such key makes Parse refuse the whole file.
  for (const auto& [key, entry] : doc["keys"].items())
    if (entry["value"].is_string() && entry["kind"] == "float")
      err << "yishou: export: key \"" << key << "\" holds " << entry["value"].get<std::string>()
          << ", which an import refuses\n";
  if (!WriteFile(file, doc.dump(2) + "\n", &why)) {
    err << "yishou: export: " << why << "\n";
    return 2;
  }
  out << "yishou: exported " << store.Keys().size() << " keys to " << file.string() << "\n";
  return 0;
}

int SaveTransfer::ImportFile(const std::filesystem::path& storeFile, const std::filesystem::path& file,
                             std::ostream& out, std::ostream& err) {
  std::string text, why;
  if (!ReadFileLimited(file, kSaveLimits.maxBytes, &text, &why)) {
    err << "yishou: import refused, nothing changed: " << file.string() << ": " << why << "\n";
    return 2;
  }
  std::vector<Entry> entries;
  // Parsed before the store is opened, so a bad file cannot cause a damaged store to be moved
  // aside.
  if (!Parse(text, &entries, &why)) {
    err << "yishou: import refused, nothing changed: " << file.string() << ": " << why << "\n";
    return 2;
  }
  SqlitePrefsStore::OpenReport report;
  auto store = SqlitePrefsStore::Open(storeFile, &report);
  if (report.recovered) err << "yishou: import: the damaged save was moved aside untouched to " << report.movedAsidePath << "\n";
  if (!store->Persistent()) {
    err << "yishou: import refused, nothing changed: the save store cannot be written now (" << store->Problem() << ")\n";
    return 2;
  }
  const std::filesystem::path backup = BackupPath(storeFile.parent_path());
  // Must come before Apply, which deletes what is being saved here. The backup is an ordinary
  // export that ImportFile can read back, unless it holds a NaN or infinite float.
  if (!WriteFile(backup, Export(*store).dump(2) + "\n", &why)) {
    err << "yishou: import refused, nothing changed: no backup of the current save could be written (" << why << ")\n";
    return 2;
  }
  Apply(*store, entries);
  // Apply returns nothing, so the store's problem text is the only sign of a failed commit.
  if (!store->Problem().empty()) {
    // The commit failed (a full disk, say): the file still holds the old save.
    err << "yishou: import failed, nothing changed: the save store cannot be written (" << store->Problem() << ")\n";
    return 2;
  }
  out << "yishou: imported " << entries.size() << " keys from " << file.string() << "; the previous save is in "
      << backup.string() << "\n";
  return 0;
}

}  // namespace yishou
