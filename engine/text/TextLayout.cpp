// Greedy line breaking: a line breaks at the last space or CJK boundary
// that fits, or before the character that overflows when a word is longer
// than the line. Closing punctuation never starts a line.
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Utf8.h"

namespace yishou {

namespace {

// Places styled runs in a box as textured glyph quads. Shape flattens the runs into items with a
// pixel size and advance, BreakLines splits them into index ranges, and LayoutAt measures, aligns
// and emits quads with y growing downwards. LayoutText repeats that at smaller sizes when best fit
// is on and the text overflows. Measuring also fetches glyphs from the font, so each size tried
// can add glyphs to the atlas.
struct Item {
  char32_t cp;
  int px;
  bool bold;
  glm::vec4 color;
  float advance;
};

bool IsWide(char32_t c) { return c >= 0x2E80; }
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }
bool NoLineStart(char32_t c) {
  static constexpr char32_t kList[] = {U'，', U'。', U'！', U'？', U'、', U'：', U'；', U'）', U'》', U'」', U'』',
                                       U'”', U'’', U'…', ',', '.', '!', '?', ':', ';', ')', ']'};
  return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}

struct Line {
  size_t begin, end;  // items [begin, end), trailing spaces excluded from width
  float width = 0;
  float ascender = 0, height = 0;
};

std::vector<Item> Shape(Font& font, const std::vector<TextRun>& runs, float size, float scale) {
  std::vector<Item> items;
  for (const TextRun& r : runs) {
    // Run sizes shrink with best fit: base 40 tried at 20 gives scale 0.5, so a run of 30 becomes
    // 15 px.
    const int px = std::max(1, int(std::lround((r.size > 0 ? r.size * scale : size))));
    for (char32_t cp : DecodeUtf8(r.text)) {
      if (cp == '\r') continue;
      const float adv = cp == '\n' ? 0.f : font.GetGlyph(cp, px, r.bold).advance;
      items.push_back({cp, px, r.bold, r.color, adv});
    }
  }
  return items;
}

float ItemsWidth(Font& font, const std::vector<Item>& it, size_t b, size_t e) {
  float w = 0;
  for (size_t i = b; i < e; ++i) {
    w += it[i].advance;
    // LayoutAt applies the same kerning rule when it moves the pen; if the two differ, centred and
    // right-aligned lines shift.
    if (i + 1 < e && it[i].px == it[i + 1].px) w += font.Kerning(it[i].cp, it[i + 1].cp, it[i].px);
  }
  return w;
}

// `splitWord` is set when a word longer than the line had to be cut inside.
std::vector<Line> BreakLines(Font& font, const std::vector<Item>& it, float maxWidth, bool* splitWord) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start <= it.size()) {
    size_t i = start, lastBreak = SIZE_MAX;
    float w = 0;
    size_t end = it.size();
    for (; i < it.size(); ++i) {
      if (it[i].cp == '\n') { end = i; break; }
      // A break is allowed before i when i is a space, or a wide character meets its neighbour.
      if (i > start && !NoLineStart(it[i].cp) &&
          (IsSpace(it[i].cp) || IsWide(it[i].cp) || IsWide(it[i - 1].cp) || IsSpace(it[i - 1].cp)))
        lastBreak = i;
      w += it[i].advance;
      if (maxWidth > 0 && w > maxWidth + 0.01f && i > start && !IsSpace(it[i].cp)) {
        end = lastBreak != SIZE_MAX ? lastBreak : i;
        if (lastBreak == SIZE_MAX) *splitWord = true;
        break;
      }
    }
    Line ln{start, end};
    size_t trimmed = end;
    while (trimmed > start && IsSpace(it[trimmed - 1].cp)) --trimmed;
    ln.width = ItemsWidth(font, it, start, trimmed);
    lines.push_back(ln);
    size_t next = end;
    if (next < it.size() && it[next].cp == '\n') ++next;
    else while (next < it.size() && IsSpace(it[next].cp) && end != it.size()) ++next;  // spaces at a wrap vanish
    if (end == it.size()) break;
    start = next;
  }
  return lines;
}

TextLayoutResult LayoutAt(Font& font, const std::vector<TextRun>& runs, const TextLayoutSettings& s, float size) {
  TextLayoutResult r;
  r.fontSize = size;
  const float scale = s.fontSize > 0 ? size / s.fontSize : 1.f;
  const std::vector<Item> items = Shape(font, runs, size, scale);
  const float maxWidth = s.wrap ? s.box.x : 0.f;
  std::vector<Line> lines = BreakLines(font, items, maxWidth, &r.splitWord);
  const FontMetrics base = font.Metrics(std::max(1, int(std::lround(size))));
  float total = 0;
  for (Line& ln : lines) {
    ln.ascender = base.ascender;
    ln.height = base.lineHeight;
    for (size_t i = ln.begin; i < ln.end; ++i) {
      const FontMetrics m = font.Metrics(items[i].px);
      ln.ascender = std::max(ln.ascender, m.ascender);
      ln.height = std::max(ln.height, m.lineHeight);
    }
    r.size.x = std::max(r.size.x, ln.width);
  }
  for (size_t k = 0; k < lines.size(); ++k)
    total += k + 1 < lines.size() ? lines[k].height * s.lineSpacing : lines[k].height;
  r.size.y = total;
  r.lineCount = int(lines.size());
  r.overflows = (s.box.y > 0 && total > s.box.y + 0.5f) || (s.box.x > 0 && r.size.x > s.box.x + 0.5f);

  float y = 0;
  if (s.vAlign == VAlign::Middle) y = (s.box.y - total) * 0.5f;
  if (s.vAlign == VAlign::Bottom) y = s.box.y - total;
  y = std::round(y);
  for (const Line& ln : lines) {
    float x = 0;
    if (s.hAlign == HAlign::Center) x = (s.box.x - ln.width) * 0.5f;
    if (s.hAlign == HAlign::Right) x = s.box.x - ln.width;
    x = std::round(x);
    const float baseline = y + ln.ascender;
    for (size_t i = ln.begin; i < ln.end; ++i) {
      const Item& item = items[i];
      const Glyph& g = font.GetGlyph(item.cp, item.px, item.bold);
      if (g.region.page >= 0) {
        GlyphQuad q;
        q.min = {x + g.bearingX, baseline - g.bearingY};
        q.max = q.min + glm::vec2(g.width, g.height);
        q.uv = g.uv;
        q.color = item.color;
        q.page = g.region.page;
        q.codepoint = item.cp;
        r.quads.push_back(q);
      }
      x += item.advance;
      if (i + 1 < ln.end && items[i + 1].px == item.px) x += font.Kerning(item.cp, items[i + 1].cp, item.px);
    }
    y += ln.height * s.lineSpacing;
  }
  return r;
}

}  // namespace

TextLayoutResult LayoutText(Font& font, const std::vector<TextRun>& runs, const TextLayoutSettings& s) {
  float size = std::max(1.f, s.fontSize);
  TextLayoutResult r = LayoutAt(font, runs, s, size);
  if (!s.bestFit) return r;
  // A word cut in two does not fit either: a smaller size keeps it whole.
  auto fits = [](const TextLayoutResult& t) { return !t.overflows && !t.splitWord; };
  if (fits(r) || size <= s.minSize) return r;
  // The largest whole pixel size that fits, found by halving the range: a
  // handful of layouts (and of rasterised sizes) instead of one per pixel.
  int passes = 2;
  int lo = int(std::ceil(std::max(1.f, s.minSize))), hi = int(size) - 1;
  TextLayoutResult best = LayoutAt(font, runs, s, float(lo));
  while (fits(best) && lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    TextLayoutResult at = LayoutAt(font, runs, s, float(mid));
    ++passes;
    if (!fits(at)) {
      hi = mid - 1;
    } else {
      lo = mid;
      best = std::move(at);
    }
  }
  best.passes = passes;
  return best;
}

TextLayoutResult LayoutText(Font& font, std::string_view richText, glm::vec4 color, const TextLayoutSettings& s) {
  return LayoutText(font, ParseRichText(richText, color), s);
}

}  // namespace yishou
