// The interface's images packed into one RGBA page, so that a run of quads
// with different sprites, glyph pages and plain colours is one draw (each
// image its own texture made every sprite a draw of its own: most of the
// frame's draws were the HUD). The page is filled by shelves; the GL back
// end uploads the rectangles it reports changed and draws from the page.
//
// Each image gets a one-texel border copied from its edge, so that
// filtering at its rim reads what clamping its own texture would read. An R8
// image is coverage, stored as white with that alpha. A glyph page (an R8
// image larger than a slot) keeps its glyphs off its own edge already and
// goes without a border, so that two of them fit side by side. Any other
// image larger than a slot, or one that finds the page full, is not placed
// (the caller draws it from a texture of its own); a full page is emptied and
// packed again from the next frame on.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Image.h"

namespace yishou {

class OverlayAtlas {
 public:
  struct Slot {
    glm::vec4 rect{0};    // u0, v0, du, dv: where the image's 0..1 lies in the page's uv
    bool opaque = false;  // every texel's alpha is full
    glm::vec4 solid{0};   // see SolidBox, in the image's own uv
  };

  explicit OverlayAtlas(int size = 2048, int maxSide = 512);

  int size() const { return size_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }  // RGBA, rows top to bottom
  // Call once a frame before placing: empties a page that filled up.
  void BeginFrame();
  // The image's slot, placed (or its pixels copied again after an edit) now;
  // null when it does not fit. Valid until the next BeginFrame.
  const Slot* Place(const Image& img);
  // A white block that plain colour quads sample (every uv maps to its middle).
  const Slot& Plain() const { return plain_; }
  // The rectangles (x, y, w, h in texels) written since the last call.
  std::vector<glm::ivec4> TakeDirty() { return std::exchange(dirty_, {}); }

 private:
  struct Entry {
    Slot slot;
    glm::ivec4 box{0};  // x, y, w, h of the image's texels in the page
    uint64_t version = 0;
  };
  struct Shelf {
    int y = 0, height = 0, x = 0;
  };
  bool Allocate(int w, int h, glm::ivec2* at);
  void Copy(const Image& img, const Entry& e, int border);
  void Reset();

  int size_, maxSide_;
  std::vector<uint8_t> pixels_;
  std::unordered_map<uint64_t, Entry> entries_;  // by image id
  std::vector<Shelf> shelves_;
  int nextShelfY_ = 0;
  bool full_ = false;
  Slot plain_;
  std::vector<glm::ivec4> dirty_;
};

// The largest box round an RGBA image's centre whose texels are all opaque,
// shrunk to where bilinear filtering reads only those texels, in uv; empty
// when it holds under a quarter of the image. A rounded button or panel is
// then drawn as an opaque middle and blended rims.
glm::vec4 SolidBox(const Image& img);

}  // namespace yishou
