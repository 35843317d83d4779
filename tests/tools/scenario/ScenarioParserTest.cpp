// The scenario parser's own commands (prefs, frames, load): values outside
// what their key or argument can hold are refused, and a refused line
// changes nothing, not even the fields before the bad one.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/assets/Content.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "tools/scenario/Scenario.h"

namespace yishou {
namespace {

class ScenarioParser : public ::testing::Test {
 protected:
  void SetUp() override {
    Content::ClearFailure();  // other suites in this binary load bad content on purpose
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    Scenario::InstallCoreCommands();
  }
  void TearDown() override {
    Scenario::Clear();
    Runtime::Reset();
    PlayerPrefs::Install(nullptr);
  }
  std::string Run(const std::string& line) {
    std::ostringstream out;
    return Scenario::Execute(nlohmann::json::parse(line), out);
  }
};

TEST_F(ScenarioParser, OutOfRangeAndFractionalValuesAreRefusedAndChangeNothing) {
  ASSERT_EQ(Run(R"({"cmd":"prefs","int":{"lv":5},"float":{"hp":100}})"), "");
  const char* refused[] = {
      R"({"cmd":"prefs","int":{"lv":4294967297}})",            // would wrap to 1
      R"({"cmd":"prefs","int":{"lv":-2147483649}})",
      R"({"cmd":"prefs","int":{"lv":18446744073709551615}})",
      R"({"cmd":"prefs","int":{"lv":9},"float":{"hp":1e39}})",  // hp would be infinite; lv must stay 5
      R"({"cmd":"prefs","float":{"hp":-1e39}})",
      R"({"cmd":"prefs","int":{"lv":9},"text":{"CurrentSkillName":3}})",
      R"({"cmd":"prefs","ints":{"lv":9}})",                     // a misspelt kind is not ignored
      R"({"cmd":"frames","count":2.5})",
      R"({"cmd":"frames","count":1.0})",
      R"({"cmd":"frames","count":-1})",
      R"({"cmd":"load","scene":1.5})",
      R"({"cmd":"load","scene":3})",
  };
  for (const char* line : refused) {
    EXPECT_NE(Run(line), "") << line;
    EXPECT_EQ(PlayerPrefs::GetInt("lv"), 5) << line;
    EXPECT_EQ(PlayerPrefs::GetFloat("hp"), 100.f) << line;
  }
  EXPECT_EQ(Run(R"({"cmd":"prefs","int":{"lv":2147483647,"gold":-2147483648},"float":{"hp":3.4e38}})"), "");
  EXPECT_EQ(PlayerPrefs::GetInt("lv"), 2147483647);
  EXPECT_EQ(PlayerPrefs::GetInt("gold"), -2147483648);
  EXPECT_EQ(PlayerPrefs::GetFloat("hp"), 3.4e38f);
}

TEST_F(ScenarioParser, TheFailingLineIsNamed) {
  std::istringstream in("{\"cmd\":\"frames\",\"count\":1}\n{\"cmd\":\"frames\",\"count\":0.5}\n");
  std::ostringstream out, err;
  EXPECT_EQ(Scenario::Run(in, out, err), 2);
  EXPECT_NE(err.str().find("script line 2"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("whole number"), std::string::npos) << err.str();
}

// Lines are read within limits before they are parsed: nesting that would
// exhaust the stack when the value is copied, and a line that never ends
// (/dev/zero), stop the run with the line's number and change nothing.
TEST_F(ScenarioParser, DeepAndEndlessLinesAreRefusedBeforeTheyRun) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "{\"a\":";
  deep += "1" + std::string(100000, '}');
  struct Case {
    const char* what;
    std::string input;
    const char* says;
  } cases[] = {
      {"deep", "{\"cmd\":\"prefs\",\"float\":{\"hp\":" + deep + "}}\n", "nested more than"},
      {"endless", std::string(3 << 20, ' '), "longer than"},
  };
  for (const Case& c : cases) {
    std::istringstream in(R"({"cmd":"prefs","int":{"lv":4}})" "\n" + c.input);
    std::ostringstream out, err;
    EXPECT_EQ(Scenario::Run(in, out, err), 2) << c.what;
    EXPECT_NE(err.str().find("script line 2: "), std::string::npos) << c.what << ": " << err.str().substr(0, 200);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << c.what << ": " << err.str().substr(0, 200);
    EXPECT_LT(err.str().size(), 1000u) << "the refused line is quoted short";
    EXPECT_EQ(PlayerPrefs::GetFloat("hp", -1), -1) << c.what;
  }
}

}  // namespace
}  // namespace yishou
