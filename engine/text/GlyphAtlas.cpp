// Shelf packing: glyphs of one pixel size have similar heights, so rows of
// equal height waste little; a shelf takes glyphs up to its height and not
// much shorter (so small glyphs do not hog tall rows).
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace yishou {

GlyphAtlas::GlyphAtlas(int pageSize, int padding, int maxPages)
    : pageSize_(pageSize), padding_(padding), maxPages_(std::max(1, maxPages)) {}

void GlyphAtlas::AddPage() {
  auto img = std::make_shared<Image>();
  img->width = img->height = pageSize_;
  img->format = PixelFormat::R8;
  img->pixels.assign(size_t(pageSize_) * size_t(pageSize_), 0);
  pages_.push_back(std::move(img));
  shelves_.emplace_back();
  lastUse_.push_back(++clock_);
}

int GlyphAtlas::Evict() {
  const size_t victim = size_t(std::min_element(lastUse_.begin(), lastUse_.end()) - lastUse_.begin());
  Image& img = *pages_[victim];
  std::fill(img.pixels.begin(), img.pixels.end(), uint8_t(0));
  img.Touch();
  shelves_[victim] = PageShelves{};
  lastUse_[victim] = ++clock_;
  ++generation_;
  if (onEvict) onEvict(int(victim));
  return int(victim);
}

bool GlyphAtlas::TryPlace(PageShelves& p, int w, int h, int& x, int& y) {
  for (Shelf& s : p.shelves) {
    if (h <= s.height && h * 10 >= s.height * 7 && s.x + w <= pageSize_) {
      x = s.x;
      y = s.y;
      s.x += w;
      return true;
    }
  }
  if (p.nextY + h > pageSize_) return false;
  p.shelves.push_back({p.nextY, h, w});
  x = 0;
  y = p.nextY;
  p.nextY += h;
  return true;
}

AtlasRegion GlyphAtlas::Allocate(int w, int h) {
  AtlasRegion r;
  if (w <= 0 || h <= 0) return r;
  const int pw = w + 2 * padding_, ph = h + 2 * padding_;
  if (pw > pageSize_ || ph > pageSize_) return r;
  if (pages_.empty()) AddPage();
  int x = 0, y = 0;
  // Older pages first: their shelves may still have room for this height.
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (TryPlace(shelves_[i], pw, ph, x, y)) {
      lastUse_[i] = ++clock_;
      r.page = int(i);
      r.x = x + padding_;
      r.y = y + padding_;
      r.w = w;
      r.h = h;
      return r;
    }
  }
  int page;
  if (int(pages_.size()) < maxPages_) {
    AddPage();
    page = int(pages_.size() - 1);
  } else {
    page = Evict();
  }
  TryPlace(shelves_[size_t(page)], pw, ph, x, y);
  r.page = page;
  r.x = x + padding_;
  r.y = y + padding_;
  r.w = w;
  r.h = h;
  return r;
}

void GlyphAtlas::Write(const AtlasRegion& r, const uint8_t* src, int pitch) {
  if (r.page < 0 || !src) return;
  Image& img = *pages_[size_t(r.page)];
  for (int row = 0; row < r.h; ++row)
    std::memcpy(&img.pixels[size_t(r.y + row) * size_t(img.width) + size_t(r.x)], src + ptrdiff_t(row) * pitch,
                size_t(r.w));
  img.Touch();
}

}  // namespace yishou
