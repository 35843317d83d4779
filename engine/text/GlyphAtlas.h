// Glyph atlas: R8 coverage pages (1024 x 1024 by default) filled by shelf
// packing. A full page opens the next one; pages never move or shrink, so
// a region handed out stays valid for the atlas's life. Every write bumps
// the page's version so the renderer re-uploads it.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/Image.h"

namespace yishou {

struct AtlasRegion {
  int page = -1;  // -1: nothing allocated (empty glyph or too large)
  int x = 0, y = 0, w = 0, h = 0;
};

class GlyphAtlas {
 public:
  explicit GlyphAtlas(int pageSize = 1024, int padding = 1);

  // A w x h region (plus padding around it); a new page when none fits.
  AtlasRegion Allocate(int w, int h);
  // Copies rows of coverage (pitch bytes apart) into the region and touches the page.
  void Write(const AtlasRegion& r, const uint8_t* src, int pitch);

  const std::vector<ImagePtr>& pages() const { return pages_; }
  const ImagePtr& page(int i) const { return pages_[size_t(i)]; }
  int pageSize() const { return pageSize_; }

 private:
  struct Shelf { int y, height, x; };
  struct PageShelves { std::vector<Shelf> shelves; int nextY = 0; };
  bool TryPlace(PageShelves& p, int w, int h, int& x, int& y);
  void AddPage();

  int pageSize_, padding_;
  std::vector<ImagePtr> pages_;
  std::vector<PageShelves> shelves_;
};

}  // namespace yishou
