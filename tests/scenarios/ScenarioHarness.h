// Runs the game headless with a scenario on standard input and collects the
// dumped JSON lines, the exit code and the log; a live game on two pipes for
// drivers that read each dump before they answer; and the script steps that
// most scenarios begin with (a beast seeded in the store and the world
// loaded, or a new player's way from the menu into the world).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

struct ScenarioResult {
  int exitCode = -1;
  std::vector<nlohmann::json> dumps;
  std::string log;
};

inline std::filesystem::path FreshDataDir(const std::string& name) {
  auto d = std::filesystem::temp_directory_path() / ("yishou-scn-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(d);
  std::filesystem::create_directories(d);
  return d;
}

inline ScenarioResult RunScenario(const std::string& script, const std::filesystem::path& dataDir,
                                  const std::string& extraFlags = "") {
  auto scriptFile = dataDir / "scenario.jsonl";
  auto logFile = dataDir / "log.txt";
  std::ofstream(scriptFile) << script;
  // A fixed story unless the test chooses its seed (a run without one draws a fresh seed).
  const std::string seed = extraFlags.find("--seed") == std::string::npos ? " --seed 1" : "";
  std::string cmd = std::string(YISHOU_EXE) + " --headless --data-dir '" + dataDir.string() + "' --script '" +
                    scriptFile.string() + "' " + extraFlags + seed + " 2>'" + logFile.string() + "'";
  ScenarioResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[1 << 16];
  std::string out;
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded()) r.dumps.push_back(j);
  }
  std::ifstream lf(logFile);
  r.log.assign(std::istreambuf_iterator<char>(lf), {});
  return r;
}

namespace scn {

// --- script lines ---------------------------------------------------------

inline std::string Advance(double seconds) {
  return nlohmann::json{{"cmd", "advance"}, {"seconds", seconds}}.dump() + "\n";
}
inline std::string Press(const std::string& target) {
  return nlohmann::json{{"cmd", "press"}, {"target", target}}.dump() + "\n";
}
inline const char* const kDump = "{\"cmd\":\"dump\"}\n";
inline std::string Move(double x, double y) {
  return nlohmann::json{{"cmd", "move"}, {"x", x}, {"y", y}}.dump() + "\n";
}
inline std::string Teleport(double x, double y, double z) {
  return nlohmann::json{{"cmd", "teleport"}, {"x", x}, {"y", y}, {"z", z}}.dump() + "\n";
}
inline std::string Prefs(const nlohmann::json& ints, const nlohmann::json& floats) {
  return nlohmann::json{{"cmd", "prefs"}, {"int", ints}, {"float", floats}}.dump() + "\n";
}

// Whether a dumped list of names holds `name`.
inline bool Has(const nlohmann::json& names, const std::string& name) {
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

// --- reading the world from a dump -----------------------------------------

// The distance between two dumped positions on the ground plane.
inline double Flat(const nlohmann::json& a, const nlohmann::json& b) {
  return std::hypot(a[0].get<double>() - b[0].get<double>(), a[2].get<double>() - b[2].get<double>());
}

// The index in the dump's enemies of the nearest living one, of `kind` when
// given (-1: none).
inline int NearestLiving(const nlohmann::json& d, const std::string& kind = "") {
  int target = -1;
  double best = 1e9;
  const auto& enemies = d["enemies"];
  for (size_t i = 0; i < enemies.size(); ++i) {
    if (!kind.empty() && enemies[i]["kind"] != kind) continue;
    const double dist = Flat(enemies[i]["pos"], d["player"]["pos"]);
    if (enemies[i]["hp"].get<double>() > 0 && dist < best) best = dist, target = int(i);
  }
  return target;
}

// --- the way into the world -----------------------------------------------

// A 幼兽 爪蛙 at level 1 as hatching leaves it, a little sturdier so a crowd
// of chickens cannot end a test early; its first stay is behind it, so no
// offer or guide covers the controls. A "prefs" line.
inline std::string CubPrefs(int lv = 1, double maxExp = 80) {
  nlohmann::json line = {
      {"cmd", "prefs"},
      {"int", {{"isHaveRole", 1}, {"stateType", 0}, {"monsterId", 0}, {"lv", lv}, {"isFirstGame", 1}, {"ShowGuide", 1}}},
      {"float",
       {{"hp", 600}, {"maxHp", 600}, {"atkValue", 30}, {"def", 8}, {"runSpeed", 6}, {"maxExp", maxExp}, {"exp", 0},
        {"originalScale_x", 1}, {"originalScale_y", 1}, {"originalScale_z", 1}}}};
  return line.dump() + "\n";
}

// The beast of `prefsLine` (a "prefs" line, e.g. CubPrefs()) stored, the
// start-up handed over to the menu, the world loaded and `settle` seconds
// of it played.
inline std::string EnterWorld(const std::string& prefsLine, double settle = 2) {
  std::string s = prefsLine;
  if (!s.empty() && s.back() != '\n') s += '\n';
  return s + Advance(3) + "{\"cmd\":\"load\",\"scene\":2}\n" + Advance(settle);
}

// A new player's way from the menu (start-up behind it, an empty store): the
// start button, a draw on the wheel, the hatching and the start-game
// button, ending `settle` seconds into the world.
inline std::string NewPlayerIntoWorld(double settle = 6) {
  return Press("StartBtn") + Press("DrawBtn") + Advance(9.5) + Press("StartHatchBtn") + Advance(8) +
         Press("StartGameBtn") + Advance(settle);
}

// --- a live game ----------------------------------------------------------

// The game on the other end of two pipes (--script -): a driver sends a
// line, reads a dump and answers as a player would.
class LiveGame {
 public:
  explicit LiveGame(const std::filesystem::path& dataDir, const std::string& flags = "--seed 3") {
    // A game that stopped (a refused line, a crash) must fail the test, not kill it on the next write.
    std::signal(SIGPIPE, SIG_IGN);
    int toGame[2], fromGame[2];
    if (pipe(toGame) != 0 || pipe(fromGame) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toGame[0], 0);
      dup2(fromGame[1], 1);
      close(toGame[1]);
      close(fromGame[0]);
      std::string log = (dataDir / "log.txt").string();
      if (!freopen(log.c_str(), "w", stderr)) _exit(127);
      std::string cmd = std::string("exec ") + YISHOU_EXE + " --headless --data-dir '" + dataDir.string() +
                        "' --script - " + flags;
      execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
      _exit(127);
    }
    close(toGame[0]);
    close(fromGame[1]);
    in_ = fdopen(toGame[1], "w");
    out_ = fdopen(fromGame[0], "r");
  }
  LiveGame(const LiveGame&) = delete;
  LiveGame& operator=(const LiveGame&) = delete;
  ~LiveGame() { Finish(); }
  bool ok() const { return in_ && out_; }
  // One or more script lines (each ending in a newline, or a single line without).
  void Send(const std::string& lines) {
    std::string s = lines;
    if (s.empty() || s.back() != '\n') s += '\n';
    fputs(s.c_str(), in_);
    fflush(in_);
  }
  nlohmann::json Dump() {
    Send(kDump);
    static char buf[1 << 20];
    if (!fgets(buf, sizeof buf, out_)) return nullptr;
    nlohmann::json j = nlohmann::json::parse(buf, nullptr, false);
    if (j.is_object() && j.contains("sounds"))
      for (const auto& slot : j["sounds"]) heard.insert(slot.get<int>());
    return j;
  }
  std::set<int> heard;  // every sound slot the dumps so far listed
  int Finish() {
    if (pid_ <= 0) return exit_;
    if (in_) fclose(in_);
    in_ = nullptr;
    int status = 0;
    waitpid(pid_, &status, 0);
    if (out_) fclose(out_);
    out_ = nullptr;
    pid_ = 0;
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_;
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  int exit_ = -1;
};

// One step of a player's approach to enemy `e`: the stick toward it while it
// is out of reach, else a stop and (when `bite`) a press of the attack
// button. True when it was within reach.
inline bool StepToward(LiveGame& game, const nlohmann::json& d, const nlohmann::json& e, bool bite) {
  double dx = e["pos"][0].get<double>() - d["player"]["pos"][0].get<double>();
  double dz = e["pos"][2].get<double>() - d["player"]["pos"][2].get<double>();
  double dist = std::hypot(dx, dz);
  if (dist > 2.2) {
    // The camera has not been turned, so the stick's "up" is north (+z).
    game.Send(Move(dx / dist, dz / dist) + Advance(0.1));
    return false;
  }
  game.Send(Move(0, 0));
  if (bite) game.Send(Press("AttackBtn"));
  game.Send(Advance(0.9));
  return true;
}

}  // namespace scn
