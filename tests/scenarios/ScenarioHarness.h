// Runs the game headless with a scenario on standard input and collects the
// dumped JSON lines, the exit code and the log.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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
  std::string cmd = std::string(YISHOU_EXE) + " --headless --data-dir '" + dataDir.string() + "' --script '" +
                    scriptFile.string() + "' " + extraFlags + " 2>'" + logFile.string() + "'";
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
