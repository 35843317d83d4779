// Layout with the box font (fixed advances: 1 em for Chinese, 0.55 em for Latin).
#include <gtest/gtest.h>

#include "engine/text/TextLayout.h"

namespace yishou {
namespace {

struct Layout : ::testing::Test {
  std::shared_ptr<Font> font = Font::BoxFont();
  TextLayoutSettings s;
  void SetUp() override {
    s.fontSize = 20;
    s.box = {100, 200};
  }
  TextLayoutResult Run(std::string_view text) { return LayoutText(*font, text, glm::vec4(1), s); }
  // x of each glyph's pen position (left of the quad less the bearing).
  static std::vector<float> Lines(const TextLayoutResult& r) {
    std::vector<float> ys;
    for (const GlyphQuad& q : r.quads)
      if (ys.empty() || q.min.y > ys.back() + 1) ys.push_back(q.min.y);
    return ys;
  }
};

TEST_F(Layout, WrapsChineseAtTheBoxWidth) {
  s.box.x = 50;  // two wide glyphs a line
  const auto r = Run("一二三四五");
  EXPECT_EQ(r.lineCount, 3);
  EXPECT_EQ(r.quads.size(), 5u);
  EXPECT_EQ(Lines(r).size(), 3u);
  EXPECT_LE(r.size.x, 50);
}

TEST_F(Layout, ClosingPunctuationNeverStartsALine) {
  s.box.x = 40;
  const auto r = Run("一二，");
  ASSERT_EQ(r.lineCount, 2);
  EXPECT_EQ(r.quads[1].codepoint, U'二');
  EXPECT_EQ(r.quads[1].min.y, r.quads[2].min.y);  // 二 and ， share the second line
}

TEST_F(Layout, WrapsLatinAtSpacesAndDropsTheSpace) {
  s.box.x = 70;  // "hello" is 5 x 11 = 55 px
  const auto r = Run("hello world");
  ASSERT_EQ(r.lineCount, 2);
  ASSERT_EQ(r.quads.size(), 10u);
  EXPECT_FLOAT_EQ(r.quads[5].min.x, r.quads[0].min.x);  // "world" starts at the left edge
}

TEST_F(Layout, AlignmentAndNewlines) {
  s.box = {100, 100};
  s.hAlign = HAlign::Right;
  s.vAlign = VAlign::Bottom;
  auto r = Run("一");
  ASSERT_EQ(r.quads.size(), 1u);
  EXPECT_NEAR(r.quads[0].max.x, 100, 3);
  const FontMetrics m = font->Metrics(20);
  EXPECT_NEAR(r.quads[0].max.y, 100 - (m.lineHeight - m.ascender), 1);  // sits on the last line's baseline
  s.hAlign = HAlign::Center;
  s.vAlign = VAlign::Middle;
  r = Run("一");
  EXPECT_NEAR((r.quads[0].min.x + r.quads[0].max.x) / 2, 50, 3);
  r = Run("a\nb\n");
  EXPECT_EQ(r.lineCount, 3);
  s.lineSpacing = 2;
  const auto wide = Run("a\nb");
  EXPECT_NEAR(wide.quads[1].min.y - wide.quads[0].min.y, 2 * font->Metrics(20).lineHeight, 0.5);
}

TEST_F(Layout, BestFitShrinksUntilItFits) {
  s.box = {60, 30};
  s.bestFit = true;
  s.minSize = 6;
  const auto r = Run("一二三四五六七八九十");
  EXPECT_LT(r.fontSize, 20);
  EXPECT_FALSE(r.overflows);
  s.bestFit = false;
  EXPECT_TRUE(Run("一二三四五六七八九十").overflows);
}

// The largest size that fits, found in a few passes even from 512 px down
// to 1 px (one pass per pixel took seconds).
TEST_F(Layout, BestFitFindsTheLargestFittingSizeInFewPasses) {
  s.bestFit = true;
  s.minSize = 1;
  s.fontSize = 512;
  s.box = {60, 30};
  const auto r = Run("一二三四五六七八九十");
  EXPECT_FALSE(r.overflows);
  EXPECT_LE(r.passes, 12);
  s.fontSize = r.fontSize + 1;
  s.bestFit = false;
  EXPECT_TRUE(Run("一二三四五六七八九十").overflows) << "a size larger by one pixel would also fit";
  s.bestFit = true;
  s.fontSize = 512;
  s.box = {1, 1};  // nothing fits: the smallest size, overflowing, still in few passes
  const auto tiny = Run("一二三四五六七八九十");
  EXPECT_EQ(tiny.fontSize, 1);
  EXPECT_LE(tiny.passes, 3);
}

// A wrapping label shrinks before it cuts a word ("Settings" as
// "Settin/gs"); a word cut in a box too small even at the smallest size
// is still cut, and Chinese breaks between characters as before.
TEST_F(Layout, BestFitKeepsWordsWholeWhenItWraps) {
  s.bestFit = true;
  s.minSize = 4;
  s.box = {66, 60};  // "Settings" is 8 x 11 = 88 px at 20
  const auto r = Run("Settings");
  EXPECT_EQ(r.lineCount, 1);
  EXPECT_FALSE(r.splitWord);
  EXPECT_LE(r.size.x, 66.5f);
  EXPECT_LT(r.fontSize, 20);
  const auto two = Run("Divine Egg");  // two words: two lines at a larger size than one line would allow
  EXPECT_EQ(two.lineCount, 2);
  EXPECT_FALSE(two.splitWord);
  s.bestFit = false;
  EXPECT_TRUE(Run("Settings").splitWord) << "without best fit a long word is cut, as before";
  s.bestFit = true;
  EXPECT_EQ(Run("一二三四五").splitWord, false);
}

TEST_F(Layout, RunColoursReachTheQuads) {
  const auto r = Run("a<color=#ff0000>b</color>");
  ASSERT_EQ(r.quads.size(), 2u);
  EXPECT_EQ(r.quads[0].color, glm::vec4(1));
  EXPECT_EQ(r.quads[1].color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(Run("").quads.size(), 0u);
  EXPECT_EQ(Run("\xFF\xFE").quads.size(), 2u);  // replacement marks, drawn as boxes
}

}  // namespace
}  // namespace yishou
