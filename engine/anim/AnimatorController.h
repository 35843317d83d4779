// Animator controllers: the states (clips with a length, loop flag, speed
// and timed events), parameters and transitions an Animator plays, loaded
// from content/anim/*.json and checked at load. A bad file yields messages
// naming the file, the entry and the field, and no controller.
//
// File format:
//   { "name": "beast",                       (optional; the file stem otherwise)
//     "defaultState": "Idle_1",              (optional; the first state otherwise)
//     "parameters": { "bools": {"isDizzy": false}, "floats": {"Speed": 0}, "triggers": ["hit"] },
//     "states": [ { "name": "Atk_1", "clip": "Atk_1", "length": 0.8, "loop": false, "speed": 1,
//                   "events": [ {"time": 0.35, "function": "AttackEvent"} ] } ],
//     "transitions": [ { "from": "Atk_1", "to": "Idle_1", "exitTime": 1, "duration": 0.15 },
//                      { "from": "Any", "to": "Die", "when": [ {"param": "isDying", "equals": true} ] },
//                      { "from": "Idle_1", "to": "Walk_1", "when": [ {"param": "Speed", "greater": 0.1} ] } ] }
// "clip" defaults to the state name, "loop" to false, "speed" to 1. Times are
// in clip seconds; "exitTime" is a normalized time; "duration" is a
// cross-fade in seconds (default 0.1).
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yishou {

struct AnimationEvent {
  float time = 0;  // clip seconds
  std::string function;
};

struct AnimatorState {
  std::string name;
  std::string clip;
  float length = 1;  // seconds, > 0
  bool loop = false;
  float speed = 1;
  std::vector<AnimationEvent> events;  // sorted by time
};

enum class ParamKind { Bool, Float, Trigger };

struct AnimatorCondition {
  enum class Op { Equals, Greater, Less, Trigger };
  std::string param;
  Op op = Op::Equals;
  bool equals = true;
  float threshold = 0;
};

struct AnimatorTransition {
  std::string from;  // empty = any state
  std::string to;
  std::optional<float> exitTime;  // normalized time of `from`
  std::vector<AnimatorCondition> conditions;
  float duration = 0.1f;
};

struct AnimatorController {
  std::string name;
  std::string source;  // file it came from
  std::vector<AnimatorState> states;
  std::string defaultState;
  std::map<std::string, bool, std::less<>> bools;
  std::map<std::string, float, std::less<>> floats;
  std::vector<std::string> triggers;
  std::vector<AnimatorTransition> transitions;

  const AnimatorState* FindState(std::string_view stateName) const;
  bool HasClip(std::string_view clipName) const;
  std::optional<ParamKind> ParamKindOf(std::string_view param) const;
};

struct ControllerLoadResult {
  std::shared_ptr<const AnimatorController> controller;  // null on any error
  std::vector<std::string> errors;
  bool ok() const { return controller != nullptr; }
};

// The loaded controllers by name.
struct AnimatorControllers {
  // `fileName` only labels the messages and sets the default name.
  static ControllerLoadResult Parse(std::string_view jsonText, const std::string& fileName);
  // Parses and, when valid, registers it. Errors are logged as well.
  static ControllerLoadResult LoadFile(const std::string& path);
  // Every *.json in `dir`, in name order; returns all errors (good files still load).
  static std::vector<std::string> LoadDirectory(const std::string& dir);
  static void Register(std::shared_ptr<const AnimatorController> controller);
  static std::shared_ptr<const AnimatorController> Get(std::string_view name);
  static void Clear();
};

}  // namespace yishou
