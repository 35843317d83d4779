// The interface atlas: where images land in the page, what their rims
// read, and what happens when the page fills or an image changes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/OverlayAtlas.h"

namespace yishou {
namespace {

// An RGBA image whose texel (x, y) is (x, y, id, alpha).
std::shared_ptr<Image> Rgba(int w, int h, uint8_t alpha = 255) {
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->pixels.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img->pixels[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(img->id), p[3] = alpha;
    }
  return img;
}

std::shared_ptr<Image> Coverage(int w, int h, uint8_t value) {
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->format = PixelFormat::R8;
  img->pixels.assign(size_t(w) * h, value);
  return img;
}

// The page texel at the image's own (x, y); -1 and w or h read its border.
const uint8_t* At(const OverlayAtlas& atlas, const OverlayAtlas::Slot& s, int x, int y) {
  const int px = int(s.rect.x * float(atlas.size()) + 0.5f) + x, py = int(s.rect.y * float(atlas.size()) + 0.5f) + y;
  return &atlas.pixels()[(size_t(py) * atlas.size() + px) * 4];
}

TEST(OverlayAtlas, ImagesLandApartWithTheirEdgesAroundThem) {
  OverlayAtlas atlas(256, 64);
  std::vector<std::shared_ptr<Image>> images;
  std::vector<OverlayAtlas::Slot> slots;
  for (int i = 0; i < 12; ++i) {
    images.push_back(Rgba(10 + 3 * i, 8 + 2 * i));
    const OverlayAtlas::Slot* s = atlas.Place(*images.back());
    ASSERT_NE(s, nullptr) << i;
    slots.push_back(*s);
  }
  for (size_t i = 0; i < images.size(); ++i) {
    const Image& img = *images[i];
    const OverlayAtlas::Slot& s = slots[i];
    EXPECT_FLOAT_EQ(s.rect.z * 256, float(img.width));
    EXPECT_FLOAT_EQ(s.rect.w * 256, float(img.height));
    EXPECT_TRUE(s.opaque);
    // Every texel is the image's own (no slot overlaps another), and the
    // border repeats the nearest edge texel, as clamping would read.
    for (int y = -1; y <= img.height; ++y)
      for (int x = -1; x <= img.width; ++x) {
        const uint8_t* p = At(atlas, s, x, y);
        ASSERT_EQ(p[0], std::clamp(x, 0, img.width - 1)) << i << " " << x << "," << y;
        ASSERT_EQ(p[1], std::clamp(y, 0, img.height - 1)) << i << " " << x << "," << y;
        ASSERT_EQ(p[2], uint8_t(img.id)) << i << " " << x << "," << y;
      }
  }
}

TEST(OverlayAtlas, CoverageTurnsWhiteWithItsAlpha) {
  OverlayAtlas atlas(256, 32);
  auto small = Coverage(8, 8, 77);
  const OverlayAtlas::Slot* s = atlas.Place(*small);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->opaque) << "coverage is always blended";
  for (int c = 0; c < 3; ++c) EXPECT_EQ(At(atlas, *s, -1, 0)[c], 255);
  EXPECT_EQ(At(atlas, *s, -1, 0)[3], 77);
}

// Left to textures of their own: an image larger than a slot (a glyph page),
// and one edited after it was placed (writing into the page the last frame
// still reads would stall the driver), from then on.
TEST(OverlayAtlas, LargeAndChangingImagesKeepTexturesOfTheirOwn) {
  OverlayAtlas atlas(256, 32);
  EXPECT_EQ(atlas.Place(*Coverage(100, 100, 9)), nullptr);
  EXPECT_EQ(atlas.Place(*Rgba(40, 10)), nullptr);
  auto ring = Rgba(20, 20, 128);
  ASSERT_NE(atlas.Place(*ring), nullptr);
  EXPECT_FALSE(atlas.Place(*ring)->opaque);
  atlas.TakeDirty();
  ring->Touch();
  EXPECT_EQ(atlas.Place(*ring), nullptr);
  atlas.BeginFrame();
  EXPECT_EQ(atlas.Place(*ring), nullptr) << "an image that changed stays out";
  EXPECT_TRUE(atlas.TakeDirty().empty()) << "nothing was written for it";
}

TEST(OverlayAtlas, AFullPageIsPackedAfreshNextFrame) {
  OverlayAtlas atlas(64, 32);
  std::vector<std::shared_ptr<Image>> images;
  bool filled = false;
  for (int i = 0; i < 10 && !filled; ++i) {
    images.push_back(Rgba(20, 20));
    filled = atlas.Place(*images.back()) == nullptr;
  }
  ASSERT_TRUE(filled);
  EXPECT_EQ(atlas.Place(*images.back()), nullptr) << "full for the rest of this frame";
  atlas.BeginFrame();  // emptied: what the next frame uses is placed again
  const OverlayAtlas::Slot* again = atlas.Place(*images.back());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(At(atlas, *again, 0, 0)[2], uint8_t(images.back()->id));
}

}  // namespace
}  // namespace yishou
