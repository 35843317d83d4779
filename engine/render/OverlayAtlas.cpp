// Shelf packing of the interface's images into one page; see OverlayAtlas.h.
#include "engine/render/OverlayAtlas.h"

#include <algorithm>
#include <cstring>

namespace yishou {

OverlayAtlas::OverlayAtlas(int size, int maxSide)
    : size_(size), maxSide_(maxSide), pixels_(size_t(size) * size_t(size) * 4, 0) {
  Reset();
}

void OverlayAtlas::Reset() {
  entries_.clear();
  if (changing_.size() > 4096) changing_.clear();  // ids of images long gone
  shelves_.clear();
  nextShelfY_ = 0;
  full_ = false;
}

void OverlayAtlas::BeginFrame() {
  if (full_) Reset();
}

// The first shelf of a fitting height (no more than a third taller than the
// box) with room left; else a new shelf under the last.
bool OverlayAtlas::Allocate(int w, int h, glm::ivec2* at) {
  if (w > size_ || h > size_) return false;
  for (Shelf& s : shelves_) {
    if (h <= s.height && h * 4 >= s.height * 3 && s.x + w <= size_) {
      *at = {s.x, s.y};
      s.x += w;
      return true;
    }
  }
  if (nextShelfY_ + h > size_) return false;
  shelves_.push_back({nextShelfY_, h, w});
  *at = {0, nextShelfY_};
  nextShelfY_ += h;
  return true;
}

const OverlayAtlas::Slot* OverlayAtlas::Place(const Image& img) {
  const bool r8 = img.format == PixelFormat::R8;
  const size_t need = size_t(img.width) * size_t(img.height) * size_t(img.Channels());
  if (img.width <= 0 || img.height <= 0 || img.pixels.size() < need) return nullptr;
  if (std::max(img.width, img.height) > maxSide_ || changing_.count(img.id)) return nullptr;
  const int border = 1;
  auto it = entries_.find(img.id);
  if (it != entries_.end() && it->second.version != img.version) {
    // Edited after it was placed: writing into the page while the last
    // frame's draws still read it makes the driver wait for them, so an
    // image that changes keeps a texture of its own from now on.
    changing_.insert(img.id);
    entries_.erase(it);
    return nullptr;
  }
  if (it == entries_.end()) {
    glm::ivec2 at;
    if (!Allocate(img.width + 2 * border, img.height + 2 * border, &at)) {
      full_ = true;
      return nullptr;
    }
    Entry e;
    e.box = {at.x + border, at.y + border, img.width, img.height};
    const float s = float(size_);
    e.slot.rect = {float(e.box.x) / s, float(e.box.y) / s, float(img.width) / s, float(img.height) / s};
    it = entries_.emplace(img.id, e).first;
  }
  Entry& e = it->second;
  if (e.version == 0) {
    e.version = img.version;
    Copy(img, e, border);
    e.slot.opaque = !r8;
    for (size_t i = 3; i < need && e.slot.opaque; i += 4) e.slot.opaque = img.pixels[i] == 255;
    e.slot.solid = r8 || e.slot.opaque ? glm::vec4(0) : SolidBox(img);
  }
  return &e.slot;
}

// The image's texels (coverage as white with that alpha), and its edge
// copied once more round it when it has a border.
void OverlayAtlas::Copy(const Image& img, const Entry& e, int border) {
  const bool r8 = img.format == PixelFormat::R8;
  auto texel = [&](int x, int y, uint8_t* out) {
    x = std::clamp(x, 0, img.width - 1);
    y = std::clamp(y, 0, img.height - 1);
    if (r8) {
      out[0] = out[1] = out[2] = 255;
      out[3] = img.pixels[size_t(y) * img.width + x];
    } else {
      std::memcpy(out, &img.pixels[(size_t(y) * img.width + x) * 4], 4);
    }
  };
  for (int y = -border; y < img.height + border; ++y) {
    uint8_t* row = &pixels_[(size_t(e.box.y + y) * size_ + (e.box.x - border)) * 4];
    if (!r8 && y >= 0 && y < img.height) {
      // The inside of a row in one copy; the border texels by hand.
      std::memcpy(row + border * 4, &img.pixels[size_t(y) * img.width * 4], size_t(img.width) * 4);
      if (border) {
        texel(-1, y, row);
        texel(img.width, y, row + (size_t(img.width) + 1) * 4);
      }
      continue;
    }
    for (int x = -border; x < img.width + border; ++x) texel(x, y, row + size_t(x + border) * 4);
  }
  dirty_.push_back({e.box.x - border, e.box.y - border, img.width + 2 * border, img.height + 2 * border});
}

glm::vec4 SolidBox(const Image& img) {
  const int w = img.width, h = img.height, cx = w / 2, cy = h / 2;
  auto opaque = [&](int x, int y) { return img.pixels[(size_t(y) * w + x) * 4 + 3] == 255; };
  // Per row, the run of opaque texels through the centre column (left > right: none).
  std::vector<int> left(h), right(h);
  for (int y = 0; y < h; ++y) {
    int l = cx, r = cx - 1;
    if (opaque(cx, y)) {
      for (l = cx; l > 0 && opaque(l - 1, y);) --l;
      for (r = cx; r + 1 < w && opaque(r + 1, y);) ++r;
    }
    left[y] = l;
    right[y] = r;
  }
  glm::ivec4 best(0, 0, -1, -1);
  long bestArea = 0;
  int l0 = 0, r0 = w - 1;
  for (int y0 = cy; y0 >= 0; --y0) {
    l0 = std::max(l0, left[y0]);
    r0 = std::min(r0, right[y0]);
    if (r0 < l0) break;
    int l = l0, r = r0;
    for (int y1 = cy; y1 < h; ++y1) {
      l = std::max(l, left[y1]);
      r = std::min(r, right[y1]);
      if (r < l) break;
      const long area = long(r - l + 1) * (y1 - y0 + 1);
      if (area > bestArea) { bestArea = area; best = {l, y0, r, y1}; }
    }
  }
  if (bestArea * 4 < long(w) * h) return glm::vec4(0);
  return {(best.x + 0.5f) / w, (best.y + 0.5f) / h, (best.z + 0.5f) / w, (best.w + 0.5f) / h};
}

}  // namespace yishou
