// UTF-8 decoding and encoding. Decoding never fails: every invalid,
// truncated, overlong or surrogate sequence becomes U+FFFD and decoding
// resumes at the next byte, so bad text shows as replacement marks.
#pragma once
#include <string>
#include <string_view>

namespace yishou {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one code point at `i` and advances `i` past it (at least one byte).
char32_t DecodeUtf8At(std::string_view s, size_t& i);
std::u32string DecodeUtf8(std::string_view s);
void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(std::u32string_view s);

}  // namespace yishou
