// Runs render_demo (under xvfb-run when it is there, else on the offscreen
// driver) and checks the picture: many colours, sky above, ground below;
// and that instanced draws paint exactly what one draw per item paints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <stb_image.h>

namespace {
bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}
// A picture file of this process's own: several test runs share /tmp on a
// shared machine, and one run's picture must not be read by another.
std::string TempPicture(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("yishou-" + std::to_string(::getpid()) + "-" + name)).string();
}
}  // namespace

// The full picture, and the 3D scene drawn at half size under a full-size
// interface: both fill the window with sky, ground and sharp HUD text.
class ScreenshotTest : public testing::TestWithParam<const char*> {};

TEST_P(ScreenshotTest, DemoPictureShowsSkyGroundAndBeasts) {
  auto png = TempPicture("render-demo.png");
  std::filesystem::remove(png);
  std::string demo = std::string(RENDER_DEMO) + " --frames 3 --hud-text " + GetParam() + " --out " + png;
  std::string cmd = Have("xvfb-run") ? "xvfb-run -a -s \"-screen 0 1280x720x24\" " + demo : demo;
  int rc = std::system(cmd.c_str());
  if (rc != 0 && !std::filesystem::exists(png)) GTEST_SKIP() << "no display or GL available: " << cmd;
  ASSERT_EQ(rc, 0) << cmd;

  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
  std::filesystem::remove(png);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  auto at = [&](int x, int y) { return px + (size_t(y) * w + x) * 3; };
  std::set<int> colours;
  for (int y = 0; y < h; y += 4)
    for (int x = 0; x < w; x += 4) {
      auto* p = at(x, y);
      colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    }
  EXPECT_GT(colours.size(), 200u) << "the picture is nearly flat";
  // Sky: the band under the HUD bar is mostly blue-ish.
  int sky = 0, ground = 0, total = 0;
  for (int x = 0; x < w; x += 8) {
    auto* s = at(x, 120);
    sky += s[2] > s[0] && s[2] > 120;
    auto* g = at(x, 660);
    ground += g[1] > g[2] && g[1] > 60;  // grass or sand: green over blue
    ++total;
  }
  EXPECT_GT(sky, total * 3 / 4);
  EXPECT_GT(ground, total / 2);
  // The HUD line: gold glyphs and red glyphs on the dark bar at the top, in
  // two separate stretches of the line (the name, then the hit points).
  int gold = 0, red = 0;
  int goldMaxX = 0, redMinX = w;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = at(x, y);
      if (p[0] > 200 && p[1] > 150 && p[1] < 235 && p[2] < 110) ++gold, goldMaxX = std::max(goldMaxX, x);
      if (p[0] > 200 && p[1] < 90 && p[2] < 90) ++red, redMinX = std::min(redMinX, x);
    }
  EXPECT_GT(gold, 300) << "no gold text in the HUD line";
  EXPECT_GT(red, 300) << "no red text in the HUD line";
  EXPECT_LT(goldMaxX, redMinX) << "the coloured runs are out of order";
  stbi_image_free(px);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScreenshotTest, testing::Values("", "--render-scale 0.5"));

namespace {
// The demo's picture with these flags as RGB bytes; empty when no display or GL.
std::vector<unsigned char> DemoPixels(const std::string& flags, const std::string& name) {
  auto png = TempPicture(name);
  std::filesystem::remove(png);
  std::string demo = std::string(RENDER_DEMO) + " " + flags + " --out " + png;
  std::string cmd = Have("xvfb-run") ? "xvfb-run -a -s \"-screen 0 1280x720x24\" " + demo : demo;
  if (std::system(cmd.c_str()) != 0) return {};
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
  std::filesystem::remove(png);
  if (!px) return {};
  std::vector<unsigned char> out(px, px + size_t(w) * h * 3);
  stbi_image_free(px);
  return out;
}

// Pixels of the demo's picture with `flags` and with `flags + other` whose
// colour differs by more than `tolerance` steps in some channel, of `pixels`;
// -1 when no display or GL is available.
long DifferingPixels(const std::string& flags, const std::string& other, int tolerance, size_t* pixels = nullptr) {
  std::vector<unsigned char> a = DemoPixels(flags, "compare-a.png");
  if (a.empty()) return -1;
  std::vector<unsigned char> b = DemoPixels(flags + " " + other, "compare-b.png");
  if (b.size() != a.size()) return long(a.size());
  if (pixels) *pixels = a.size() / 3;
  long differ = 0;
  for (size_t i = 0; i < a.size(); i += 3) {
    bool d = false;
    for (size_t c = 0; c < 3; ++c) d = d || std::abs(int(a[i + c]) - int(b[i + c])) > tolerance;
    differ += d;
  }
  return differ;
}
}  // namespace

// Forty beasts share part meshes (grouped), some faded (blended neighbours)
// and some dissolving (a material state of their own), under outlines and
// a ground circle: grouping must not move a single pixel.
TEST(InstancingScreenshotTest, GroupedDrawsPaintWhatSingleDrawsPaint) {
  const long differ = DifferingPixels("--beasts 40 --effects --frames 3", "--no-instancing", 0);
  if (differ < 0) GTEST_SKIP() << "no display or GL available";
  EXPECT_EQ(differ, 0) << "pixels that differ between grouped and single draws";
}

// Rounded panels whole, see-through, invisible, solid and turned, over the
// world: their opaque middles drawn unblended and the invisible quad left
// out must leave every pixel as blending each quad whole does (give or take
// one step of rounding where a middle meets its rim).
TEST(OverlayScreenshotTest, OpaqueMiddlesAndSkippedQuadsPaintWhatBlendingEverythingPaints) {
  const long differ = DifferingPixels("--beasts 10 --frames 2", "--blend-overlay", 1);
  if (differ < 0) GTEST_SKIP() << "no display or GL available";
  EXPECT_EQ(differ, 0) << "pixels that differ by more than one step";
}

// The interface drawn from one atlas page (panels, sprites, a line of glyphs
// and plain quads, in a few draws) against each image from a texture of its
// own: the same picture, the rims of the images included.
TEST(OverlayScreenshotTest, TheAtlasPaintsWhatTexturesOfTheirOwnPaint) {
  for (const char* args : {"--beasts 3 --frames 2", "--beasts 3 --frames 2 --hud-text"}) {
    SCOPED_TRACE(args);
    const long differ = DifferingPixels(args, "--no-atlas", 1);
    if (differ < 0) GTEST_SKIP() << "no display or GL available";
    EXPECT_EQ(differ, 0) << "pixels that differ by more than one step";
  }
}

// The demo's props, each its own mesh and colour (one tilted), merged into
// one mesh: the same picture, but where a corner moved by a rounding step
// flips a pixel along an edge.
TEST(StaticBatchScreenshotTest, MergedPropsPaintWhatSeparatePiecesPaint) {
  size_t pixels = 0;
  const long differ = DifferingPixels("--beasts 3 --frames 2", "--merge-props", 3, &pixels);
  if (differ < 0) GTEST_SKIP() << "no display or GL available";
  EXPECT_LT(differ, long(pixels / 2000)) << "pixels that differ between merged and separate props";
}
