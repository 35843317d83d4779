// Mutated content stops with a message that says what is wrong, never a
// crash: nesting that would exhaust the stack, arrays that would crawl, files
// too large, numbers that do not fit; and a fault is the run's failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"

namespace yishou {
namespace {

// Each case breaks one limit and is otherwise harmless, so the message proves which check refused
// it. The parser reports through a discarded value and the error text and does not throw.
TEST(ContentLimits, HostileFilesAreRefusedWithAClearMessage) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  std::string wide = "[";
  // The list has 100000 small objects but is only two levels deep and about 1.2 MB long, well
  // under the 5 MB case, so its entry count must be what stops it.
  for (int i = 0; i < 100000; ++i) wide += (i ? ",{\"a\":" : "{\"a\":") + std::to_string(i) + "}";
  wide += "]";
  const Case cases[] = {
      {"deep", std::string(65000, '[') + std::string(65000, ']'), "nested more than 32 levels"},
      {"deepObjects", [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "{\"a\":";
         s += "1";
         for (int i = 0; i < 5000; ++i) s += "}";
         return s;
       }(),
       "nested more than"},
      {"wide", wide, "more than 4096 entries"},
      {"large", "\"" + std::string(5 << 20, 'x') + "\"", "file too large"},
      {"truncated", "{\"a\": [1, 2", "not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    nlohmann::json j = ParseJsonLimited(c.text, &error);
    EXPECT_TRUE(j.is_discarded()) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
  // The counterpart: ordinary nesting, three levels here, and a null are read as usual and leave
  // the error text empty.
  std::string error;
  EXPECT_EQ(ParseJsonLimited(R"({"a": [[1, 2], {"b": null}]})", &error)["a"][0][1], 2);
  EXPECT_TRUE(error.empty()) << error;
}

// 4294967297 is 2^32 + 1. Cut down to 32 bits it would be read as 1, a believable level, and its
// negative as -1, so both have to be refused.
TEST(ContentLimits, NumbersBeyondThirtyTwoBitsAreRefusedAndTheFaultStopsTheRun) {
  // The recorded failure is shared by the process: it is cleared here for a known start and again
  // at the end, so that later tests do not inherit it.
  Content::ClearFailure();
  const nlohmann::json entry = {{"lv", 4294967297LL}, {"neg", -4294967297LL}, {"ok", 12}};
  Fields f(entry, "PlayerTable.json", "monsters[0]");
  EXPECT_EQ(f.Int("ok"), 12);
  for (const char* field : {"lv", "neg"}) {
    try {
      f.Int(field);
      ADD_FAILURE() << field << " was read";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find("PlayerTable.json: entry monsters[0]: field"), std::string::npos)
          << e.what();
    }
  }
  EXPECT_NE(Content::Failure().find("32-bit"), std::string::npos) << "a caught fault still stops the run";
  Content::ClearFailure();
}

TEST(ContentLimits, LoadJsonNamesTheFile) {
  // The process id keeps test runs at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("yishou-content-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The brackets balance, so the text is valid JSON and fails on its 100 levels alone. The stream
  // is a temporary that closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir / "EnemyTable.json") << std::string(100, '[') << std::string(100, ']');
  const auto old = Content::Dir();
  Content::SetDir(dir);
  try {
    Content::LoadJson("EnemyTable.json");
    ADD_FAILURE() << "loaded";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file, "EnemyTable.json");
    EXPECT_NE(e.problem.find("nested"), std::string::npos);
  }
  // The content folder is a global setting, so the old one is put back before the temporary one is
  // removed.
  Content::SetDir(old);
  Content::ClearFailure();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace yishou
