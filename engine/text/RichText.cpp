// Two passes: tokenise into text and tag tokens, then pair each closing tag
// with the latest unpaired opening tag of its kind (kinds pair independently,
// so crossed tags still work). Unpaired tags fall back to literal text.
#include "engine/text/RichText.h"

#include <cstdlib>

namespace yishou {

namespace {

// Turns marked-up text into a flat list of styled runs. Tokenise cuts the input into text and
// recognised tags, Pair marks the tags that have a partner, and ParseRichText walks the tokens
// with a stack of colours, a stack of sizes and a count for bold. Pairing must come first, because
// it is what gives each pop an earlier push to undo. Tokens only view the input string, so they
// must not outlive it.
enum class Kind { Text, Color, Bold, Size };

struct Token {
  Kind kind = Kind::Text;
  bool closing = false;
  std::string_view source;
  glm::vec4 color{1};
  float size = 0;
  bool paired = false;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses the inside of "<...>"; false when it is not a tag we know.
bool ParseTag(std::string_view body, Token& t) {
  // t may be partly filled when this returns false, so the caller passes a fresh Token for each
  // candidate.
  if (!body.empty() && body[0] == '/') {
    t.closing = true;
    body.remove_prefix(1);
    if (body == "color") { t.kind = Kind::Color; return true; }
    if (body == "b") { t.kind = Kind::Bold; return true; }
    if (body == "size") { t.kind = Kind::Size; return true; }
    return false;
  }
  if (body == "b") { t.kind = Kind::Bold; return true; }
  if (body.starts_with("color=")) {
    std::string_view v = body.substr(6);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    t.kind = Kind::Color;
    return ParseHexColor(v, t.color);
  }
  if (body.starts_with("size=")) {
    std::string v(body.substr(5));
    // Four digits at most keeps atoi in range; a size of 0 is refused below because 0 in a run
    // means the text's own size.
    if (v.empty() || v.size() > 4) return false;
    for (char c : v) if (c < '0' || c > '9') return false;
    t.kind = Kind::Size;
    t.size = float(std::atoi(v.c_str()));
    return t.size > 0;
  }
  return false;
}

std::vector<Token> Tokenise(std::string_view s) {
  std::vector<Token> out;
  size_t textStart = 0;
  auto flushText = [&](size_t end) {
    if (end > textStart) out.push_back(Token{Kind::Text, false, s.substr(textStart, end - textStart)});
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '<') continue;
    const size_t close = s.find('>', i + 1);
    // No '>' is left, so nothing further can be a tag and the rest is flushed as text.
    if (close == std::string_view::npos) break;
    // A '<' inside the candidate means this one is literal; retry from there.
    const size_t nextOpen = s.find('<', i + 1);
    if (nextOpen < close) continue;
    Token t;
    if (!ParseTag(s.substr(i + 1, close - i - 1), t)) continue;
    flushText(i);
    t.source = s.substr(i, close - i + 1);
    out.push_back(t);
    textStart = close + 1;
    // The loop's ++i then continues just after the '>'.
    i = close;
  }
  flushText(s.size());
  return out;
}

void Pair(std::vector<Token>& tokens) {
  // One stack per Kind, indexed by its value, so a new Kind needs a larger array; the Text slot
  // stays empty.
  std::vector<size_t> open[4];
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (t.kind == Kind::Text) continue;
    auto& stack = open[int(t.kind)];
    if (!t.closing) {
      stack.push_back(i);
    } else if (!stack.empty()) {
      tokens[stack.back()].paired = true;
      t.paired = true;
      stack.pop_back();
    }
  }
}

}  // namespace

bool ParseHexColor(std::string_view s, glm::vec4& out) {
  if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
  float c[4] = {1, 1, 1, 1};
  // "#ff8000" runs k through 0, 1 and 2 and gives 1, 128 / 255 and 0, leaving alpha at 1; out is
  // written only after every digit has parsed.
  for (size_t k = 0; k * 2 + 1 < s.size(); ++k) {
    const int hi = HexDigit(s[1 + 2 * k]), lo = HexDigit(s[2 + 2 * k]);
    if (hi < 0 || lo < 0) return false;
    c[k] = float(hi * 16 + lo) / 255.f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

std::vector<TextRun> ParseRichText(std::string_view text, glm::vec4 color, bool richText) {
  std::vector<TextRun> runs;
  if (!richText) {
    if (!text.empty()) runs.push_back(TextRun{std::string(text), color});
    return runs;
  }
  std::vector<Token> tokens = Tokenise(text);
  Pair(tokens);
  // The bottom entries are the base style and are not popped.
  std::vector<glm::vec4> colors{color};
  std::vector<float> sizes{0};
  int bold = 0;
  auto append = [&](std::string_view piece) {
    TextRun style{std::string(), colors.back(), bold > 0, sizes.back()};
    // Unpaired tags go through here too, so "a<b>c" with no closing tag comes back as one run.
    if (!runs.empty() && runs.back().color == style.color && runs.back().bold == style.bold &&
        runs.back().size == style.size) {
      runs.back().text += piece;
      return;
    }
    style.text = std::string(piece);
    runs.push_back(std::move(style));
  };
  for (const Token& t : tokens) {
    if (t.kind == Kind::Text || !t.paired) { append(t.source); continue; }
    switch (t.kind) {
      case Kind::Color: t.closing ? colors.pop_back() : colors.push_back(t.color); break;
      case Kind::Size: t.closing ? sizes.pop_back() : sizes.push_back(t.size); break;
      case Kind::Bold: bold += t.closing ? -1 : 1; break;
      case Kind::Text: break;
    }
  }
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  for (const TextRun& r : ParseRichText(text)) out += r.text;
  return out;
}

}  // namespace yishou
