// The interface's sprites packed into one RGBA page, so that a run of quads
// with different sprites is one draw (each image its own texture made every
// sprite a draw of its own). The page is filled by shelves; the GL back end
// uploads the rectangles it reports changed and draws from the page.
//
// Each image gets a one-texel border copied from its edge, so that
// filtering at its rim reads what clamping its own texture would read. An R8
// image is coverage, stored as white with that alpha. An image larger than a
// slot (the glyph pages among them), one that is edited after it was placed
// (a fill ring, a glyph page: writing into the page while the last frame's
// draws still read it makes the driver wait for them), and one that finds the
// page full are not placed: the caller draws them from a texture of their
// own. A full page is emptied and packed again from the next frame on.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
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
  // The image's slot, placed now if it is new; null when it is not placed
  // (see above). Valid until the next BeginFrame.
  const Slot* Place(const Image& img);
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
  std::unordered_set<uint64_t> changing_;        // images edited after they were placed
  std::vector<Shelf> shelves_;
  int nextShelfY_ = 0;
  bool full_ = false;
  std::vector<glm::ivec4> dirty_;
};

// The largest box round an RGBA image's centre whose texels are all opaque,
// shrunk to where bilinear filtering reads only those texels, in uv; empty
// when it holds under a quarter of the image. A rounded button or panel is
// then drawn as an opaque middle and blended rims.
glm::vec4 SolidBox(const Image& img);

}  // namespace yishou
