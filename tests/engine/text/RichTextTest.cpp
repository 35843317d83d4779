// Rich-text parsing: what is styled and what stays literal.
#include <gtest/gtest.h>

#include "engine/text/RichText.h"

namespace yishou {
namespace {

// Parses marked-up strings into styled runs and checks the outcome. The main table flattens a
// parse into one string, so text, colour, bold and size are compared together and a failure shows
// the whole result. W is the base colour handed to the parser there, so a run outside any colour
// tag reads ffffffff.
const glm::vec4 W{1, 1, 1, 1};
const glm::vec4 Yellow{1, 1, 0, 1};

// Builds [rrggbbaa, then b and s with the size when set, then |text] for a run. Channels are
// scaled by 255 and rounded by adding .5: the 80 in #ff000080 is 128/255 as a float and must print
// as 80 again, not 7f.
std::string Describe(const std::vector<TextRun>& runs) {
  std::string out;
  for (const TextRun& r : runs) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%02x%02x%02x%02x%s%s|", int(r.color.r * 255 + .5f), int(r.color.g * 255 + .5f),
                  int(r.color.b * 255 + .5f), int(r.color.a * 255 + .5f), r.bold ? " b" : "",
                  r.size > 0 ? (" s" + std::to_string(int(r.size))).c_str() : "");
    // The text is joined on outside buf, so a long run can't be cut off at 64 bytes.
    out += buf + r.text + "]";
  }
  return out;
}

TEST(RichText, TableOfCases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"plain", "[ffffffff|plain]"},
      {"成功击败<color=#ffff00>魔鏖巨蝎</color>!", "[ffffffff|成功击败][ffff00ff|魔鏖巨蝎][ffffffff|!]"},
      {"<color=#ff000080>half</color>", "[ff000080|half]"},
      {"<color=#FF0000>A<color=#00ff00>B</color>C</color>D",
       "[ff0000ff|A][00ff00ff|B][ff0000ff|C][ffffffff|D]"},
      // unclosed: the opening tag is shown as written
      {"<color=#ff0000>never closed", "[ffffffff|<color=#ff0000>never closed]"},
      // stray closing tag
      {"a</color>b", "[ffffffff|a</color>b]"},
      // malformed colours and unknown tags stay literal
      {"<color=#ff00>x</color>", "[ffffffff|<color=#ff00>x</color>]"},
      {"<color=#gggggg>x</color>", "[ffffffff|<color=#gggggg>x</color>]"},
      {"<colour=#ff0000>x</colour>", "[ffffffff|<colour=#ff0000>x</colour>]"},
      {"<i>x</i>", "[ffffffff|<i>x</i>]"},
      {"a < b > c", "[ffffffff|a < b > c]"},
      {"<<color=#00ff00>x</color>", "[ffffffff|<][00ff00ff|x]"},
      {"<color=#00ff00", "[ffffffff|<color=#00ff00]"},
      {"<", "[ffffffff|<]"},
      {"</>", "[ffffffff|</>]"},
      // the inner of two openings pairs with the one closing; the outer stays literal
      {"<color=#ff0000>a<color=#00ff00>b</color>", "[ffffffff|<color=#ff0000>a][00ff00ff|b]"},
      // bold and size, crossed with colour
      {"<b>B</b><size=40>S</size>", "[ffffffff b|B][ffffffff s40|S]"},
      {"<b><color=#ff0000>x</b>y</color>", "[ff0000ff b|x][ff0000ff|y]"},
      {"<size=0>z</size>", "[ffffffff|<size=0>z</size>]"},
      {"<size=abc>z</size>", "[ffffffff|<size=abc>z</size>]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(ParseRichText(c.in, W)), c.want) << "input: " << c.in;
}

TEST(RichText, BaseColourAndPlainMode) {
  // The base has alpha 0.5 while a six-digit colour brings an alpha of 1, so x turns opaque and y
  // keeps the base.
  auto runs = ParseRichText("<color=#ffff00>x</color>y", glm::vec4(0.5f));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].color, Yellow);
  EXPECT_EQ(runs[1].color, glm::vec4(0.5f));
  runs = ParseRichText("<color=#ffff00>x</color>", W, false);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "<color=#ffff00>x</color>");
  EXPECT_EQ(StripRichText("恭喜获得<color=#eee443>12</color>点经验"), "恭喜获得12点经验");
}

TEST(RichText, HostileInputNeverCrashes) {
  // Deep nesting, many stray tags and invalid bytes.
  std::string s;
  // 2000 colour and bold openings meet 1500 closings, leaving 500 of each without a partner, while
  // size has one opening and 1500 closings.
  for (int i = 0; i < 2000; ++i) s += "<color=#123456><b>";
  s += "\xFF\xFE<size=9999>";
  for (int i = 0; i < 1500; ++i) s += "</color></b></size>";
  const auto runs = ParseRichText(s, W);
  EXPECT_FALSE(runs.empty());
}

}  // namespace
}  // namespace yishou
