// FreeType + fontconfig behind Font. Glyphs are rasterised on first use at
// the requested pixel size and kept while their atlas page is in use; a
// page the atlas reuses takes its glyphs with it, and they are rasterised
// again when next drawn.
#include "engine/text/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"

namespace yishou {

namespace {

// Resolves a font setting to a FreeType face and turns characters into cached glyphs on atlas
// pages. The setting becomes a file path and face index, directly or through fontconfig; when
// nothing opens, a null face_ selects drawn boxes instead. GetGlyph answers from glyphs_ or
// rasterises into the atlas, whose evictions call back to erase the entries of the reused page.
// The face holds one pixel size at a time, so SetSize has to come before loading a glyph or
// reading metrics or kerning. One static state holds the shared default font.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Tells a path from a pattern by a slash anywhere or a font suffix in any letter case, so
// "Foo.TTF" goes to FindFile.
bool LooksLikePath(std::string_view s) {
  auto ends = [&](std::string_view suf) {
    if (s.size() < suf.size()) return false;
    for (size_t i = 0; i < suf.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(s[s.size() - suf.size() + i])) != suf[i]) return false;
    return true;
  };
  return s.find('/') != std::string_view::npos || ends(".ttf") || ends(".ttc") || ends(".otf");
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const char* kHowToFix =
    "install fonts-wqy-microhei, or pass --font (or set YISHOU_FONT) to a font file or a fontconfig pattern";

FontLookup FindFile(std::string_view setting) {
  FontLookup r;
  std::string s(setting);
  // "/fonts/a.ttc#1" gives face 1 and the path before the '#'; a '#' with nothing after it stays
  // in the path.
  if (auto hash = s.rfind('#'); hash != std::string::npos && hash + 1 < s.size()) {
    r.face = std::atoi(s.c_str() + hash + 1);
    s.resize(hash);
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(s, ec)) {
    r.error = "font file \"" + s + "\" from the font setting (--font / YISHOU_FONT) does not exist; fontconfig was not asked; " + kHowToFix;
    return r;
  }
  r.path = s;
  return r;
}

FontLookup FindPattern(std::string_view setting) {
  FontLookup r;
  const std::string pattern(setting);
  auto fail = [&](std::string why) {
    r.error = "fontconfig " + why + " for the font setting \"" + pattern + "\" (--font / YISHOU_FONT); " + kHowToFix;
    return r;
  };
  if (!FcInit()) return fail("could not be initialised");
  static const bool finiAtExit = [] { return std::atexit([] { FcFini(); }) == 0; }();  // leak checkers stay quiet
  (void)finiAtExit;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return fail("could not parse the pattern");
  std::string wanted;
  FcChar8* fam = nullptr;
  // Read the family before substitution, which can add other families to the pattern, and copy it
  // because fam points into pat.
  if (FcPatternGetString(pat, FC_FAMILY, 0, &fam) == FcResultMatch) wanted = Lower(reinterpret_cast<char*>(fam));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return fail("found no font");
  // fontconfig always offers its best substitute; a named family must really be there.
  bool familyOk = wanted.empty();
  for (int i = 0; !familyOk && FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
    familyOk = Lower(reinterpret_cast<char*>(fam)) == wanted;
  FcChar8* file = nullptr;
  int index = 0;
  const bool hasFile = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  // file belongs to match, so its text is copied into r.path before the pattern is destroyed; the
  // family error below also quotes it.
  if (hasFile) r.path = reinterpret_cast<char*>(file);
  r.face = index;
  FcPatternDestroy(match);
  if (!familyOk) return fail("has no font of family \"" + wanted + "\" (its nearest is \"" + r.path + "\")");
  if (!hasFile) return fail("found no font file");
  return r;
}

}  // namespace

FontLookup FindFont(std::string_view setting) {
  if (setting.empty()) setting = kDefaultFontPattern;
  return LooksLikePath(setting) ? FindFile(setting) : FindPattern(setting);
}

// ---------------------------------------------------------------------------
// Font

std::shared_ptr<Font> Font::Open(const FontLookup& found) {
  if (!found.ok() || !Library()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), found.path.c_str(), found.face, &face) != 0 || !face) return nullptr;
  std::shared_ptr<Font> f(new Font());
  f->face_ = face;
  f->path_ = found.path;
  return f;
}

std::shared_ptr<Font> Font::BoxFont() { return std::shared_ptr<Font>(new Font()); }

std::shared_ptr<Font> Font::Load(std::string_view setting) {
  FontLookup found = FindFont(setting);
  if (auto f = Open(found)) return f;
  // A lookup that succeeded but did not open still has an empty error, so one is written here for
  // the log.
  if (found.ok()) found.error = "FreeType could not open \"" + found.path + "\" (font setting --font / YISHOU_FONT)";
  Log::Error("Font: {}", found.error);
  if (!setting.empty() && setting != kDefaultFontPattern) {
    if (auto f = Open(FindFont(kDefaultFontPattern))) {
      Log::Warn("Font: using the default \"{}\" instead", kDefaultFontPattern);
      return f;
    }
  }
  Log::Error("Font: no usable font; texts will show as boxes until a font is installed");
  return BoxFont();
}

Font::~Font() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

// Callers must have a face and a clamped px; currentSize_ starts at 0, which no clamped px equals,
// so the first call reaches FreeType.
void Font::SetSize(int px) {
  if (px == currentSize_) return;
  FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, FT_UInt(px));
  currentSize_ = px;
}

bool Font::HasGlyph(char32_t cp) const {
  if (!face_) return true;
  return FT_Get_Char_Index(static_cast<FT_Face>(face_), FT_ULong(cp)) != 0;
}

FontMetrics Font::Metrics(int px) {
  px = std::clamp(px, 1, 512);
  if (auto it = metrics_.find(px); it != metrics_.end()) return it->second;
  FontMetrics m;
  if (face_) {
    SetSize(px);
    const auto& sm = static_cast<FT_Face>(face_)->size->metrics;
    // FreeType metrics are in 1/64 pixel, so 960 is 15 px; its descender is negative below the
    // baseline and is flipped to positive.
    m.ascender = float(sm.ascender) / 64.f;
    m.descender = float(-sm.descender) / 64.f;
    m.lineHeight = float(sm.height) / 64.f;
    if (m.lineHeight <= 0) m.lineHeight = m.ascender + m.descender;
  } else {
    m.ascender = std::round(px * 0.8f);
    m.descender = std::round(px * 0.2f);
    m.lineHeight = std::round(px * 1.2f);
  }
  metrics_[px] = m;
  return m;
}

float Font::Kerning(char32_t left, char32_t right, int px) {
  auto* face = static_cast<FT_Face>(face_);
  if (!face || !FT_HAS_KERNING(face)) return 0;
  SetSize(std::clamp(px, 1, 512));
  FT_Vector k{};
  FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(left)), FT_Get_Char_Index(face, FT_ULong(right)),
                 FT_KERNING_DEFAULT, &k);
  return float(k.x) / 64.f;
}

Font::Font() {
  atlas_.onEvict = [this](int page) { DropPage(page); };
}

// Also called with -1 to clear the entries that have no page, both blank glyphs and those the
// atlas could not hold.
void Font::DropPage(int page) {
  std::erase_if(glyphs_, [page](const auto& entry) { return entry.second.region.page == page; });
}

// Glyphs with nothing to draw (spaces, controls) hold no page; their count
// is capped by dropping them all now and then, so odd input cannot grow it.
constexpr size_t kMaxGlyphEntries = 1 << 15;

// The returned reference lasts only until its entry is erased, and a later call can do that
// through an eviction or the cap, so copy what you need before asking for another glyph.
const Glyph& Font::GetGlyph(char32_t cp, int px, bool bold) {
  px = std::clamp(px, 1, 512);
  // Code points need 21 bits and px at most 10, so the fields do not overlap: bold 'A' at 16 px is
  // 0x41, 16 << 24 and 1 << 40 combined.
  const uint64_t key = uint64_t(cp) | (uint64_t(px) << 24) | (uint64_t(bold) << 40);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    // A hit must refresh the page too, or a page in constant use would look the oldest and be
    // evicted.
    atlas_.Use(it->second.region.page);
    return it->second;
  }
  if (glyphs_.size() >= kMaxGlyphEntries) DropPage(-1);
  // Rasterise before inserting: the atlas may evict a page meanwhile and erase entries from
  // glyphs_.
  Glyph g = face_ ? Rasterise(cp, px, bold) : RasteriseBox(cp, px);
  return glyphs_.emplace(key, g).first->second;
}

void Font::Store(Glyph& g, int w, int h, const uint8_t* src, int pitch) {
  g.width = float(w);
  g.height = float(h);
  g.region = atlas_.Allocate(w, h);
  if (g.region.page < 0) return;
  atlas_.Write(g.region, src, pitch);
  const float s = float(atlas_.pageSize());
  // Pixels to 0..1 texture coordinates: x 256 and w 32 on a 1024 page give u from 0.25 to 0.28125.
  g.uv = {g.region.x / s, g.region.y / s, (g.region.x + w) / s, (g.region.y + h) / s};
}

Glyph Font::Rasterise(char32_t cp, int px, bool bold) {
  auto* face = static_cast<FT_Face>(face_);
  SetSize(px);
  Glyph g;
  const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0) return RasteriseBox(cp, px);
  FT_GlyphSlot slot = face->glyph;
  if (bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, px * 4);  // 1/16 em
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return RasteriseBox(cp, px);
  const FT_Bitmap& bm = slot->bitmap;
  g.bearingX = float(slot->bitmap_left);
  g.bearingY = float(slot->bitmap_top);
  // Emboldening changes only the outline, so the advance is widened by the same amount: at 32 px
  // the strength 128 / 64 is 2 px, as is 32 / 16.
  g.advance = float(slot->advance.x) / 64.f + (bold ? px / 16.f : 0.f);
  // The bitmap belongs to the face's slot and the next load overwrites it, so Store copies it
  // right away; blank glyphs skip this and keep page -1.
  if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY)
    Store(g, int(bm.width), int(bm.rows), bm.buffer, bm.pitch);
  return g;
}

Glyph Font::RasteriseBox(char32_t cp, int px) {
  Glyph g;
  const bool wide = cp >= 0x2E80;
  g.advance = std::round(px * (wide ? 1.0f : 0.55f));
  if (cp == ' ' || cp == 0x3000 || cp == '\t' || cp < 0x20) {
    if (cp < 0x20 && cp != '\t') g.advance = 0;
    return g;
  }
  // A wide character at 32 px advances 32 and gets a 28 x 22 frame 2 px thick with a left bearing
  // of 2; the lower limits keep a 3 x 3 frame at tiny sizes.
  const int w = std::max(3, int(g.advance) - std::max(1, px / 8));
  const int h = std::max(3, int(std::round(px * 0.7f)));
  const int t = std::max(1, px / 16);
  std::vector<uint8_t> bits(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < t || y < t || x >= w - t || y >= h - t) bits[size_t(y * w + x)] = 255;
  g.bearingX = std::max(1.f, float(px / 16));
  g.bearingY = float(h);
  Store(g, w, h, bits.data(), w);
  return g;
}

// ---------------------------------------------------------------------------
// Fonts

namespace {
struct FontState {
  std::string setting;
  bool explicitSetting = false;
  std::shared_ptr<Font> font;
};
FontState& FS() {
  static FontState s;
  return s;
}
}  // namespace

void Fonts::SetSetting(std::string setting) {
  FS().setting = std::move(setting);
  FS().explicitSetting = true;
  FS().font.reset();
}

const std::string& Fonts::Setting() {
  auto& s = FS();
  // Without an explicit setting the environment is read again on each call, and an empty value
  // counts as unset.
  if (!s.explicitSetting) {
    const char* env = std::getenv("YISHOU_FONT");
    s.setting = env && *env ? env : kDefaultFontPattern;
  }
  return s.setting;
}

std::shared_ptr<Font> Fonts::Default() {
  auto& s = FS();
  if (!s.font) s.font = Font::Load(Setting());
  return s.font;
}

void Fonts::SetDefault(std::shared_ptr<Font> f) { FS().font = std::move(f); }

}  // namespace yishou
