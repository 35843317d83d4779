// Rich text and its layout: any bytes as text, the first few as settings
// (size up to 512 px, a box, best fit down to 1 px). Layout must finish,
// keep its quads inside sane bounds and leave the atlas within its pages.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/text/TextLayout.h"

using namespace yishou;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::shared_ptr<Font> font = Font::BoxFont();
  if (size < 4) return 0;
  TextLayoutSettings s;
  s.fontSize = float(1 + (data[0] | (data[1] & 1) << 8) % 512);
  s.box = {float(data[2] * 4), float(data[3] * 2)};
  s.bestFit = data[1] & 2;
  s.wrap = data[1] & 4;
  s.minSize = 1;
  s.hAlign = HAlign((data[1] >> 3) % 3);
  s.vAlign = VAlign((data[1] >> 5) % 3);
  std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  TextLayoutResult r = LayoutText(*font, text, glm::vec4(1), s);
  for (const GlyphQuad& q : r.quads)
    if (!std::isfinite(q.min.x) || !std::isfinite(q.max.y)) std::abort();
  if (s.bestFit && r.passes > 12) std::abort();
  if (font->atlas().pages().size() > size_t(font->atlas().maxPages())) std::abort();
  return 0;
}
