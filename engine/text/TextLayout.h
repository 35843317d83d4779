// Text layout: styled runs → positioned glyph quads inside a box, with
// wrapping to the box width, horizontal and vertical alignment, line
// spacing and optional best fit (shrink until it fits). Units are pixels,
// origin at the box's top-left, y down (the overlay's convention).
#pragma once
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/text/Font.h"
#include "engine/text/RichText.h"

namespace yishou {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextLayoutSettings {
  float fontSize = 24;          // pixels
  glm::vec2 box{0};             // width 0: no wrapping limit
  bool wrap = true;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  float lineSpacing = 1;        // multiple of the font's line height
  bool bestFit = false;         // shrink from fontSize down to minSize to fit the box
  float minSize = 8;
};

struct GlyphQuad {
  glm::vec2 min{0}, max{0};  // pixels in the box
  glm::vec4 uv{0};
  glm::vec4 color{1};
  int page = 0;              // atlas page of the font
  char32_t codepoint = 0;
};

struct TextLayoutResult {
  std::vector<GlyphQuad> quads;
  glm::vec2 size{0};      // extent of the laid-out lines
  int lineCount = 0;
  float fontSize = 0;     // the size used (after best fit)
  bool overflows = false; // taller or wider than the box
  bool splitWord = false; // a word wider than the line was cut inside (best fit shrinks instead)
  int passes = 1;         // sizes laid out to find it (best fit halves the range)
};

TextLayoutResult LayoutText(Font& font, const std::vector<TextRun>& runs, const TextLayoutSettings& s);
// Convenience: parse rich text then lay it out.
TextLayoutResult LayoutText(Font& font, std::string_view richText, glm::vec4 color, const TextLayoutSettings& s);

}  // namespace yishou
