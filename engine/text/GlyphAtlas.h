// Glyph atlas: R8 coverage pages (1024 x 1024 by default) filled by shelf
// packing. A full page opens the next one, up to maxPages; past that the
// least recently used page is wiped and reused, so memory stays bounded
// however many different texts are shown. onEvict tells the owner which
// page went (its cached glyphs are gone) and generation() counts the wipes,
// so cached layouts know to lay out again. Every write bumps the page's
// version so the renderer re-uploads it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/Image.h"

namespace yishou {

struct AtlasRegion {
  int page = -1;  // -1: nothing allocated (empty glyph or too large)
  int x = 0, y = 0, w = 0, h = 0;
};

class GlyphAtlas {
 public:
  explicit GlyphAtlas(int pageSize = 1024, int padding = 1, int maxPages = 8);

  // A w x h region (plus padding around it); a new page when none fits.
  AtlasRegion Allocate(int w, int h);
  // Copies rows of coverage (pitch bytes apart) into the region and touches the page.
  void Write(const AtlasRegion& r, const uint8_t* src, int pitch);
  // Marks a page as just used (a cached glyph on it was drawn).
  void Use(int page) {
    if (page >= 0 && size_t(page) < lastUse_.size()) lastUse_[size_t(page)] = ++clock_;
  }

  std::function<void(int page)> onEvict;
  uint64_t generation() const { return generation_; }
  int maxPages() const { return maxPages_; }

  const std::vector<ImagePtr>& pages() const { return pages_; }
  const ImagePtr& page(int i) const { return pages_[size_t(i)]; }
  int pageSize() const { return pageSize_; }

 private:
  struct Shelf { int y, height, x; };
  struct PageShelves { std::vector<Shelf> shelves; int nextY = 0; };
  bool TryPlace(PageShelves& p, int w, int h, int& x, int& y);
  void AddPage();
  int Evict();  // wipes the least recently used page and returns it

  int pageSize_, padding_, maxPages_;
  std::vector<uint64_t> lastUse_;
  uint64_t clock_ = 0, generation_ = 0;
  std::vector<ImagePtr> pages_;
  std::vector<PageShelves> shelves_;
};

}  // namespace yishou
