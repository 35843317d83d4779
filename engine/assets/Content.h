// Content loading: JSON files under the content folder, validated as they
// are read. Every problem is reported as a ContentError whose message names
// the file, the entry and the field, so that whoever edits the data knows
// what to fix; the app turns it into a clean stop (exit code 2) at start-up.
#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace yishou {

// Constructing one also records it as the run's content failure (below).
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string entry, std::string field, std::string problem);
  std::string file, entry, field, problem;
};

struct Content {
  // The folder: --content (SetDir), else Locate($YISHOU_CONTENT, this executable).
  static const std::filesystem::path& Dir();
  // `env` when set; else <exe>/../../share/yishou when it holds the content
  // (an installed or unpacked game); else, for an executable inside the build
  // tree of a developer build, the source tree's content/; else "content".
  static std::filesystem::path Locate(const char* env, const std::filesystem::path& exe);
  static void SetDir(std::filesystem::path dir);
  // Parses content/<relative> within JsonLimits (size, depth, entries);
  // throws ContentError on a missing, malformed or oversized file.
  static nlohmann::json LoadJson(const std::string& relative);

  // A fault found by a loader that reports rather than throws (models,
  // sounds, sprites, the world when it loads): the first one is kept, and
  // the front ends stop cleanly with it (exit code 2) at the next frame.
  static void Fail(const std::string& message);
  static const std::string& Failure();  // empty while all content is sound
  static void ClearFailure();           // tests
};

// Reads fields of one entry with messages that say where a fault is.
class Fields {
 public:
  Fields(const nlohmann::json& obj, std::string file, std::string entry);
  const nlohmann::json& json() const { return obj_; }
  bool Has(const char* field) const { return obj_.is_object() && obj_.contains(field); }
  float Float(const char* field) const;
  float Float(const char* field, float def) const;
  float FloatIn(const char* field, float lo, float hi) const;
  int Int(const char* field) const;
  int Int(const char* field, int def) const;
  int IntIn(const char* field, int lo, int hi) const;
  bool Bool(const char* field, bool def) const;
  std::string Text(const char* field) const;
  std::string Text(const char* field, const std::string& def) const;
  const nlohmann::json& Array(const char* field) const;
  const nlohmann::json& Object(const char* field) const;
  // A [x, y, z] array of numbers.
  std::array<float, 3> Vec3(const char* field) const;
  [[noreturn]] void Fail(const char* field, const std::string& problem) const;
  Fields Child(const nlohmann::json& obj, const std::string& entry) const { return Fields(obj, file_, entry); }
  const std::string& file() const { return file_; }
  const std::string& entry() const { return entry_; }

 private:
  const nlohmann::json& Get(const char* field) const;
  const nlohmann::json& obj_;
  std::string file_, entry_;
};

}  // namespace yishou
