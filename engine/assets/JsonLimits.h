// Reading outside input with limits, so that a mutated or hostile file
// stops with a clear message instead of exhausting the stack (every later
// copy, comparison or dump of a JSON value recurses once per level), the
// memory (a /dev/zero never ends) or start-up time. Every reader of outside
// input goes through these: content files, scenario lines, imported saves,
// the controls file, translations. Each check is linear in the input, so the
// size cap is also the time cap. Header-only, so that every loader (tables,
// models, sounds, sprites, animation, terrain, input) shares it without a link.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace yishou {

struct JsonLimits {
  size_t maxBytes = size_t(4) << 20;  // the largest content file is a few kilobytes
  int maxDepth = 32;                 // content nests 9 deep at most
  size_t maxEntries = 4096;          // entries of one array or object
};

// Counts what a document holds without building it: a first pass that
// stops at the first level or entry too many. (nlohmann's parser callback
// cannot do this job: after every member it rescans its whole object for
// discarded values, so a wide object took time quadratic in its size.)
class JsonShapeCheck : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit JsonShapeCheck(const JsonLimits& lim) : lim_(lim) {}
  std::string problem;

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    problem = std::string("not valid JSON: ") + e.what();
    return false;
  }

 private:
  bool Value() {
    if (counts_.empty() || ++counts_.back() <= lim_.maxEntries) return true;
    problem = "more than " + std::to_string(lim_.maxEntries) + " entries in one array or object";
    return false;
  }
  bool Open() {
    if (!Value()) return false;
    if (counts_.size() + 1 > size_t(lim_.maxDepth)) {
      problem = "nested more than " + std::to_string(lim_.maxDepth) + " levels deep";
      return false;
    }
    counts_.push_back(0);
    return true;
  }
  bool Close() {
    if (!counts_.empty()) counts_.pop_back();
    return true;
  }
  const JsonLimits& lim_;
  std::vector<size_t> counts_;  // entries so far of each open array or object
};

// Parses text; on any fault returns a discarded value and sets *error (which
// says what and where: the byte offset for syntax, the limit otherwise).
// The shape is checked first, so nothing deep or huge is ever built.
inline nlohmann::json ParseJsonLimited(const std::string& text, std::string* error, const JsonLimits& lim = {},
                                       bool ignoreComments = false) {
  using json = nlohmann::json;
  error->clear();
  if (text.size() > lim.maxBytes) {
    *error = "file too large (" + std::to_string(text.size()) + " bytes, at most " + std::to_string(lim.maxBytes) + ")";
    return json(json::value_t::discarded);
  }
  JsonShapeCheck check(lim);
  bool ok = false;
  try {
    ok = json::sax_parse(text, &check, json::input_format_t::json, /*strict=*/true, ignoreComments);
  } catch (const json::exception& e) {
    check.problem = std::string("not valid JSON: ") + e.what();
  }
  if (!ok || !check.problem.empty()) {
    *error = check.problem.empty() ? "not valid JSON" : check.problem;
    return json(json::value_t::discarded);
  }
  try {
    return json::parse(text, nullptr, /*allow_exceptions=*/true, ignoreComments);
  } catch (const json::exception& e) {
    *error = std::string("not valid JSON: ") + e.what();
    return json(json::value_t::discarded);
  }
}

// Reads a whole regular file of at most maxBytes. A folder, a device or a
// pipe is refused before a byte is read (a folder "opens" as an empty file,
// a device may never end).
inline bool ReadFileLimited(const std::filesystem::path& file, size_t maxBytes, std::string* text,
                            std::string* error) {
  text->clear();
  std::error_code ec;
  const auto st = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(st)) {
    *error = file.string() + " cannot be opened (missing or unreadable)";
    return false;
  }
  if (std::filesystem::is_directory(st)) {
    *error = file.string() + " is a folder, not a file";
    return false;
  }
  if (!std::filesystem::is_regular_file(st)) {
    *error = file.string() + " is not a regular file";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "cannot open " + file.string();
    return false;
  }
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text->append(buf, size_t(in.gcount()));
    if (text->size() > maxBytes) {
      *error = "file too large (more than " + std::to_string(maxBytes) + " bytes)";
      text->clear();
      return false;
    }
  }
  if (in.bad()) {
    *error = "cannot read " + file.string();
    return false;
  }
  error->clear();
  return true;
}

// One line of at most maxBytes, without its '\n'; false at the end of the
// input. A longer line sets *tooLong and stops there (the caller refuses it;
// nothing more is read, so an endless line costs maxBytes and no more).
inline bool GetLineLimited(std::istream& in, std::string* line, size_t maxBytes, bool* tooLong) {
  line->clear();
  *tooLong = false;
  std::streambuf* sb = in.rdbuf();
  if (!in || !sb) return false;
  for (;;) {
    const int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return !line->empty();
    }
    if (c == '\n') return true;
    if (line->size() >= maxBytes) {
      *tooLong = true;
      return true;
    }
    line->push_back(char(c));
  }
}

// A JSON whole number within the 32-bit range (2^64-1 does not read as -1).
inline std::optional<int> JsonInt32(const nlohmann::json& v) {
  if (!v.is_number_integer()) return std::nullopt;
  if (v.is_number_unsigned())
    return v.get<uint64_t>() <= uint64_t(std::numeric_limits<int>::max()) ? std::optional<int>(int(v.get<uint64_t>()))
                                                                          : std::nullopt;
  const int64_t n = v.get<int64_t>();
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
  return int(n);
}

// A JSON number that is finite and fits a float ("3E33333" parses as infinity).
inline std::optional<float> JsonFiniteFloat(const nlohmann::json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) return std::nullopt;
  return float(d);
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

// A file read and parsed within the limits; a discarded value and *error
// (which names the problem, not the file) when anything is wrong.
inline nlohmann::json ParseJsonFile(const std::filesystem::path& file, std::string* error, const JsonLimits& lim = {},
                                    bool ignoreComments = false) {
  std::string text;
  if (!ReadFileLimited(file, lim.maxBytes, &text, error)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return ParseJsonLimited(text, error, lim, ignoreComments);
}

}  // namespace yishou
