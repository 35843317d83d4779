/*
 * Compares each key of a JSON entry with the names its loader knows and fails on the first
 * stranger.
 */
#include "game/data/ContentTypes.h"

namespace yishou {

void RejectUnknownFields(const Fields& f, std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : f.json().items()) {
    bool ok = false;
    for (auto k : known) ok = ok || k == key;
    if (!ok) f.Fail(key.c_str(), "unknown field (misspelt?)");
  }
}

}  // namespace yishou
