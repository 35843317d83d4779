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
    std::string bytes;  // the whole file, or with `edit`, what replaces the first `edit` in it
    std::string edit = "";
  };
  const Case cases[] = {
      {"world/terrain.json", "{\"main\": 3}"},
      {"world/layout.json", std::string(65000, '[') + std::string(65000, ']')},
      {"models/ape.json", "{\"kinds\": {\"ape\": {\"colors\": 7}}}"},
      {"audio/sounds.json", "[]"},
      {"EffectTable.json", "{\"Effects\": [{\"name\": 1e999}]}"},
      // Files read without the common limits once: deep nesting crashed
      // them, wrong types ended in an unlocated "unexpected error".
      {"world/events.json", "{\"dragon\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"world/events.json", "{\"traps\": {\"RangX\": \"wide\"}}"},
      {"world/events.json", "{\"dragon\": {\"route\": [[1, 2, 3], [1, 2]]}}"},
      {"bosses/effects.json", "{\"effects\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"bosses/effects.json", "{\"effects\": {\"Effect/Dizzy\": {\"parts\": [{\"radius\": \"big\"}]}}}"},
      {"ui/sprites.json", "{\"sprites\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
      {"models/bird.json", "\"fly\": 3", "\"fly\": true"},
      {"anim/beast.json", "\"length\": 3E33333", "\"length\": 1.2"},
  };
  for (const Case& c : cases) {
    auto dir = FreshDataDir("content");
    fs::copy(YISHOU_SOURCE_DIR "/content", dir / "content", fs::copy_options::recursive);
    std::string bytes = c.bytes;
    if (!c.edit.empty()) {
      std::ifstream in(dir / "content" / c.file);
      std::string text((std::istreambuf_iterator<char>(in)), {});
      ASSERT_NE(text.find(c.edit), std::string::npos) << c.file;
      bytes = text.replace(text.find(c.edit), c.edit.size(), c.bytes);
    }
    std::ofstream(dir / "content" / c.file, std::ios::trunc) << bytes;
    // The bot takes the beast into the world, where the world's own files are read.
    auto r = RunScenario("{\"cmd\":\"advance\",\"seconds\":20}\n{\"cmd\":\"dump\"}\n", dir,
                         "--autoplay --content '" + (dir / "content").string() + "'");
    EXPECT_EQ(r.exitCode, 2) << c.file << "\n" << r.log.substr(r.log.size() > 2000 ? r.log.size() - 2000 : 0);
    EXPECT_NE(r.log.find(fs::path(c.file).filename().string()), std::string::npos) << c.file;
    EXPECT_TRUE(r.dumps.empty()) << c.file;
  }
}
