// The overlay's font holds the game's own characters beyond ImGui's common Chinese range.
#include <gtest/gtest.h>

#include "engine/text/Font.h"
#include "engine/ui/DevOverlay.h"

namespace yishou {
namespace {

TEST(DevOverlay, GameTextExtendsTheGlyphRanges) {
  if (!FindFont(Fonts::Setting()).ok()) GTEST_SKIP() << "no interface font on this machine";
  ASSERT_TRUE(DevOverlay::BuildFonts("", 16));
  EXPECT_TRUE(DevOverlay::FontHasGlyph(U'兽'));
  const bool commonHasRare = DevOverlay::FontHasGlyph(U'噬') && DevOverlay::FontHasGlyph(U'鲲');
  ASSERT_TRUE(DevOverlay::BuildFonts("噬月巨鲲", 16));
  EXPECT_TRUE(DevOverlay::FontHasGlyph(U'噬'));
  EXPECT_TRUE(DevOverlay::FontHasGlyph(U'鲲'));
  EXPECT_FALSE(commonHasRare) << "ImGui's common range now has them; the extension is still harmless";
  EXPECT_FALSE(DevOverlay::active());  // headless: no back ends started
  DevOverlay::Label({0, 0}, "ignored");  // a no-op without a frame
  DevOverlay::Shutdown();
}

}  // namespace
}  // namespace yishou
