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
  // Plain colour samples one white texel's middle, whatever the uv.
  const OverlayAtlas::Slot& plain = atlas.Plain();
  EXPECT_EQ(plain.rect.z, 0.f);
  const uint8_t* white = &atlas.pixels()[(size_t(plain.rect.y * 256) * 256 + size_t(plain.rect.x * 256)) * 4];
  for (int c = 0; c < 4; ++c) EXPECT_EQ(white[c], 255);
}

TEST(OverlayAtlas, CoverageTurnsWhiteWithItsAlphaAndAGlyphPageGoesWithoutABorder) {
  OverlayAtlas atlas(256, 32);
  auto small = Coverage(8, 8, 77), page = Coverage(100, 100, 9), tooLarge = Rgba(40, 10);
  const OverlayAtlas::Slot* s = atlas.Place(*small);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->opaque) << "coverage is always blended";
  for (int c = 0; c < 3; ++c) EXPECT_EQ(At(atlas, *s, -1, 0)[c], 255);
  EXPECT_EQ(At(atlas, *s, -1, 0)[3], 77);
  const OverlayAtlas::Slot* p = atlas.Place(*page);
  ASSERT_NE(p, nullptr) << "a glyph page is placed whole";
  EXPECT_EQ(At(atlas, *p, 0, 0)[3], 9);
  EXPECT_EQ(At(atlas, *p, 99, 99)[3], 9);
  EXPECT_EQ(atlas.Place(*tooLarge), nullptr) << "an RGBA image larger than a slot keeps its own texture";
}

TEST(OverlayAtlas, AnEditIsCopiedAgainAndAFullPageIsPackedAfresh) {
  OverlayAtlas atlas(64, 32);
  auto a = Rgba(20, 20, 128);
  const glm::vec4 first = atlas.Place(*a)->rect;
  EXPECT_FALSE(atlas.Place(*a)->opaque);
  atlas.TakeDirty();
  a->pixels[3] = 255;
  a->pixels[0] = 200;
  a->Touch();
  EXPECT_EQ(atlas.Place(*a)->rect, first) << "same size, same slot";
  EXPECT_EQ(atlas.TakeDirty().size(), 1u);
  EXPECT_EQ(At(atlas, *atlas.Place(*a), 0, 0)[0], 200);

  std::vector<std::shared_ptr<Image>> more;
  bool filled = false;
  for (int i = 0; i < 10 && !filled; ++i) {
    more.push_back(Rgba(20, 20));
    filled = atlas.Place(*more.back()) == nullptr;
  }
  ASSERT_TRUE(filled);
  atlas.BeginFrame();  // emptied: what the next frame uses is placed again
  const OverlayAtlas::Slot* again = atlas.Place(*more.back());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(At(atlas, *again, 0, 0)[2], uint8_t(more.back()->id));
}

}  // namespace
}  // namespace yishou
