// Mutated content is a clean stop with the file named and exit code 2,
// whether it is read at start-up or only when the world loads; never a
// crash, and never a run that carries on with an empty world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScenarioHarness.h"

TEST(ContentScenario, BadFilesStopTheRunWithTheirName) {
  namespace fs = std::filesystem;
  struct Case {
    const char* file;
    std::string bytes;
  };
  const Case cases[] = {
      {"world/terrain.json", "{\"main\": 3}"},
      {"world/layout.json", std::string(65000, '[') + std::string(65000, ']')},
      {"models/ape.json", "{\"kinds\": {\"ape\": {\"colors\": 7}}}"},
      {"audio/sounds.json", "[]"},
      {"EffectTable.json", "{\"Effects\": [{\"name\": 1e999}]}"},
  };
  for (const Case& c : cases) {
    auto dir = FreshDataDir("content");
    fs::copy(YISHOU_SOURCE_DIR "/content", dir / "content", fs::copy_options::recursive);
    std::ofstream(dir / "content" / c.file, std::ios::trunc) << c.bytes;
    // The bot takes the beast into the world, where the world's own files are read.
    auto r = RunScenario("{\"cmd\":\"advance\",\"seconds\":20}\n{\"cmd\":\"dump\"}\n", dir,
                         "--autoplay --content '" + (dir / "content").string() + "'");
    EXPECT_EQ(r.exitCode, 2) << c.file << "\n" << r.log.substr(r.log.size() > 2000 ? r.log.size() - 2000 : 0);
    EXPECT_NE(r.log.find(fs::path(c.file).filename().string()), std::string::npos) << c.file;
    EXPECT_TRUE(r.dumps.empty()) << c.file;
  }
}
