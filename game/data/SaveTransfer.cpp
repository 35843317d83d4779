/*
 * Converts a preferences store to a JSON save document and back. Export tags each value with its
 * kind and adds a checksum of the keys. Parse tests format, version, keys, checksum and count,
 * then each entry, and hands out typed entries only when all pass; Apply writes them. ImportFile
 * depends on its order: parse, open the store, check it is writable, write a backup, and only then
 * apply. Both exports and backups go through WriteFile.
 */
#include "game/data/SaveTransfer.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

namespace yishou {

namespace {

// Export writes these words and ParseValue matches them letter for letter, so changing one makes
// existing save files unreadable.
const char* KindName(PrefKind k) { return k == PrefKind::Int ? "int" : k == PrefKind::Float ? "float" : "text"; }

// JSON has no NaN or infinity; they travel as words.
nlohmann::json FloatJson(float f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  // A finite float is exact as a double, so it comes back unchanged: 0.1f is written as
  // 0.10000000149011612.
  return double(f);
}

}  // namespace

// Hashes the compact dump, not the file's own text, so indentation in the file does not matter.
// The JSON object keeps its keys sorted, which gives Export and Parse the same bytes for the same
// entries.
std::string SaveTransfer::Checksum(const nlohmann::json& keys) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : keys.dump()) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

namespace {

// Writes *out only when the entry passes; each refusal goes through fail, which puts the key's
// name before the reason.
bool ParseValue(const std::string& key, const nlohmann::json& e, PrefValue* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = "key \"" + key + "\": " + why;
    return false;
  };
  // The contains tests come first because operator[] on a const JSON object is undefined for a
  // missing key.
  if (!e.is_object() || !e.contains("kind") || !e.contains("value") || !e["kind"].is_string())
    return fail("needs \"kind\" and \"value\"");
  const std::string kind = e["kind"].get<std::string>();
  const nlohmann::json& v = e["value"];
  if (kind == "int") {
    if (!v.is_number_integer()) return fail("an int value must be a whole number");
    // Read as 64 bits so that the range test comes before the narrowing: 2147483647 passes,
    // 2147483648 is refused.
    const auto n = v.get<int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
      return fail("an int value must fit 32 bits");
    *out = int(n);
  } else if (kind == "float") {
    if (v.is_string()) {
      const std::string w = v.get<std::string>();
      if (w == "nan") *out = std::numeric_limits<float>::quiet_NaN();
      else if (w == "inf") *out = std::numeric_limits<float>::infinity();
      else if (w == "-inf") *out = -std::numeric_limits<float>::infinity();
      else return fail("a float value must be a number, \"nan\", \"inf\" or \"-inf\"");
    } else if (v.is_number()) {
      const double d = v.get<double>();
      // Tested as a double because converting an out-of-range value to float is undefined; 1e39 is
      // refused here.
      if (std::abs(d) > double(std::numeric_limits<float>::max())) return fail("a float value must fit a float");
      *out = float(d);
    } else {
      return fail("a float value must be a number");
    }
  } else if (kind == "text") {
    if (!v.is_string()) return fail("a text value must be a string");
    // Counts bytes, not characters; exactly 1048576 bytes still pass.
    if (v.get_ref<const std::string&>().size() > SaveTransfer::kMaxTextBytes) return fail("the text is too long");
    *out = v.get<std::string>();
  } else {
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

bool WriteFile(const std::filesystem::path& file, const std::string& text, std::string* error) {
  // Written beside and renamed, so a crash never leaves half a save file.
  const std::filesystem::path tmp = file.string() + ".tmp";
  {
    // The block closes the stream before the rename, and the explicit flush brings a failed write
    // to light while it can still be reported.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) {
      *error = "cannot write " + tmp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    *error = "cannot write " + file.string() + ": " + ec.message();
    // The message is built before this call because remove overwrites ec.
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

nlohmann::json SaveTransfer::Export(const PrefsStore& store) {
  // Starts as an object so that an empty store exports {} and not null, which Parse would refuse.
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
  return {{"format", kFormat}, {"version", kVersion}, {"checksum", Checksum(keys)}, {"keys", keys}};
}

// *entries is cleared at the start and filled only after the last check, so a refusal never leaves
// part of a save in it.
bool SaveTransfer::Parse(const std::string& text, std::vector<Entry>* entries, std::string* error) {
  entries->clear();
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    *error = "not a save file (not valid JSON; cut short?)";
    return false;
  }
  if (!doc.is_object() || doc.value("format", "") != kFormat) {
    *error = std::string("not a save file (its \"format\" is not \"") + kFormat + "\")";
    return false;
  }
  if (!doc.contains("version") || !doc["version"].is_number_integer()) {
    *error = "the save file has no version";
    return false;
  }
  // Tested before the keys so that a newer file with another layout is reported as newer, not as
  // damaged.
  if (doc["version"].get<int64_t>() > kVersion) {
    *error = "the save file is from a newer version of the game (format " + std::to_string(doc["version"].get<int64_t>()) +
             ", this one reads up to " + std::to_string(kVersion) + ")";
    return false;
  }
  if (!doc.contains("keys") || !doc["keys"].is_object()) {
    *error = "the save file has no \"keys\"";
    return false;
  }
  const nlohmann::json& keys = doc["keys"];
  if (!doc.contains("checksum") || !doc["checksum"].is_string() || doc["checksum"].get<std::string>() != Checksum(keys)) {
    *error = "the save file's checksum does not match its keys (edited or damaged)";
    return false;
  }
  if (keys.size() > kMaxKeys) {
    *error = "the save file holds too many keys";
    return false;
  }
  std::vector<Entry> out;
  out.reserve(keys.size());
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it.key().empty()) {
      *error = "an empty key";
      return false;
    }
    Entry e{it.key(), 0};
    if (!ParseValue(it.key(), it.value(), &e.value, error)) return false;
    out.push_back(std::move(e));
  }
  *entries = std::move(out);
  return true;
}

// Deleting first means that keys missing from entries are gone afterwards; an empty list empties
// the store.
void SaveTransfer::Apply(PrefsStore& store, const std::vector<Entry>& entries) {
  store.DeleteAll();
  for (const Entry& e : entries) {
    if (const int* i = std::get_if<int>(&e.value)) store.SetInt(e.key, *i);
    else if (const float* f = std::get_if<float>(&e.value)) store.SetFloat(e.key, *f);
    else store.SetString(e.key, std::get<std::string>(e.value));
  }
  store.Save();
}

int SaveTransfer::ExportFile(const std::filesystem::path& storeFile, const std::filesystem::path& file,
                             std::ostream& out, std::ostream& err) {
  auto store = SqlitePrefsStore::Open(storeFile);
  std::string why;
  if (!WriteFile(file, Export(*store).dump(2) + "\n", &why)) {
    err << "yishou: export: " << why << "\n";
    return 2;
  }
  out << "yishou: exported " << store->Keys().size() << " keys to " << file.string() << "\n";
  return 0;
}

int SaveTransfer::ImportFile(const std::filesystem::path& storeFile, const std::filesystem::path& file,
                             std::ostream& out, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "yishou: import: cannot open " << file.string() << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<Entry> entries;
  std::string why;
  // Parsed before the store is opened, so a refused file never touches it. An empty file arrives
  // here as an empty string and fails as invalid JSON.
  if (!Parse(text.str(), &entries, &why)) {
    err << "yishou: import refused, nothing changed: " << file.string() << ": " << why << "\n";
    return 2;
  }
  auto store = SqlitePrefsStore::Open(storeFile);
  if (!store->Persistent()) {
    err << "yishou: import refused, nothing changed: the save store cannot be written now (" << store->Problem() << ")\n";
    return 2;
  }
  const std::filesystem::path backup = storeFile.parent_path() / ("prefs-before-import-" + Stamp() + ".json");
  // The backup has the same format as an export, and it must be written before Apply deletes the
  // current keys.
  if (!WriteFile(backup, Export(*store).dump(2) + "\n", &why)) {
    err << "yishou: import refused, nothing changed: no backup of the current save could be written (" << why << ")\n";
    return 2;
  }
  Apply(*store, entries);
  out << "yishou: imported " << entries.size() << " keys from " << file.string() << "; the previous save is in "
      << backup.string() << "\n";
  return 0;
}

}  // namespace yishou
