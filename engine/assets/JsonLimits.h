// Parsing a content file with limits, so that a mutated or hostile file
// stops with a clear message instead of exhausting the stack (every later
// copy, comparison or dump of a JSON value recurses once per level) or
// slowing start-up to a crawl. Header-only, so that every loader (tables,
// models, sounds, sprites, animation, terrain) can share it without a link.
#pragma once
#include <istream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace yishou {

struct JsonLimits {
  size_t maxBytes = size_t(4) << 20;  // the largest content file is a few kilobytes
  int maxDepth = 32;                 // content nests 9 deep at most
  size_t maxEntries = 4096;          // entries of one array or object
};

// Parses text; on any fault returns a discarded value and sets *error (which
// says what and where: the byte offset for syntax, the limit otherwise).
inline nlohmann::json ParseJsonLimited(const std::string& text, std::string* error, const JsonLimits& lim = {},
                                       bool ignoreComments = false) {
  using json = nlohmann::json;
  error->clear();
  if (text.size() > lim.maxBytes) {
    *error = "file too large (" + std::to_string(text.size()) + " bytes, at most " + std::to_string(lim.maxBytes) + ")";
    return json(json::value_t::discarded);
  }
  std::vector<size_t> counts;  // entries so far of each open array or object
  bool tooDeep = false, tooMany = false;
  auto count = [&] {
    if (!counts.empty() && ++counts.back() > lim.maxEntries) tooMany = true;
  };
  json::parser_callback_t cb = [&](int depth, json::parse_event_t event, json&) {
    if (tooDeep || tooMany) return false;
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (depth >= lim.maxDepth) {
          tooDeep = true;
          return false;
        }
        counts.push_back(0);
        return true;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!counts.empty()) counts.pop_back();
        count();
        return !tooMany;
      case json::parse_event_t::value:
        count();
        return !tooMany;
      case json::parse_event_t::key: return true;
    }
    return true;
  };
  json j;
  try {
    j = json::parse(text, cb, /*allow_exceptions=*/true, ignoreComments);
  } catch (const json::exception& e) {
    if (!tooDeep && !tooMany) {
      *error = std::string("malformed JSON: ") + e.what();
      return json(json::value_t::discarded);
    }
  }
  if (tooDeep) *error = "nested more than " + std::to_string(lim.maxDepth) + " levels deep";
  else if (tooMany) *error = "more than " + std::to_string(lim.maxEntries) + " entries in one array or object";
  if (!error->empty()) return json(json::value_t::discarded);
  return j;
}

inline nlohmann::json ParseJsonLimited(std::istream& in, std::string* error, const JsonLimits& lim = {},
                                       bool ignoreComments = false) {
  std::string text;
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, size_t(in.gcount()));
    if (text.size() > lim.maxBytes) break;  // no need to read the rest to refuse it
  }
  return ParseJsonLimited(text, error, lim, ignoreComments);
}

}  // namespace yishou
