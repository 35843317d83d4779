// MemoryPrefsStore: the key -> value map every store reads from.
#include <bit>
#include <cstdint>

#include <spdlog/spdlog.h>

#include "engine/prefs/Prefs.h"

namespace yishou {
namespace {

// Keeps preferences in an ordered map from key to a typed value. The typed getters go through
// FindAs, which yields a pointer only when the stored kind is the one asked for, so a missing key
// and a wrong kind both end in the caller's default. Put reports whether anything changed, which
// lets SqlitePrefsStore skip writing equal values.
const char* KindName(PrefKind kind) {
  switch (kind) {
    case PrefKind::Int: return "int";
    case PrefKind::Float: return "float";
    case PrefKind::Text: return "text";
  }
  return "?";
}

// The cast relies on matching order: a float sits at index 1, and PrefKind::Float is 1.
PrefKind KindOfValue(const PrefValue& v) { return static_cast<PrefKind>(v.index()); }

// Floats compare by bits so that NaN, -0 and 0 count as the values they are.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  // Int 1 and float 1.0f differ here, so Put replaces the value and its kind.
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

template <typename T>
constexpr PrefKind kKindOf = PrefKind::Text;
template <>
constexpr PrefKind kKindOf<int> = PrefKind::Int;
template <>
constexpr PrefKind kKindOf<float> = PrefKind::Float;

}  // namespace

// The pointer aims into the map: deleting the key leaves it dangling, and a Put on that key
// changes what it points at.
const PrefValue* MemoryPrefsStore::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

bool MemoryPrefsStore::Put(std::string_view key, PrefValue v) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(v));
    return true;
  }
  if (SameValue(it->second, v)) return false;
  it->second = std::move(v);
  return true;
}

// A kind mismatch means two callers disagree about a key; say so once per
// key rather than every frame, and hand back the caller's default.
template <typename T>
const T* MemoryPrefsStore::FindAs(std::string_view key) const {
  const PrefValue* v = Find(key);
  if (!v) return nullptr;
  if (const T* p = std::get_if<T>(v)) return p;
  // Deleting or rewriting the key does not clear this set, so a later mismatch on it stays silent.
  if (kindMismatchLogged_.emplace(key).second)
    spdlog::warn("Preferences: key \"{}\" holds a {} but was read as {}; the default is returned", key,
                 KindName(KindOfValue(*v)), KindName(kKindOf<T>));
  return nullptr;
}

int MemoryPrefsStore::GetInt(std::string_view key, int def) const {
  const int* p = FindAs<int>(key);
  return p ? *p : def;
}

float MemoryPrefsStore::GetFloat(std::string_view key, float def) const {
  const float* p = FindAs<float>(key);
  return p ? *p : def;
}

std::string MemoryPrefsStore::GetString(std::string_view key, std::string_view def) const {
  const std::string* p = FindAs<std::string>(key);
  return p ? *p : std::string(def);
}

void MemoryPrefsStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

std::vector<std::string> MemoryPrefsStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  // The map iterates in std::less order, so the list comes out sorted without a sort step.
  for (const auto& [key, value] : values_) keys.push_back(key);
  return keys;
}

std::optional<PrefKind> MemoryPrefsStore::KindOf(std::string_view key) const {
  const PrefValue* v = Find(key);
  if (!v) return std::nullopt;
  return KindOfValue(*v);
}

}  // namespace yishou
