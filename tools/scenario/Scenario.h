// Scenario runner: JSON lines, one command a line, run in order against the
// live game. Used by the --script flag, the scenario tests and the benches;
// the game itself knows nothing of it. Commands are registered by name (the
// files of this folder hold the game's vocabulary, Install registers it);
// `dump` prints one JSON line assembled from registered fields.
// A command that is unknown, has a bad argument, or asks for something a
// player could not do stops the run with a message naming the line.
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace yishou {

class Scenario {
 public:
  // Returns an empty text on success, or the reason the command failed.
  using Command = std::function<std::string(const nlohmann::json& args)>;
  using DumpField = std::function<nlohmann::json()>;

  static void AddCommand(const std::string& name, Command cmd);
  static void AddDumpField(const std::string& name, DumpField field);
  static nlohmann::json Dump();

  // Runs every line of `in`, writing dumps to `out` (flushed per line).
  // Returns 0 when every line ran, 2 on the first failing line.
  static int Run(std::istream& in, std::ostream& out, std::ostream& err);
  // One command; for tests and bots. Empty text on success.
  static std::string Execute(const nlohmann::json& line, std::ostream& out);

  // The frame length of headless runs.
  static inline double frameTime = 1.0 / 60.0;
  static void AdvanceFrames(int count);
  static void AdvanceSeconds(double seconds);

  // The whole vocabulary, after dropping whatever was registered before
  // (GameOptions::installTools runs it on every boot).
  static void Install();
  static void InstallCoreCommands();  // advance, frames, prefs, dump, load
  static void Clear();
};

}  // namespace yishou
