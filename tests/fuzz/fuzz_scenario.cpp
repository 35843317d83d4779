// The scenario parser: lines of (mostly) JSON through the core commands
// against an in-memory store. Whatever a line holds, it is run or refused;
// a refused prefs line changes nothing. Frame counts are capped here so the
// fuzzer explores the parser, not the frame loop.
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "engine/assets/JsonLimits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "tools/scenario/Scenario.h"

using namespace yishou;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    Scenario::InstallCoreCommands();
    Scenario::frameTime = 1.0;
    return true;
  }();
  (void)ready;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  for (std::string text; std::getline(in, text);) {
    std::string error;  // the limits Scenario::Run reads its lines with
    nlohmann::json line = ParseJsonLimited(text, &error, JsonLimits{size_t(1) << 20, 16, 4096});
    if (!error.empty() || !line.is_object()) continue;
    if (line.contains("count") && line["count"].is_number() && line["count"].get<double>() > 100) continue;
    if (line.contains("seconds") && line["seconds"].is_number() && line["seconds"].get<double>() > 100) continue;
    const std::vector<std::string> before = PlayerPrefs::Store().Keys();
    const std::string problem = Scenario::Execute(line, out);
    if (!problem.empty() && PlayerPrefs::Store().Keys() != before) std::abort();  // a refused line wrote keys
  }
  return 0;
}
