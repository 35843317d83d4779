// Rich text: "<color=#rrggbb>", "<color=#rrggbbaa>", "<b>" and "<size=n>"
// tags, nested and closed by "</color>", "</b>", "</size>". Anything that is
// not a well-formed tag with its partner — unknown names, bad colours, an
// opening tag never closed, a stray closing tag — stays in the text as the
// literal characters, so a typo in content shows up on screen instead of
// eating words.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace yishou {

struct TextRun {
  std::string text;     // UTF-8
  glm::vec4 color{1};
  bool bold = false;
  float size = 0;       // 0: the text's own size
  bool operator==(const TextRun&) const = default;
};

// Runs in order, neighbours of equal style merged. `color` is the base colour.
std::vector<TextRun> ParseRichText(std::string_view text, glm::vec4 color = glm::vec4(1), bool richText = true);
// The characters a reader sees (tags that were applied removed).
std::string StripRichText(std::string_view text);
// "#rgb" is not accepted: six or eight hex digits after '#'.
bool ParseHexColor(std::string_view s, glm::vec4& out);

}  // namespace yishou
