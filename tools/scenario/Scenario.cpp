#include "tools/scenario/Scenario.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>

#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"

namespace yishou {
namespace {
struct State {
  std::map<std::string, Scenario::Command> commands;
  std::vector<std::pair<std::string, Scenario::DumpField>> fields;  // in registration order
};
State& S() {
  static State s;
  return s;
}

// A scenario line is one short command: a megabyte is far more than any
// needs, and none nests more than a few levels.
constexpr JsonLimits kLineLimits{size_t(1) << 20, 16, 4096};

std::string Shortest(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

std::string Number(const nlohmann::json& a, const char* key, double lo, double hi, double* out) {
  if (!a.contains(key)) return std::string("missing \"") + key + "\"";
  if (!a[key].is_number()) return std::string("\"") + key + "\" must be a number";
  double v = a[key].get<double>();
  if (!std::isfinite(v) || v < lo || v > hi)
    return std::string("\"") + key + "\" out of range [" + Shortest(lo) + ", " + Shortest(hi) + "]";
  *out = v;
  return {};
}

// A whole number in [lo, hi]; 2.5 or 2.0 are refused rather than truncated.
std::string Whole(const nlohmann::json& a, const char* key, int64_t lo, int64_t hi, int64_t* out) {
  if (!a.contains(key)) return std::string("missing \"") + key + "\"";
  const nlohmann::json& v = a[key];
  if (!v.is_number_integer()) return std::string("\"") + key + "\" must be a whole number";
  // Above INT64_MAX the number only fits unsigned; it is out of range either way.
  const bool huge = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX);
  const int64_t n = huge ? INT64_MAX : v.get<int64_t>();
  if (huge || n < lo || n > hi)
    return std::string("\"") + key + "\" out of range [" + std::to_string(lo) + ", " + std::to_string(hi) + "]";
  *out = n;
  return {};
}

// Every field of a prefs line is checked before any is written, so a line
// refused for its last field has changed nothing.
std::string ApplyPrefs(const nlohmann::json& a) {
  struct Entry {
    std::string key;
    PrefValue value;
  };
  std::vector<Entry> entries;
  for (auto& [field, value] : a.items()) {
    if (field == "cmd") continue;
    if (field != "int" && field != "float" && field != "text")
      return "unknown field \"" + field + "\" (int, float or text)";
    if (!value.is_object()) return "\"" + field + "\" must be an object of key: value";
    for (auto& [k, v] : value.items()) {
      if (field == "int") {
        int64_t n = 0;
        const nlohmann::json one = {{k, v}};
        if (auto p = Whole(one, k.c_str(), INT32_MIN, INT32_MAX, &n); !p.empty()) return "int " + p;
        entries.push_back({k, int(n)});
      } else if (field == "float") {
        double d = 0;
        const nlohmann::json one = {{k, v}};
        if (auto p = Number(one, k.c_str(), -FLT_MAX, FLT_MAX, &d); !p.empty()) return "float " + p;
        entries.push_back({k, float(d)});
      } else {
        if (!v.is_string()) return "text \"" + k + "\" must be a text";
        entries.push_back({k, v.get<std::string>()});
      }
    }
  }
  PlayerPrefs::Batch batch;
  for (const Entry& e : entries) {
    if (const int* i = std::get_if<int>(&e.value)) PlayerPrefs::SetInt(e.key, *i);
    else if (const float* f = std::get_if<float>(&e.value)) PlayerPrefs::SetFloat(e.key, *f);
    else PlayerPrefs::SetString(e.key, std::get<std::string>(e.value));
  }
  PlayerPrefs::Save();
  return {};
}

nlohmann::json PrefsAsJson() {
  nlohmann::json o = nlohmann::json::object();
  PrefsStore& s = PlayerPrefs::Store();
  for (const std::string& k : s.Keys()) {
    switch (s.KindOf(k).value_or(PrefKind::Int)) {
      case PrefKind::Int: o[k] = s.GetInt(k); break;
      case PrefKind::Float: o[k] = s.GetFloat(k); break;
      case PrefKind::Text: o[k] = s.GetString(k); break;
    }
  }
  return o;
}
}  // namespace

void Scenario::AddCommand(const std::string& name, Command cmd) { S().commands[name] = std::move(cmd); }

void Scenario::AddDumpField(const std::string& name, DumpField field) {
  for (auto& f : S().fields)
    if (f.first == name) { f.second = std::move(field); return; }
  S().fields.emplace_back(name, std::move(field));
}

nlohmann::json Scenario::Dump() {
  nlohmann::json o = nlohmann::json::object();
  for (auto& [name, field] : S().fields) o[name] = field();
  return o;
}

namespace {
// One frame; a content fault found in it (a loader that throws while the
// world spawns, say) ends the run cleanly instead of escaping to the top.
bool TickOrStop(double dt) {
  if (!Content::Failure().empty()) return false;
  try {
    Runtime::Tick(dt);
  } catch (const ContentError&) {
    // Its constructor recorded it as the run's failure.
  } catch (const std::exception& e) {
    Content::Fail(std::string("unexpected error in a frame: ") + e.what());
  }
  return Content::Failure().empty();
}
}  // namespace

void Scenario::AdvanceFrames(int count) {
  for (int i = 0; i < count && TickOrStop(frameTime); ++i) {
  }
}

void Scenario::AdvanceSeconds(double seconds) {
  // Game time: with a time scale below 1 more frames are needed. While a
  // panel holds the world still, real time passes instead, as it would for
  // a player who waits with the panel open.
  double passed = 0;
  int guard = 0;
  while (passed + 1e-9 < seconds && guard++ < 10'000'000) {
    const double t0 = Time::time, u0 = Time::unscaledTime;
    if (!TickOrStop(frameTime)) break;
    const double dt = Time::time - t0;
    passed += dt > 0 ? dt : Time::unscaledTime - u0;
  }
}

std::string Scenario::Execute(const nlohmann::json& line, std::ostream& out) {
  if (!line.is_object()) return "expected a JSON object";
  if (!line.contains("cmd") || !line["cmd"].is_string()) return "missing \"cmd\"";
  std::string name = line["cmd"].get<std::string>();
  auto it = S().commands.find(name);
  if (it == S().commands.end()) return "unknown command \"" + name + "\"";
  if (name == "dump") {
    out << Dump().dump() << '\n';
    out.flush();
    return {};
  }
  return it->second(line);
}

int Scenario::Run(std::istream& in, std::ostream& out, std::ostream& err) {
  std::string text;
  int lineNo = 0;
  bool tooLong = false;
  while (GetLineLimited(in, &text, kLineLimits.maxBytes, &tooLong)) {
    ++lineNo;
    if (tooLong) {
      err << "script line " << lineNo << ": longer than " << kLineLimits.maxBytes << " bytes" << std::endl;
      return 2;
    }
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::string problem;
    nlohmann::json line = ParseJsonLimited(text, &problem, kLineLimits);
    if (problem.empty()) problem = Execute(line, out);
    if (!problem.empty()) {
      // A refused line is quoted, but never more than a screenful of it.
      err << "script line " << lineNo << ": " << problem << ": " << text.substr(0, 300)
          << (text.size() > 300 ? "..." : "") << std::endl;
      return 2;
    }
    // Bad content found while the line ran (a world file, a model): a clean stop.
    if (!Content::Failure().empty()) {
      err << "script line " << lineNo << ": bad content: " << Content::Failure() << std::endl;
      return 2;
    }
  }
  return 0;
}

void Scenario::InstallCoreCommands() {
  AddCommand("advance", [](const nlohmann::json& a) {
    double s = 0;
    if (auto p = Number(a, "seconds", 0, 86400, &s); !p.empty()) return p;
    AdvanceSeconds(s);
    return std::string();
  });
  AddCommand("frames", [](const nlohmann::json& a) {
    int64_t n = 0;
    if (auto p = Whole(a, "count", 0, 10'000'000, &n); !p.empty()) return p;
    AdvanceFrames(int(n));
    return std::string();
  });
  AddCommand("prefs", ApplyPrefs);
  AddCommand("dump", [](const nlohmann::json&) { return std::string(); });
  AddCommand("load", [](const nlohmann::json& a) {
    int64_t idx = 0;
    if (auto p = Whole(a, "scene", 0, 2, &idx); !p.empty()) return p;
    if (!SceneManager::HasScene(int(idx))) return std::string("no scene ") + std::to_string(idx);
    SceneManager::LoadSceneAsync(int(idx));
    AdvanceFrames(1);
    return std::string();
  });
  AddDumpField("scene", [] { return SceneManager::activeSceneIndex(); });
  AddDumpField("time", [] { return Time::time; });
  AddDumpField("frame", [] { return Time::frameCount; });
  AddDumpField("prefs", [] { return PrefsAsJson(); });
}

void Scenario::Clear() {
  S().commands.clear();
  S().fields.clear();
}

}  // namespace yishou
