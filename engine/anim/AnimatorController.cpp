// Controller files: parse, check every field (collecting all messages rather
// than stopping at the first, so one pass fixes a file) and register.
#include "engine/assets/JsonLimits.h"
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace yishou {

using nlohmann::json;

// The pointer aims into this controller's own list, so it lives only as long as the controller.
// Animator keeps the shared_ptr beside the state pointers it stores for that reason.
const AnimatorState* AnimatorController::FindState(std::string_view n) const {
  for (const auto& s : states) if (s.name == n) return &s;
  return nullptr;
}

bool AnimatorController::HasClip(std::string_view c) const {
  // Clip names are searched here, not state names; the two differ where a file gives a state its
  // own "clip".
  return std::any_of(states.begin(), states.end(), [&](const AnimatorState& s) { return s.clip == c; });
}

std::optional<ParamKind> AnimatorController::ParamKindOf(std::string_view p) const {
  // Nothing stops a file from listing one name under two kinds. The first match in this order then
  // decides, so a name that is both a bool and a trigger counts as a bool.
  if (bools.find(p) != bools.end()) return ParamKind::Bool;
  if (floats.find(p) != floats.end()) return ParamKind::Float;
  if (std::find(triggers.begin(), triggers.end(), p) != triggers.end()) return ParamKind::Trigger;
  return std::nullopt;
}

namespace {

// Collects messages prefixed with the file name.
struct Checker {
  std::string file;
  std::vector<std::string> errors;
  void Fail(const std::string& where, const std::string& what) { errors.push_back(file + ": " + where + ": " + what); }

  // Optional number field; a wrong type is an error and leaves `out` alone.
  bool Number(const json& j, const char* key, const std::string& where, float& out, bool required = false) {
    // True means the field was there and usable, so callers chain their range checks onto the
    // result with &&. A missing optional field returns false without a message, and the default in
    // `out` stands.
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) Fail(where, std::string("missing \"") + key + "\"");
      return false;
    }
    const auto f = JsonFiniteFloat(*it);
    if (!f) { Fail(where, std::string("\"") + key + "\" must be a number, and finite"); return false; }
    out = *f;
    return true;
  }
  // Works like Number. An empty string counts as present and returns true, so a caller that needs
  // a real name must also test for empty.
  bool Text(const json& j, const char* key, const std::string& where, std::string& out, bool required = false) {
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) Fail(where, std::string("missing \"") + key + "\"");
      return false;
    }
    if (!it->is_string()) { Fail(where, std::string("\"") + key + "\" must be a string"); return false; }
    out = it->get<std::string>();
    return true;
  }
  void Bool(const json& j, const char* key, const std::string& where, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_boolean()) { Fail(where, std::string("\"") + key + "\" must be true or false"); return; }
    out = it->get<bool>();
  }
};

// Builds the label used in messages: Entry("states", 2, "run") gives states[2] "run", counted from
// 0. Callers pass an empty name until they have read it, then build the label again.
std::string Entry(const char* list, size_t i, const std::string& name) {
  std::string s = std::string(list) + "[" + std::to_string(i) + "]";
  if (!name.empty()) s += " \"" + name + "\"";
  return s;
}

// These defaults are what Animator::SetController copies into each animator. Triggers have no
// default, as they start unset. Must run before ParseTransitions, whose conditions look up their
// parameter's kind here.
void ParseParameters(const json& root, AnimatorController& c, Checker& k) {
  auto it = root.find("parameters");
  if (it == root.end()) return;
  if (!it->is_object()) { k.Fail("parameters", "must be an object"); return; }
  if (auto b = it->find("bools"); b != it->end()) {
    if (!b->is_object()) k.Fail("parameters", "\"bools\" must be an object of name: default");
    else for (auto& [n, v] : b->items()) {
      if (!v.is_boolean()) k.Fail("parameters.bools \"" + n + "\"", "default must be true or false");
      else c.bools[n] = v.get<bool>();
    }
  }
  if (auto f = it->find("floats"); f != it->end()) {
    if (!f->is_object()) k.Fail("parameters", "\"floats\" must be an object of name: default");
    else for (auto& [n, v] : f->items()) {
      if (!JsonFiniteFloat(v)) k.Fail("parameters.floats \"" + n + "\"", "default must be a finite number");
      else c.floats[n] = v.get<float>();
    }
  }
  if (auto t = it->find("triggers"); t != it->end()) {
    if (!t->is_array()) k.Fail("parameters", "\"triggers\" must be a list of names");
    else for (auto& v : *t) {
      if (!v.is_string()) k.Fail("parameters.triggers", "names must be strings");
      else c.triggers.push_back(v.get<std::string>());
    }
  }
}

// Needs s.length to be read already, because every event time is checked against it.
void ParseEvents(const json& js, AnimatorState& s, const std::string& where, Checker& k) {
  auto it = js.find("events");
  if (it == js.end()) return;
  if (!it->is_array()) { k.Fail(where, "\"events\" must be a list"); return; }
  for (size_t i = 0; i < it->size(); ++i) {
    const json& je = (*it)[i];
    AnimationEvent e;
    std::string at = where + ": " + Entry("events", i, "");
    if (!je.is_object()) { k.Fail(at, "must be an object"); continue; }
    k.Text(je, "function", at, e.function, true);
    if (!e.function.empty()) at = where + ": " + Entry("events", i, e.function);
    if (!k.Number(je, "time", at, e.time, true)) continue;
    if (e.time < 0) { k.Fail(at, "\"time\" " + std::to_string(e.time) + " is negative"); continue; }
    // The small allowance lets an event sit exactly at the end of its clip, such as 0.8 in a clip
    // of 0.8 s, despite float rounding.
    if (e.time > s.length + 1e-6f) {
      k.Fail(at, "\"time\" " + std::to_string(e.time) + " is beyond the clip length " + std::to_string(s.length));
      continue;
    }
    if (!e.function.empty()) s.events.push_back(std::move(e));
  }
  // FireEvents walks this list front to back, so sorting by time makes the events of one long
  // frame fire in order. The sort is stable: events at the same time keep their file order.
  std::stable_sort(s.events.begin(), s.events.end(), [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

void ParseStates(const json& root, AnimatorController& c, Checker& k) {
  auto it = root.find("states");
  if (it == root.end() || !it->is_array() || it->empty()) { k.Fail("states", "needs a non-empty list of states"); return; }
  for (size_t i = 0; i < it->size(); ++i) {
    const json& js = (*it)[i];
    AnimatorState s;
    std::string where = Entry("states", i, "");
    if (!js.is_object()) { k.Fail(where, "must be an object"); continue; }
    if (!k.Text(js, "name", where, s.name, true) || s.name.empty()) continue;
    where = Entry("states", i, s.name);
    // FindState returns the first match, so a second state of the same name could never be
    // reached.
    if (c.FindState(s.name)) { k.Fail(where, "a state of this name already exists"); continue; }
    // The state name is the default clip; Text overwrites it only when "clip" is a valid string.
    s.clip = s.name;
    k.Text(js, "clip", where, s.clip);
    // Playback divides by the length to get normalized time and loop counts, so 0 must not get
    // through. Written as !(x > 0) so that anything not above 0 is caught.
    if (k.Number(js, "length", where, s.length, true) && !(s.length > 0))
      k.Fail(where, "\"length\" must be above 0 seconds");
    k.Bool(js, "loop", where, s.loop);
    // A speed of 0 is accepted and holds the state: AdvanceActive returns before events and
    // transitions, so no transition in the file can leave it.
    if (k.Number(js, "speed", where, s.speed) && s.speed < 0) { k.Fail(where, "\"speed\" must not be negative"); }
    // With a bad length, each event would also be reported as beyond the clip, hiding the real
    // mistake.
    if (s.length > 0) ParseEvents(js, s, where, k);
    // Kept even after a failed check, so that transitions naming this state don't add "unknown
    // state" messages. The recorded error still keeps the controller from being handed out.
    c.states.push_back(std::move(s));
  }
}

void ParseConditions(const json& jt, AnimatorTransition& t, const AnimatorController& c, const std::string& where, Checker& k) {
  auto it = jt.find("when");
  if (it == jt.end()) return;
  if (!it->is_array()) { k.Fail(where, "\"when\" must be a list of conditions"); return; }
  for (size_t i = 0; i < it->size(); ++i) {
    const json& jc = (*it)[i];
    const std::string at = where + ": when[" + std::to_string(i) + "]";
    AnimatorCondition cond;
    if (!jc.is_object() || !k.Text(jc, "param", at, cond.param, true)) continue;
    auto kind = c.ParamKindOf(cond.param);
    if (!kind) { k.Fail(at, "\"param\" names unknown parameter \"" + cond.param + "\""); continue; }
    // The parameter's kind decides which keys are read. For a float, "greater" is tried first and
    // "less" is then ignored; a range takes two conditions on the same parameter, since all of
    // them must hold.
    if (*kind == ParamKind::Trigger) cond.op = AnimatorCondition::Op::Trigger;
    else if (*kind == ParamKind::Bool) k.Bool(jc, "equals", at, cond.equals);
    else if (k.Number(jc, "greater", at, cond.threshold)) cond.op = AnimatorCondition::Op::Greater;
    else if (k.Number(jc, "less", at, cond.threshold)) cond.op = AnimatorCondition::Op::Less;
    else { k.Fail(at, "a float condition needs \"greater\" or \"less\""); continue; }
    t.conditions.push_back(std::move(cond));
  }
}

void ParseTransitions(const json& root, AnimatorController& c, Checker& k) {
  auto it = root.find("transitions");
  if (it == root.end()) return;
  if (!it->is_array()) { k.Fail("transitions", "must be a list"); return; }
  for (size_t i = 0; i < it->size(); ++i) {
    const json& jt = (*it)[i];
    const std::string where = Entry("transitions", i, "");
    AnimatorTransition t;
    if (!jt.is_object()) { k.Fail(where, "must be an object"); continue; }
    k.Text(jt, "from", where, t.from, true);
    // "Any" is stored as an empty `from`, which CheckTransitions takes as every state except the
    // target itself, so the transition cannot keep restarting its own target.
    if (t.from == "Any") t.from.clear();
    else if (!t.from.empty() && !c.FindState(t.from)) k.Fail(where, "\"from\" names unknown state \"" + t.from + "\"");
    if (k.Text(jt, "to", where, t.to, true) && !c.FindState(t.to)) k.Fail(where, "\"to\" names unknown state \"" + t.to + "\"");
    float exitTime = 0;
    // Counted in clip lengths, not seconds: 0.9 on a 2 s clip is reached at 1.8 s. It may exceed
    // 1, as the play head is not wrapped: 2.5 waits until half-way through the third loop. Left
    // unset, there is no wait.
    if (k.Number(jt, "exitTime", where, exitTime)) {
      if (exitTime < 0) k.Fail(where, "\"exitTime\" must not be negative");
      t.exitTime = exitTime;
    }
    if (k.Number(jt, "duration", where, t.duration) && t.duration < 0) k.Fail(where, "\"duration\" must not be negative");
    ParseConditions(jt, t, c, where, k);
    if (!t.exitTime && t.conditions.empty())
      k.Fail(where, "needs \"exitTime\" or \"when\" (it would fire at once, every time)");
    // File order is priority: CheckTransitions takes the first transition that matches.
    c.transitions.push_back(std::move(t));
  }
}

struct Registry {
  std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> byName;
};
// Built on first use, so it is ready whenever the first caller arrives.
Registry& R() { static Registry r; return r; }

}  // namespace

ControllerLoadResult AnimatorControllers::Parse(std::string_view text, const std::string& fileName) {
  ControllerLoadResult out;
  Checker k{fileName, {}};
  std::string error;
  const json root = ParseJsonLimited(std::string(text), &error);
  if (!error.empty()) {
    out.errors.push_back(fileName + ": " + error);
    return out;
  }
  if (!root.is_object()) {
    out.errors.push_back(fileName + ": the top level must be an object with \"states\"");
    return out;
  }
  auto c = std::make_shared<AnimatorController>();
  c->source = fileName;
  // Default name, the file name without folder and extension: content/anim/cub.json becomes "cub".
  // A "name" in the file replaces it.
  c->name = std::filesystem::path(fileName).stem().string();
  k.Text(root, "name", "name", c->name);
  // Parameters and states come before the default state and the transitions, which both refer to
  // them by name.
  ParseParameters(root, *c, k);
  ParseStates(root, *c, k);
  if (k.Text(root, "defaultState", "defaultState", c->defaultState) && !c->FindState(c->defaultState))
    k.Fail("defaultState", "names unknown state \"" + c->defaultState + "\"");
  if (c->defaultState.empty() && !c->states.empty()) c->defaultState = c->states.front().name;
  ParseTransitions(root, *c, k);
  out.errors = std::move(k.errors);
  // All or nothing: a single message leaves the controller null, so half-read content never
  // reaches an animator.
  if (out.errors.empty()) out.controller = std::move(c);
  return out;
}

ControllerLoadResult AnimatorControllers::LoadFile(const std::string& path) {
  ControllerLoadResult out;
  std::string text, error;
  if (!ReadFileLimited(path, JsonLimits{}.maxBytes, &text, &error)) out.errors.push_back(path + ": " + error);
  else out = Parse(text, path);
  for (const auto& e : out.errors) Log::Error("animator controller {}", e);
  // A file that fails leaves any controller registered earlier under that name in place.
  if (out.ok()) Register(out.controller);
  return out;
}

std::vector<std::string> AnimatorControllers::LoadDirectory(const std::string& dir) {
  std::vector<std::string> files, errors;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path().string());
  if (ec) {
    errors.push_back(dir + ": cannot list animator controllers: " + ec.message());
    Log::Error("{}", errors.back());
    return errors;
  }
  // Directory order is unspecified. Sorting settles which file wins when two share a controller
  // name: the later path, since Register overwrites.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    auto r = LoadFile(f);
    // LoadFile has logged these already; they are gathered only for the caller. One bad file does
    // not stop the rest.
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
  }
  return errors;
}

void AnimatorControllers::Register(std::shared_ptr<const AnimatorController> c) {
  // Replaces an earlier controller of the same name. Animators already using the old one share its
  // ownership and keep it until SetController is called again.
  if (c) R().byName[c->name] = std::move(c);
}

std::shared_ptr<const AnimatorController> AnimatorControllers::Get(std::string_view name) {
  auto& m = R().byName;
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second;
}

// Animators keep the controllers they hold; only lookups by name stop finding them.
void AnimatorControllers::Clear() { R().byName.clear(); }

}  // namespace yishou
