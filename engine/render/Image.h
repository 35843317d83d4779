// A picture in CPU memory that the renderer uploads as a texture when its
// version changes: glyph atlases, procedurally drawn sprites, screenshots.
// Or a render target (renderTarget set): the back end draws into it
// (RenderSystem::RenderToTexture) and keeps its texels; it has no pixels
// here, and a sprite over it shows whatever was drawn last.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace yishou {

enum class PixelFormat : uint8_t { R8, RGBA8 };

struct Image {
  int width = 0, height = 0;
  PixelFormat format = PixelFormat::RGBA8;
  std::vector<uint8_t> pixels;  // rows top to bottom
  uint64_t version = 1;         // bump after editing pixels
  uint64_t id = NextId();       // stable identity for texture caches
  bool renderTarget = false;    // texels live in the back end (colour + depth); see RenderSystem
  void Touch() { ++version; }
  int Channels() const { return format == PixelFormat::R8 ? 1 : 4; }
  static uint64_t NextId() { static uint64_t n = 0; return ++n; }
};
using ImagePtr = std::shared_ptr<Image>;

// A region of an image, in pixels of that image.
struct Sprite {
  ImagePtr image;
  float x = 0, y = 0, w = 0, h = 0;
};
using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace yishou
