/*
 * Finds the content folder, loads JSON from it and reads typed fields out of JSON objects. Dir
 * settles the folder on first use, LoadJson resolves names against it, and Fields then checks
 * presence, type and range as each value is asked for. Every problem ends in a ContentError, whose
 * constructor also records the message through Content::Fail, so a caught error still leaves a
 * trace in Failure. The folder and the failure text are process-wide statics, with no locking
 * here.
 */
#include "engine/assets/Content.h"

#include <climits>

#include "engine/assets/JsonLimits.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace yishou {

// Empty parts drop out of the message: file "a.json", entry "3", field "hp", problem "missing"
// gives a.json: entry 3: field "hp": missing. The base is built first, so it copies the strings
// before the members move them.
ContentError::ContentError(std::string f, std::string e, std::string fld, std::string p)
    : std::runtime_error(f + (e.empty() ? "" : ": entry " + e) + (fld.empty() ? "" : ": field \"" + fld + "\"") + ": " + p),
      file(std::move(f)), entry(std::move(e)), field(std::move(fld)), problem(std::move(p)) {
  // Whoever catches it to log and carry on, the run still stops cleanly.
  Content::Fail(what());
}

namespace {
std::filesystem::path& DirRef() {
  static std::filesystem::path dir;
  return dir;
}
std::filesystem::path OwnExecutable() {
  char buf[4096];
  // readlink adds no terminator, so the string is built from the returned length. On failure the
  // path is empty, and Locate then skips both tests that need it.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::filesystem::path(std::string(buf, size_t(n))) : std::filesystem::path();
}
#if defined(YISHOU_SOURCE_DIR) && defined(YISHOU_BINARY_DIR)
// Compares whole path components without touching the disk: /a/b2 relative to /a/b is ../b2, so it
// is outside, though a plain prefix test would accept it. The folder itself gives "." and counts
// as within.
bool IsWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}
#endif
}  // namespace

std::filesystem::path Content::Locate(const char* env, const std::filesystem::path& exe) {
  if (env && *env) return env;
  // Installed: <prefix>/bin/yishou beside <prefix>/share/yishou, wherever the
  // prefix was unpacked (the symlinks to the binary are already resolved).
  if (!exe.empty()) {
    const auto installed = exe.parent_path().parent_path() / "share" / "yishou";
    std::error_code ec;
    // With the error_code overload, a lookup error counts as not installed instead of throwing.
    if (std::filesystem::exists(installed / "PlayerTable.json", ec)) return installed;
  }
#if defined(YISHOU_SOURCE_DIR) && defined(YISHOU_BINARY_DIR)
  // A developer's build tree reads the source tree's content as it is edited.
  if (!exe.empty() && IsWithin(exe, YISHOU_BINARY_DIR)) return std::filesystem::path(YISHOU_SOURCE_DIR) / "content";
#endif
  return "content";
}

const std::filesystem::path& Content::Dir() {
  // An empty path means not yet settled, so a SetDir made earlier wins over the search, and
  // setting an empty path makes the next call search again.
  if (DirRef().empty()) DirRef() = Locate(std::getenv("YISHOU_CONTENT"), OwnExecutable());
  return DirRef();
}
void Content::SetDir(std::filesystem::path dir) { DirRef() = std::move(dir); }

nlohmann::json Content::LoadJson(const std::string& relative) {
  std::string error;
  nlohmann::json j = ParseJsonFile(Dir() / relative, &error);
  if (!error.empty()) throw ContentError(relative, "", "", error);
  return j;
}

namespace {
std::string& FailureRef() {
  static std::string failure;
  return failure;
}
}  // namespace

void Content::Fail(const std::string& message) {
  // Keeps the first failure, since later ones often follow from it; ClearFailure makes room for
  // another.
  if (FailureRef().empty()) FailureRef() = message;
}
const std::string& Content::Failure() { return FailureRef(); }
void Content::ClearFailure() { FailureRef().clear(); }

Fields::Fields(const nlohmann::json& obj, std::string file, std::string entry)
    : obj_(obj), file_(std::move(file)), entry_(std::move(entry)) {
  if (!obj_.is_object()) throw ContentError(file_, entry_, "", "expected an object");
}

void Fields::Fail(const char* field, const std::string& problem) const {
  // Always throws, which is why callers use the value right after their check without a return.
  throw ContentError(file_, entry_, field ? field : "", problem);
}

const nlohmann::json& Fields::Get(const char* field) const {
  auto it = obj_.find(field);
  if (it == obj_.end()) Fail(field, "missing");
  return *it;
}

float Fields::Float(const char* field) const {
  const auto& v = Get(field);
  if (!v.is_number()) Fail(field, "expected a number, found " + v.dump());
  const auto f = JsonFiniteFloat(v);
  if (!f) Fail(field, "not a finite number that fits a float: " + v.dump());
  return *f;
}
// The default covers only an absent field; a present one of the wrong kind still throws.
float Fields::Float(const char* field, float def) const { return Has(field) ? Float(field) : def; }
float Fields::FloatIn(const char* field, float lo, float hi) const {
  // Both bounds are allowed values.
  float f = Float(field);
  if (f < lo || f > hi) Fail(field, "out of range [" + std::to_string(lo) + ", " + std::to_string(hi) + "]: " + std::to_string(f));
  return f;
}

int Fields::Int(const char* field) const {
  const auto& v = Get(field);
  // A number written as 3.0 is parsed as floating point and is refused here.
  if (!v.is_number_integer()) Fail(field, "expected a whole number, found " + v.dump());
  const auto i = JsonInt32(v);
  if (!i) Fail(field, "out of the 32-bit range: " + v.dump());
  return *i;
}
int Fields::Int(const char* field, int def) const { return Has(field) ? Int(field) : def; }
int Fields::IntIn(const char* field, int lo, int hi) const {
  int i = Int(field);
  if (i < lo || i > hi) Fail(field, "out of range [" + std::to_string(lo) + ", " + std::to_string(hi) + "]: " + std::to_string(i));
  return i;
}

bool Fields::Bool(const char* field, bool def) const {
  if (!Has(field)) return def;
  const auto& v = Get(field);
  if (!v.is_boolean()) Fail(field, "expected true or false, found " + v.dump());
  return v.get<bool>();
}

std::string Fields::Text(const char* field) const {
  const auto& v = Get(field);
  if (!v.is_string()) Fail(field, "expected a text, found " + v.dump());
  return v.get<std::string>();
}
std::string Fields::Text(const char* field, const std::string& def) const { return Has(field) ? Text(field) : def; }

// Returns a reference into obj_, not a copy, so it must not outlive that JSON.
const nlohmann::json& Fields::Array(const char* field) const {
  const auto& v = Get(field);
  if (!v.is_array()) Fail(field, "expected an array");
  return v;
}
const nlohmann::json& Fields::Object(const char* field) const {
  const auto& v = Get(field);
  if (!v.is_object()) Fail(field, "expected an object");
  return v;
}

std::array<float, 3> Fields::Vec3(const char* field) const {
  const auto& v = Get(field);
  // The size is checked before any indexing; one bad element then rejects the whole vector.
  if (!v.is_array() || v.size() != 3) Fail(field, "expected [x, y, z]");
  std::array<float, 3> out{};
  for (int i = 0; i < 3; ++i) {
    const auto f = JsonFiniteFloat(v[i]);
    if (!f) Fail(field, "expected [x, y, z] of finite numbers");
    out[i] = *f;
  }
  return out;
}

}  // namespace yishou
