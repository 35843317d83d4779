// The controls file (round trip, refused lines, swaps) and the conflict rule.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/input/BindingsFile.h"

namespace yishou {
namespace {

// Compares the two maps by what they bind, not by how they were built. Key and button lists
// compare in order, so {H, F5} and {F5, H} count as different.
bool SameControls(const InputBindings& a, const InputBindings& b) {
  // Equal name lists come first: after this check, walking a's names alone also covers b's.
  if (a.ControlNames() != b.ControlNames()) return false;
  for (const std::string& c : a.ControlNames())
    if (a.KeysOf(c) != b.KeysOf(c) || a.ButtonsOf(c) != b.ButtonsOf(c)) return false;
  return true;
}

TEST(BindingsFile, FormatThenParseGivesTheSameControls) {
  InputBindings b = InputBindings::Defaults();
  b.SetKeys("MoveUp", {KeyCode::I});
  b.SetKeys("Attack", {KeyCode::H, KeyCode::F5});
  b.SetButtons("Attack", {GamepadButton::RightShoulder, GamepadButton::Guide});
  b.SetKeys("Evolve", {KeyCode::RightAlt});
  b.SetButtons("Evolve", {});  // keyboard only is a valid choice
  std::vector<std::string> problems;
  const InputBindings back = BindingsFile::Parse(BindingsFile::Format(b), &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_TRUE(SameControls(b, back)) << BindingsFile::Format(back);
  // Every default control has a line, so the file is a full map.
  for (const std::string& c : b.ControlNames())
    EXPECT_NE(BindingsFile::Format(b).find("\n" + c + " = "), std::string::npos) << c;
}

TEST(BindingsFile, HandEditsWithCommentsCaseAndASwap) {
  std::vector<std::string> problems;
  const InputBindings b = BindingsFile::Parse(
      "# my keys\n\n  Attack = K   # bite on K\nEat = J | Guide\nSprint=Left Shift,q|y\n", &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(b.KeysOf("Attack"), std::vector<KeyCode>{KeyCode::K});
  EXPECT_EQ(b.KeysOf("Eat"), std::vector<KeyCode>{KeyCode::J});
  EXPECT_EQ(b.ButtonsOf("Eat"), std::vector<GamepadButton>{GamepadButton::Guide});
  EXPECT_EQ(b.ButtonsOf("Attack"), InputBindings::Defaults().ButtonsOf("Attack")) << "no '|': the pad buttons stay";
  EXPECT_EQ(b.KeysOf("Sprint"), (std::vector<KeyCode>{KeyCode::LeftShift, KeyCode::Q}));
}

// A refused line is dropped whole. "Attack = h | triangle" has a good key and a bad button, and
// Attack must still hold its default keys, not H.
TEST(BindingsFile, EachBadLineIsReportedAndItsControlKeepsTheDefault) {
  const InputBindings d = InputBindings::Defaults();
  struct Case {
    const char* line;
    const char* control;  // the control that keeps its default (null: none named)
    // A piece of the message expected for this line; matching only a piece leaves the rest of the
    // wording free to change.
    const char* says;
  } cases[] = {
      {"Attack j", nullptr, "expected"},
      {"Jump = j", nullptr, "unknown control"},
      {"Attack = jj", "Attack", "unknown key"},
      {"Attack = h | triangle", "Attack", "unknown pad button"},
      {"MoveUp = i | a", "MoveUp", "no pad buttons"},
      {"Attack = | ", "Attack", "no key and no pad button"},
      {"Eat = h\nAttack = h", "Attack", "already Eat's"},
      {"Skill = h\nSkill = u", nullptr, "given twice"},
  };
  // Each case ends with the same good Turn line, which shows that a refused line doesn't end the
  // reading of the file.
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    // A good line after the bad one still applies.
    const InputBindings b = BindingsFile::Parse(std::string(c.line) + "\nTurn = f2\n", &problems);
    // ASSERT rather than EXPECT: with an empty list, problems[0] below would read past the end.
    ASSERT_EQ(problems.size(), 1u) << c.line;
    EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
    // rfind with start 0 can match only at the beginning, so this means "the message starts with
    // 'line '".
    EXPECT_EQ(problems[0].rfind("line ", 0), 0u) << problems[0];
    if (c.control) {
      EXPECT_EQ(b.KeysOf(c.control), d.KeysOf(c.control)) << c.line;
    }
    EXPECT_EQ(b.KeysOf("Turn"), std::vector<KeyCode>{KeyCode::F2}) << c.line;
  }
  std::vector<std::string> problems;
  EXPECT_EQ(BindingsFile::Parse("Skill = h\nSkill = u\n", &problems).KeysOf("Skill"), std::vector<KeyCode>{KeyCode::H})
      << "the first line holds";
  // Garbage of any kind gives the defaults, never a throw.
  EXPECT_TRUE(SameControls(BindingsFile::Parse(std::string("\0\xff\xfe=|=,,|", 10)), d));
}

// The file's choice wins over a default. Attack loses J and gets no substitute key, its pad
// buttons stay, and the loss is reported as one problem so the player can learn of it.
TEST(BindingsFile, ADefaultTakenByTheFileMovesOutOfTheWay) {
  std::vector<std::string> problems;
  const InputBindings b = BindingsFile::Parse("Eat = j\n", &problems);  // Attack's default key
  EXPECT_EQ(b.KeysOf("Eat"), std::vector<KeyCode>{KeyCode::J});
  EXPECT_TRUE(b.KeysOf("Attack").empty()) << "one key never does two things";
  EXPECT_EQ(b.ButtonsOf("Attack"), InputBindings::Defaults().ButtonsOf("Attack"));
  EXPECT_EQ(problems.size(), 1u);
}

TEST(BindingsConflict, AnotherControlsInputIsRefusedUnlessTheyNeverFireTogether) {
  const InputBindings d = InputBindings::Defaults();
  // The answer is the name of the control that already holds the input, and an empty string means
  // it is free to take.
  EXPECT_EQ(d.KeyConflict("Eat", KeyCode::J), "Attack");
  EXPECT_EQ(d.KeyConflict("Attack", KeyCode::W), "MoveUp");
  EXPECT_EQ(d.KeyConflict("MoveUp", KeyCode::UpArrow), "LookUp");
  EXPECT_EQ(d.ButtonConflict("Eat", GamepadButton::X), "Skill");
  EXPECT_EQ(d.KeyConflict("Attack", KeyCode::J), "") << "its own key";
  EXPECT_EQ(d.KeyConflict("Attack", KeyCode::H), "");
  // The popups' accept shares A with the bite by default: they may share keys too.
  EXPECT_TRUE(InputBindings::MayShare("Confirm", "Attack"));
  EXPECT_EQ(d.KeyConflict("Confirm", KeyCode::J), "");
  // Menu moves and the beast's controls never act at once; two menu moves do.
  EXPECT_EQ(d.KeyConflict("FocusUp", KeyCode::W), "");
  EXPECT_EQ(d.KeyConflict("FocusUp", KeyCode::DownArrow), "FocusDown");
  InputBindings b = d;
  // The setters refuse by returning false, here for a control that doesn't exist and for pad
  // buttons on a move control.
  EXPECT_FALSE(b.SetKeys("Jump", {KeyCode::H}));
  EXPECT_FALSE(b.SetButtons("MoveUp", {GamepadButton::A})) << "the sticks move";
}

TEST(BindingsFile, UseReadsSaveWritesAndAMissingFileIsTheDefaults) {
  // The process id in the name keeps test processes running side by side out of each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("yishou-controls-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const auto file = dir / BindingsFile::kFileName;
  BindingsFile::Use(file);
  EXPECT_TRUE(SameControls(Input::bindings(), InputBindings::Defaults()));
  EXPECT_FALSE(std::filesystem::exists(file)) << "nothing written until the player changes something";
  InputBindings b = InputBindings::Defaults();
  b.SetKeys("Attack", {KeyCode::H});
  EXPECT_TRUE(BindingsFile::Apply(b));
  // Puts the defaults back in memory, so the H found after the second Use can only have come from
  // the file.
  Input::SetBindings(InputBindings::Defaults());
  BindingsFile::Use(file);
  EXPECT_EQ(Input::bindings().KeysOf("Attack"), std::vector<KeyCode>{KeyCode::H});
  // No ".tmp" file may be left beside the real one once Apply is done.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
  std::filesystem::remove_all(dir);
  // The path and the active bindings are static and outlive this test. Left set, they would reach
  // whatever test runs next in the process.
  BindingsFile::path.clear();
  Input::SetBindings(InputBindings::Defaults());
}

// A file that is not a controls file: a folder stops the start with its
// name (nothing could be saved there); one far too large (a 50 MB line took
// two minutes to read) is refused unread, logged, and the defaults hold.
TEST(BindingsFile, AFolderIsRefusedAndAHugeFileGivesTheDefaults) {
  const auto dir = std::filesystem::temp_directory_path() / ("yishou-controls-big-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const auto file = dir / BindingsFile::kFileName;
  std::filesystem::create_directories(file);
  EXPECT_NE(BindingsFile::Use(file).find(file.string()), std::string::npos);
  std::filesystem::remove_all(file);
  std::ofstream(file) << "Attack = h\n# " << std::string(1 << 20, 'h') << "\n";
  const long warnings = Log::warnings;
  EXPECT_EQ(BindingsFile::Use(file), "");
  EXPECT_TRUE(SameControls(Input::bindings(), InputBindings::Defaults()));
  EXPECT_GT(Log::warnings, warnings);
  std::filesystem::remove_all(dir);
  BindingsFile::path.clear();
}

TEST(KeyNames, EveryKeyAndButtonNameReadsBack) {
  for (int k = 1; k < int(KeyCode::Count); ++k)
    EXPECT_EQ(KeyFromName(KeyName(KeyCode(k))), KeyCode(k)) << KeyName(KeyCode(k));
  for (int g = 0; g < int(GamepadButton::Count); ++g)
    EXPECT_EQ(PadButtonFromName(PadButtonName(GamepadButton(g))), GamepadButton(g));
  // Three digits after the f: a reader that stopped after "f12" would wrongly give F12.
  EXPECT_EQ(KeyFromName("f123"), KeyCode::None);
}

}  // namespace
}  // namespace yishou
