// Font lookup, the missing-font path, and glyph atlas growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"

namespace yishou {
namespace {

// Marks every pixel of every region and fails on a pixel claimed twice.
void ExpectNoOverlap(const std::vector<AtlasRegion>& regions, int pageSize, int pages) {
  std::vector<std::vector<uint8_t>> used(size_t(pages), std::vector<uint8_t>(size_t(pageSize) * size_t(pageSize)));
  for (const AtlasRegion& r : regions) {
    ASSERT_GE(r.page, 0);
    ASSERT_LT(r.page, pages);
    ASSERT_GE(r.x, 0);
    ASSERT_GE(r.y, 0);
    ASSERT_LE(r.x + r.w, pageSize);
    ASSERT_LE(r.y + r.h, pageSize);
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        uint8_t& u = used[size_t(r.page)][size_t(y * pageSize + x)];
        ASSERT_EQ(u, 0) << "overlap at page " << r.page << " (" << x << "," << y << ")";
        u = 1;
      }
  }
}

TEST(GlyphAtlas, ShelfPackingOpensPagesWithoutOverlap) {
  GlyphAtlas atlas(64, 1, /*maxPages=*/100);
  std::mt19937 rng(7);
  std::vector<AtlasRegion> regions;
  for (int i = 0; i < 300; ++i) regions.push_back(atlas.Allocate(4 + int(rng() % 14), 4 + int(rng() % 14)));
  EXPECT_GT(atlas.pages().size(), 3u);
  ExpectNoOverlap(regions, 64, int(atlas.pages().size()));
  EXPECT_EQ(atlas.Allocate(70, 5).page, -1);  // larger than a page: refused, not a crash
  EXPECT_EQ(atlas.Allocate(0, 5).page, -1);
}

// Past its page limit the atlas wipes the page used longest ago, says so,
// and never grows.
TEST(GlyphAtlas, FullAtlasReusesTheLeastRecentlyUsedPage) {
  GlyphAtlas atlas(32, 0, /*maxPages=*/2);
  std::vector<int> evicted;
  atlas.onEvict = [&](int page) { evicted.push_back(page); };
  const AtlasRegion a = atlas.Allocate(32, 32);  // page 0, full
  const AtlasRegion b = atlas.Allocate(32, 32);  // page 1, full
  ASSERT_EQ(std::tuple(a.page, b.page), std::tuple(0, 1));
  atlas.Use(0);  // page 0 drawn again: page 1 is now the older
  const uint64_t before = atlas.page(1)->version;
  const AtlasRegion c = atlas.Allocate(16, 16);
  EXPECT_EQ(c.page, 1);
  EXPECT_EQ(evicted, std::vector<int>{1});
  EXPECT_EQ(atlas.generation(), 1u);
  EXPECT_GT(atlas.page(1)->version, before);  // wiped: the renderer uploads it again
  EXPECT_EQ(atlas.Allocate(16, 16).page, 1);   // the rest of the reused page first
  EXPECT_EQ(atlas.pages().size(), 2u);
}

// Thousands of different texts at many sizes: memory stays at the page
// limit, and a glyph drawn just now is still where its region says.
TEST(FontAtlas, RandomTextsKeepTheAtlasBounded) {
  auto font = Font::BoxFont();
  std::mt19937 rng(3);
  for (int i = 0; i < 7000; ++i) {
    const char32_t cp = 0x4E00 + char32_t(rng() % 20000);
    const int px = 8 + int(rng() % 120);
    font->GetGlyph(cp, px);
  }
  EXPECT_LE(font->atlas().pages().size(), size_t(font->atlas().maxPages()));
  EXPECT_GT(font->atlas().generation(), 0u);
  const Glyph& g = font->GetGlyph(U'鲲', 64);
  ASSERT_GE(g.region.page, 0);
  const Image& page = *font->Page(g.region.page);
  int inked = 0;
  for (int y = g.region.y; y < g.region.y + g.region.h; ++y)
    for (int x = g.region.x; x < g.region.x + g.region.w; ++x) inked += page.pixels[size_t(y * page.width + x)] > 0;
  EXPECT_GT(inked, 0);
}

TEST(FontLookup, DefaultPatternFindsTheChineseFont) {
  const FontLookup f = FindFont(kDefaultFontPattern);
  if (!f.ok()) GTEST_SKIP() << f.error;
  EXPECT_NE(f.path.find("wqy-microhei"), std::string::npos) << f.path;
  EXPECT_EQ(f.face, 0);
}

TEST(FontLookup, MissingFontMessageNamesFontconfigAndTheSetting) {
  const FontLookup byPattern = FindFont("No Such Family Xyzzy:lang=zh-cn");
  ASSERT_FALSE(byPattern.ok());
  EXPECT_NE(byPattern.error.find("fontconfig"), std::string::npos) << byPattern.error;
  EXPECT_NE(byPattern.error.find("--font"), std::string::npos) << byPattern.error;
  EXPECT_NE(byPattern.error.find("YISHOU_FONT"), std::string::npos) << byPattern.error;

  const FontLookup byPath = FindFont("/nonexistent/dir/font.ttf");
  ASSERT_FALSE(byPath.ok());
  EXPECT_NE(byPath.error.find("/nonexistent/dir/font.ttf"), std::string::npos) << byPath.error;
  EXPECT_NE(byPath.error.find("YISHOU_FONT"), std::string::npos) << byPath.error;
}

TEST(FontLookup, LoadNeverFailsAndTheBoxFontDrawsBoxes) {
  auto f = Font::Load("/nonexistent/dir/font.ttf");
  ASSERT_NE(f, nullptr);  // the default font, or boxes when there is none
  auto box = Font::BoxFont();
  EXPECT_TRUE(box->isFallback());
  const Glyph& g = box->GetGlyph(U'兽', 20);
  ASSERT_GE(g.region.page, 0);
  EXPECT_EQ(g.advance, 20);
  EXPECT_EQ(box->GetGlyph(U' ', 20).region.page, -1);
  const Image& page = *box->Page(0);
  EXPECT_EQ(page.pixels[size_t(g.region.y * page.width + g.region.x)], 255);  // border pixel
}

TEST(FontAtlas, ThousandsOfChineseGlyphsGrowThePages) {
  const FontLookup found = FindFont(kDefaultFontPattern);
  if (!found.ok()) GTEST_SKIP() << found.error;
  auto font = Font::Open(found);
  ASSERT_NE(font, nullptr);
  const Glyph& first = font->GetGlyph(U'异', 32);
  ASSERT_GE(first.region.page, 0);
  const uint64_t v0 = font->Page(0)->version;

  std::vector<AtlasRegion> regions{first.region};
  for (char32_t cp = 0x4E00; cp < 0x4E00 + 3000; ++cp) {
    const Glyph& g = font->GetGlyph(cp, 32);
    if (g.region.page >= 0) regions.push_back(g.region);
  }
  EXPECT_GT(regions.size(), 2900u);
  EXPECT_GE(font->atlas().pages().size(), 3u);
  EXPECT_GT(font->Page(0)->version, v0);
  ExpectNoOverlap(regions, font->atlas().pageSize(), int(font->atlas().pages().size()));

  // Cached: the same request gives the same region, no new pixels.
  const uint64_t vLast = font->atlas().pages().back()->version;
  const Glyph& again = font->GetGlyph(0x4E00 + 10, 32);
  EXPECT_EQ(again.region.page, regions[11].page);
  EXPECT_EQ(font->atlas().pages().back()->version, vLast);

  // Rasterised coverage landed in the region.
  const Glyph& g = font->GetGlyph(U'鲲', 32);
  const Image& page = *font->Page(g.region.page);
  int inked = 0;
  for (int y = g.region.y; y < g.region.y + g.region.h; ++y)
    for (int x = g.region.x; x < g.region.x + g.region.w; ++x) inked += page.pixels[size_t(y * page.width + x)] > 128;
  EXPECT_GT(inked, 20);
  EXPECT_TRUE(font->HasGlyph(U'噬'));
}

}  // namespace
}  // namespace yishou
