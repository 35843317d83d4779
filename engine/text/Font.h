// Fonts: fontconfig lookup, FreeType rasterisation into a bounded glyph
// atlas (least recently used pages are reused), and a built-in box font so that a machine without any usable font
// still runs (texts show as boxes) instead of crashing.
//
// Setting (`Fonts::SetSetting`, from the app's --font or env YISHOU_FONT):
// a font file path (contains '/' or ends in .ttf/.ttc/.otf, optional
// "#face" suffix) or a fontconfig pattern. Default pattern:
// "WenQuanYi Micro Hei:lang=zh-cn" (wqy-microhei.ttc, face 0).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/text/GlyphAtlas.h"

namespace yishou {

inline constexpr const char* kDefaultFontPattern = "WenQuanYi Micro Hei:lang=zh-cn";

struct FontLookup {
  std::string path;
  int face = 0;
  std::string error;  // empty when found; otherwise says what to do
  bool ok() const { return error.empty(); }
};

// One lookup, no substitutes: a family that fontconfig does not have is an error.
FontLookup FindFont(std::string_view setting);

struct Glyph {
  AtlasRegion region;       // page -1: nothing to draw (space)
  glm::vec4 uv{0};          // u0, v0, u1, v1 on the page
  float bearingX = 0;       // pen to the bitmap's left edge
  float bearingY = 0;       // baseline up to the bitmap's top edge
  float advance = 0;
  float width = 0, height = 0;
};

struct FontMetrics {
  float ascender = 0;   // baseline to the top of the line (positive)
  float descender = 0;  // baseline to the bottom (positive)
  float lineHeight = 0;
};

class Font {
 public:
  // Never null: the setting, then the default pattern, then the box font,
  // with an error logged that names fontconfig and the setting.
  static std::shared_ptr<Font> Load(std::string_view setting);
  static std::shared_ptr<Font> Open(const FontLookup& found);  // null when FreeType refuses
  static std::shared_ptr<Font> BoxFont();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool isFallback() const { return face_ == nullptr; }
  const std::string& path() const { return path_; }

  const Glyph& GetGlyph(char32_t cp, int pixelSize, bool bold = false);
  FontMetrics Metrics(int pixelSize);
  float Kerning(char32_t left, char32_t right, int pixelSize);
  bool HasGlyph(char32_t cp) const;

  GlyphAtlas& atlas() { return atlas_; }
  const ImagePtr& Page(int i) const { return atlas_.page(i); }

 private:
  Font();
  void DropPage(int page);  // the atlas reused a page: its glyphs must be drawn again
  void SetSize(int pixelSize);
  Glyph Rasterise(char32_t cp, int pixelSize, bool bold);
  Glyph RasteriseBox(char32_t cp, int pixelSize);
  void Store(Glyph& g, int w, int h, const uint8_t* src, int pitch);

  void* face_ = nullptr;  // FT_Face; null for the box font
  int currentSize_ = 0;
  std::string path_;
  GlyphAtlas atlas_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::unordered_map<int, FontMetrics> metrics_;
};

// The process-wide interface font.
struct Fonts {
  static void SetSetting(std::string setting);  // reloads on next Default()
  static const std::string& Setting();           // explicit setting, else YISHOU_FONT, else default
  static std::shared_ptr<Font> Default();
  static void SetDefault(std::shared_ptr<Font> f);  // tests: force the box font
};

}  // namespace yishou
